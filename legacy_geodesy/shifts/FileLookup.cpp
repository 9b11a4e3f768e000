/*
 * Turns a bare file name into the path of an existing file by trying an ordered list of folders,
 * and supplies the extensions and message texts that go with such files. Searches through the
 * product folders first cut the caller's path to its file name, then pass it with a sub-folder
 * through SearchFolderCandidates and FindBelow down to EntryInFolder, which does the matching;
 * plug-in libraries skip the middle steps. Depending on the function, a miss gives the bare name
 * or an empty string, so a non-empty result alone does not prove that a file exists. Nothing is
 * cached: the disk is read afresh on each call.
 */
#include "legacy_geodesy/shifts/FileLookup.h"

#include "foundation/files/FileHelpers.h"
#include "foundation/files/ProductFolders.h"
#include "foundation/settings/OrvRegistry.h"
#include "foundation/system/SystemInfo.h"
#include "project/settings/ProjectSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// Shared geodesy data, geodetic resources, program geodesy data, current directory.
constexpr std::int32_t kSearchFolderIds[] = {27, 23, 25, 22};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// True for whatever stat can reach, a directory as well as a file, which is why EntryInFolder can
// match sub-folders with it too. An unreachable path counts as missing.
bool HasStatus(const std::string& path) {
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

// A folder name given by a caller, without any separator, so that it names
// one folder below the one searched.
std::string WithoutSeparators(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), IsSeparator), text.end());
    return text;
}

// An empty folder adds no separator, so the result stays relative to the current directory instead
// of becoming "/name" at the root. A folder already ending in a separator gets no second one:
// "data/" and "x.bin" give "data/x.bin".
std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return IsSeparator(folder.back()) ? folder + name : folder + "/" + name;
}

// The entry of the folder whose name equals `name` exactly, else the first in
// name order that equals it without regard to case; "" when there is none.
std::string EntryInFolder(const std::string& folder, const std::string& name) {
    // Joined to a folder, these would name the folder itself or its parent, and the status test
    // below would accept them.
    if (name.empty() || name == "." || name == "..") return {};
    const std::string exact = Join(folder, name);
    if (HasStatus(exact)) return exact;
    std::error_code ec;
    std::vector<std::string> matches;
    // The error_code overloads keep a missing or unreadable folder from throwing: the loop then
    // ends, and the matches gathered so far are still used.
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (EqualNoCase(entry, name)) matches.push_back(entry);
    }
    if (matches.empty()) return {};
    // Directory order is unspecified, so sorting makes the choice repeatable. It goes by character
    // code, which puts capitals first: of "GRID.bin" and "Grid.bin" the former is returned.
    std::sort(matches.begin(), matches.end());
    return Join(folder, matches.front());
}

// <folder>/<sub-folder>/<name>, each part matched as EntryInFolder does:
// the existing path, or "" with the exact spelling in `tried`.
std::string FindBelow(const std::string& folder, const std::string& subfolder, const std::string& name,
                      std::string& tried) {
    // Set before any test, so the caller has the path for its report even when the search fails.
    // An empty sub-folder still joins cleanly: "data" becomes "data/", then "data/x.bin".
    tried = Join(Join(folder, subfolder), name);
    if (HasStatus(tried)) return tried;
    std::string below = folder;
    if (!subfolder.empty()) {
        // From here on the spelling on disk counts: with "Geoid" asked for and only "geoid"
        // present, the name is looked for below "geoid".
        below = EntryInFolder(folder, subfolder);
        if (below.empty()) return {};
    }
    return EntryInFolder(below, name);
}

// Keeps the order of kSearchFolderIds, which is the order of precedence: a file in an earlier
// folder hides one of the same name in a later folder.
std::vector<std::string> SearchFolders() {
    std::vector<std::string> folders;
    for (const std::int32_t id : kSearchFolderIds) {
        std::string folder;
        Orv::GetProductFolder(id, folder, false, false);  // the path, whether it exists or not
        folders.push_back(folder);
    }
    return folders;
}

// The four search folders in order: the first existing candidate, else "".
std::string SearchFolderCandidates(const std::string& name, const std::string& subfolder, std::string* report) {
    for (const std::string& folder : SearchFolders()) {
        if (folder.empty()) continue;  // no such folder on this machine
        std::string tried;
        const std::string found = FindBelow(folder, subfolder, name, tried);
        if (!found.empty()) return found;
        if (report != nullptr) *report += tried + "\n";
    }
    return {};
}

bool EndsWithDll(const std::string& name) {
    if (name.size() < 3) return false;
    const std::string end = name.substr(name.size() - 3);
    return end == "dll" || end == "DLL";
}

// A plug-in library is looked up in the plug-in folder only; Windows
// libraries cannot run here, so "x.dll" stands for "x.so".
std::string FindPlugInLibrary(const std::string& name) {
    std::string library = name;
    // The length test leaves a name that is nothing but ".dll" alone. "Shift.DLL" becomes
    // "Shift.so", while a name ending in "dll" without the dot is looked up as it stands.
    if (library.size() > 4 && EqualNoCase(library.substr(library.size() - 4), ".dll"))
        library.replace(library.size() - 4, 4, ".so");
    const std::string found = EntryInFolder(GetPlugInFolder(), library);
    return found.empty() ? name : found;
}

std::string ReadCoreText(const char* valueName, const char* defaultText) {
    std::string text = defaultText;
    try {
        CORVRegistry settings(kProductKavex8, kAreaCore);
        std::string stored;
        if (settings.Read(valueName, stored)) text = stored;
    } catch (...) {
        // No settings store: the default stands.
    }
    return text;
}

struct MessageText {
    int id;
    const char* text;
};

// The texts are handed out with each %s unfilled; whoever formats one must pass as many strings as
// it has places, for example three for 43005 and 43006 and two for 43029. Lookup compares the
// stored id, so the order of the entries does not matter to it.
constexpr MessageText kMessages[] = {
    {43000,
     "Please verify that Setupdesk is using the correct geodetic datums and that the required geodetic files are "
     "found.\n\nFailure to do so may result in incorrect survey positioning."},
    {43001,
     "Please verify that Setupdesk is using the correct vertical datums and that the required geoid model files "
     "are found.\n\nFailure to do so may result in incorrect survey positioning."},
    {43002, "Setup file %s was not found in the Kavex search paths."},
    {43003, "Geoid file %s was not found in the Kavex search paths."},
    {43004, "Shift file %s was not found in the Kavex search paths."},
    {43005, "%s Files %s and %s were not found in the Kavex search paths."},
    {43006, "Geoid Model %s could not be found in the %s in the Kavex search paths.\n\n[%s]\n"},
    {43007, "Level Model %s could not be found in the %s in the Kavex search paths.\n\n[%s]\n"},
    {43008, "Survey Datum will be used for Chart Datum or Water Level Reference Model."},
    {43009, "Geoid Model will be used for Chart Datum or Water Level Reference Model."},
    {43010, "No height model files available"},
    {43011, "No height datum model available"},
    {43012, "No geoid height model available"},
    {43013, "No height level model available"},
    {43014, "Vertical model file not defined"},
    {43015, "Vertical model file not linked"},
    {43016, "Absolute geoid model file not defined"},
    {43017, "Relative level model file not defined"},
    {43018, "Vertical models do not use RazedErero project files (*.pro) anymore."},
    {43019, "Create a new KGF model file or convert old model file to *.kgfvom file."},
    {43020, "No Survey Datum defined"},
    {43021, "No Survey Datum ellipsoid available"},
    {43022, "Invalid map projection defined"},
    {43023, "Invalid geoid model defined"},
    {43024, "Invalid shift model defined"},
    {43025, "No Chart Datum defined"},
    {43026,
     "Chart Datum selection requires WGS84 datum or GRS80 datum and datum transformation between WGS84 or GRS80 "
     "datum and Survey Datum."},
    {43027,
     "Water Level Reference Model requires WGS84 datum or GRS80 datum and datum transformation between WGS84 or "
     "GRS80 datum and Survey Datum."},
    {43028, "GNSS system requires WGS84 datum and datum transformation between WGS84 datum and Survey Datum."},
    {43029, "\n--File Found--\n%s\n\n--File(s) Not Found--\n%s"},
};

}  // namespace

std::string GetFileNameFromPath(const std::string& path, bool withoutExtension) {
    // Both separators count on every platform, so a Windows path is cut here too:
    // "C:\data\model.v2.bin" gives "model.v2.bin", or "model.v2" without its extension. A path
    // ending in a separator gives an empty name.
    const std::size_t separator = path.find_last_of("\\/");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    if (name == "." || name == "..") return {};
    if (withoutExtension) {
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) name.erase(dot);
    }
    return name;
}

std::string ReplaceFileNameExtension(const std::string& path, const std::string& extension) {
    const std::string name = GetFileNameFromPath(path, false);
    if (extension.empty()) return name;
    return GetFileNameFromPath(name, true) + (extension.front() == '.' ? "" : ".") + extension;
}

std::string LowerFileNameExtension(const std::string& path) {
    const std::string name = GetFileNameFromPath(path, false);
    // A leading dot counts here, unlike in GetFileNameFromPath: ".BIN" gives "bin".
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string ShiftSubFolderForExtension(const std::string& name) {
    const std::string extension = ExtractExtension(GetFileNameFromPath(name, false), false);
    return EqualNoCase(extension, "las") || EqualNoCase(extension, "los") ? "NadCon" : "Shift";
}

std::string DefaultGeoidSubFolder(const std::string& /*name*/) { return "Geoid"; }

// Appends to the report without clearing it, so one text can collect several searches. The library
// lookup adds nothing to it.
std::string SearchFileInSearchPaths(const std::string& path, std::string& report, const std::string& subfolder) {
    const std::string name = GetFileNameFromPath(path, false);
    if (name.empty()) return name;
    if (EndsWithDll(name)) return FindPlugInLibrary(name);
    const std::string folder = WithoutSeparators(subfolder.empty() ? DefaultGeoidSubFolder(name) : subfolder);
    const std::string found = SearchFolderCandidates(name, folder, &report);
    return found.empty() ? name : found;
}

std::string FindFileInSearchPaths(const std::string& name, const std::string& subfolder) {
    std::string report;
    return SearchFileInSearchPaths(name, report, subfolder);
}

std::string SearchFileInProjectAndSearchPaths(const std::string& path, std::string& report,
                                              const CProjectSettings* project) {
    const std::string name = GetFileNameFromPath(path, false);
    if (name.empty()) return name;
    const std::string result = SearchFileInSearchPaths(name, report, "");
    // After a miss the result is the bare name, so existence has to be tested. A bare name is
    // resolved against the current directory, and a file lying there is accepted.
    if (HasStatus(result)) return result;
    report += result + "\n";
    if (project == nullptr) return {};

    const std::string folder = WithoutSeparators(CProjectSettings::GetFolderName(kFolderGeoid));
    const std::string alternateRoot = project->GetAlternateRoot();
    const std::uint32_t mask = project->ProjectFolderMask;
    std::string tried;
    // A clear geoid bit together with a non-empty alternate root puts that root first; the project
    // folder is still tried after a miss there. With the bit set, only the project folder is
    // tried.
    if ((mask & kFolderGeoid) != kFolderGeoid && !alternateRoot.empty()) {
        const std::string found = FindBelow(alternateRoot, folder, name, tried);
        if (!found.empty()) return found;
        report += tried + "\n";
    }
    const std::string found = FindBelow(project->projectFolder, folder, name, tried);
    if (!found.empty()) return found;
    report += tried + "\n";
    return {};
}

std::string FindFileInProjectAndSearchPaths(const std::string& name, const CProjectSettings* project) {
    std::string report;
    return SearchFileInProjectAndSearchPaths(name, report, project);
}

std::string FindShiftFileInSearchPaths(const std::string& path, const std::string& subfolder) {
    const std::string name = GetFileNameFromPath(path, false);
    if (name.empty()) return name;
    const std::string folder = WithoutSeparators(subfolder.empty() ? ShiftSubFolderForExtension(name) : subfolder);
    const std::string found = SearchFolderCandidates(name, folder, nullptr);
    return found.empty() ? name : found;
}

std::string FindShiftFile(const std::string& path) {
    const std::string name = GetFileNameFromPath(path, false);
    if (name.empty()) return name;
    const std::string found = FindShiftFileInSearchPaths(name, "");
    // The comparison with the name tells a found path from the bare-name fallback, which could
    // otherwise pass the status test through a file in the current directory.
    return found != name && HasStatus(found) ? found : std::string();
}

std::string FindFileInFolder(const std::string& folder, const std::string& name) {
    return EntryInFolder(folder, name);
}

std::string GetProjectGeoidFileExt() { return ReadCoreText("ProjectGeoidFileExt", "kgfvom"); }

std::string GetProjectShiftFileExt() { return ReadCoreText("ProjectShiftFileExt", "kgfhom"); }

std::string GetGeodeticMessageText(int id) {
    for (const MessageText& message : kMessages)
        if (message.id == id) return message.text;
    return {};
}
