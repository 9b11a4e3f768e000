#pragma once
// Warnings of the project database go to the process's log module as data
// (never as a format), with the log file as their output.

#include <string>

namespace Orv::Project {

void LogWarning(const std::string& text);

}  // namespace Orv::Project
