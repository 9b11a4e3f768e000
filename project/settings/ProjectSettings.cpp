#include "project/settings/ProjectSettings.h"

#include "foundation/files/FileHelpers.h"
#include "foundation/settings/OrvRegistry.h"

#include <memory>

namespace {

constexpr std::uint32_t kMaskMode0 = 0xF9FFFFFF;
constexpr std::uint32_t kMaskMode1 = 0x0710A85B;

struct FolderEntry {
    std::uint32_t flag;
    const char* name;
};

constexpr FolderEntry kFolders[] = {
    {0x1, "/Database"},
    {0x2, "/DxfToKxf"},
    {0x4, "/GridData"},
    {0x8, "/LineData"},
    {0x10, "/Tide"},
    {0x20, "/Mapping"},
    {0x40, "/Support"},
    {0x80, "/Graphics"},
    {0x100, "/DtmData"},
    {0x200, "/Export"},
    {0x400, "/Import"},
    {0x800, "/LogFiles"},
    {0x1000, "/Results"},
    {0x2000, "/TEMP"},
    {0x4000, "/Database"},
    {0x8000, "/DxfToKxf"},
    {0x10000, "/Export/PRO"},
    {0x20000, "/Export/Donar"},
    {0x40000, "/Export/KMS"},
    {0x80000, "/Geoid"},
    {0x100000, "/Settings"},
    {0x200000, "/Settings/Display"},
    {0x400000, "/Settings/LogFile"},
    {0x800000, "/Settings/Export"},
    {0x1000000, "/Annotations"},
    {0x2000000, "/Recordings"},
    {0x4000000, "/Settings/VesselTypes"},
    {0x8000000, "/Tide/TideDefinition"},
    {0x10000000, "/Tide/TideData"},
    {0x20000000, "/Annotations/Icons"},
    {0x40000000, "/KNC"},
};

// The path of the current project's settings file, empty when none is set.
std::string SettingsFileFromRegistry(int mode) {
    std::string path;
    if (mode == 1) {
        CORVRegistry project("Project", 3, 0);
        project.Read("Last Project", path, "");
    } else {
        CORVRegistry maker(0, 0);
        maker.Read("ProjectSettingsFile 9", path, "");
    }
    return path;
}

}  // namespace

CProjectSettings::CProjectSettings(int startWatcher, int mode) : mode_(mode), startWatcher_(startWatcher) {
    ProjectFolderMask = mode == 1 ? kMaskMode1 : kMaskMode0;
    settingsFilePath_ = SettingsFileFromRegistry(mode);
    // The folder part of the path, whether or not the file can be read.
    projectFolder = ExtractFolder(settingsFilePath_, true);
    projectName = ExtractFileName(projectFolder);
    if (const std::size_t dot = projectName.rfind('.'); dot != std::string::npos) projectName.erase(dot);
}

CProjectSettings::~CProjectSettings() = default;

std::string CProjectSettings::GetFolderName(std::uint32_t folderFlag) {
    for (const FolderEntry& entry : kFolders)
        if (entry.flag == folderFlag) return entry.name;
    return {};
}

std::string CProjectSettings::GetFolder(std::uint32_t folderFlag, bool trailingSeparator) const {
    const std::string name = GetFolderName(folderFlag);
    std::string root = projectFolder;
    if (!name.empty() && (folderFlag & kAlternateRootFolders) == folderFlag && !alternateRoot.empty() &&
        (ProjectFolderMask & folderFlag) != folderFlag)
        root = alternateRoot;
    std::string result = root.empty() ? name.substr(name.empty() ? 0 : 1) : root + name;
    if (trailingSeparator && !result.empty()) result += '/';
    return result;
}

std::function<std::string()> ProjectLogFolderSource() {
    auto project = std::make_shared<CProjectSettings>(1, 0);
    return [project] { return project->GetFolder(kFolderLogFiles, true); };
}
