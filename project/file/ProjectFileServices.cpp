// Whole-file services of the project block file: the dump, the copy of the
// project definitions, version and survey unit of a file, and small helpers.

#include "foundation/logging/KLog.h"
#include "foundation/time/OrvTimeConversions.h"
#include "foundation/text/StringUtils.h"
#include "platform/resources/ProductResources.h"
#include "project/common/FixedText.h"
#include "project/definitions/SysDefList.h"
#include "project/file/BlockFile.h"
#include "project/file/HisList.h"
#include "project/file/ProjectFileAccess.h"
#include "project/header/HdrList.h"

#include <cinttypes>
#include <iterator>

namespace BlockFile {

namespace {

constexpr std::int32_t kCopyHistoryAction = 2;
// Header definitions, system definitions and history, one block each.
constexpr int kCopiedBlocks = 3;

std::string TimeOfDay(const SYSTEMTIME& time) { return FormatTimeOfDay(time, 3, ':'); }

std::string FieldString(const char (&field)[260]) { return std::string(Orv::Project::FieldText(field)); }

}  // namespace

void Dump(File& file, std::vector<std::string>& lines) {
    lines.clear();
    const std::int32_t count = GetBlockCount(file);
    lines.push_back(Orv::printf_to_string("---------- ORV File contains %d blocks ----------", count));
    sBlockHeader header;
    // The first header is already read when the loop starts, hence the test at the end of the
    // loop.
    if (count > 0 && ReadFirstHeader(file, header)) {
        do {
            const std::uint64_t payload = file.GetPosition();
            lines.push_back(Orv::printf_to_string(" Block Id %d '%s' Offset %" PRIu64 " Size %d", header.id,
                                 BlockTypeName(header.id).c_str(), payload, header.size));
        } while (ReadNextHeader(file, header));
    }
    lines.push_back("---------- History list -------------------------");
    CHisList history;
    history.ReadFromFile(file);
    for (int k = 0; k < CHisList::kEntryCount; ++k) {
        const sHisEntry& e = history[k];
        // Entries of version 0 are left out but still counted, so the printed numbers are
        // positions in the history: with only the first and third entries in use, the lines show 1
        // and 3.
        if (e.version == 0) continue;
        lines.push_back(Orv::printf_to_string("[%0d]: version %d, action %d, tag %d, start time %s", k + 1, e.version, e.action,
                             e.TagId, TimeOfDay(e.startTime).c_str()));
        lines.push_back(Orv::printf_to_string("       end time %s, user %s, comment %s", TimeOfDay(e.endTime).c_str(),
                             FieldString(e.user).c_str(), FieldString(e.comment).c_str()));
    }
    history.Reset();
    lines.push_back("---------- ORV File end -------------------------");
}

void Dump(File& file) {
    std::vector<std::string> discarded;
    Dump(file, discarded);
}

// Reads the three blocks from the source before the first write to the destination. Without a
// destination it returns 0 and the source is not read.
int CopyProjectDefinitions(File& source, File* destination, int reportFlag, int upgradeMode, int writeMode) {
    if (!destination) return 0;
    CHdrList headers;
    headers.ReadFromFile(source, reportFlag, upgradeMode);
    CSysDefList systems;
    systems.ReadFromFile(source);
    CHisList history;
    history.ReadFromFile(source);
    // The copy's history starts afresh.
    history.Reset();
    // Has to follow Reset, which would otherwise clear the new entry along with the old ones.
    history.SetEntry(kCopyHistoryAction, 0, nullptr, true);

    headers.WriteToFile(*destination, writeMode);
    systems.WriteToFile(*destination);
    history.WriteToFile(*destination);
    return kCopiedBlocks;
}

// Report flag 0 keeps a failed read out of the log. Mode 1 upgrades the records in the local list
// only; nothing is written back to the file.
std::string GetVersionText(File& file) {
    CHdrList headers;
    headers.ReadFromFile(file, 0, 1);
    return headers.GetVersionText();
}

std::int32_t GetVersionBuild(File& file) {
    CHdrList headers;
    headers.ReadFromFile(file, 0, 1);
    return headers.GetVersionBuild();
}

std::string GetSurveyUnitName(const std::string& path) {
    // Declared before the file object, so it is destroyed after it: the file is closed by the time
    // the read-only attribute comes back, also on the early return and after an exception.
    Orv::Project::ReadOnlyLift writable(path);
    const auto file = Orv::Project::OpenDenyingWriters(path);
    if (!file) return {};
    try {
        CHdrList headers;
        headers.ReadFromFile(*file, 0, 1);
        // Closing inside the try block lets a FileError raised here end in an empty name as well.
        // The name itself comes from the list in memory and no longer needs the file.
        file->Close();
        return headers.GetSurveyUnitName();
    } catch (const Orv::Project::FileError&) {
        return {};
    }
}

}  // namespace BlockFile

namespace {

// Resource keys of the texts of codes 0 to 4, and of any other code.
struct CodeTexts {
    unsigned keys[5];
    unsigned other;
};

std::string CodeText(const CodeTexts& table, int code) {
    // The cast turns a negative code into a large number, so one comparison covers both ends: -1
    // becomes 4294967295 and takes the key for other codes.
    const auto c = static_cast<unsigned>(code);
    const unsigned key = c < std::size(table.keys) ? table.keys[c] : table.other;
    // Key 0 marks a code without text and is not looked up.
    return key == 0 ? std::string() : Orv::Platform::LoadResourceString(key);
}

}  // namespace

// Codes outside 0 to 4 share the text of code 4 here and in GetCodeTextB, while GetCodeTextC has a
// separate text for them.
std::string GetCodeTextA(int code) { return CodeText({{42806, 42351, 42352, 42353, 42808}, 42808}, code); }
std::string GetCodeTextB(int code) { return CodeText({{42806, 42167, 42168, 42170, 42808}, 42808}, code); }
// Code 0 has no text.
std::string GetCodeTextC(int code) { return CodeText({{0, 42333, 42329, 42337, 42339}, 43320}, code); }

// Returns the setting from before the call, so a caller can pass it back later to restore it.
bool SetLogInteractive(bool value) {
    const bool before = KLog::IsInteractive();
    if (before != value) KLog::SetInteractive(value);
    return before;
}
