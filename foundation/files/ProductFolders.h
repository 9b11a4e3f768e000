#pragma once
// The product's well-known folders, named by folder id, and the searches for
// the kinds of definition files kept in them. Paths are UTF-8 with '/'.

#include <cstdint>
#include <string>
#include <vector>

namespace Orv {

struct FolderEntry {
    std::int32_t rootKind;
    std::string subFolder;
};

struct SearchSpec {
    std::vector<std::string> fileMasks;
    std::vector<std::int32_t> folderIds;
};

// Kinds 0..4; any other kind gives an empty text and true. Out is replaced
// only on success.
bool GetProductRootFolder(std::int32_t rootKind, std::string& out);
// The folder of the id with an optional sub path below it (a sub path that is
// absolute or climbs out with ".." is refused). Out is written whenever a path
// was built, also for a folder that does not exist; the result tells whether it exists.
bool GetProductSubFolder(std::int32_t folderId, const std::string& subPath, std::string& out, bool create,
                         bool trailingSeparator);
bool GetProductFolder(std::int32_t folderId, std::string& out, bool create, bool trailingSeparator);

// Throws std::invalid_argument for a kind outside 0..4.
SearchSpec GetSearchSpec(std::int32_t searchKind);
void GetSearchFolders(std::int32_t searchKind, std::vector<std::string>& folders);
void FindFilesOfKind(std::int32_t searchKind, std::vector<std::string>& out, bool onePerName);
bool FindFileInFolders(std::string& out, const std::vector<std::int32_t>& folderIds, const std::string& name);
bool FindDriverSettingsFile(std::string& out, const std::string& name);
bool FindSettingsFile(std::string& out, const std::string& name);
std::vector<std::int32_t> GetDataFolderIds();

}  // namespace Orv
