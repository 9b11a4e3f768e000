/*
 * Works out which grid files a shift definition needs and checks that they can be found, with a
 * message box on request when they cannot. ShiftFileNames turns the definition's type and file
 * field into zero, one or two names, and CheckShiftDefinitionFiles searches for each and returns a
 * status. The functions that take a code first look the definition up in the shared shift list.
 * The small getters at the end give an empty text or 0 for an unknown code.
 */
#include "legacy_geodesy/shifts/ShiftFiles.h"

#include "foundation/logging/KLog.h"
#include "foundation/text/StringUtils.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "project/settings/ProjectSettings.h"

#include <initializer_list>
#include <memory>

namespace {

constexpr int kMessageAdvice = 43000;
constexpr int kMessageShiftFileMissing = 43004;
constexpr int kMessageShiftFilesMissing = 43005;

// The message with each "%s" replaced by the next argument.
std::string Format(int id, std::initializer_list<std::string> arguments) {
    const std::string text = GetGeodeticMessageText(id);
    std::string out;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Once the arguments run out, a further "%s" is copied as it stands; any other '%' is
        // always plain text.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && next != arguments.end()) {
            out += *next++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Only text is lowered, so part has to be given in lower case.
bool ContainsNoCase(const std::string& text, const std::string& part) {
    return Orv::to_lower(text).find(part) != std::string::npos;
}

// Where the shifts open their files (the shift or NADCON sub-folder of the
// search folders), else the search folders and the project's model folder.
bool ShiftFileFound(const std::string& name, const CProjectSettings* settings) {
    if (!FindShiftFile(name).empty()) return true;
    std::string report;
    return !SearchFileInProjectAndSearchPaths(name, report, settings).empty();
}

// The caller's settings, or the last project's made for the lookup alone.
class LookupSettings {
public:
    explicit LookupSettings(const CProjectSettings* given) : given_(given) {}
    const CProjectSettings* Get() {
        // Settings are built on the first call only, so a definition that names no files never
        // builds them. tried_ keeps a failed construction from being repeated for the second file.
        if (given_ == nullptr && !tried_) {
            tried_ = true;
            try {
                own_ = std::make_unique<CProjectSettings>(1, 0);
            } catch (...) {
                own_.reset();  // a failed construction leaves no project to search
            }
        }
        return given_ != nullptr ? given_ : own_.get();
    }

private:
    const CProjectSettings* given_;
    std::unique_ptr<CProjectSettings> own_;
    bool tried_ = false;
};

}  // namespace

// Returns how many of the two names are filled; unused ones are left empty.
int ShiftFileNames(const CShiftInfo& definition, std::string& first, std::string& second) {
    first.clear();
    second.clear();
    const std::string& file = definition.GetFile();
    // These types have fixed file names, whatever the definition's file field holds, so they are
    // settled before the test for an empty field.
    switch (definition.GetType()) {
    case 4:
    case 5:
    case 8:
        first = "RDNAPTRANSX2C.grd";
        second = "RDNAPTRANSY2C.grd";
        return 2;
    case 6:
        first = "OSTN02E.BIN";
        second = "OSTN02N.BIN";
        return 2;
    case 16:
        first = "OSTN15E.BIN";
        second = "OSTN15N.BIN";
        return 2;
    // A meridian is a plain number and has no file, even if the field is filled.
    case kMeridianShiftType: return 0;
    default: break;
    }
    // Without a name there is nothing to look for, and the check then passes.
    if (file.empty()) return 0;
    switch (definition.GetType()) {
    case 2:
    case 3:
        first = file + ".las";
        second = file + ".los";
        return 2;
    // "x" gives "x.gsb", while "x.GSB" is kept unchanged.
    case 12: first = ContainsNoCase(file, ".gsb") ? file : file + ".gsb"; return 1;
    case 13:
    case 15:
        first = file + "E.bin";
        second = file + "N.bin";
        return 2;
    default: first = file; return 1;
    }
}

// Here -1 means an unknown code, as opposed to 0 for a known definition without files.
int ShiftFileNames(int code, int& typeCode, std::string& first, std::string& second) {
    typeCode = -1;
    first.clear();
    second.clear();
    const CShiftInfo* definition = GetShiftList().Find(code);
    if (definition == nullptr) return -1;
    typeCode = definition->GetType();
    return ShiftFileNames(*definition, first, second);
}

int CheckShiftDefinitionFiles(const CShiftInfo* definition, const CProjectSettings* settings, bool report) {
    std::string message;
    int result = kShiftFilesOk;
    if (definition == nullptr) {
        result = kShiftDefinitionUnknown;
        if (report) message = "Invalid shift model defined\n";
    } else {
        std::string first, second;
        const int count = ShiftFileNames(*definition, first, second);
        LookupSettings lookup(settings);
        // Both files of a pair must be found; one missing file fails the pair, and the message
        // names both.
        if (count == 2 && !(ShiftFileFound(first, lookup.Get()) && ShiftFileFound(second, lookup.Get()))) {
            result = kShiftFileMissing;
            if (report)
                message = Format(kMessageShiftFilesMissing, {GetShiftTypeName(definition->GetType()),
                                                             GetFileNameFromPath(first, false),
                                                             GetFileNameFromPath(second, false)}) +
                          "\n";
        } else if (count == 1 && !ShiftFileFound(first, lookup.Get())) {
            result = kShiftFileMissing;
            if (report) message = Format(kMessageShiftFileMissing, {GetFileNameFromPath(first, false)}) + "\n";
        }
    }
    // The text is filled only when report is set, so a silent check ends with the status alone.
    if (!message.empty()) {
        message += "\n" + GetGeodeticMessageText(kMessageAdvice);
        // The text is data, never a format: file names may hold '%'.
        KLog::LogEx(KLog::kOutMessageBox, KLog::Warning, "%s", message.c_str());
    }
    return result;
}

int CheckShiftFiles(int code, const CProjectSettings* settings, bool report) {
    // Codes below 1 pass without a lookup, so they are not reported as unknown definitions.
    if (code < 1) return kShiftFilesOk;
    return CheckShiftDefinitionFiles(GetShiftList().Find(code), settings, report);
}

std::string ShiftTypeDisplayName(int code, int typeCode, bool useDefinition) {
    // A meridian is shown by its definition's own name even when the caller asks for the type
    // name.
    if (typeCode == kMeridianShiftType || useDefinition) return ShiftDefinitionName(code);
    return GetShiftTypeName(typeCode);
}

std::string ShiftDefinitionName(int code) {
    const CShiftInfo* definition = GetShiftList().Find(code);
    return definition != nullptr ? definition->GetDescription() : std::string();
}

std::string ShiftDefinitionFile(int code) {
    const CShiftInfo* definition = GetShiftList().Find(code);
    return definition != nullptr ? definition->GetFile() : std::string();
}

double ShiftDefinitionValue(int code) {
    const CShiftInfo* definition = GetShiftList().Find(code);
    // What the number means depends on the type: for a meridian it is the longitude in degrees.
    return definition != nullptr ? definition->GetAccuracy() : 0.0;
}
