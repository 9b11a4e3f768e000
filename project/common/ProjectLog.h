#pragma once
// Warnings of the project database go to the process's log module as data
// (never as a format): to the log file, and to a message box when the module
// is interactive.

#include <string>

namespace Orv::Project {

void LogWarning(const std::string& text);
void LogError(const std::string& text);

}  // namespace Orv::Project
