#pragma once
// The readers of the files that describe models and predefined definitions:
// every ".wkt" file of an ordered list of folders as one geoid or shift model
// description, and the line file "predefined_info.wkt" of the setup folders.
// They return plain lists; the registries keep and guard them.

#include <filesystem>
#include <string>
#include <vector>

#include "geo2/predefined/ModelRegistries.h"
#include "geo2/predefined/PredefinedInfo.h"

namespace Orv::geo2 {

// The records of the ".wkt" files of the existing folders, in reading order.
// A file name read in an earlier folder hides every later file of that name,
// also when it failed to parse. Errors listing a folder propagate.
geoid_model_list::list_type read_geoid_model_files(const std::vector<std::string>& folders);
shift_model_list::list_type read_shift_model_files(const std::vector<std::string>& folders);

// The folder's regular files (links followed) whose extension is ".wkt"
// exactly, in listing order.
std::vector<std::filesystem::path> wkt_files_in(const std::filesystem::path& folder);

// The whole file; empty when it cannot be opened.
std::string read_text_file(const std::filesystem::path& path);

// The definitions of "predefined_info.wkt" found among the setup folders, in
// file order; lines that are empty, begin with "#" or have fewer than eight
// fields are skipped. Never throws: the records read so far are returned.
predefined_list::list_type read_predefined_info_file();

}  // namespace Orv::geo2
