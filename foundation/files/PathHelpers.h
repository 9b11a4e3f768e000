#pragma once
// File-system path queries over narrow text, and searching and copying files.
// The query functions never throw: a file-system error gives false, an empty
// text or the path unchanged. find_files and copy_file_from_folders let the
// errors of directory iteration reach the caller.

#include <string>
#include <vector>

#include "foundation/text/TextParsing.h"  // wildcard_to_regex

namespace Orv {

bool is_directory(const std::string& path);
// Any kind of entry; false when not found or the status is an error.
bool path_exists(const std::string& path);
// True when `path` lies strictly below `folder` (lexically, element by element).
bool is_sub_path(const std::string& path, const std::string& folder);
// The path relative to base; the path unchanged when that fails or when the
// relative form climbs out of base ("..") and allowParent is false.
std::string make_relative_path(const std::string& path, const std::string& base, bool allowParent);
std::string get_file_name(const std::string& path);
std::string get_parent_path(const std::string& path);
std::string remove_extension(const std::string& path);
std::string get_current_path();
// True when a folder was created.
bool create_directories(const std::string& path);

// Appends the files below `folder` whose whole path matches the wildcard
// pattern, case-insensitively ("*.ini", "*/DRIVERS.IO"). Symbolic links to
// folders are not followed when recursing. True when the list grew.
bool find_files(std::vector<std::string>& list, const std::string& folder, const std::string& pattern,
                bool recursive, bool fullPath);
bool find_files_in_folders(std::vector<std::string>& list, const std::vector<std::string>& folders,
                           const std::string& pattern, bool recursive, bool fullPath, bool stopAtFirst);
// Copies the first regular file `fileName` found in `folders` into
// `destFolder`; an existing destination file is a failure.
bool copy_file_from_folders(const std::string& fileName, const std::vector<std::string>& folders,
                            const std::string& destFolder);

// Removes leading "./" groups and a final "." group (either separator).
std::string strip_dot_segments(const std::string& path);

}  // namespace Orv
