#pragma once
// Hands a file or address to the desktop's default application (xdg-open),
// without a shell in between. True when the opener could be started.

#include <string>

bool ShellOpen(const std::string& target);
