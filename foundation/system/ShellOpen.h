#pragma once
// Hands a file or address to the desktop's default application (xdg-open),
// without a shell in between. True when the opener could be started.

#include <functional>
#include <string>

bool ShellOpen(const std::string& target);

// The shell's execute operation. "open" and "explore" (in any case) hand the
// file to the desktop's opener as ShellOpen does; the opener takes no
// parameters, so they are not passed on. Every other verb fails, and nothing
// is ever run through a shell command line. The show flag has no meaning
// here. With processId the opener's process id is stored and the caller
// reaps it (waitpid); otherwise it is reaped aside. True when the opener
// could be started.
bool ShellExecute(const std::string& verb, const std::string& file, const std::string& parameters = {},
                  int show = 1, int* processId = nullptr);

// Replaces what ShellExecute does (tests record the calls); returns the
// previous handler. An empty function restores the desktop's opener.
using ShellExecuteHandler = std::function<bool(const std::string& verb, const std::string& file,
                                               const std::string& parameters, int show, int* processId)>;
ShellExecuteHandler SetShellExecuteHandler(ShellExecuteHandler handler);
