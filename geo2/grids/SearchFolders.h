#pragma once
// The library's search for a data file by a relative name: the folders the
// start-up (or a test) configured in the settings, in their order.

#include <string>

namespace Orv::geo2 {

// The first search folder that holds the path, or empty text when none does.
std::string find_in_search_folders(const std::string& relative_path);

}  // namespace Orv::geo2
