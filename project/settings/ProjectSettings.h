#pragma once
// CProjectSettings: where the current survey project lives on disk, and the
// project's settings file.
//
// The path of the project settings file comes from the current user's
// registry: mode 0 reads "ProjectSettingsFile 9" of the maker's key
// (Software\ORV), mode 1 "Last Project" of the component "Project" of product
// 3. Every construction in this system uses mode 0. The project folder is that
// file's folder and the project name the folder's last name without
// extension. GetFolder gives the project's sub-folders as system paths ('/'
// separators):
//
//   CProjectSettings project(true, 0);
//   project.GetFolder(kFolderLogFiles, true)   // "<project folder>/LogFiles/"
//
// The settings file (versions 8 to 11 read, 11 written) is a little-endian
// archive; its strings carry a 1-, 3- or 7-byte length prefix, and the prefix
// 0xFF 0xFFFE marks a string of UTF-16 units, read into the ANSI code page.
// Each load also takes the descriptive values of the project information file
// beside it ("orv.project", project/info/ProjectInfoFile.h) and, in mode 0,
// creates that file when it is missing.
//
// With the start-watcher flag a watcher thread reads the settings file again
// whenever a process signals the named event "Console_Global_Settings"
// (platform/NamedEvent.h). A reload is read into a separate image and checked
// whole before it replaces the values under the object's lock, so readers on
// other threads never see a half-read file; a failed reload leaves the values
// as they were and is retried after a growing pause. The destructor stops the
// watcher within a second.
//
// The public fields are read and written under the same lock (each access is
// one locked copy); GetFolder reads folder, mask and alternate root together.

#include "foundation/archive/Archive.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

// Folder flags (one sub-folder each).
inline constexpr std::uint32_t kFolderDatabase = 0x1;
inline constexpr std::uint32_t kFolderImport = 0x400;
inline constexpr std::uint32_t kFolderLogFiles = 0x800;
inline constexpr std::uint32_t kFolderTemp = 0x2000;
inline constexpr std::uint32_t kFolderGeoid = 0x80000;
// The folders that may live below the alternate root.
inline constexpr std::uint32_t kAlternateRootFolders = 0x01F880FF;

// The settings file version written, and the oldest one read.
inline constexpr std::uint8_t kProjectSettingsVersion = 11;
inline constexpr std::uint8_t kProjectSettingsOldestVersion = 8;

// The name of the suite's reload event, "Console_Global_Settings" unless set
// otherwise (tests give a name of their own so that parallel runs don't meet).
// Read when a watcher starts.
void SetProjectSettingsEventName(std::string name);
std::string GetProjectSettingsEventName();

// A field of the project settings that other threads may read while the
// watcher replaces it: every access takes the owner's lock.
template <typename T>
class ProjectSettingsField {
public:
    explicit ProjectSettingsField(std::mutex& mutex, T value = T()) : mutex_(&mutex), value_(std::move(value)) {}
    ProjectSettingsField(const ProjectSettingsField&) = delete;
    ProjectSettingsField& operator=(const ProjectSettingsField& other) = delete;

    T get() const {
        std::lock_guard<std::mutex> lock(*mutex_);
        return value_;
    }
    operator T() const { return get(); }
    ProjectSettingsField& operator=(T value) {
        std::lock_guard<std::mutex> lock(*mutex_);
        value_ = std::move(value);
        return *this;
    }
    friend bool operator==(const ProjectSettingsField& a, const T& b) { return a.get() == b; }
    friend std::ostream& operator<<(std::ostream& out, const ProjectSettingsField& field) { return out << field.get(); }

private:
    friend class CProjectSettings;
    std::mutex* mutex_;
    T value_;  // the owner reads and writes it directly while holding the lock
};

// A range table entry: 288 bytes, the same in memory and in the file.
struct ProjectSettingsRange {
    std::int32_t integer;
    std::uint8_t padding1[4];
    double minimum;
    double maximum;
    char text[260];
    std::uint8_t padding2[4];
};
static_assert(sizeof(ProjectSettingsRange) == 288, "range table entry is 288 bytes");

// The values of the settings file and of the information file (apart from the
// mask and the alternate root, which are public fields of the object).
struct ProjectSettingsValues {
    static constexpr int kRangeGroups = 5;
    static constexpr int kRangesPerGroup = 7;

    std::array<std::int32_t, 14> options{};  // options[n - 1] is option n
    std::array<std::array<char, 260>, 3> paths{};  // paths[0] is path 1
    std::array<ProjectSettingsRange, kRangeGroups * kRangesPerGroup> ranges{};  // entry k of group g at 7 g + k
    std::array<char, 260> surveyType{};
    std::array<char, 2048> description{};
    std::int32_t version9Value = 0;
    std::array<std::int32_t, 4> version10Block{};
    std::string user;
    std::string auxiliaryText;  // kept and written back, not used here
    std::string geodeticDatabaseFileName;  // relative to the "Database" folder
    std::string jobNumber;
    std::string crsWkt;  // from the information file or the geodetic database; never in the settings file
    // 1 after construction or a version-11 file, 2 after an older file, 0 after
    // a newer one, 3 after a load with the current-version request or a save
    // of an object whose state was not 1.
    std::int32_t loadState = 1;

    // The fixed texts up to their terminator.
    std::string SurveyType() const;
    std::string Description() const;
    void SetSurveyType(const std::string& text);   // cut to 259 characters
    void SetDescription(const std::string& text);  // cut to 2047 characters
};

// An error of the settings file's content.
class ProjectSettingsArchiveError : public std::runtime_error {
public:
    enum class Kind { Generic, EndOfFile, BadIndex, BadSchema };
    ProjectSettingsArchiveError(Kind kind, const std::string& archiveName, const std::string& text);
    Kind GetKind() const { return kind_; }
    const std::string& ArchiveName() const { return archiveName_; }

private:
    Kind kind_;
    std::string archiveName_;
};

class CProjectSettings {
public:
    static constexpr const char* kClassName = "CProjectSettings";
    static constexpr int kSchema = kProjectSettingsVersion;

    // Defaults, the registry's settings file of the mode, a reload, then the
    // watcher when asked.
    CProjectSettings(int startWatcher, int mode);
    // The source's values (not its settings file path) in a new object.
    CProjectSettings(const CProjectSettings& source, int startWatcher, int mode);
    // An object as the framework's dynamic creation makes it (watcher, mode 0).
    static std::unique_ptr<CProjectSettings> CreateObject();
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
    std::string GetSettingsFilePath() const;
    int GetMode() const { return mode_; }

    // Reads the settings file (the stored path when none is given): 1 when it
    // was read, 0 without a path. The project folder and name follow the path
    // even when the file cannot be read. Throws Orv::Project::FileError when
    // the file cannot be opened and ProjectSettingsArchiveError for a file of
    // another version (BadSchema), a value out of range (BadIndex) or a short
    // file (EndOfFile); the values stay as they were then, apart from the
    // load state, which tells the version met.
    int Load(const std::optional<std::string>& path, int currentVersion, int deriveCrs);
    // Load of the stored path with its errors caught (and shown when asked): 1 or 0.
    int Reload();
    // Why the last Reload could not read the settings file (it names the
    // file); empty when it was read or no file is named.
    std::string LoadProblem() const;
    // Writes the settings file (version 11) through a temporary file renamed
    // over the old one: 1, or 0 (the error shown when asked).
    int Save(const std::string& path);
    // Writes the file body into an archive (what Save writes), or reads it:
    // the values change only when all of it was read and is valid.
    void SerializeSettings(Orv::IArchive& archive, bool storing, int currentVersion);

    // Defaults of every value (the full reset is the only kind this system uses).
    void Reset(bool full);
    // The CRS WKT from the geodetic database file; 1 when it was set.
    int DeriveCrsWkt(bool onlyWhenEmpty);
    // With the flag "<folder of path>/orv.project" (the stored path when none), else "orv.project".
    std::string GetInfoFilePath(const std::optional<std::string>& path, bool besidePath) const;

    ProjectSettingsValues GetValues() const;
    void SetValues(const ProjectSettingsValues& values);
    std::int32_t GetLoadState() const;
    // When not 0, load and save errors go to the process's log and message box.
    void SetShowErrors(int show) { showErrors_ = show; }
    // How often the watcher has tried to read the file again.
    std::uint64_t GetWatcherReloads() const { return watcherReloads_; }

private:
    struct Image;
    void StartWatcher(int start);
    void StopWatcher();
    void WatcherMain();
    void ReadInto(Orv::IArchive& archive, Image& image, int currentVersion, const std::string& path);
    void Apply(const Image& image);
    Image Snapshot() const;
    void ShowError(const std::string& text) const;

    mutable std::mutex mutex_;

public:
    // Read by other parts.
    ProjectSettingsField<std::string> projectFolder{mutex_};  // without a trailing separator
    ProjectSettingsField<std::string> projectName{mutex_};
    ProjectSettingsField<std::uint32_t> ProjectFolderMask{mutex_};
    ProjectSettingsField<std::string> alternateRoot{mutex_};

private:
    int mode_ = 0;
    std::atomic<int> showErrors_{0};
    std::string settingsFilePath_;  // under mutex_
    std::string loadProblem_;       // under mutex_
    ProjectSettingsValues values_;  // under mutex_
    std::atomic<std::uint64_t> watcherReloads_{0};
    struct Watcher;
    std::unique_ptr<Watcher> watcher_;
};

// The project's log-file folder with its trailing separator, from project
// settings (mode 0) that the returned function owns: the folder source of
// the driver's logger (foundation/logging/KavexLogger.h).
std::function<std::string()> ProjectLogFolderSource();
