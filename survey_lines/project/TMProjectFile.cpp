/*
 * Opens, checks, writes and closes one engine project, and answers questions about its units,
 * limits, version and images. The constructor creates an engine context and then imports a
 * drawing, reads a project, copies a template or starts a new project. It reports failure through
 * m_lastStatus instead of throwing, so callers have to look at that before using the object. Stale
 * read locks are cleared before each read or write of a project file here. The methods share
 * m_projectPath, which imports and WriteProject change, and m_lastStatus, which keeps the outcome
 * of the latest engine call that stored one.
 */
#include "survey_lines/project/TMProjectFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/files/FileHelpers.h"
#include "foundation/text/StringUtils.h"
#include "platform/cad_engine/CadEngine.h"
#include "platform/cad_engine/LockFile.h"
#include "platform/ui/MessageBox.h"

namespace {

using namespace Orv::Platform;

// The error code overload keeps file system errors from throwing; a path that cannot be examined
// counts as no file.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// ---------------------------------------------------------------- opening and closing

CTMProjectFile::CTMProjectFile(const char* path, bool loadAttributeDefinitions, bool showMessages,
                               bool createSurveyLinesLayer) {
    m_lastStatus = TM_ContextCreate(&m_context);
    int limits[3] = {};
    TM_GetMaxObjects(&limits[0], &limits[1], &limits[2]);
    TM_SetMaxObjects(0, 9999999, 9999999, 500);
    if (m_lastStatus != 0) {
        if (showMessages) Message("Could not create a context handle to open a TM project file", MB_ICONERROR);
        return;
    }

    // A null path, or one shorter than four characters, is replaced by the template's name.
    m_projectPath = path && std::char_traits<char>::length(path) >= 4 ? path : kTemplateProjectName;
    bool created = false;
    if (IsFile(m_projectPath)) {
        // Each import goes by the extension and returns true once it has taken the file, even if
        // the import then failed. The drawing is therefore not read as a project, and m_lastStatus
        // tells how it went.
        if (!ImportDrawingOnOpen() && !ImportDgnOnOpen()) {
            ClearStaleReadLock();
            m_lastStatus = TM_ReadProject(m_projectPath.c_str(), &m_lockStatus);
        }
        // Lock states 1 and 3, not locked and locked by the local user, pass without a message.
        // Another state is reported even when the read succeeded, but it does not stop the
        // opening; that depends on m_lastStatus alone.
        if (showMessages && (m_lastStatus != 0 || (m_lockStatus != 1 && m_lockStatus != 3))) {
            const std::string text = std::to_string(m_lastStatus);
            Message("Could not open project file " + m_projectPath + "\n\nLock Status: " + GetLockStatusText() +
                        "\n\n(Check also maximum objects setting, if status (" + text + ") is not zero)",
                    MB_OK);
        }
    } else {
        // The template is looked for in the folder of the wanted project. Without one, an empty
        // project is made, and created marks it for the layer and unit setup below.
        const std::string templatePath = ExtractFolder(m_projectPath) + kTemplateProjectName;
        if (IsFile(templatePath)) {
            // The copy never overwrites: a file that appeared meanwhile stays.
            std::error_code ec;
            std::filesystem::copy_file(templatePath, m_projectPath, std::filesystem::copy_options::none, ec);
            ClearStaleReadLock();
            m_lastStatus = TM_ReadProject(m_projectPath.c_str(), &m_lockStatus);
        } else {
            m_lastStatus = TM_NewProject(m_projectPath.c_str(), &m_lockStatus);
            created = true;
        }
    }
    if (m_lastStatus != 0) return;

    RegisterGraphicCallbacks();
    m_viewData = TMViewData{};
    LoadAttributeDefinitions(loadAttributeDefinitions);
    m_currentView = 0;
    m_newLayerColour = 14;
    m_secondColour = 14;
    if (created) {
        if (createSurveyLinesLayer) SetSurveyLinesLayerCurrent();
        double factor = 1, a = 0, b = 0;
        int letter = 0, c = 0, d = 0;
        char texts[6][TM_UNIT_TEXT_SIZE] = {};
        // The engine takes the unit settings as a whole, so they are read first and handed back
        // with just the factor and the letter replaced. SetUnitFactor uses the same letter value
        // for a factor of 1.0.
        m_lastStatus = TM_GetUnitSettings(&factor, &a, &b, &letter, &c, &d, texts);
        m_lastStatus = TM_SetUnitSettings(1.0, a, b, 77, c, d, texts);
    }
    int layers = 0;
    m_lastStatus = TM_NumLayers(&layers);
    // Picks layer 1 if there are at least two layers, otherwise 0. The inner max keeps the upper
    // bound from falling below the lower one when there are none, which std::clamp does not allow.
    m_currentLayer = std::clamp(1, 0, std::max(layers - 1, 0));
    m_linkedLayers.clear();
    m_unlinkedLayers.clear();
    CheckProject();
    UpdateAllRadiiFromRadiusPoints();
    // Has to follow the check and the radius update, so that what those steps touch does not make
    // a freshly opened project look edited.
    m_lastStatus = TM_SetDirtyFlag(0);
    m_undoCommand = 0;
    m_undoAvailable = 0;
}

// The project is closed while its context still exists; the context goes last.
CTMProjectFile::~CTMProjectFile() {
    m_viewHistory.clear();
    TM_CloseProject();
    TM_ContextDestroy(m_context);
}

// The text stays in m_message after the box is gone, and the result is the button pressed.
int CTMProjectFile::Message(const std::string& text, unsigned flags) {
    m_message = text;
    return ShowMessageBox(text, "", flags);
}

// ---------------------------------------------------------------- locks, writing, compaction

bool CTMProjectFile::ClearStaleReadLock() {
    // The extension of the file name only: a dot of a folder name is none.
    if (!HasExtension(m_projectPath)) return true;
    // The result says whether the caller may go on: true when there is no lock file, when a read
    // lock was removed or when this user holds the lock.
    const std::string lockPath = StripExtension(m_projectPath) + kLockFileExtension;
    if (!IsFile(lockPath)) return true;
    std::ifstream in(lockPath);
    std::string first, second;
    if (!in || !std::getline(in, first)) return false;
    std::getline(in, second);
    // A lock file with Windows line endings leaves a carriage return on the line, which would make
    // the comparison below fail.
    if (!second.empty() && second.back() == '\r') second.pop_back();
    // Windows may refuse to delete a file that is still open, so the stream is closed before the
    // removal.
    in.close();
    if (second == kReadLockLine) {
        std::error_code ec;
        return std::filesystem::remove(lockPath, ec);
    }
    // The engine's own lock, or one of this user that it takes over.
    return Orv::Platform::CadEngine::HeldByThisUser(lockPath);
}

std::string CTMProjectFile::GetLockStatusText() const {
    switch (m_lockStatus) {
        case 1: return "Not locked";
        case 2: return "Lock file cannot be opened";
        case 3: return "Locked by local user";
        case 4: return "Locked by another user";
        case 5: return "Temporarily locked for reading by another process";
        case 6: return "Temporarily locked for writing by another process";
        default: return "No lock status information available";
    }
}

bool CTMProjectFile::WriteProject(const char* path, int mode, bool showMessages) {
    // A given path becomes the project's path from here on, even if the write fails. A missing
    // extension is appended, not exchanged for the one present.
    if (path) m_projectPath = path;
    if (!Orv::string_ends_with(m_projectPath, kProjectExtension, true) &&
        !Orv::string_ends_with(m_projectPath, kBackupProjectExtension, true))
        m_projectPath += kProjectExtension;
    CheckProject();
    TM_SetAppVersion(5, 700);
    // Returning here leaves m_lastStatus as it was and shows no message, so the result is the sign
    // that nothing was written.
    if (!ClearStaleReadLock()) return false;
    m_lastStatus = TM_WriteProject(mode, m_projectPath.c_str(), &m_lockStatus);
    if (showMessages && (m_lastStatus != 0 || m_lockStatus != 1))
        Message("Could not write project file " + m_projectPath + "\nLock Status: " + GetLockStatusText(), MB_OK);
    return Ok();
}

bool CTMProjectFile::CompressProject(bool showMessage) {
    // User setting 1 is 0 during the compression and 1 afterwards, whether or not it succeeded and
    // whatever the value was before.
    TM_SetUserSettings(1, 0);
    const int status = TM_CompressProject();
    TM_SetUserSettings(1, 1);
    m_lastStatus = status;
    if (status != 0 && showMessage) Message("Could not compress current project", MB_OK);
    return Ok();
}

// ---------------------------------------------------------------- questions

bool CTMProjectFile::IsProjectDirty() {
    int dirty = 0;
    TM_IsProjectDirty(&dirty);
    return dirty != 0;
}

bool CTMProjectFile::IsValidRecord(int record) { return TM_ValidRec(record, 0) == 0; }
bool CTMProjectFile::IsValidPoint(int pointNumber) { return TM_ValidPoint(pointNumber) == 0; }

std::string CTMProjectFile::GetProjectPath(bool folderOnly) const {
    if (!folderOnly) return m_projectPath;
    const std::string folder = ExtractFolder(m_projectPath);
    // A path without a folder part comes back whole, not as an empty text.
    return folder.empty() ? m_projectPath : folder;
}

void CTMProjectFile::SetProjectPath(const std::string& path) { m_projectPath = path; }

int CTMProjectFile::GetObjectCount() {
    int count = 0;
    m_lastStatus = TM_GetObjectCount(&count);
    return count;
}

int CTMProjectFile::GetNumberOfObjects() { return GetObjectCount(); }

int CTMProjectFile::GetMaxObjects() {
    int a = 0, b = 0, c = 0;
    m_lastStatus = TM_GetMaxObjects(&a, &b, &c);
    return a;
}

bool CTMProjectFile::SetMaxObjects(int n) {
    int a = 0, b = 0, c = 0;
    // The other two limits are read so that they can be passed back unchanged.
    m_lastStatus = TM_GetMaxObjects(&a, &b, &c);
    m_lastStatus = TM_SetMaxObjects(1, n, b, c);
    return Ok();
}

float CTMProjectFile::GetVersion(bool engine) {
    int v = 0;
    m_lastStatus = engine ? TM_GetEngineVersion(&v) : TM_GetDbaseVersion(&v);
    // The version is held as hundredths: 1234 gives 12 from the whole division and 0.34 from the
    // remainder, so 12.34.
    return static_cast<float>(v / 100) + static_cast<float>(v % 100) / 100.0f;
}

TMProjectHeader CTMProjectFile::ReadProjectHeader() {
    TMProjectHeader header;
    int values[12] = {};
    m_lastStatus = TM_ReadProjectHeader(m_projectPath.c_str(), values);
    if (m_lastStatus == 0) {
        header.version = static_cast<float>(values[1] / 100) + static_cast<float>(values[1] % 100) / 100.0f;
        header.ninth = values[8];
        header.tenth = values[9];
    }
    return header;
}

bool CTMProjectFile::SetView(int view) {
    if (view < 0 || view > 4) return false;
    m_currentView = view;
    return true;
}

double CTMProjectFile::GetUnitFactor() {
    double factor = 1, a = 0, b = 0;
    int letter = 0, c = 0, d = 0;
    char texts[6][TM_UNIT_TEXT_SIZE] = {};
    m_lastStatus = TM_GetUnitSettings(&factor, &a, &b, &letter, &c, &d, texts);
    return factor;
}

int CTMProjectFile::SetUnitFactor(double factor) {
    double old = 1, a = 0, b = 0;
    int letter = 0, c = 0, d = 0;
    char texts[6][TM_UNIT_TEXT_SIZE] = {};
    m_lastStatus = TM_GetUnitSettings(&old, &a, &b, &letter, &c, &d, texts);
    // The letter depends on an exact comparison: a factor of 1.0 gets 77, and even a value very
    // close to it gets 69.
    m_lastStatus = TM_SetUnitSettings(factor, a, b, factor == 1.0 ? 77 : 69, c, d, texts);
    return m_lastStatus;
}

std::string CTMProjectFile::GetUnitName() {
    const double factor = GetUnitFactor();
    if (factor == 1.0) return "Meters";
    // These are the international foot and the US survey foot in two roundings. The comparison is
    // exact, so 0.3048006 is "User-Defined".
    if (factor == 0.3048 || factor == 0.304800609601 || factor == 0.304800609601219) return "Feet";
    return "User-Defined";
}

// Names are added behind those already in the vector. After the loop m_lastStatus belongs to the
// last image, so an earlier failure does not show there.
int CTMProjectFile::GetImageNames(std::vector<std::string>& names) {
    int count = 0;
    m_lastStatus = TM_NumImages(&count);
    for (int i = 0; i < count; ++i) {
        double a = 0, b = 0, c = 0, d = 0;
        int e = 0, f = 0;
        char name[256] = {};
        m_lastStatus = TM_GetImageInfo(i, &a, &b, &c, &d, &e, &f, name);
        names.emplace_back(name);
    }
    return count;
}

bool CTMProjectFile::AddImage(const std::string& imagePath, double p1, double p2, double p3, double p4) {
    int value = 0;
    // The engine takes the four values in the order p1, p3, p4, p2. The path is cut to 255
    // characters, which with its terminator fits the 256 that GetImageNames reads into.
    m_lastStatus = TM_NewImage(p1, p3, p4, p2, 1, m_currentView, imagePath.substr(0, 255).c_str(), &value);
    return Ok();
}

