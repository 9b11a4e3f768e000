#include "project/common/ProjectLog.h"

namespace Orv::Project {

void LogWarning(const std::string& text) {
    (void)text;
}

}  // namespace Orv::Project
