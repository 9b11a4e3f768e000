#pragma once
// The program folder: where the attribute definitions, the template project
// and the engine's settings file lie. It is the running executable's folder
// unless a test points it at another one.

#include <string>

namespace Orv::SurveyLines {

// The folder with its trailing separator.
std::string GetModuleFolder();
// Another folder for the rest of the process (a trailing separator is added
// when missing); an empty one restores the executable's folder.
void SetModuleFolder(const std::string& folder);

}  // namespace Orv::SurveyLines
