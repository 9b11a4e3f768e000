#pragma once
// Stand-ins for the desktop as the windowed helpers see it: the display (its
// monitors and the desktop window's rectangle), a plain-text clipboard and the
// top-level windows by class. There is no window system here: with no display
// configured there is no desktop window and no monitor, the clipboard starts
// empty, and no window exists unless a test registers one.

#include <optional>
#include <string>
#include <vector>

namespace Orv::Platform {

// Right and bottom lie just outside the rectangle.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Point {
    int x = 0;
    int y = 0;
};

struct DisplayLayout {
    std::vector<Rect> monitors;  // the first is the primary screen
    Rect desktop;                // the desktop window's normal-position rectangle
};

// Installs a display; nullopt removes it (the default).
void SetDisplayLayout(std::optional<DisplayLayout> layout);
// The desktop window's rectangle; nullopt without a display.
std::optional<Rect> DesktopWindowRect();
// True when a monitor holds the point (no nearest-monitor fallback).
bool IsPointOnAnyMonitor(Point point);
// The primary screen's size; 0 without a display.
int PrimaryScreenWidth();
int PrimaryScreenHeight();

// The clipboard's plain-text slot: nullopt when it holds no text.
void SetClipboardText(std::string text);
std::optional<std::string> ClipboardText();
void ClearClipboard();

// Top-level windows. Handles are never 0; class names match without case.
struct WindowState {
    std::string className;
    bool minimised = false;
};
int RegisterTopLevelWindow(const std::string& className, bool minimised = false);
void RemoveTopLevelWindows();
// The first registered window of the class, 0 when there is none.
int FindTopLevelWindow(const std::string& className);
std::optional<WindowState> GetWindowState(int window);
// Restores a minimised window.
void RestoreWindow(int window);
// There are no pop-ups: a window's last active pop-up is the window itself.
int LastActivePopup(int window);
void SetForegroundWindow(int window);
// 0 when none was brought to the front.
int ForegroundWindow();

}  // namespace Orv::Platform
