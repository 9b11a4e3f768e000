/*
 * Resolves the program folder from one process-wide string shared by setter and getter; while it
 * is empty, each call asks for the executable's folder.
 */
#include "survey_lines/project/ModuleFolder.h"

#include "foundation/system/SystemInfo.h"

namespace Orv::SurveyLines {
namespace {

std::string& Override() {
    static std::string folder;
    return folder;
}

}  // namespace

std::string GetModuleFolder() {
    if (!Override().empty()) return Override();
    return GetExePath(true);
}

void SetModuleFolder(const std::string& folder) {
    Override() = folder;
    // An empty folder gets no separator, because a lone '/' would count as an override.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') Override() += '/';
}

}  // namespace Orv::SurveyLines
