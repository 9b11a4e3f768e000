#include "platform/ui/Desktop.h"

#include <strings.h>

#include <map>
#include <mutex>
#include <utility>

namespace Orv::Platform {
namespace {

struct DesktopState {
    std::mutex mutex;
    std::optional<DisplayLayout> display;
    std::optional<std::string> clipboard;
    std::map<int, WindowState> windows;  // by handle, in order of registration
    int nextWindow = 1;
    int foreground = 0;
};

DesktopState& State() {
    static DesktopState state;
    return state;
}

using Lock = std::lock_guard<std::mutex>;

bool Contains(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

void SetDisplayLayout(std::optional<DisplayLayout> layout) {
    DesktopState& s = State();
    Lock lock(s.mutex);
    s.display = std::move(layout);
}

std::optional<Rect> DesktopWindowRect() {
    DesktopState& s = State();
    Lock lock(s.mutex);
    if (!s.display) return std::nullopt;
    return s.display->desktop;
}

bool IsPointOnAnyMonitor(Point point) {
    DesktopState& s = State();
    Lock lock(s.mutex);
    if (!s.display) return false;
    for (const Rect& monitor : s.display->monitors)
        if (Contains(monitor, point)) return true;
    return false;
}

int PrimaryScreenWidth() {
    DesktopState& s = State();
    Lock lock(s.mutex);
    return s.display && !s.display->monitors.empty() ? s.display->monitors.front().Width() : 0;
}

int PrimaryScreenHeight() {
    DesktopState& s = State();
    Lock lock(s.mutex);
    return s.display && !s.display->monitors.empty() ? s.display->monitors.front().Height() : 0;
}

void SetClipboardText(std::string text) {
    DesktopState& s = State();
    Lock lock(s.mutex);
    s.clipboard = std::move(text);
}

std::optional<std::string> ClipboardText() {
    DesktopState& s = State();
    Lock lock(s.mutex);
    return s.clipboard;
}

void ClearClipboard() {
    DesktopState& s = State();
    Lock lock(s.mutex);
    s.clipboard.reset();
}

int RegisterTopLevelWindow(const std::string& className, bool minimised) {
    DesktopState& s = State();
    Lock lock(s.mutex);
    const int window = s.nextWindow++;
    s.windows[window] = WindowState{className, minimised};
    return window;
}

void RemoveTopLevelWindows() {
    DesktopState& s = State();
    Lock lock(s.mutex);
    s.windows.clear();
    s.foreground = 0;
}

int FindTopLevelWindow(const std::string& className) {
    DesktopState& s = State();
    Lock lock(s.mutex);
    for (const auto& [window, state] : s.windows)
        if (strcasecmp(state.className.c_str(), className.c_str()) == 0) return window;
    return 0;
}

std::optional<WindowState> GetWindowState(int window) {
    DesktopState& s = State();
    Lock lock(s.mutex);
    const auto found = s.windows.find(window);
    if (found == s.windows.end()) return std::nullopt;
    return found->second;
}

void RestoreWindow(int window) {
    DesktopState& s = State();
    Lock lock(s.mutex);
    if (const auto found = s.windows.find(window); found != s.windows.end()) found->second.minimised = false;
}

int LastActivePopup(int window) { return window; }

void SetForegroundWindow(int window) {
    DesktopState& s = State();
    Lock lock(s.mutex);
    if (s.windows.count(window) != 0) s.foreground = window;
}

int ForegroundWindow() {
    DesktopState& s = State();
    Lock lock(s.mutex);
    return s.foreground;
}

}  // namespace Orv::Platform
