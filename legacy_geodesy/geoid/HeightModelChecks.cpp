/*
 * Checks whether the geoid and level models a project refers to are known and their files can be
 * found, and returns the findings as bit flags. CheckModelPart examines one model; CheckModel and
 * CheckHeightModels wrap it with message text and logging, and the remaining overloads unpack a
 * combined code or a VerticalReference and forward. GetHeightModelUse adds an in-use flag, the
 * Resolve functions replace paths by the files found, and the "Checked" functions split or join
 * combined codes, testing the parts on request.
 */
#include "legacy_geodesy/geoid/HeightModelChecks.h"

#include "foundation/files/FileHelpers.h"
#include "foundation/logging/KLog.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "legacy_geodesy/geoid/GeoidVocabulary.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "project/settings/ProjectSettings.h"

namespace {

constexpr int kAdviceText = 43001;
constexpr int kFileNotFoundText = 43003;
constexpr int kSurveyDatumUsedText = 43008;
constexpr int kGeoidModelUsedText = 43009;
constexpr int kGeoidFileNotDefinedText = 43016;
constexpr int kLevelFileNotDefinedText = 43017;

// The message with its %s filled by the argument, taken as data.
std::string MessageWith(int id, const std::string& argument) {
    // Only the first "%s" is replaced, by position and not by printf, so a '%' in the argument has
    // no effect. A text without the mark comes back unchanged.
    std::string text = GetGeodeticMessageText(id);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

// The text is data: a '%' in a file name is logged as it stands.
void LogWarning(const std::string& text) { KLog::LogEx(1, KLog::Warning, "%s", text.c_str()); }

// The flag pair of one model kind, so that CheckModelPart can serve geoid and level models while
// their results stay apart in one int.
struct ModelFlags {
    int unknown;
    int unavailable;
};
constexpr ModelFlags kGeoidFlags{kGeoidModelUnknown, kGeoidModelUnavailable};
constexpr ModelFlags kLevelFlags{kLevelModelUnknown, kLevelModelUnavailable};

// The checks of one model; the text of a missing file in `text`.
int CheckModelPart(int id, std::string& path, const CProjectSettings* settings, int report, const ModelFlags& flags,
                   bool stopWhenUnknown, std::string& text) {
    CGeoidInfo info(id);
    // path is both input and output. For other methods the catalogue's file overwrites whatever
    // the caller gave; for project file methods the given path is resolved and put into the local
    // info, so that the availability test below sees it. An empty path leaves the catalogue entry
    // alone.
    if (!IsProjectFileCalcOption(info.calcOption)) {
        path = info.GeoidFile;
    } else if (!path.empty()) {
        ResolveProjectModelFile(id, path, settings, report);
        if (!path.empty()) info.GeoidFile = path;
    }
    int result = 0;
    if (!info.IsId(id)) {
        result |= flags.unknown;
        // An early stop leaves text empty, so CheckModel logs nothing for an unknown id.
        // CheckHeightModels passes false and may get both flags for one model.
        if (stopWhenUnknown) return result;
    }
    if (!info.IsAvailable()) {
        text = MessageWith(kFileNotFoundText, info.GeoidFile);
        // The second search runs only when the first test passed and a path exists, so at most one
        // message is made per model.
        result |= flags.unavailable;
    } else if (!path.empty() && !info.FindModelFile(path, settings)) {
        text = MessageWith(kFileNotFoundText, GetFileNameFromPath(path, false));
        result |= flags.unavailable;
    }
    return result;
}

// The project file search with the given settings, or the last project's.
std::string FindInProject(const std::string& path, const CProjectSettings* settings) {
    if (settings != nullptr) return FindFileInProjectAndSearchPaths(path, settings);
    // The temporary settings live until the return, long enough for the search that takes their
    // address.
    const CProjectSettings lastProject(0, 1);
    return FindFileInProjectAndSearchPaths(path, &lastProject);
}

// Any flag counts as failure. Report 0 keeps the test silent.
bool Passes(int id) { return CheckModelNoPath(id, nullptr, 0) == 0; }

}  // namespace

int CheckModel(int id, std::string& path, const CProjectSettings* settings, int report) {
    std::string text;
    const int result = CheckModelPart(id, path, settings, report, kGeoidFlags, true, text);
    // Only report 1 logs; the returned flags are the same for every value of report.
    if (!text.empty() && report == 1)
        LogWarning(text + "\n" + GetGeodeticMessageText(kSurveyDatumUsedText) + "\n\n" +
                   GetGeodeticMessageText(kAdviceText));
    return result;
}

int CheckModelNoPath(int id, const CProjectSettings* settings, int report) {
    // The empty path skips the project search for methods 31 and 32; for the others CheckModelPart
    // fills it from the catalogue.
    std::string path;
    return CheckModel(id, path, settings, report);
}

// The paths are taken by value because the checks rewrite them; the caller's strings stay as they
// were. Report 0 leaves messages empty, 1 fills and logs it, and any other value fills it without
// logging.
int CheckHeightModels(int geoidId, int levelId, std::string geoidPath, std::string levelPath,
                      const CProjectSettings* settings, std::string& messages, int report) {
    messages.clear();
    int flags = 0;
    const auto part = [&](int id, std::string& path, const ModelFlags& which) {
        std::string text;
        flags |= CheckModelPart(id, path, settings, report, which, false, text);
        if (report != 0 && !text.empty()) messages += text + "\n";
    };
    // Ids up to 1 for the geoid and up to kNoLevelModel for the level count as no model and are
    // skipped without a flag.
    if (geoidId > 1) part(geoidId, geoidPath, kGeoidFlags);
    if (levelId > kNoLevelModel) part(levelId, levelPath, kLevelFlags);
    if (!messages.empty()) {
        // The order decides when both masks match: flags 0x40 and 0x80 together (0xC0) give the
        // survey datum text, 0x80 alone the geoid model text. An unknown id without a missing file
        // makes no message and never gets here.
        if ((flags & (0x40 | 0x400 | 0x4000)) != 0)
            messages += GetGeodeticMessageText(kSurveyDatumUsedText);
        else if ((flags & (0x80 | 0x800 | 0x8000)) != 0)
            messages += GetGeodeticMessageText(kGeoidModelUsedText);
        messages += "\n\n" + GetGeodeticMessageText(kAdviceText);
        if (report == 1) LogWarning(messages);
    }
    return flags;
}

int CheckHeightModelsNoText(int geoidId, int levelId, const std::string& geoidPath, const std::string& levelPath,
                            const CProjectSettings* settings, int report) {
    // The text is dropped, but report 1 still writes it to the log.
    std::string messages;
    return CheckHeightModels(geoidId, levelId, geoidPath, levelPath, settings, messages, report);
}

int CheckHeightModels(int combinedCode, const CProjectSettings* settings, std::string& messages, int report) {
    return CheckHeightModels(GetGeoidModelCode(combinedCode), GetLevelModelCode(combinedCode), "", "", settings,
                             messages, report);
}

int CheckHeightModels(const VerticalReference& reference, const CProjectSettings* settings, std::string& messages,
                      int report) {
    return CheckHeightModels(reference.geoidModelCode, reference.levelModelCode, ModelFileNameText(reference.geoidFileName),
                             ModelFileNameText(reference.levelFileName), settings, messages, report);
}

int CheckHeightModelsNoText(int combinedCode, const CProjectSettings* settings, int report) {
    std::string messages;
    return CheckHeightModels(combinedCode, settings, messages, report);
}

int CheckHeightModelsNoText(const VerticalReference& reference, const CProjectSettings* settings, int report) {
    std::string messages;
    return CheckHeightModels(reference, settings, messages, report);
}

int GetHeightModelUse(int geoidId, int levelId, const std::string& geoidPath, const std::string& levelPath,
                      const CProjectSettings* settings, int check) {
    // Zero means that no model is used. Otherwise the in-use flag is set even when the checks
    // fail, so callers must test bits and not compare the whole value.
    if (geoidId <= 1 && levelId <= kNoLevelModel) return 0;
    int result = kHeightModelInUse;
    // check is passed on as the report value: 1 also logs, any other nonzero value checks
    // silently.
    if (check != 0) result |= CheckHeightModelsNoText(geoidId, levelId, geoidPath, levelPath, settings, check);
    return result;
}

int GetHeightModelUse(int combinedCode, const CProjectSettings* settings, int check) {
    return GetHeightModelUse(GetGeoidModelCode(combinedCode), GetLevelModelCode(combinedCode), "", "", settings, check);
}

int GetHeightModelUse(const VerticalReference& reference, const CProjectSettings* settings, int check) {
    return GetHeightModelUse(reference.geoidModelCode, reference.levelModelCode, ModelFileNameText(reference.geoidFileName),
                             ModelFileNameText(reference.levelFileName), settings, check);
}

int GetHeightModelUse(int geoidId, int levelId, const std::string& geoidPath, const std::string& levelPath,
                      const CProjectSettings& settings, int check) {
    // Passing the address selects the pointer overload, so this does not call itself.
    return GetHeightModelUse(geoidId, levelId, geoidPath, levelPath, &settings, check);
}

int GetHeightModelUse(int combinedCode, const CProjectSettings& settings, int check) {
    return GetHeightModelUse(combinedCode, &settings, check);
}

int GetHeightModelUse(const VerticalReference& reference, const CProjectSettings& settings, int check) {
    return GetHeightModelUse(reference, &settings, check);
}

// The id and report arguments are ignored. An empty path returns 0, the same as a file found, so
// callers that need a file must test for empty first.
int ResolveProjectModelFile(int, std::string& path, const CProjectSettings* settings, int) {
    if (path.empty()) return 0;
    const std::string given = path;
    const std::string extension = GetProjectGeoidFileExt();
    std::string wanted = path;
    // A project names its model as "pro" while the file carries the project's geoid extension:
    // with "kgfvom", "a.pro" is searched as "a.kgfvom".
    if (EqualNoCase(ExtractExtension(wanted), "pro") && !EqualNoCase(extension, "pro")) SetExtension(wanted, extension);
    const std::string found = FindInProject(wanted, settings);
    if (found.empty()) {
        path = given;  // not found: the path stays as it was given
        return kGeoidModelUnavailable;
    }
    path = found;
    return 0;
}

int ResolveHeightModelFiles(int geoidId, int levelId, std::string& geoidPath, std::string& levelPath,
                            const CProjectSettings* settings, int report) {
    // With both paths empty the answer is 1 before the ids are looked at, and nothing is logged.
    if (geoidPath.empty() && levelPath.empty()) return 1;
    int result = 0;
    const auto resolve = [&](std::string& path, int flag, int notDefinedText) {
        if (path.empty()) {
            result |= flag;
            if (report == 1) LogWarning(GetGeodeticMessageText(notDefinedText));
            return;
        }
        if (ResolveProjectModelFile(0, path, settings, report) != 0) result |= flag;
    };
    if (geoidId >= 2) resolve(geoidPath, kGeoidModelUnavailable, kGeoidFileNotDefinedText);
    if (levelId > kNoLevelModel) resolve(levelPath, kLevelModelUnavailable, kLevelFileNotDefinedText);
    return result;
}

// Both ids are written before any check, so they are usable even when the result is false.
bool SplitModelCodeChecked(int combinedCode, int& geoidId, int& levelId, int check) {
    geoidId = GetGeoidModelCode(combinedCode);
    levelId = GetLevelModelCode(combinedCode);
    if (check == 0) return true;
    return Passes(geoidId) && Passes(levelId);
}

bool CombineModelCodesChecked(int& combinedCode, int geoidId, int levelId, int check) {
    combinedCode = 0;
    if (check != 0 && !Passes(geoidId)) return false;
    // The code is built in steps, and a failure leaves the last one: 0 when the geoid fails, the
    // geoid without a level model when the level fails.
    combinedCode = CombineModelCodes(geoidId, kNoLevelModel);
    if (check != 0 && !Passes(levelId)) return false;
    combinedCode = CombineModelCodes(geoidId, levelId);
    return true;
}

bool GetGeoidPartChecked(int combinedCode, int& geoidId, int check) {
    geoidId = GetGeoidModelCode(combinedCode);
    return check == 0 || Passes(geoidId);
}

bool GetLevelPartChecked(int combinedCode, int& levelId, int check) {
    levelId = GetLevelModelCode(combinedCode);
    return check == 0 || Passes(levelId);
}

bool SetGeoidPartChecked(int& combinedCode, int geoidId, int check) {
    // The code is overwritten before the check. On failure it holds just the level id, so a caller
    // who wants the old code back must keep a copy.
    combinedCode = GetLevelModelCode(combinedCode);
    if (check != 0 && !Passes(geoidId)) return false;
    combinedCode = CombineModelCodes(geoidId, combinedCode);
    return true;
}

bool SetLevelPartChecked(int& combinedCode, int levelId, int check) {
    // Mirrors SetGeoidPartChecked: a failed check leaves only the geoid id in combinedCode.
    combinedCode = GetGeoidModelCode(combinedCode);
    if (check != 0 && !Passes(levelId)) return false;
    combinedCode = CombineModelCodes(combinedCode, levelId);
    return true;
}
