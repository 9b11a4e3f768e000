/*
 * Maps numeric folder ids to product folders and searches those folders for files by kind or by
 * name. An id selects a row of folder_table, whose root kind GetProductRootFolder turns into a
 * base path; GetProductSubFolder then appends the row's sub folder and the caller's sub path. The
 * search functions hold lists of such ids and skip folders that do not exist. They pass the rest
 * to the find_files functions, with masks changed to forward slashes because matching runs over
 * the whole path.
 */
#include "foundation/files/ProductFolders.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "foundation/files/PathHelpers.h"
#include "foundation/system/SystemInfo.h"

namespace Orv {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string to_forward(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The position of a row is its folder id, and GetSearchSpec, the Find functions and
// GetDataFolderIds name rows by number. New rows belong at the end; inserting or removing one
// earlier would shift the ids after it. Rows with equal content, such as 1, 11, 14 and 22, are
// separate ids.
const std::vector<FolderEntry>& folder_table() {
    // A function-local static: built once, safely when threads arrive together.
    static const std::vector<FolderEntry> table{
        {0, "/Drivers/Settings"},
        {1, ""},
        {1, "/Drivers/Settings"},
        {1, "/Drivers/Definitions/Input"},
        {0, "/Drivers/Definitions/Input"},
        {1, "/Ini Files"},
        {1, "/Drivers/Definitions/Output"},
        {0, "/Drivers/Definitions/Output"},
        {1, "/XML/Driver"},
        {1, "/Drivers"},
        {0, "/Drivers"},
        {1, ""},
        {1, "/XML/Eventing"},
        {0, "/Eventing"},
        {1, ""},
        {1, "/Settings"},
        {0, "/Settings"},
        {2, "/Drivers/Settings"},
        {3, "/Drivers/Settings"},
        {0, ""},
        {2, "/CadIcons"},
        {4, "/CadIcons"},
        {1, ""},
        {2, "/GeodeticResources"},
        {4, "/GeodeticResources"},
        {2, "/Geo"},
        {4, "/Geo"},
        {3, "/Geo"},
        {3, "/Geo/Geoid"},
        {3, "/Geo/Shift"},
        {1, "/XML/Driver/Tide"},
        {2, "/Tide"},
        {3, "/Tide"},
        {1, "/Drivers/Schema"},
        {3, "/ColorMaps/Default"},
    };
    return table;
}

// A sub path from a caller stays below its folder.
bool is_contained(const std::string& subPath) {
    if (is_separator(subPath.front())) return false;
    std::size_t start = 0;
    while (start <= subPath.size()) {
        std::size_t end = start;
        while (end < subPath.size() && !is_separator(subPath[end])) ++end;
        if (subPath.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// Only the base folder is created when missing, not the product part below it: a base of
// "/srv/docs/" gives "/srv/docs/ORV/KAVEX" whether or not that exists. An unknown kind returns
// true with an empty text, which GetProductSubFolder treats as a failure.
bool GetProductRootFolder(std::int32_t rootKind, std::string& out) {
    std::string special;
    const char* suffix = nullptr;
    switch (rootKind) {
    case 0:
        special = GetCommonDocumentsFolder();
        suffix = "ORV/KAVEX";
        break;
    case 2:
    case 4:  // no separate 32-bit program files here
        special = GetCommonProgramFilesFolder();
        suffix = "ORV";
        break;
    case 3:
        special = GetCommonDocumentsFolder();
        suffix = "ORV/Shared";
        break;
    case 1:
        out = get_current_path();
        return true;
    default:
        out.clear();
        return true;
    }
    if (special.empty()) return false;
    if (!is_directory(special)) {
        create_directories(special);
        // Checked again because create_directories also returns false for a folder that already
        // exists.
        if (!is_directory(special)) return false;
    }
    while (special.size() > 1 && is_separator(special.back())) special.pop_back();
    out = to_forward(special) + "/" + suffix;
    return true;
}

// In the current folder "/opt/app", id 5 with sub path "x" and a trailing separator gives
// "/opt/app/Ini Files/x/". Once the path is built, `out` is set even if the result is false, which
// then means that the folder does not exist. The earlier failures leave `out` untouched.
bool GetProductSubFolder(std::int32_t folderId, const std::string& subPath, std::string& out, bool create,
                         bool trailingSeparator) {
    const auto& table = folder_table();
    if (folderId < 0 || static_cast<std::size_t>(folderId) >= table.size()) return false;
    if (!subPath.empty() && !is_contained(subPath)) return false;
    const FolderEntry& row = table[static_cast<std::size_t>(folderId)];
    std::string path;
    if (!GetProductRootFolder(row.rootKind, path) || path.empty()) return false;
    path += row.subFolder;
    if (!subPath.empty()) path += "/" + subPath;
    if (create && !path_exists(path)) create_directories(path);
    if (trailingSeparator) path += '/';
    out = to_forward(path);
    return path_exists(out);
}

bool GetProductFolder(std::int32_t folderId, std::string& out, bool create, bool trailingSeparator) {
    return GetProductSubFolder(folderId, std::string(), out, create, trailingSeparator);
}

// The order of the ids matters: FindFilesOfKind goes through the folders in this order, and with
// onePerName the later folder wins.
SearchSpec GetSearchSpec(std::int32_t searchKind) {
    switch (searchKind) {
    case 0:
        return {{"*\\DRIVERS.IO", "*\\DRIVERS.IO.json"}, {11, 9, 10}};
    case 1:
        return {{"*.ini"}, {5, 3, 4}};
    case 2:
        return {{"*.XML"}, {8, 6, 7}};
    case 3:
        return {{"*.XML"}, {12, 13}};
    case 4:
        return {{"*.json"}, {33}};
    default:
        throw std::invalid_argument("");
    }
}

void GetSearchFolders(std::int32_t searchKind, std::vector<std::string>& folders) {
    try {
        for (std::int32_t id : GetSearchSpec(searchKind).folderIds) {
            std::string folder;
            // A folder that does not exist makes GetProductFolder return false and is left out.
            if (GetProductFolder(id, folder, false, true)) folders.push_back(folder);
        }
    } catch (const std::invalid_argument&) {
    }
}

void FindFilesOfKind(std::int32_t searchKind, std::vector<std::string>& out, bool onePerName) {
    SearchSpec spec;
    try {
        // Fetched first for its masks; an unknown kind ends here and leaves `out` as it was.
        spec = GetSearchSpec(searchKind);
    } catch (const std::invalid_argument&) {
        return;
    }
    std::vector<std::string> folders;
    GetSearchFolders(searchKind, folders);
    std::vector<std::string> found;
    for (const auto& folder : folders) {
        for (const auto& mask : spec.fileMasks) {
            // find_files matches the whole '/' path: the masks' '\' becomes '/'.
            try {
                find_files(found, folder, to_forward(mask), false, true);
            } catch (const std::exception&) {
                // An unreadable folder contributes nothing.
            }
        }
    }
    if (!onePerName) {
        out = std::move(found);
        return;
    }
    std::map<std::string, std::string> byName;  // ordered byte-wise
    // A later path replaces an earlier one of the same name. For kind 1, an "a.ini" from folder 4
    // is kept over one from folder 5, since the ids run 5, 3, 4.
    for (auto& path : found) byName[get_file_name(path)] = path;
    for (auto& [name, path] : byName) out.push_back(path);
}

// The order of the ids is the priority: the search ends at the first folder with a match. An error
// while reading a folder ends the whole search with false, whereas FindFilesOfKind carries on with
// the next one.
bool FindFileInFolders(std::string& out, const std::vector<std::int32_t>& folderIds, const std::string& name) {
    std::vector<std::string> folders;
    for (std::int32_t id : folderIds) {
        std::string folder;
        if (GetProductFolder(id, folder, false, true)) folders.push_back(folder);
    }
    std::vector<std::string> found;
    try {
        find_files_in_folders(found, folders, to_forward("*\\" + name), false, true, true);
    } catch (const std::exception&) {
        return false;
    }
    if (found.empty()) return false;
    out = found.front();
    return true;
}

bool FindDriverSettingsFile(std::string& out, const std::string& name) {
    // The common documents folder comes first, then three places below the current folder, so a
    // file in the former hides one of the same name in the latter.
    return FindFileInFolders(out, {0, 2, 1, 8}, name);
}

bool FindSettingsFile(std::string& out, const std::string& name) { return FindFileInFolders(out, {16, 15, 14}, name); }

// None of these rows has root kind 1, so the list does not depend on the current folder.
std::vector<std::int32_t> GetDataFolderIds() { return {0, 4, 7, 13, 16, 17, 18, 19, 28, 29, 32, 34}; }

}  // namespace Orv
