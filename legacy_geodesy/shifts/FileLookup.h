#pragma once
// Model and shift files named by bare file names, found in the product's
// search folders (the shared geodesy data, the geodetic resources, the
// program's geodesy data, the current directory) and, for vertical models,
// in the current project's folders; a text report lists every place tried.
// Also the two user settings that give the extensions of project model
// files, and the texts of the geodetic messages 43000 to 43029.
//
// Names are reduced to their file name part first, so a name from a
// catalogue, a registry or a project never reaches outside the folders
// searched. In a folder a name is matched exactly first, then without regard
// to letter case.

#include <string>

class CProjectSettings;

// The part after the last '\' or '/' ("" for "." and ".."); with
// withoutExtension, cut before its last '.' when that is not its first character.
std::string GetFileNameFromPath(const std::string& path, bool withoutExtension);
// The file name part; a non-empty extension replaces its own ("." added
// unless the extension starts with one).
std::string ReplaceFileNameExtension(const std::string& path, const std::string& extension);
// What follows the last '.' of the file name part, in lower case ("" without one).
std::string LowerFileNameExtension(const std::string& path);

// "NadCon" for a ".las" or ".los" name (any case), else "Shift".
std::string ShiftSubFolderForExtension(const std::string& name);
// "Geoid" whatever the name.
std::string DefaultGeoidSubFolder(const std::string& name);

// The first existing <search folder>/<sub-folder>/<name> (an empty
// sub-folder is "Geoid"), each one tried and missed appended to the report
// with "\n"; the bare name when none exists. A plug-in library name (ending
// in "dll") is looked up in the plug-in folder alone, a Windows name as its
// ".so" counterpart, and gives the bare name when it is not there.
std::string SearchFileInSearchPaths(const std::string& name, std::string& report, const std::string& subfolder);
std::string FindFileInSearchPaths(const std::string& name, const std::string& subfolder);
// The search folders, then the project's geoid folder below the alternate
// root (when the project keeps it there) and below the project folder; ""
// when found nowhere or without a project.
std::string SearchFileInProjectAndSearchPaths(const std::string& name, std::string& report,
                                              const CProjectSettings* project);
std::string FindFileInProjectAndSearchPaths(const std::string& name, const CProjectSettings* project);
// The search folders with the sub-folder (empty: by the extension), no report
// and no library rule; the bare name when none holds the file.
std::string FindShiftFileInSearchPaths(const std::string& name, const std::string& subfolder);
// The path found as above, "" when it does not exist.
std::string FindShiftFile(const std::string& name);

// The entry of the folder ("": the current directory) named exactly so,
// else the first in name order named so without regard to case; "" when none.
std::string FindFileInFolder(const std::string& folder, const std::string& name);

// "ProjectGeoidFileExt" (default "kgfvom") and "ProjectShiftFileExt"
// (default "kgfhom") of the current user's core settings.
std::string GetProjectGeoidFileExt();
std::string GetProjectShiftFileExt();

// The English text of a geodetic message 43000 to 43029, "" for other ids.
std::string GetGeodeticMessageText(int id);
