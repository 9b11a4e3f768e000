// Drawing exchange of CTMProjectFile: DXF and DWG through TM_DwgIn and
// TM_DwgOut, DGN through TM_DgnIn and TM_DgnOut. Extensions are compared
// ignoring case; paths keep their case (a folder name may hold capitals).

#include <stdexcept>

#include "foundation/text/StringUtils.h"
#include "platform/cad_engine/CadEngine.h"
#include "platform/ui/MessageBox.h"
#include "survey_lines/project/TMProjectFile.h"

namespace {

bool EndsWith(const std::string& path, const char* extension) { return Orv::string_ends_with(path, extension, true); }

// The drawing's path with its last three characters replaced by "pro".
std::string ProjectPathOf(const std::string& drawing) { return drawing.substr(0, drawing.size() - 3) + "pro"; }

}  // namespace

bool CTMProjectFile::ImportDrawingOnOpen() {
    const bool dxf = EndsWith(m_projectPath, ".dxf");
    if (!dxf && !EndsWith(m_projectPath, ".dwg")) return false;
    const std::string drawing = m_projectPath;
    m_projectPath = ProjectPathOf(drawing);
    m_lastStatus = TM_NewProject(m_projectPath.c_str(), &m_lockStatus);
    m_currentView = 0;
    m_newLayerColour = m_secondColour = 14;
    // Without the new project the import would go into none: the status stays.
    if (Ok()) ImportDwg(dxf, drawing);
    return true;
}

bool CTMProjectFile::ImportDgnOnOpen() {
    if (!EndsWith(m_projectPath, ".dgn")) return false;
    const std::string drawing = m_projectPath;
    m_projectPath = ProjectPathOf(drawing);
    m_lastStatus = TM_NewProject(m_projectPath.c_str(), &m_lockStatus);
    m_currentView = 0;
    m_newLayerColour = m_secondColour = 14;
    if (Ok()) ImportDgn(drawing, "", 1, 0, 1, 0);
    return true;
}

bool CTMProjectFile::ImportDwg(bool isDxf, const std::string& path) {
    try {
        m_lastStatus = TM_DwgIn(isDxf ? 1 : 0, m_currentView, path.c_str());
    } catch (...) {
        m_lastStatus = -1;  // the library failed; never a success
    }
    return Ok();
}

bool CTMProjectFile::ImportDgn(const std::string& path, const std::string& secondPath, int a, int b, int c, int d) {
    int value = 0;
    try {
        m_lastStatus = TM_DgnIn(m_currentView, a, b, c, d, path.c_str(), secondPath.c_str(), &value);
    } catch (...) {
        // A failed import must not keep the status of an earlier success.
        m_lastStatus = -1;
    }
    return Ok();
}

bool CTMProjectFile::ExportDwg(bool isDxf, const char* path, int flag, bool quiet) {
    std::string target = path ? path : m_projectPath;
    const char* extension = isDxf ? ".dxf" : ".dwg";
    if (!EndsWith(target, extension)) target += extension;
    m_lastStatus = TM_SelectByView(m_currentView, 65535, 0, 3, 0);
    try {
        m_lastStatus = TM_DwgOut(1.0, 5.0, 3.0, 1, 0, 0, 1, 0, 0, flag != 0 ? 1 : 0, isDxf ? 1 : 0, m_currentView, 0,
                                 target.c_str());
    } catch (...) {
        m_lastStatus = -1;
    }
    const std::string text = Ok() ? "Successfully exported to DXF File " + target
                                  : "Could not write DXF file " + target + "\n(Status " +
                                        std::to_string(m_lastStatus) + ")";
    if (quiet)
        m_message = text;
    else
        Message(text, Orv::Platform::MB_OK);
    return Ok();
}

bool CTMProjectFile::ExportDgn(const std::string& path, const std::string& secondPath, const std::string& thirdPath) {
    int value = 0;
    try {
        m_lastStatus = TM_DgnOut(m_currentView, 1, path.c_str(), secondPath.c_str(), thirdPath.c_str(), &value);
    } catch (...) {
        m_lastStatus = -1;
    }
    if (m_lastStatus == 0 && value != 0) m_lastStatus = value;
    if (Ok())
        Message("Successfully exported to DGN File " + path, Orv::Platform::MB_ICONINFORMATION);
    else
        Message("Could not write DGN file " + path + "\n(Status " + std::to_string(m_lastStatus) + ")",
                Orv::Platform::MB_OK);
    return Ok();
}
