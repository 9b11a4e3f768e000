#include "geo2/grids/SearchFolders.h"

#include "geo2/grids/GridSettings.h"

namespace Orv::geo2 {

std::string find_in_search_folders(const std::string& relative_path) { return settings::locate_any(relative_path); }

}  // namespace Orv::geo2
