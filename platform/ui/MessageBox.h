#pragma once
// The process's one message box. There are no windows here: by default a box
// is written to standard error as "caption: text" and answered at once with
// its default (first) button, as a user pressing Enter would. Tests replace
// the box by a double; a double may itself ask for another box while its
// own is "open" (nothing is locked while a box is shown).
//
// Styles and results are the Win32 values (MB_..., ID...).

#include <functional>
#include <string>

namespace Orv::Platform {

inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_CANCELTRYCONTINUE = 0x6;
inline constexpr unsigned MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDYES = 6;

// The button that answers a box of the style when the user just presses
// Enter: its first one, or the second or third that MB_DEFBUTTON2 or
// MB_DEFBUTTON3 names (the first when the box has no such button).
int DefaultMessageBoxButton(unsigned style);

// Shows the box and returns the button that closed it.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style);

// Replaces the box; returns the previous one. An empty function restores the
// standard-error box.
using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, unsigned style)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace Orv::Platform
