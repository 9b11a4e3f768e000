#pragma once
// CProjectSettings: where the current survey project lives on disk.
//
// The path of the project settings file comes from the current user's
// registry: mode 0 reads "ProjectSettingsFile 9" of the maker's key
// (Software\ORV), mode 1 "Last Project" of the component "Project" of product
// 3. The project folder is that file's folder and the project name the
// folder's last name without extension. GetFolder gives the project's
// sub-folders as system paths ('/' separators):
//
//   CProjectSettings project(true, 0);
//   project.GetFolder(kFolderLogFiles, true)   // "<project folder>/LogFiles/"
//
// This is the part of the class that the driver uses: it does not read the
// settings file itself nor follow the suite's reload signal yet, so the
// start-watcher flag is kept but starts nothing, and the project's options
// stay at their defaults (the alternate root is empty).

#include <cstdint>
#include <functional>
#include <string>

// Folder flags (one sub-folder each).
inline constexpr std::uint32_t kFolderDatabase = 0x1;
inline constexpr std::uint32_t kFolderImport = 0x400;
inline constexpr std::uint32_t kFolderLogFiles = 0x800;
inline constexpr std::uint32_t kFolderGeoid = 0x80000;
// The folders that may live below the alternate root.
inline constexpr std::uint32_t kAlternateRootFolders = 0x01F880FF;

class CProjectSettings {
public:
    CProjectSettings(int startWatcher, int mode);
    virtual ~CProjectSettings();
    CProjectSettings(const CProjectSettings&) = delete;
    CProjectSettings& operator=(const CProjectSettings&) = delete;

    // The sub-folder of the flag below the project folder (or below the
    // alternate root where it may live there and the mask lacks one of its
    // bits), with a trailing '/' when asked; the project folder itself for a
    // flag without a sub-folder. Without a project folder the sub-folder is
    // relative to the working folder, never the file system's root.
    std::string GetFolder(std::uint32_t folderFlag, bool trailingSeparator) const;
    // The sub-folder name of the flag ("/LogFiles" for 0x800), empty for an unknown flag.
    static std::string GetFolderName(std::uint32_t folderFlag);
    std::string GetDatabaseFolder(bool trailingSeparator) const { return GetFolder(kFolderDatabase, trailingSeparator); }
    std::string GetAlternateRoot() const { return alternateRoot; }
    const std::string& GetSettingsFilePath() const { return settingsFilePath_; }
    int GetMode() const { return mode_; }

    // Read by other parts.
    std::string projectFolder;  // without a trailing separator
    std::string projectName;
    std::uint32_t ProjectFolderMask = 0;
    std::string alternateRoot;

private:
    int mode_ = 0;
    int startWatcher_ = 0;
    std::string settingsFilePath_;
};

// The project's log-file folder with its trailing separator, from project
// settings (mode 0) that the returned function owns: the folder source of
// the driver's logger (driver/logging/KavexLogger.h).
std::function<std::string()> ProjectLogFolderSource();
