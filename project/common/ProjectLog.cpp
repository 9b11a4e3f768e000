#include "project/common/ProjectLog.h"

#include "foundation/logging/KLog.h"

namespace Orv::Project {

void LogWarning(const std::string& text) {
    // The text may hold file names with '%': it goes in as data.
    KLog::LogEx(1, KLog::Warning, "%s", text.c_str());
}

void LogError(const std::string& text) { KLog::LogEx(1, KLog::Error, "%s", text.c_str()); }

}  // namespace Orv::Project
