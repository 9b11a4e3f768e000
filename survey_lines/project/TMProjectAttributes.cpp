// Attribute sets: survey values on points and lines, links on any record.
// Reading takes the named sets before the old raw buffers; writing uses the
// named sets only.

#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/cad_engine/CadEngine.h"
#include "platform/ui/MessageBox.h"
#include "survey_lines/project/ModuleFolder.h"
#include "survey_lines/project/TMProjectFile.h"

using namespace Orv::Platform;

namespace {

constexpr int kTextSize = 256;

// The old sets' buffers, little-endian as the engine keeps them.
constexpr int kPointBufferSize = 48;
constexpr int kLineBufferSize = 24;

// The bytes are copied out because a char buffer gives no alignment guarantee for T. The caller
// must keep offset plus sizeof(T) inside the buffer, and the value comes out right on a
// little-endian host.
template <typename T>
T At(const unsigned char* buffer, std::size_t offset) {
    T value;
    std::memcpy(&value, buffer + offset, sizeof value);
    return value;
}

}  // namespace

// Turns the set names of the definition file into the indices that the getters and setters pass to
// the engine. Every false return also clears m_attributeSetsLoaded, the gate those methods test
// first, so stale indices left in the members are not used.
bool CTMProjectFile::LoadAttributeDefinitions(bool enable) {
    if (!enable) {
        m_attributeSetsLoaded = 0;
        return false;
    }
    const std::string path = Orv::SurveyLines::GetModuleFolder() + kAttributeDefinitionFile;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Message("Could not find attribute definition file " + path +
                    "\nThis file should be located in the Kavex program folder",
                MB_OK);
        m_attributeSetsLoaded = 0;
        return false;
    }
    m_lastStatus = TM_LoadAttribDefFile(path.c_str());
    int count = 0;
    m_lastStatus = TM_GetNumAttribDefs(&count);
    int* members[] = {&m_pointSet, &m_lineSet, &m_pointSetTml, &m_lineSetTml, &m_commentsSet, &m_hyperlinkSet};
    const char* names[] = {"Point", "Line", "PointTML", "LineTML", "Comments", "HyperLink"};
    // Resetting before the scan makes a set that this definition file lacks read as missing;
    // RecordHasAttributeSet rejects negative indices.
    for (int* member : members) *member = -1;
    for (int i = 0; i < count; ++i) {
        char name[TM_ATTRIB_NAME_SIZE] = {};
        // A definition whose name cannot be read is skipped. If a name occurs twice, the later
        // index wins.
        if (TM_AttribIndexName(i, name) != 0) continue;
        for (int k = 0; k < 6; ++k)
            if (std::strcmp(name, names[k]) == 0) *members[k] = i;
    }
    // One complete pair is enough. With just "Point" and "Line" defined, reading works through the
    // raw buffers, while SetPointAttributes still returns false because m_pointSetTml stayed -1.
    const bool loaded = (m_pointSet >= 0 && m_lineSet >= 0) || (m_pointSetTml >= 0 && m_lineSetTml >= 0) ||
                        (m_commentsSet >= 0 && m_hyperlinkSet >= 0);
    m_attributeSetsLoaded = loaded ? 1 : 0;
    return loaded;
}

// Leaves m_lastStatus alone, so callers can test for a set in the middle of summing statuses. A
// failed query counts as the record not having the set.
bool CTMProjectFile::RecordHasAttributeSet(int set, int record) {
    if (set < 0) return false;
    int has = 0;
    return TM_RecHasAttribute(set, record, &has) == 0 && has == 1;
}

// A record with neither set yields the default values with a status of 0, which is not an error.
// When no sets are loaded, the output is left as it was.
bool CTMProjectFile::GetPointAttributes(int record, TMPointAttributes& attributes) {
    if (!m_attributeSetsLoaded) return false;
    attributes = TMPointAttributes{};
    m_lastStatus = 0;
    // Statuses are added up so that a later successful read does not overwrite an earlier failure.
    if (RecordHasAttributeSet(m_pointSetTml, record)) {
        m_lastStatus += TM_GetDblAttrib(m_pointSetTml, "kp", record, 1, &attributes.kp);
        m_lastStatus += TM_GetDblAttrib(m_pointSetTml, "radius1", record, 1, &attributes.radius1);
        m_lastStatus += TM_GetDblAttrib(m_pointSetTml, "radius2", record, 1, &attributes.radius2);
        m_lastStatus += TM_GetIntAttrib(m_pointSetTml, "setrec", record, 1, &attributes.setrec);
        m_lastStatus += TM_GetDblAttrib(m_pointSetTml, "attr1", record, 1, &attributes.attr1);
        m_lastStatus += TM_GetDblAttrib(m_pointSetTml, "attr2", record, 1, &attributes.attr2);
    } else if (RecordHasAttributeSet(m_pointSet, record)) {
        // Layout: doubles at 0, 8 and 16, a 32-bit integer at 24, four bytes skipped so that the
        // next double starts at 32, and the last double at 40 ending exactly at 48.
        unsigned char buffer[kPointBufferSize] = {};
        m_lastStatus = TM_GetAttribBuffer(m_pointSet, record, 1, kPointBufferSize, buffer);
        if (m_lastStatus == 0) {
            attributes.kp = At<double>(buffer, 0);
            attributes.radius1 = At<double>(buffer, 8);
            attributes.radius2 = At<double>(buffer, 16);
            attributes.setrec = At<std::int32_t>(buffer, 24);
            attributes.attr1 = At<double>(buffer, 32);
            attributes.attr2 = At<double>(buffer, 40);
        }
    }
    return Ok();
}

// The six outputs are assigned even when the read fails, so callers have to go by the result and
// not by the values.
bool CTMProjectFile::GetPointAttributes(int record, double& kp, double& radius1, double& radius2, int& setrec,
                                        double& attr1, double& attr2) {
    TMPointAttributes a;
    const bool ok = GetPointAttributes(record, a);
    kp = a.kp, radius1 = a.radius1, radius2 = a.radius2, setrec = a.setrec, attr1 = a.attr1, attr2 = a.attr2;
    return ok;
}

// Once this has written a record, GetPointAttributes finds the named set first and no longer looks
// at an old buffer the record may still carry. The first status is assigned, not added, which
// drops whatever an earlier call left.
bool CTMProjectFile::SetPointAttributes(int record, const TMPointAttributes& a) {
    if (!m_attributeSetsLoaded || m_pointSetTml < 0) return false;
    m_lastStatus = TM_PutDblAttrib(m_pointSetTml, "kp", record, 1, a.kp);
    m_lastStatus += TM_PutDblAttrib(m_pointSetTml, "radius1", record, 1, a.radius1);
    m_lastStatus += TM_PutDblAttrib(m_pointSetTml, "radius2", record, 1, a.radius2);
    m_lastStatus += TM_PutIntAttrib(m_pointSetTml, "setrec", record, 1, a.setrec);
    m_lastStatus += TM_PutDblAttrib(m_pointSetTml, "attr1", record, 1, a.attr1);
    m_lastStatus += TM_PutDblAttrib(m_pointSetTml, "attr2", record, 1, a.attr2);
    return Ok();
}

bool CTMProjectFile::SetPointAttributes(int record, double kp, double radius1, double radius2, int setrec,
                                        double attr1, double attr2) {
    return SetPointAttributes(record, TMPointAttributes{kp, radius1, radius2, setrec, attr1, attr2});
}

bool CTMProjectFile::GetLineAttributes(int record, TMLineAttributes& attributes) {
    if (!m_attributeSetsLoaded) return false;
    attributes = TMLineAttributes{};
    m_lastStatus = 0;
    if (RecordHasAttributeSet(m_lineSetTml, record)) {
        m_lastStatus += TM_GetDblAttrib(m_lineSetTml, "kpscalefactor", record, 1, &attributes.kpScaleFactor);
        m_lastStatus += TM_GetIntAttrib(m_lineSetTml, "radiuspoints", record, 1, &attributes.radiusPoints);
    } else if (RecordHasAttributeSet(m_lineSet, record)) {
        // Layout: a 32-bit integer at 0, a double at 8 and a 32-bit integer at 16; the gaps keep
        // the 8-byte steps.
        unsigned char buffer[kLineBufferSize] = {};
        m_lastStatus = TM_GetAttribBuffer(m_lineSet, record, 1, kLineBufferSize, buffer);
        if (m_lastStatus == 0) {
            attributes.scaled = At<std::int32_t>(buffer, 0);
            attributes.kpScaleFactor = At<double>(buffer, 8);
            attributes.radiusPoints = At<std::int32_t>(buffer, 16);
        }
    }
    // The flag is derived from the factor for both kinds of set, replacing the one read from the
    // old buffer. Factors of 0, 1 and -1 count as unscaled, within 1e-6: 1.0000005 gives 0 and
    // 0.9996 gives 1.
    const double f = attributes.kpScaleFactor;
    attributes.scaled = f != 0 && std::fabs(std::fabs(f) - 1.0) > 1e-6 ? 1 : 0;
    return Ok();
}

// The scaled flag is not stored, because GetLineAttributes works it out again from the factor.
bool CTMProjectFile::SetLineAttributes(int record, const TMLineAttributes& a) {
    if (!m_attributeSetsLoaded || m_lineSetTml < 0) return false;
    m_lastStatus = TM_PutDblAttrib(m_lineSetTml, "kpscalefactor", record, 1, a.kpScaleFactor);
    m_lastStatus += TM_PutIntAttrib(m_lineSetTml, "radiuspoints", record, 1, a.radiusPoints);
    return Ok();
}

// Both arrays must really hold 256 characters, since they are cleared in full before reading. A
// record without links returns two empty strings and a status of 0.
bool CTMProjectFile::GetRecordLinks(int record, char hyperlink[256], char comment[256]) {
    if (!m_attributeSetsLoaded) return false;
    std::memset(hyperlink, 0, kTextSize);
    std::memset(comment, 0, kTextSize);
    m_lastStatus = 0;
    if (RecordHasAttributeSet(m_hyperlinkSet, record))
        m_lastStatus += TM_GetStringAttrib(m_hyperlinkSet, "hyperlink", record, 1, kTextSize, hyperlink);
    if (RecordHasAttributeSet(m_commentsSet, record))
        m_lastStatus += TM_GetStringAttrib(m_commentsSet, "comment1", record, 1, kTextSize, comment);
    return Ok();
}

// A null pointer leaves that text of the record untouched, whereas an empty string clears it. One
// of the two sets is enough; the text whose set is missing is passed over.
bool CTMProjectFile::PutRecordLinks(int record, const char* hyperlink, const char* comment) {
    if (!m_attributeSetsLoaded || (m_hyperlinkSet < 0 && m_commentsSet < 0)) return false;
    m_lastStatus = 0;
    // An empty value is written only to clear one the record carries.
    if (m_hyperlinkSet >= 0 && hyperlink &&
        (*hyperlink || RecordHasAttributeSet(m_hyperlinkSet, record)))
        m_lastStatus = TM_PutStringAttrib(m_hyperlinkSet, "hyperlink", record, 1, kTextSize, hyperlink);
    if (m_commentsSet >= 0 && comment && (*comment || RecordHasAttributeSet(m_commentsSet, record)))
        m_lastStatus += TM_PutStringAttrib(m_commentsSet, "comment1", record, 1, kTextSize, comment);
    return Ok();
}
