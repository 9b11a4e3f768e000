/*
 * Keeps one project's settings in memory, loads them from a binary settings file plus the XML
 * information file beside it, and saves the binary file. A load reads into an Image, a private
 * copy, and applies it under the object's mutex once reading and range checks have passed, so a
 * refused file leaves the earlier values standing. The load state, settings path, project folder
 * and name are set on the way and can change even when a load fails. An optional watcher thread
 * waits on a named event shared between processes and reloads when it is signalled. Reading and
 * writing must keep the same field order, because the format has no field names.
 */
#include "project/settings/ProjectSettings.h"

#include "foundation/files/FileHelpers.h"
#include "foundation/files/FileVersion.h"
#include "foundation/settings/OrvRegistry.h"
#include "foundation/text/Utf.h"
#include "foundation/threads/ThreadName.h"
#include "platform/NamedEvent.h"
#include "foundation/archive/ByteVectorArchive.h"
#include "project/common/ProjectLog.h"
#include "project/file/BinaryFile.h"
#include "geo2/db/CrsReference.h"
#include "project/info/ProjectInfoFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

using Orv::Platform::NamedEvent;
using ArchiveKind = ProjectSettingsArchiveError::Kind;

// Start values of ProjectFolderMask. A set bit keeps that folder under the project folder, and a
// clear bit lets FolderPath use the alternate root. In 0xF9FFFFFF the bits 0x2000000 (/Recordings)
// and 0x4000000 (/Settings/VesselTypes) are clear.
constexpr std::uint32_t kMaskMode0 = 0xF9FFFFFF;
constexpr std::uint32_t kMaskMode1 = 0x0710A85B;
// A settings file is some 13 kB; anything far beyond is not one.
constexpr std::uintmax_t kMaxSettingsFileBytes = 64u * 1024u * 1024u;
constexpr std::size_t kMaxSettingsPathLength = 260;
// Pauses of the watcher after a failed reload: doubling up to the last.
constexpr std::uint32_t kFirstRetryPauseMs = 250;
// With a first pause of 250 ms the waits run 250, 500, 1000, 2000, 4000 and then stay at 4000.
constexpr std::uint32_t kLastRetryPauseMs = 4000;
// How long the shared event stays signalled after a good reload before it is reset, which gives
// other waiting watchers time to wake on it.
constexpr std::uint32_t kSettleAfterReloadMs = 100;

struct FolderEntry {
    std::uint32_t flag;
    const char* name;
};

// Each flag is one bit, and the same bit is tested in the folder mask. Two flags may share a name,
// as 0x1 and 0x4000 do with /Database, yet each follows its own mask bit. Names begin with a
// slash, which FolderPath relies on when it joins them to a root.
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

// Defaults and valid ranges of options 1 to 14.
struct OptionRule {
    std::int32_t defaultValue;
    // When false, low and high are not looked at, so the option takes whatever the file holds.
    // This is so for option 5.
    bool checked;
    std::int32_t low;
    std::int32_t high;
};
// Indexed by option number minus one: option 12 is entry 11, with default 0 and range -12 to 14.
constexpr OptionRule kOptions[14] = {
    {0, true, -1, 14}, {2, true, 0, 12}, {0, true, 0, 1}, {1, true, 0, 1}, {24, false, 0, 0},
    {1, true, 0, 3},   {0, true, 0, 1},  {1, true, 0, 1}, {0, true, 0, 3}, {0, true, 0, 3},
    {0, true, 0, 2},   {0, true, -12, 14}, {1, true, 0, 1}, {1, true, 0, 1},
};
// File order of the options after option 14 (option numbers).
constexpr int kOptionFileOrder[14] = {14, 7, 8, 10, 1, 6, 4, 3, 9, 2, 5, 11, 12, 13};

constexpr double kT0 = 1136073600.0;
constexpr double kT1 = 1136160000.0;
// Indexed by group, range and then minimum or maximum. Reset copies the six pairs of group g to
// ranges[7 * g] onwards, so a group takes seven places and its last one gets no default from here.
constexpr double kRangeDefaults[5][6][2] = {
    {{-25, 0}, {-2, 2}, {0, 1}, {kT0, kT1}, {0, 10}, {-5, 5}},
    {{0, 655}, {0, 10}, {0, 100}, {kT0, kT1}, {0, 10}, {-5, 5}},
    {{0, 655}, {0, 10}, {0, 100}, {kT0, kT1}, {0, 10}, {-5, 5}},
    {{0, 100}, {0, 1}, {0, 100}, {kT0, kT1}, {0, 10}, {-5, 5}},
    {{-128, 0}, {0, 1}, {-128, 0}, {kT0, kT1}, {-128, 0}, {-128, 127}},
};

// A function-local static is built on first use, so the name can be set or read during the
// start-up of other static objects. EventName hands out a bare reference, and its callers hold
// this mutex while they use it.
std::mutex& EventNameMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string& EventName() {
    static std::string name = "Console_Global_Settings";
    return name;
}

// The path of the current project's settings file, empty when none is set.
std::string SettingsFileFromRegistry(int mode) {
    std::string path;
    if (mode == 1) {
        CORVRegistry project("Project", 3, 0);
        project.Read("Last Project", path, "");
    } else {
        CORVRegistry maker(0, 0);
        if (!maker.Read("ProjectSettingsFile 9", path, "")) {
            // A text longer than the registry reader takes: named whole, so
            // that Load refuses it by name rather than the project seeming to
            // have no settings file.
            using Orv::Platform::ERROR_SUCCESS;
            const Orv::Platform::RegistryKey& key = maker.Key();
            std::uint32_t size = 0;
            // The first query passes no buffer and only learns the size. The second fills a buffer
            // of that size, and strnlen then stops at the first zero byte or at the end of the
            // data, so an unterminated value is not overrun.
            if (key.QueryValue("ProjectSettingsFile 9", nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
                std::vector<char> text(size, '\0');
                if (key.QueryValue("ProjectSettingsFile 9", nullptr, text.data(), &size) == ERROR_SUCCESS)
                    path.assign(text.data(), strnlen(text.data(), std::min<std::size_t>(size, text.size())));
            }
        }
    }
    return path;
}

// A field filled to its last byte has no terminator, as can happen with bytes taken straight from
// a file; strnlen keeps the read inside the field.
std::string FixedText(const char* data, std::size_t size) { return std::string(data, strnlen(data, size)); }

template <std::size_t N>
void SetFixedText(std::array<char, N>& field, const std::string& text) {
    // Clearing first removes the tail of a longer earlier text, which would otherwise be saved
    // with the field. At most N - 1 bytes are copied, so a terminator always remains: a 300-byte
    // text in a 260-byte field keeps 259 bytes.
    field.fill('\0');
    std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

// The settings file's string: the length prefix of the archive string codec,
// where 0xFF 0xFFFE marks UTF-16 units and starts the prefix again.
void ReadSettingsString(Orv::IArchive& archive, std::string& text) {
    bool wide = false;
    std::uint64_t length = 0;
    // Each prefix size has an all-ones value that passes on to the next wider one. Length 20 is
    // one byte; length 300 is 0xFF and then 300 in 16 bits; 70000 is 0xFF, 0xFFFF and then 32
    // bits. After the wide mark the length counts UTF-16 units, so 5 means 10 bytes.
    for (;;) {
        std::uint8_t small = 0;
        archive.ReadUInt8(small);
        if (small < 0xFF) {
            length = small;
            break;
        }
        std::uint16_t medium = 0;
        archive.ReadUInt16(medium);
        if (medium == 0xFFFE) {
            // A second mark is refused, so a run of marks cannot keep the loop going.
            if (wide) throw ProjectSettingsArchiveError(ArchiveKind::Generic, "", "repeated wide-string mark");
            wide = true;
            continue;
        }
        if (medium < 0xFFFF) {
            length = medium;
            break;
        }
        std::uint32_t large = 0;
        archive.ReadUInt32(large);
        if (large < 0xFFFFFFFFu) {
            length = large;
            break;
        }
        archive.ReadUInt64(length);
        break;
    }
    // Checked before anything is allocated, so a damaged length cannot ask for a huge buffer. The
    // limit of 0x7FFFFFFF also keeps the casts to int32 below in range, and testing length as well
    // as bytes catches a doubling that wraps around.
    const std::uint64_t bytes = wide ? length * 2 : length;
    if (length > 0x7FFFFFFFu || bytes > 0x7FFFFFFFu ||
        (archive.BytesRemaining() != Orv::IArchive::kUnknownBytesRemaining && bytes > archive.BytesRemaining()))
        throw ProjectSettingsArchiveError(ArchiveKind::EndOfFile, "", "file ends inside a string");
    if (!wide) {
        std::string content(static_cast<std::size_t>(length), '\0');
        if (length != 0) archive.ReadBytes(content.data(), static_cast<std::int32_t>(length));
        text = std::move(content);
        return;
    }
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
    if (bytes != 0) archive.ReadBytes(raw.data(), static_cast<std::int32_t>(bytes));
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    // Units are stored low byte first: the bytes 0x41 0x00 give 0x0041.
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    text = WideToAnsi(units);
}

// Writes the bytes to a new file beside the target and renames it over the
// target: a watcher of another process reads the old file or the new one.
bool ReplaceFile(const std::string& target, const std::vector<std::uint8_t>& bytes, int& cause) {
    static std::atomic<unsigned> counter{0};
    // The process id and the counter keep two writers, in one process or in several, from sharing
    // a temporary file. It lies in the target's folder because rename cannot cross file systems.
    const std::string temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        cause = errno;
        return false;
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is tried again, and a short write continues from done. A write of
        // zero bytes counts as EIO, since repeating it could loop for ever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            cause = n < 0 ? errno : EIO;
            ok = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    // The data is flushed before the rename, so that after a crash the target's name does not
    // point at a file whose contents never reached the disk.
    if (ok && ::fsync(fd) != 0) cause = errno, ok = false;
    // The descriptor is closed in every case, but a close error is recorded only when nothing
    // failed earlier, so cause keeps the first error.
    if (::close(fd) != 0 && ok) cause = errno, ok = false;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) cause = errno, ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// The BadIndex kind matters: Reload uses it to add its corrupt-file text to the message.
void Check(bool ok, const std::string& path) {
    if (!ok) throw ProjectSettingsArchiveError(ArchiveKind::BadIndex, "File " + path, "value out of range");
}

}  // namespace

// A watcher reads the name once, when it starts, so a change reaches only watchers started
// afterwards.
void SetProjectSettingsEventName(std::string name) {
    std::lock_guard<std::mutex> lock(EventNameMutex());
    EventName() = std::move(name);
}

std::string GetProjectSettingsEventName() {
    std::lock_guard<std::mutex> lock(EventNameMutex());
    return EventName();
}

std::string ProjectSettingsValues::SurveyType() const { return FixedText(surveyType.data(), surveyType.size()); }
std::string ProjectSettingsValues::Description() const { return FixedText(description.data(), description.size()); }
void ProjectSettingsValues::SetSurveyType(const std::string& text) { SetFixedText(surveyType, text); }
void ProjectSettingsValues::SetDescription(const std::string& text) { SetFixedText(description, text); }

// The archive name goes in front of the message when there is one: "File a.x" and "value out of
// range" give "File a.x: value out of range". ReadSettingsString passes an empty name, so its
// messages stand alone.
ProjectSettingsArchiveError::ProjectSettingsArchiveError(Kind kind, const std::string& archiveName,
                                                         const std::string& text)
    : std::runtime_error(archiveName.empty() ? text : archiveName + ": " + text),
      kind_(kind),
      archiveName_(archiveName) {}

// Everything a load reads, apart from the object's lock.
struct CProjectSettings::Image {
    ProjectSettingsValues values;
    std::uint32_t mask = 0;
    std::string alternateRoot;
};

// The thread uses both events by reference, so it must be joined before this object is destroyed.
// Destroying a std::thread that is still joinable ends the program.
struct CProjectSettings::Watcher {
    NamedEvent global;
    NamedEvent stop;
    std::thread thread;
};

// Reset comes first, so that defaults stand when the reload fails. It also sets showErrors_ to 0,
// so a problem in this first reload is not logged and is found through LoadProblem. The watcher
// starts last because its thread calls Reload on this object.
CProjectSettings::CProjectSettings(int startWatcher, int mode) : mode_(mode) {
    Reset(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        settingsFilePath_ = SettingsFileFromRegistry(mode);
    }
    Reload();
    StartWatcher(startWatcher);
}

CProjectSettings::CProjectSettings(const CProjectSettings& source, int startWatcher, int mode) : mode_(mode) {
    Reset(true);
    // Taken before the locks below, because Snapshot locks source.mutex_ itself and a std::mutex
    // cannot be locked twice by one thread.
    const Image image = source.Snapshot();
    {
        std::lock_guard<std::mutex> lock(source.mutex_);
        std::lock_guard<std::mutex> own(mutex_);
        // The image carries neither the folder nor the name, so both are copied here. The new
        // object is not yet known to other threads, so taking its lock second cannot deadlock.
        projectFolder.value_ = source.projectFolder.value_;
        projectName.value_ = source.projectName.value_;
    }
    // Must follow Reset, which sets the flag to 0.
    showErrors_ = source.showErrors_.load();
    Apply(image);
    StartWatcher(startWatcher);
}

std::unique_ptr<CProjectSettings> CProjectSettings::CreateObject() { return std::make_unique<CProjectSettings>(1, 0); }

// The watcher thread works on this object's members, so it has to end before they are destroyed.
CProjectSettings::~CProjectSettings() { StopWatcher(); }

std::string CProjectSettings::GetSettingsFilePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settingsFilePath_;
}

// The whole value is compared, so a combination of flags such as 0x3 finds nothing and returns an
// empty name, as an unknown flag does.
std::string CProjectSettings::GetFolderName(std::uint32_t folderFlag) {
    for (const FolderEntry& entry : kFolders)
        if (entry.flag == folderFlag) return entry.name;
    return {};
}

namespace {

// The alternate root is taken only for a known folder within kAlternateRootFolders, when that root
// is set and the folder's mask bit is clear; otherwise the project folder is used. Flag 0x800
// under project folder /data/P1 with a trailing separator gives /data/P1/LogFiles/. An unknown
// flag gives the project folder itself.
std::string FolderPath(std::uint32_t folderFlag, bool trailingSeparator, const std::string& projectFolder,
                       std::uint32_t mask, const std::string& alternateRoot) {
    const std::string name = CProjectSettings::GetFolderName(folderFlag);
    std::string root = projectFolder;
    if (!name.empty() && (folderFlag & kAlternateRootFolders) == folderFlag && !alternateRoot.empty() &&
        (mask & folderFlag) != folderFlag)
        root = alternateRoot;
    // Without a root the leading slash is dropped, so the result is the relative "Database" and
    // not a folder at the file system's root. An empty name takes position 0, because substr(1) on
    // an empty string throws.
    std::string result = root.empty() ? name.substr(name.empty() ? 0 : 1) : root + name;
    if (trailingSeparator && !result.empty()) result += '/';
    return result;
}

}  // namespace

std::string CProjectSettings::GetFolder(std::uint32_t folderFlag, bool trailingSeparator) const {
    // The raw value_ members are read here, so the lock must cover the whole call for folder, mask
    // and alternate root to belong together.
    std::lock_guard<std::mutex> lock(mutex_);
    return FolderPath(folderFlag, trailingSeparator, projectFolder.value_, ProjectFolderMask.value_,
                      alternateRoot.value_);
}

void CProjectSettings::Reset(bool full) {
    std::lock_guard<std::mutex> lock(mutex_);
    showErrors_ = 0;
    projectFolder.value_.clear();
    projectName.value_.clear();
    ProjectSettingsValues& v = values_;
    v.geodeticDatabaseFileName.clear();
    v.crsWkt.clear();
    v.version10Block.fill(0);
    // A partial reset stops short of this block and keeps the mask, alternate root, user, paths,
    // options, ranges and job number.
    if (full) {
        ProjectFolderMask.value_ = mode_ == 1 ? kMaskMode1 : kMaskMode0;
        alternateRoot.value_.clear();
        v.auxiliaryText.clear();
        v.user.clear();
        v.paths = {};
        v.ranges = {};
        v.surveyType.fill('\0');
        v.description.fill('\0');
        for (int i = 0; i < 14; ++i) v.options[i] = kOptions[i].defaultValue;
        v.version9Value = 0;
        for (int g = 0; g < ProjectSettingsValues::kRangeGroups; ++g)
            for (int k = 0; k < 6; ++k) {
                // Group 2, range 3 lands at index 17. The places not reached by the loops keep the
                // zeros from the assignment of an empty ranges above.
                v.ranges[7 * g + k].minimum = kRangeDefaults[g][k][0];
                v.ranges[7 * g + k].maximum = kRangeDefaults[g][k][1];
            }
        v.jobNumber.clear();
    }
    v.loadState = 1;
}

// Copying under the lock lets callers parse files or write archives afterwards without holding it.
// Apply is the counterpart that puts a finished image back in one step.
CProjectSettings::Image CProjectSettings::Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Image{values_, ProjectFolderMask.value_, alternateRoot.value_};
}

void CProjectSettings::Apply(const Image& image) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_ = image.values;
    ProjectFolderMask.value_ = image.mask;
    alternateRoot.value_ = image.alternateRoot;
}

ProjectSettingsValues CProjectSettings::GetValues() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}

void CProjectSettings::SetValues(const ProjectSettingsValues& values) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_ = values;
}

std::int32_t CProjectSettings::GetLoadState() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.loadState;
}

void CProjectSettings::ShowError(const std::string& text) const {
    if (showErrors_ != 0) Orv::Project::LogWarning(text);
}

// Fills the image in file order and throws on the first refusal; only the load state reaches the
// object directly. The caller must not hold mutex_, which is taken here for that state.
void CProjectSettings::ReadInto(Orv::IArchive& archive, Image& image, int currentVersion, const std::string& path) {
    ProjectSettingsValues& v = image.values;
    std::uint8_t version = 0;
    archive.ReadUInt8(version);
    // A nonzero currentVersion overrides the version byte: the rest is read in the newest layout
    // and the state becomes 3. Otherwise the state is 2 for an older file, 1 for the current
    // version and 0 for a newer one, which is then refused.
    if (currentVersion != 0) {
        version = kProjectSettingsVersion;
        v.loadState = 3;
    } else {
        v.loadState = version < kProjectSettingsVersion ? 2 : version == kProjectSettingsVersion ? 1 : 0;
    }
    {
        // The version met shows even when the rest of the file is refused.
        std::lock_guard<std::mutex> lock(mutex_);
        values_.loadState = v.loadState;
    }
    if (version < kProjectSettingsOldestVersion || version > kProjectSettingsVersion) {
        throw ProjectSettingsArchiveError(ArchiveKind::BadSchema, "File " + path,
                                          "settings file version " + std::to_string(version));
    }
    std::string unused;
    ReadSettingsString(archive, image.alternateRoot);
    ReadSettingsString(archive, v.auxiliaryText);
    // This position holds a string that is read only to stay in step with the file;
    // SerializeSettings writes an empty one there.
    ReadSettingsString(archive, unused);
    ReadSettingsString(archive, v.geodeticDatabaseFileName);
    archive.ReadUInt32(image.mask);
    ReadSettingsString(archive, v.user);
    // The first number read belongs to option 14 and goes to options[13], the second to option 7
    // and options[6]. The value for option 6 must still be read, or all later fields would shift
    // by four bytes.
    for (int number : kOptionFileOrder) {
        std::int32_t value = 0;
        archive.ReadInt32(value);
        if (number != 6) v.options[number - 1] = value;  // option 6 keeps its value
    }
    // The file holds the paths in the order 0, 2, 1, and the writer uses the same order.
    archive.ReadBytes(v.paths[0].data(), 260);
    archive.ReadBytes(v.paths[2].data(), 260);
    archive.ReadBytes(v.paths[1].data(), 260);
    // Each range takes 288 bytes in the file: 4 + 4 + 8 + 8 + 260 + 4. The padding is kept, so a
    // save writes back the bytes that were read.
    for (ProjectSettingsRange& range : v.ranges) {
        archive.ReadInt32(range.integer);
        archive.ReadBytes(range.padding1, 4);
        archive.ReadDouble(range.minimum);
        archive.ReadDouble(range.maximum);
        archive.ReadBytes(range.text, 260);
        archive.ReadBytes(range.padding2, 4);
    }
    archive.ReadBytes(v.surveyType.data(), 260);
    archive.ReadBytes(v.description.data(), 2048);
    // Cleared first because the image starts as a copy of the present values; an older file would
    // otherwise keep those of the file loaded before. A version 10 file, for example, ends up with
    // an empty job number.
    v.version9Value = 0;
    v.version10Block.fill(0);
    v.jobNumber.clear();
    if (version >= 9) archive.ReadInt32(v.version9Value);
    if (version >= 10)
        for (std::int32_t& value : v.version10Block) archive.ReadInt32(value);
    if (version >= 11) ReadSettingsString(archive, v.jobNumber);

    // The option-6 position was discarded, so its value is not checked.
    for (int i = 0; i < 14; ++i) {
        // Index 5 is option 6. A failed check throws before the caller applies the image, so one
        // bad option refuses the whole file: option 1 accepts -1 to 14, and 15 is refused.
        if (!kOptions[i].checked || i == 5) continue;
        Check(v.options[i] >= kOptions[i].low && v.options[i] <= kOptions[i].high, path);
    }
}

void CProjectSettings::SerializeSettings(Orv::IArchive& archive, bool storing, int currentVersion) {
    if (!storing) {
        // Reading starts from a copy of the present values, so option 6, which ReadInto discards,
        // keeps its value. If reading throws, Apply is not reached and the copy is dropped.
        Image image = Snapshot();
        const std::string path = GetSettingsFilePath();
        try {
            ReadInto(archive, image, currentVersion, path);
        } catch (const Orv::IArchiveException& error) {
            throw ProjectSettingsArchiveError(ArchiveKind::EndOfFile, "File " + path, error.what());
        }
        Apply(image);
        return;
    }
    const Image image = Snapshot();
    const ProjectSettingsValues& v = image.values;
    // Stores the newest layout whatever version was loaded, so saving an older file upgrades it.
    // The fields must follow the order in which ReadInto reads them.
    archive.WriteUInt8(kProjectSettingsVersion);
    Orv::WriteArchiveString(archive, image.alternateRoot);
    Orv::WriteArchiveString(archive, v.auxiliaryText);
    Orv::WriteArchiveString(archive, std::string());
    Orv::WriteArchiveString(archive, v.geodeticDatabaseFileName);
    archive.WriteUInt32(image.mask);
    Orv::WriteArchiveString(archive, v.user);
    for (int number : kOptionFileOrder) archive.WriteInt32(v.options[number - 1]);
    archive.WriteBytes(v.paths[0].data(), 260);
    archive.WriteBytes(v.paths[2].data(), 260);
    archive.WriteBytes(v.paths[1].data(), 260);
    for (const ProjectSettingsRange& range : v.ranges) {
        archive.WriteInt32(range.integer);
        archive.WriteBytes(range.padding1, 4);
        archive.WriteDouble(range.minimum);
        archive.WriteDouble(range.maximum);
        archive.WriteBytes(range.text, 260);
        archive.WriteBytes(range.padding2, 4);
    }
    archive.WriteBytes(v.surveyType.data(), 260);
    archive.WriteBytes(v.description.data(), 2048);
    archive.WriteInt32(v.version9Value);
    for (std::int32_t value : v.version10Block) archive.WriteInt32(value);
    Orv::WriteArchiveString(archive, v.jobNumber);
    std::lock_guard<std::mutex> lock(mutex_);
    // Reached only after every write has succeeded. State 1 stays; the others become 3, because
    // what was stored now has the current version.
    if (values_.loadState != 1) values_.loadState = 3;
}

std::string CProjectSettings::GetInfoFilePath(const std::optional<std::string>& path, bool besidePath) const {
    // The bare name is relative, so it refers to the process's current folder.
    if (!besidePath) return Orv::Project::GetDefaultInfoFileName();
    return ExtractFolder(path ? *path : GetSettingsFilePath()) + Orv::Project::GetDefaultInfoFileName();
}

namespace {

// The information file's values into the image; 0 when there is no such file.
int ReadInfoFile(const std::string& path, ProjectSettingsValues& v) {
    std::error_code ec;
    // An error during the check also counts as no file, since the error_code form of exists
    // returns false then.
    if (!std::filesystem::exists(path, ec)) return 0;
    Orv::Project::ProjectInfoFile info(Orv::utf8_to_utf16(path));
    // A value present here replaces the one from the settings file, and an absent one leaves it
    // alone. A malformed information file has every value absent but still returns 1, so Load does
    // not try to create a new one.
    if (auto user = info.GetUser()) v.user = *user;
    if (auto surveyType = info.GetSurveyType()) v.SetSurveyType(*surveyType);
    if (auto description = info.GetDescription()) v.SetDescription(*description);
    if (auto wkt = info.GetCrsWkt()) v.crsWkt = *wkt;
    if (auto job = info.GetJobNumber()) v.jobNumber = *job;
    return 1;
}

// Passes every value, including empty ones, and an empty text removes its element from the file.
// The result is 1 only when the file was written.
int WriteInfoFile(const std::string& path, const ProjectSettingsValues& v) {
    Orv::Project::ProjectInfoFile info(Orv::utf8_to_utf16(path));
    info.SetUser(v.user);
    info.SetSurveyType(v.SurveyType());
    info.SetDescription(v.Description());
    info.SetCrsWkt(v.crsWkt);
    info.SetJobNumber(v.jobNumber);
    CFileVersion version;
    info.SetLastOpened(version.GetProductName() + " " + version.GetProductVersion());
    return info.Save();
}

std::string DeriveWkt(const std::string& databaseFolder, const std::string& fileName) {
    // An empty file name stays empty; joined to the folder it would pass the bare folder as the
    // reference.
    const std::string reference = fileName.empty() ? fileName : databaseFolder + fileName;
    return Orv::geo2::crs_reference_to_wkt(Orv::ansi_to_wide(reference), 0);
}

}  // namespace

// Works on copies and takes the lock again only to store the result, so the conversion does not
// block other threads. Returns 0 when a WKT is already there and may stay, or when none could be
// derived; the present one is then kept. Only the value in memory changes, not the information
// file.
int CProjectSettings::DeriveCrsWkt(bool onlyWhenEmpty) {
    const ProjectSettingsValues v = GetValues();
    if (onlyWhenEmpty && !v.crsWkt.empty()) return 0;
    const std::string wkt = DeriveWkt(GetDatabaseFolder(true), v.geodeticDatabaseFileName);
    if (wkt.empty()) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    values_.crsWkt = wkt;
    return 1;
}

// Returns 1 after a complete load and 0 when there is no path; unreadable or refused files throw.
// Without a path argument the current settings path is loaded again.
int CProjectSettings::Load(const std::optional<std::string>& path, int currentVersion, int deriveCrs) {
    const std::string file = path ? *path : GetSettingsFilePath();
    {
        // The folder follows the path, whether or not the file can be read.
        std::lock_guard<std::mutex> lock(mutex_);
        projectFolder.value_ = ExtractFolder(file, true);
        std::string name = ExtractFileName(projectFolder.value_);
        // Only the part after the last dot goes: a folder named A.B.C gives the project name A.B.
        if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
        projectName.value_ = name;
    }
    if (file.empty()) return 0;
    // The settings file's path is held in 260 characters with its end.
    if (file.size() >= kMaxSettingsPathLength) throw Orv::Project::FileError("open", ENAMETOOLONG, file);

    std::error_code ec;
    // The size is taken before the contents are read, so an oversized file is refused without
    // being brought into memory.
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (!in || ec) throw Orv::Project::FileError("open", ec ? ec.value() : errno, file);
    if (size > kMaxSettingsFileBytes)
        throw ProjectSettingsArchiveError(ArchiveKind::Generic, "File " + file, "not a settings file");
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Adopted once the file has been read but before it is parsed, so a later Reload tries
        // this same file again even if its contents are refused now.
        settingsFilePath_ = file;
    }

    Image image = Snapshot();
    Orv::ByteVectorArchive archive(bytes);
    try {
        ReadInto(archive, image, currentVersion, file);
    } catch (const Orv::IArchiveException& error) {
        throw ProjectSettingsArchiveError(ArchiveKind::EndOfFile, "File " + file, error.what());
    }

    const std::string infoPath = GetInfoFilePath(file, true);
    // Only mode 0 creates a missing information file, filled from the settings just read. The WKT
    // is derived only when the caller asks for it and none is present; Reload passes 0 and so
    // never derives one.
    if (ReadInfoFile(infoPath, image.values) == 0 && mode_ == 0) {
        if (deriveCrs != 0 && image.values.crsWkt.empty()) {
            // The database folder as the values just read place it.
            const std::string wkt = DeriveWkt(
                FolderPath(kFolderDatabase, true, projectFolder, image.mask, image.alternateRoot),
                image.values.geodeticDatabaseFileName);
            if (!wkt.empty()) image.values.crsWkt = wkt;
        }
        // The result is not used, so the load succeeds even when the information file could not be
        // written.
        WriteInfoFile(infoPath, image.values);
    }
    Apply(image);
    return 1;
}

// Turns the file and archive errors of Load into a stored text and a result of 0, so the
// constructor and the watcher need not catch them. An empty path also gives 0, but with no problem
// text.
int CProjectSettings::Reload() {
    std::string problem;
    int loaded = 0;
    try {
        loaded = Load(std::nullopt, 0, 0);
    } catch (const Orv::Project::FileError& error) {
        problem = error.what();
        ShowError(problem);
    } catch (const ProjectSettingsArchiveError& error) {
        problem = error.what();
        // Only the logged text is cut to 259 characters; loadProblem_ keeps the full message.
        std::string text = problem.substr(0, 259);
        if (error.GetKind() == ArchiveKind::BadSchema) text += "\nIncompatible file version detected.\n";
        if (error.GetKind() == ArchiveKind::BadIndex) text += "\nCorrupt KCN file detected.\n";
        ShowError(text);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Also assigned after a good load, which clears the problem of an earlier attempt.
    loadProblem_ = problem;
    return loaded;
}

std::string CProjectSettings::LoadProblem() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return loadProblem_;
}

// The whole file is built in memory first, so a failure while serializing leaves the target
// untouched. The new path is adopted only after the replacement succeeded; the project folder and
// name are set in Load, not here.
int CProjectSettings::Save(const std::string& path) {
    if (path.empty()) return 0;
    std::vector<std::uint8_t> bytes;
    Orv::ByteVectorArchive archive(bytes);
    SerializeSettings(archive, true, 0);
    int cause = 0;
    if (!ReplaceFile(path, bytes, cause)) {
        ShowError(Orv::Project::FileError("write", cause, path).what());
        return 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    settingsFilePath_ = path;
    return 1;
}

void CProjectSettings::StartWatcher(int start) {
    if (start == 0) return;
    static std::atomic<unsigned> counter{0};
    auto watcher = std::make_unique<Watcher>();
    watcher->global = NamedEvent::CreateOrOpen(GetProjectSettingsEventName());
    // The process id and counter give every watcher its own stop event, so stopping one does not
    // stop another. The Reset below clears a signal left on an event that already existed under
    // that name.
    watcher->stop = NamedEvent::CreateOrOpen("orv_project_settings_stop_" + std::to_string(::getpid()) + "_" +
                                             std::to_string(counter++));
    watcher->stop.Reset();
    // Must be stored before the thread starts, because WatcherMain reads watcher_ at once.
    watcher_ = std::move(watcher);
    watcher_->thread = std::thread([this] { WatcherMain(); });
}

void CProjectSettings::StopWatcher() {
    // Does nothing without a watcher, so it may be called when none was started or after an
    // earlier stop.
    if (!watcher_) return;
    watcher_->stop.Set();
    // Every wait of the watcher includes the stop event, so it ends promptly.
    if (watcher_->thread.joinable()) watcher_->thread.join();
    watcher_.reset();
}

// Loops until the stop event is set. A good reload restores the short pause and resets the shared
// event; a failed one leaves it signalled, so the next wait returns at once and the reload is
// tried again.
void CProjectSettings::WatcherMain() {
    NameCurrentThread("ProjectSettingsWatcher");
    NamedEvent& global = watcher_->global;
    NamedEvent& stop = watcher_->stop;
    std::uint32_t pause = kFirstRetryPauseMs;
    for (;;) {
        // The order of the list matters: global is first, so WAIT_OBJECT_0 means a reload is due,
        // and every other result ends the thread.
        const std::uint32_t r = Orv::Platform::WaitForMultipleEvents({&global, &stop}, Orv::Platform::INFINITE);
        if (r != Orv::Platform::WAIT_OBJECT_0) return;  // stopped, or the wait failed
        // Counts attempts, failed ones included.
        ++watcherReloads_;
        if (Reload() == 1) {
            pause = kFirstRetryPauseMs;
            // Waiting on the stop event serves as a sleep that StopWatcher can cut short.
            if (stop.Wait(kSettleAfterReloadMs) == Orv::Platform::WAIT_OBJECT_0) return;
            global.Reset();  // shared by every watcher of every process
        } else {
            // The event stays signalled for the next attempt; pause first so
            // that a file that stays broken does not keep the thread busy.
            if (stop.Wait(pause) == Orv::Platform::WAIT_OBJECT_0) return;
            pause = std::min(pause * 2, kLastRetryPauseMs);
        }
    }
}

// The returned function shares ownership of one settings object, so its copies use the same
// watcher, which ends with the last copy. The folder is worked out on each call and therefore
// follows the project after a reload.
std::function<std::string()> ProjectLogFolderSource() {
    auto project = std::make_shared<CProjectSettings>(1, 0);
    return [project] { return project->GetFolder(kFolderLogFiles, true); };
}
