/*
 * Wraps the platform's desktop, clipboard, message box and window calls in small functions,
 * several of which answer 0 or 1. Overloads convert their arguments and pass on to one worker. The
 * state kept between calls is the text remembered by ShowMessageOnce while a box is open.
 */
#include "foundation/system/DesktopHelpers.h"

#include "foundation/system/SystemInfo.h"
#include "platform/resources/ProductResources.h"
#include "platform/ui/MessageBox.h"

namespace P = Orv::Platform;

int GetDesktopRect(P::Rect& out) {
    out = {};
    const auto desktop = P::DesktopWindowRect();
    if (!desktop) return 0;
    out = *desktop;
    return 1;
}

int IsPointOnMonitor(P::Point point) { return P::IsPointOnAnyMonitor(point) ? 1 : 0; }

int IsPointOnMonitor(int x, int y) { return IsPointOnMonitor(P::Point{x, y}); }

void MoveRectOntoScreen(P::Rect& rect) {
    if (IsPointOnMonitor(rect.left, rect.top)) return;
    const int width = P::PrimaryScreenWidth();
    const int height = P::PrimaryScreenHeight();
    int dx = 0;
    int dy = 0;
    // A left edge below 0 takes precedence over a right edge past the screen. With a width of
    // 1920, left 2000 and right 2400 give dx = -480, so the rectangle lands at 1520 to 1920.
    if (rect.left < 0)
        dx = -rect.left;
    else if (rect.right >= width)
        dx = width - rect.right;
    if (rect.top < 0)
        dy = -rect.top;
    else if (rect.bottom >= height)
        dy = height - rect.bottom;
    rect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

void MoveRectOntoScreen(P::Rect* rect) {
    if (rect == nullptr) return;
    P::Rect copy = *rect;
    MoveRectOntoScreen(copy);
    *rect = copy;
}

void CopyTextToClipboard(const std::string& text) { P::SetClipboardText(text); }

void GetTextFromClipboard(std::string& out) {
    const auto text = P::ClipboardText();
    if (!text) return;
    out.assign(text->c_str());
}

int ShowMessageOnce(const std::string& text, unsigned style) {
    // Not locked: the box is shown from the user-interface thread, and a box
    // asked for from within the open one (a timer) must get through here.
    static std::string* shown = new std::string;
    if (text == *shown) return 0;
    *shown = text;
    const int result = P::ShowMessageBox(text, GetExeFileName(), style);
    // Forgetting the text once the box has closed lets the same message appear again later.
    shown->clear();
    return result;
}

int ShowMessageOnce(unsigned stringId, unsigned style) { return ShowMessageOnce(P::LoadResourceString(stringId), style); }

int ActivateWindowOfClass(const std::string& className, bool activate) {
    const int window = P::FindTopLevelWindow(className);
    if (window == 0) return 0;
    if (activate) {
        const auto state = P::GetWindowState(window);
        // Restoring only a minimised window leaves the size and state of others alone.
        if (state && state->minimised) P::RestoreWindow(window);
        P::SetForegroundWindow(P::LastActivePopup(window));
    }
    return 1;
}
