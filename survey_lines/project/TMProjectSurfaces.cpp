// Surfaces of layers: check and link them, remember which layers are linked,
// read heights, triangles and edges, the link and contour settings,
// contours onto "CONT", line areas and quick profiles.

#include <algorithm>
#include <cstring>

#include "platform/cad_engine/CadEngine.h"
#include "platform/ui/MessageBox.h"
#include "survey_lines/project/TMProjectFile.h"

namespace {

using namespace TMRecordTypes;
// Wraps the engine's surface calls so that their status ends up in m_lastStatus and callers get a
// plain bool, count or status. Settings are changed by reading a whole block, altering a few
// entries and writing it back. Two sets of layer numbers remember which layers are linked and
// which are not, so both depend on layer numbers staying put or being shifted with them. Profiles
// take two steps: the engine first cuts new PLINE records, then their control points are copied
// into a TMProfile and the records are deleted again.
constexpr int kProfileMark = 0x80;
constexpr const char* kContourLayer = "CONT";

// One block as the engine exchanges it. Read and Write pass the same arrays, so entries nobody
// touches go back as they came; writing a block that was never read would send zeros and empty
// texts.
struct LinkSettings {
    double reals[3] = {};
    int ints[10] = {};
    char texts[4][TM_SETTINGS_TEXT_SIZE] = {};
    int Read() { return TM_GetLinkSettings(reals, ints, texts); }
    int Write() const { return TM_SetLinkSettings(reals, ints, texts); }
};

struct ContourSettings {
    double reals[3] = {};
    int ints[13] = {};
    char texts[3][TM_SETTINGS_TEXT_SIZE] = {};
    int Read() { return TM_GetContourSettings(reals, ints, texts); }
    int Write() const { return TM_SetContourSettings(reals, ints, texts); }
};

// The type and marks of a record; false when it cannot be read.
bool TypeAndMarks(int record, int& type, int& marks) {
    return TM_GetRecInfo(record, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &marks, nullptr) == 0;
}

// The type alone is not enough, because the user's own PLINEs share it; the mark bit must be set
// too. An unreadable record counts as no profile line.
bool IsProfileLine(int record) {
    int type = 0, marks = 0;
    return TypeAndMarks(record, type, marks) && type == kPlineType && (marks & kProfileMark) != 0;
}

}  // namespace

// ---------------------------------------------------------------- check, link, cache

bool CTMProjectFile::CheckDtm(int layer, int* handle) {
    // True needs both a clean status and state 1. The handle is handed out even when the answer is
    // false, and is -1 if the engine left it unset. A negative layer is not replaced by the
    // current one here, so callers resolve it first.
    int a = 0, b = 0, state = 0, h = -1;
    m_lastStatus = TM_CheckDtm(layer, &a, &h, &b, &state);
    if (handle) *handle = h;
    return m_lastStatus == 0 && state == 1;
}

// Tries the cheap check first and links only when it fails. A failure is shown to the user,
// whereas LinkDtmLayer reports it by its return value alone.
bool CTMProjectFile::LinkDtm(int layer) {
    if (layer < 0) layer = m_currentLayer;
    if (CheckDtm(layer, nullptr)) return true;
    double angle = 0, distance = 0;
    GetLinkSettings(angle, distance);
    SetLinkSettings(angle, distance, true);
    int handle = -1;
    if (LinkDtmLayer(layer, handle)) return true;
    // The name lookup comes between the failed link and the return, so the link's status is put
    // aside and restored for the caller.
    const int status = m_lastStatus;
    const std::string name = GetLayerName(layer);
    m_lastStatus = status;
    Message("Could not link DTM layer " + name, Orv::Platform::MB_OK);
    return false;
}

bool CTMProjectFile::LinkDtmLayer(int layer, int& handle) {
    if (layer < 0) layer = m_currentLayer;
    m_lastStatus = TM_DtmLink(layer, &handle);
    if (!Ok()) return false;
    // The two sets must not both hold a layer: a new link enters it in one and removes it from the
    // other, which also ends an earlier "not linked" answer from IsDtmLinked.
    m_linkedLayers.insert(layer);
    m_unlinkedLayers.erase(layer);
    return true;
}

// Asks the engine only for a layer found in neither set, then remembers the answer whichever way
// it went. A check that fails is remembered as not linked as well.
bool CTMProjectFile::IsDtmLinked(int layer) {
    if (layer < 0) layer = m_currentLayer;
    if (m_linkedLayers.count(layer)) return true;
    if (m_unlinkedLayers.count(layer)) return false;
    if (CheckDtm(layer, nullptr)) {
        m_linkedLayers.insert(layer);
        return true;
    }
    m_unlinkedLayers.insert(layer);
    return false;
}

// Consults only the remembered links and never the engine: a layer not yet checked gives false,
// and a negative number is not taken as the current layer.
bool CTMProjectFile::IsLayerLinked(int layer) const { return m_linkedLayers.count(layer) != 0; }

// ---------------------------------------------------------------- heights, triangles, edges

bool CTMProjectFile::GetDtmElevation(int handle, double x, double y, double* z, int* corner1, int* corner2,
                                     int* corner3) {
    int corners[3] = {}, value = 0, found = 0;
    double height = 0;
    m_lastStatus = TM_GetDtmElevation(handle, x, y, &corners[0], &corners[1], &corners[2], &value, &found, &height);
    // A good status is not enough, since the call can succeed without finding a triangle. The
    // outputs are left untouched in both cases.
    if (!Ok() || found != 1) return false;
    if (z) *z = height == TM_NO_HEIGHT ? 0.0 : height;
    if (corner1) *corner1 = corners[0];
    if (corner2) *corner2 = corners[1];
    if (corner3) *corner3 = corners[2];
    return true;
}

// Finds the triangle under a position and gives, for its three corners, the records of the SETs
// that own them. It links through the engine directly and leaves the remembered layers alone.
bool CTMProjectFile::GetDtmTriangleLines(double x, double y, double* z, int layer, int lines[3]) {
    if (layer < 0) layer = m_currentLayer;
    int handle = -1;
    m_lastStatus = TM_DtmLink(layer, &handle);
    if (!Ok()) return false;
    int corners[3] = {}, value = 0, found = 0;
    double height = 0;
    m_lastStatus = TM_GetDtmElevation(handle, x, y, &corners[0], &corners[1], &corners[2], &value, &found, &height);
    if (!Ok()) return false;
    if (z) *z = height;
    if (!lines) return true;
    if (found != 1) return false;
    // Collected aside and copied at the end, so lines receives three owners or nothing. One corner
    // without an owning SET (setrec of 0 or less) fails the whole call.
    int owners[3] = {};
    for (int i = 0; i < 3; ++i) {
        int record = 0;
        m_lastStatus = TM_PtNum2PtRec(corners[i], &record);
        if (!Ok()) return false;
        TMRecordInfo info;
        TMPointInfo point;
        if (!GetRecord(record, info) || !GetPoint(record, point)) return false;
        if (point.attributes.setrec <= 0) return false;
        owners[i] = point.attributes.setrec;
    }
    std::copy(owners, owners + 3, lines);
    return true;
}

bool CTMProjectFile::GetDtmEdge(int layer, int k, int* pointNumber) {
    if (layer < 0) layer = m_currentLayer;
    int number = 0;
    m_lastStatus = TM_DtmEdge(layer, k, &number);
    if (Ok() && pointNumber) *pointNumber = number;
    return Ok();
}

// ---------------------------------------------------------------- settings

void CTMProjectFile::SetLinkSettings(double angle, double distance, bool keep) {
    LinkSettings settings;
    // Nothing is written from a failed read: it would replace every setting.
    m_lastStatus = settings.Read();
    if (!Ok()) return;
    settings.reals[0] = angle;
    settings.reals[1] = distance;
    // Without keep, these two integer settings are cleared as well; LinkDtm passes true to leave
    // them as they are, GenerateContours passes false.
    if (!keep) settings.ints[0] = settings.ints[8] = 0;
    m_lastStatus = settings.Write();
}

int CTMProjectFile::GetLinkSettings(double& angle, double& distance) {
    LinkSettings settings;
    m_lastStatus = settings.Read();
    if (Ok()) angle = settings.reals[0], distance = settings.reals[1];
    return m_lastStatus;
}

// Only the first and third reals are replaced; the second keeps the value just read. The status is
// returned as well as stored, 0 meaning success.
int CTMProjectFile::SetContourSettings(double c1, double c3) {
    ContourSettings settings;
    m_lastStatus = settings.Read();
    if (!Ok()) return m_lastStatus;
    settings.reals[0] = c1;
    settings.reals[2] = c3;
    settings.ints[3] = 0;
    m_lastStatus = settings.Write();
    return m_lastStatus;
}

int CTMProjectFile::GetContourSettings(double& c1, double& c3) {
    ContourSettings settings;
    m_lastStatus = settings.Read();
    if (Ok()) c1 = settings.reals[0], c3 = settings.reals[2];
    return m_lastStatus;
}

// ---------------------------------------------------------------- contours and areas

bool CTMProjectFile::GenerateContours(int layer, double angle, double distance, double c1, double c3) {
    if (layer < 0) layer = m_currentLayer;
    SetLinkSettings(angle, distance, false);
    int handle = -1;
    m_lastStatus = TM_DtmLink(layer, &handle);
    // Without a surface there are no new contours: the old ones stay.
    if (!Ok()) return false;
    const int old = FindLayer(kContourLayer);
    if (old >= 0) {
        for (int kind = 0; kind <= 4; ++kind) m_lastStatus = TM_DeleteObjectsOnLayer(kind, old);
        // Layer 0 is emptied but not deleted. With the surface on layer 5 and the contours on 3,
        // deleting 3 makes the surface layer 4, and that is the number handed to the engine below.
        if (old > 0 && TM_DeleteLayer(old) == 0) {
            // The layers after it moved down one, the surface's among them.
            if (old < layer) --layer;
            ShiftLayerCaches(old);
        }
    }
    const int contour = GetOrCreateLayer(kContourLayer);
    if (contour < 0) return false;
    SetContourSettings(c1, c3);
    if (!Ok()) return false;
    m_lastStatus = TM_GenerateContours(0, layer, contour, contour);
    return Ok();
}

bool CTMProjectFile::GetLineArea(int record, std::int32_t a, std::int32_t b) {
    double begin = 0, length = 0, elements = 0;
    int polyseg = 0;
    m_lastStatus = TM_ComputePolysegRec(record, 0, 0.0, &begin, &length, &elements, &polyseg);
    if (!Ok()) return false;
    double area = 0, perimeter = 0;
    const int measured = TM_AreaOfPolyseg(polyseg, &area, a, b, &perimeter);
    // The polyseg is a temporary object in the engine and must be released whether or not the
    // measurement worked, so the free comes before either status is judged.
    const int freed = TM_DeletePolyseg(polyseg);
    // A failed measurement stays a failure however the free went.
    m_lastStatus = measured != 0 ? measured : freed;
    return measured == 0 && freed == 0;
}

// ---------------------------------------------------------------- profiles

bool CTMProjectFile::AppendPlineToProfile(int record, TMProfile& profile, bool replace) {
    const int count = GetVertexCount(record);
    if (count <= 0) return false;
    // Gathered aside first: if a control point cannot be read, the profile keeps its old list even
    // when replace is set.
    std::vector<sProfileAttr> points;
    for (int i = 1; i <= count; ++i) {
        sProfileAttr point{record, i, 0, 0};
        m_lastStatus = TM_PlineGetCp(record, i, &point.x, &point.y);
        if (!Ok()) return false;
        points.push_back(point);
    }
    if (replace) profile.list.clear();
    profile.list.insert(profile.list.end(), points.begin(), points.end());
    return true;
}

int CTMProjectFile::CutProfileLines(const TMProfile& profile) {
    int value = 0, made = 0;
    double length = 0;
    m_lastStatus = TM_QuickProfile(0, "*", profile.startX, profile.startY, profile.endX, profile.endY, &value, &made,
                                   &length);
    // Zero means the cut worked but met nothing; -1 is kept for a failed call, so callers can tell
    // the two apart.
    return Ok() ? made : -1;
}

// Copies one cut line and then deletes its record, even if the copy failed, so that temporary
// lines do not pile up in the project. status keeps the first error met, while the return value
// also catches a line without vertices, which may carry no error code.
bool CTMProjectFile::TakeProfileLine(int record, TMProfile& profile, bool replace, int& status) {
    bool ok = AppendPlineToProfile(record, profile, replace);
    if (!ok && status == 0) status = m_lastStatus;
    const int deleted = TM_DeleteRecs(1, &record);
    if (deleted != 0 && status == 0) status = deleted;
    return ok && deleted == 0;
}

bool CTMProjectFile::QuickProfile(TMProfile& profile) {
    const int made = CutProfileLines(profile);
    if (made < 0) return false;
    int status = 0, taken = 0;
    bool ok = true;
    // Goes down from the highest record because new lines are numbered last, and stops once as
    // many as were cut have been taken. With 40 records and 2 lines made, 42 and 41 come first, so
    // points are appended from the newest line to the oldest.
    for (int record = GetObjectCount(); record >= 1 && taken < made; --record) {
        if (!IsProfileLine(record)) continue;
        // The call stands left of && so that it still runs, and deletes its record, after an
        // earlier line has failed.
        ok = TakeProfileLine(record, profile, taken == 0, status) && ok;
        ++taken;
    }
    m_lastStatus = status;
    return ok && Ok();
}

bool CTMProjectFile::QuickProfileSelected(TMProfile& profile) {
    // The walk goes up from record 1: a marked PLINE of the user's lies below
    // the new lines (the engine never reuses record numbers) and is passed.
    const int before = GetObjectCount();
    const int made = CutProfileLines(profile);
    if (made < 0) return false;
    if (made == 0) return true;
    m_lastStatus = TM_SelectByType(kPlineType, 0, 3, 0);
    if (!Ok()) return false;
    int status = 0, taken = 0;
    bool ok = true;
    WalkSelection([&](int record) {
        if (record <= before || taken >= made || !IsProfileLine(record)) return;
        ok = TakeProfileLine(record, profile, taken == 0, status) && ok;
        ++taken;
    });
    m_lastStatus = status;
    return ok && Ok();
}

// Takes the cut lines through the selection instead of by their mark. A cut that made nothing
// returns false here, unlike in QuickProfile, and leaves the old list in place.
bool CTMProjectFile::QuickProfileToList(TMProfile& profile) {
    m_lastStatus = TM_ChangeRecStatus(3, 0, 0);
    if (!Ok()) return false;
    const int made = CutProfileLines(profile);
    if (made <= 0) return false;
    m_lastStatus = TM_ChangeRecStatus(7, 0, 0);
    if (!Ok()) return false;
    int status = 0, visited = 0;
    bool ok = true;
    WalkSelection([&](int record) {
        if (visited >= made) return;
        if (visited == 0) profile.list.clear();
        ++visited;
        if (GetVertexCount(record) > 0) {
            ok = TakeProfileLine(record, profile, false, status) && ok;
        } else {
            // A record without vertices has nothing to copy but still counts as visited and is
            // deleted like the others.
            const int deleted = TM_DeleteRecs(1, &record);
            if (deleted != 0 && status == 0) status = deleted;
            ok = ok && deleted == 0;
        }
    });
    m_lastStatus = status;
    return ok && Ok();
}

// Gives each cut line a profile of its own, all sharing the same start and end. An empty result
// may mean no lines or a failure; m_lastStatus tells which.
std::vector<TMProfile> CTMProjectFile::QuickProfiles(double startX, double startY, double endX, double endY) {
    std::vector<TMProfile> profiles;
    const TMProfile line{startX, startY, endX, endY, {}};
    m_lastStatus = TM_ChangeRecStatus(3, 0, 0);
    if (!Ok()) return profiles;
    if (CutProfileLines(line) <= 0) return profiles;
    m_lastStatus = TM_ChangeRecStatus(7, 0, 0);
    if (!Ok()) return profiles;
    int status = 0;
    WalkSelection([&](int record) {
        TMProfile profile = line;
        if (!AppendPlineToProfile(record, profile, true)) {
            // An unreadable line is skipped and its record stays, since the deletion below is
            // reached only after its points are stored. The other lines are still returned.
            if (status == 0) status = m_lastStatus;
            return;
        }
        profiles.push_back(std::move(profile));
        const int deleted = TM_DeleteRecs(1, &record);
        if (deleted != 0 && status == 0) status = deleted;
    });
    m_lastStatus = status;
    return profiles;
}
