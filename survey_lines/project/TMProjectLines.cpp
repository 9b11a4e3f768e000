// Points and lines of the project: single points, point batches, PLINEs and
// circles, SET lines built from coordinates or extended, PLINEs converted
// into SETs, and new points put into SETs.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/text/StringUtils.h"
#include "platform/cad_engine/CadEngine.h"
#include "platform/ui/MessageBox.h"
#include "survey_lines/project/TMProjectFile.h"

using namespace Orv::Platform;

namespace {

using namespace TMRecordTypes;
// The engine takes points in batches of this many.
constexpr int kBatch = 10;

// Holds the names in the row layout that TM_PutPtArray is given. All ten rows are filled even if
// the batch is shorter, as the batch size passed beside them limits their use. PointNames(41)
// holds "41" to "50".
struct PointNames {
    // The decimal texts of first, first + 1, ...
    explicit PointNames(int first) {
        for (int k = 0; k < kBatch; ++k) std::snprintf(text[k], sizeof text[k], "%d", first + k);
    }
    char text[kBatch][TM_LAYER_NAME_SIZE] = {};
};

}  // namespace

// ---------------------------------------------------------------- single points

bool CTMProjectFile::AddPoint(double x, double y, double z, const char* name, double radius, bool makeCircle,
                              int layer) {
    // A negative layer stands for the current one, here and in the other methods that create
    // points and lines.
    if (layer < 0) layer = m_currentLayer;
    int number = 0, record = 0;
    m_lastStatus = TM_NewPtRec(x, y, z, layer, m_currentView, 0, &number, &record);
    // The point already exists at this stage. If the circle fails, the method returns false and
    // skips the name, but the point remains.
    if (Ok() && makeCircle && radius > 0) {
        int circle = 0;
        m_lastStatus = TM_CreatePlineCircle(x, y, radius, m_currentView, layer, &circle);
    }
    if (Ok() && name && *name) SetRecordName(record, name);
    return Ok();
}

bool CTMProjectFile::AddPoint(double x, double y, double z, double radius, bool makeCircle, int layer) {
    return AddPoint(x, y, z, nullptr, radius, makeCircle, layer);
}

int CTMProjectFile::CreatePoint(TMRecordInfo& info, TMPointInfo& point) {
    if (info.layer < 0) info.layer = m_currentLayer;
    int number = 0, record = 0;
    m_lastStatus = TM_NewPtRec(point.x, point.y, point.z, info.layer, m_currentView, 0, &number, &record);
    if (!Ok()) return -1;
    if (info.name[0]) SetRecordName(record, info.name);
    info.record = record;
    PutRecord(record, info);
    SetPointAttributes(record, point.attributes);
    return record;
}

// With searchByName, a point of the same name found by way of the layer and the current view is
// overwritten with info and point, and its record number is returned. Without a match, or if a
// selection fails, a new point is created, so the method can add a point whose name is already
// used elsewhere.
int CTMProjectFile::FindOrAddPoint(TMRecordInfo& info, TMPointInfo& point, bool searchByName) {
    if (searchByName) {
        const std::string layer = GetLayerName(info.layer);
        m_lastStatus = TM_SelectByLayer(layer.c_str(), 2, 0, 3, 0);
        if (Ok()) m_lastStatus = TM_SelectByView(m_currentView, 2, 0, 0, 0);
        int found = -1;
        if (Ok()) {
            WalkSelection([&](int record) {
                TMRecordInfo existing;
                // The test on found comes first, so the first match wins and later records in the
                // walk are not read.
                if (found < 0 && GetRecord(record, existing) &&
                    Orv::strings_equal(existing.name, std::string(info.name, strnlen(info.name, sizeof info.name)), true))
                    found = record;
            });
        }
        if (found > 0) {
            info.record = found;
            PutRecordAndPoint(found, info, point);
            return found;
        }
    }
    return CreatePoint(info, point);
}

void CTMProjectFile::SetPointLabel(int record) {
    m_lastStatus = TM_PutPtLabel(record, 0.1, 0.0, 0.0, 0.0, 0.0, 0, 0, 1, 107, 0, 0);
}

// ---------------------------------------------------------------- point batches and SETs

int CTMProjectFile::PutPointArray(const double* x, const double* y, const double* z, int count,
                                  std::vector<int>& pointNumbers, std::vector<int>& records, int layer) {
    // The vectors get their full size up front because the engine writes through pointers into
    // them. For a count of 0 or less they end up empty and the count itself is returned.
    pointNumbers.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
    records.assign(pointNumbers.size(), 0);
    if (count <= 0) return count;
    if (layer < 0) layer = m_currentLayer;
    int stored = 0;
    // A count of 23 gives batches of 10, 10 and 3.
    for (int start = 0; start < count; start += kBatch) {
        const int batch = std::min(kBatch, count - start);
        int first = 0;
        // Asked again for each batch, since the batch before has used up numbers.
        m_lastStatus = TM_FirstAvailablePt(&first);
        if (!Ok()) return -1;
        const PointNames names(first);
        int got = 0, o1 = 0, o2 = 0, o3 = 0, o4 = 0, o5 = 0;
        char work[256] = {};
        m_lastStatus = TM_PutPtArray(x + start, y + start, z + start, names.text, batch, layer, m_currentView, 0, 0, 0,
                                     1, 0, work, &got, pointNumbers.data() + start, records.data() + start, &o1, &o2,
                                     &o3, &o4, &o5);
        if (!Ok()) return -1;
        stored += got;
        // Going on after a short batch would leave a hole in the arrays. Stopping here means the
        // first stored entries of pointNumbers and records are filled without gaps, which
        // AddSetFromArrays relies on.
        if (got < batch) return stored;
    }
    return stored;
}

int CTMProjectFile::PutPointArray(const double* x, const double* y, const double* z, int count, int layer) {
    std::vector<int> numbers, records;
    return PutPointArray(x, y, z, count, numbers, records, layer);
}

bool CTMProjectFile::NewSet(const int* pointNumbers, int count, const char* name, int layer) {
    // A SET needs at least one point; an empty request is refused before the engine is called and
    // leaves m_lastStatus unchanged.
    if (count < 1) return false;
    int record = 0;
    m_lastStatus = TM_NewSetRec(layer < 0 ? m_currentLayer : layer, m_currentView, count, pointNumbers, &record);
    if (Ok() && name && *name) SetRecordName(record, name);
    return Ok();
}

bool CTMProjectFile::AddSetFromArrays(const double* x, const double* y, const double* z, int count, const char* name,
                                      int layer) {
    std::vector<int> numbers, records;
    const int stored = PutPointArray(x, y, z, count, numbers, records, layer);
    // Covers an empty input as well as the -1 of a failed batch. If fewer points were stored than
    // asked for, the SET is built from those that were.
    if (stored < 1) return false;
    return NewSet(numbers.data(), stored, name, layer);
}

// ---------------------------------------------------------------- PLINEs and circles

bool CTMProjectFile::AddPline(double x1, double y1, double x2, double y2, const char* name, int layer) {
    const double xy[4] = {x1, y1, x2, y2};
    return AddPline(xy, 2, name, layer) > 0;
}

bool CTMProjectFile::AddPline(const double xy[4], const char* name, int layer) {
    return AddPline(xy, 2, name, layer) > 0;
}

int CTMProjectFile::AddPline(const double* xy, int count, const char* name, int layer) {
    int record = 0;
    m_lastStatus = TM_NewPlineRec(layer < 0 ? m_currentLayer : layer, m_currentView, count, xy, &record);
    if (!Ok()) return -1;
    if (name && *name) SetRecordName(record, name);
    // The record exists by now, so -1 can also mean that the PLINE was made but a later step set a
    // bad status.
    return Ok() ? record : -1;
}

int CTMProjectFile::AddSegmentPline(TMRecordInfo& info, const TMLineSegment& segment) {
    const double xy[4] = {segment.fromX, segment.fromY, segment.toX, segment.toY};
    const int record = AddPline(xy, 2, nullptr, info.layer);
    if (record < 0) return -1;
    info.record = record;
    // A failure to store info gives -1 although the PLINE has been created; info.record then still
    // holds its number.
    return PutRecord(record, info) ? record : -1;
}

bool CTMProjectFile::AddCircle(double x, double y, double radius, int layer) {
    // Written as a negation so that a NaN radius is refused too, along with zero and negative
    // ones.
    if (!(radius > 0)) return false;
    int record = 0;
    m_lastStatus = TM_CreatePlineCircle(x, y, radius, m_currentView, layer < 0 ? m_currentLayer : layer, &record);
    return Ok();
}

// ---------------------------------------------------------------- SET lines

int CTMProjectFile::CreateSetLine(const double* x, const double* y, const double* z, int count, const char* name,
                                  int layer, int colour) {
    if (layer < 0) layer = m_currentLayer;
    TMLayerInfo before;
    before.index = layer;
    // A colour of -1 means keep the layer's colours. If the present colours can't be read the
    // recolouring is dropped, because there would be nothing to restore afterwards.
    const bool recolour = colour != -1 && GetLayerInfo(before);
    if (recolour) SetLayerColours(layer, colour, colour);

    // The layer wears the requested colour just while the points and the line are being created.
    const int set = AddPointsToSet(0, x, y, z, count, layer);
    // With no points AddPointsToSet can finish with a good status and no line, so that case gets
    // an error of its own. The status is saved here because restoring the colours overwrites
    // m_lastStatus.
    const int status = count < 1 ? TM_BAD_ARGUMENT : m_lastStatus;
    if (recolour) SetLayerColours(layer, before.colour, before.secondColour);
    m_lastStatus = status;
    // A line whose later batches failed has a valid number in set, yet the caller gets -1; the
    // partly built line is not removed here.
    if (!Ok() || set <= 0) return -1;
    if (name && *name) SetRecordName(set, name);
    return set;
}

int CTMProjectFile::CreateSetLine(const double* xyz, int count, const char* name, int layer, int colour) {
    std::vector<double> x, y, z;
    for (int i = 0; i < count; ++i) {
        // The coordinates lie interleaved, so point 2 is read from entries 6, 7 and 8.
        x.push_back(xyz[3 * i]);
        y.push_back(xyz[3 * i + 1]);
        z.push_back(xyz[3 * i + 2]);
    }
    return CreateSetLine(x.data(), y.data(), z.data(), count, name, layer, colour);
}

// Adds points to the line set, or builds a new line when set is 0. The return value is the line's
// number even if a later batch failed, so callers must test m_lastStatus as well. The layer is
// used as given: a negative one has to be resolved before the call.
int CTMProjectFile::AddPointsToSet(int set, const double* x, const double* y, const double* z, int count,
                                   int layer) {
    int first = 0;
    m_lastStatus = TM_FirstAvailablePt(&first);
    // Points go in after the line's last vertex, at its own count: a fixed
    // position far out would be one inside a line as long as that.
    int vertices = 0;
    if (Ok() && set > 0)
        m_lastStatus = TM_GetRecInfo(set, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &vertices);
    for (int start = 0; Ok() && start < count; start += kBatch) {
        const int batch = std::min(kBatch, count - start);
        // The free number is read once and counted on from there: with first at 51, the second
        // batch is named from "61".
        const PointNames names(first + start);
        int numbers[kBatch] = {}, records[kBatch] = {};
        int got = 0, o1 = 0, o2 = 0, o3 = 0, o4 = 0, o5 = 0;
        char work[256] = {};
        m_lastStatus = TM_PutPtArray(x + start, y + start, z + start, names.text, batch, layer, m_currentView, 0, 0, 1,
                                     1, 0, work, &got, numbers, records, &o1, &o2, &o3, &o4, &o5);
        if (Ok() && got < batch) m_lastStatus = TM_BAD_ARGUMENT;  // a short batch leaves the line incomplete
        if (!Ok()) break;
        if (set > 0) {
            // vertices is raised before use, so a line with 5 vertices gets its next points at 6,
            // 7 and so on, in input order.
            for (int k = 0; Ok() && k < batch; ++k) m_lastStatus = TM_SetAddPt(0, set, ++vertices, numbers[k]);
        } else {
            // The first batch of a new line becomes the SET itself. From then on set is above 0
            // and later batches are appended: of 25 points, 10 come in with the SET and 15 follow
            // one by one at positions 11 to 25.
            m_lastStatus = TM_NewSetRec(layer, m_currentView, batch, numbers, &set);
            vertices = batch;
        }
        if (!Ok()) break;
        if (m_attributeSetsLoaded)
            for (int k = 0; k < batch; ++k) {
                // The attributes carry the line's number, so they can't be written before the line
                // exists. Keeping the status means a failed attribute write neither ends the loop
                // nor makes the line count as failed.
                const int kept = m_lastStatus;
                SetPointAttributes(records[k], TMPointAttributes{0, 0, 0, set, 0, 0});
                m_lastStatus = kept;
            }
    }
    return set;
}

int CTMProjectFile::AppendPointsToLine(int set, const double* x, const double* y, const double* z, int count) {
    // The new points are created on the current layer, whatever layer the line is on.
    set = AddPointsToSet(set, x, y, z, count, m_currentLayer);
    return Ok() && set > 0 ? set : -1;
}

int CTMProjectFile::AppendSetPoint(int set, TMRecordInfo& info, TMLineSegment& segment) {
    int type = 0, count = 0;
    m_lastStatus = TM_GetRecInfo(set, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
    if (!Ok() || type != kSetType) return -1;
    // A line with fewer than two vertices gives 0, apart from the -1 for failures, and nothing has
    // been created at that point.
    if (count < 2) return 0;
    // The caller learns which vertex the new point becomes: on a line of 4 vertices it is 5, the
    // position passed to TM_SetAddPt below.
    segment.vertexIndex = count + 1;
    TMRecordInfo pointInfo;
    pointInfo.type = 1;
    pointInfo.layer = info.layer;
    pointInfo.values[0] = info.values[0];
    TMPointInfo point;
    point.attributes.setrec = set;
    point.attributes.kp = segment.kpTo;
    const int record = CreatePoint(pointInfo, point);
    if (record < 0) return -1;
    int number = 0;
    // CreatePoint returns a record number, while a SET is made of point numbers, so one has to be
    // translated into the other.
    m_lastStatus = TM_PtRec2PtNum(record, &number);
    if (Ok()) m_lastStatus = TM_SetAddPt(0, set, count + 1, number);
    return Ok() ? set : -1;
}

bool CTMProjectFile::ConvertPlineToSet(int pline, int conversion, bool toConvertedLayer, int* set) {
    TMRecordInfo info;
    if (!GetRecord(pline, info)) return false;
    // Kept from before the conversion, because it is given to the resulting SET records
    // afterwards.
    const std::string name(info.name);
    // GetOrCreateLayer also makes the target the project's current layer, and this is not put back
    // afterwards.
    const int target = toConvertedLayer ? GetOrCreateLayer("CONVERTED PLINES") : info.layer;
    if (target < 0) return false;
    const bool locked = IsLayerLocked(info.layer);
    // The lock is lifted for the conversion and set again at the end. No return lies between the
    // two, so a failed conversion also leaves the layer locked as before.
    if (locked) SetLayerLocked(info.layer, 0);
    m_lastStatus = TM_ChangeRecStatus(3, 0, 0);
    if (Ok()) m_lastStatus = TM_ConvertRec(pline, 5, conversion, 0, target);
    const int status = m_lastStatus;
    if (status == 0 && TM_ChangeRecStatus(7, 0, 0) == 0) {
        WalkSelection([&](int record) {
            int type = 0;
            if (TM_GetRecInfo(record, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) !=
                    0 ||
                type != kSetType)
                return;
            SetRecordName(record, name);
            // If the walk meets more than one SET, all of them get the PLINE's name and the caller
            // receives the last one's number.
            if (set) *set = record;
        });
    }
    if (locked) SetLayerLocked(info.layer, 1);
    // Naming and relocking overwrite m_lastStatus, so the result of the conversion itself is put
    // back before it is judged.
    m_lastStatus = status;
    return Ok();
}

// ---------------------------------------------------------------- a new point in a SET

bool CTMProjectFile::InsertSetPoint(int set, int position, bool asRadiusPoint) {
    int type = 0, count = 0;
    m_lastStatus = TM_GetRecInfo(set, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
    if (!Ok() || type != kSetType || count < 2) return false;
    TMRecordInfo info;
    TMPointInfo point;
    // For a position on the line, the new point starts as a copy of the point now at that
    // position. Any other position, such as count + 1 for appending, leaves info and point at
    // their defaults, and the caller has to fill the point in.
    if (position >= 1 && position <= count) {
        int number = 0;
        m_lastStatus = TM_GetSetPoint(set, position, &number);
        if (!Ok()) return false;
        // A negative number in a SET marks a radius point, with the point's own number as its
        // absolute value. A new point may not go directly before one.
        if (number < 0) {
            Message("Can not insert a new control point just before a radius point", MB_ICONWARNING);
            return false;
        }
        int record = 0;
        m_lastStatus = TM_PtNum2PtRec(number, &record);
        if (!Ok() || !GetRecordAndPoint(record, info, point)) return false;
    }
    if (asRadiusPoint) {
        std::memset(info.name, 0, sizeof info.name);
        std::strcpy(info.name, "RP");
    }
    const int record = CreatePoint(info, point);
    if (record < 0) return false;
    int number = 0;
    m_lastStatus = TM_PtRec2PtNum(record, &number);
    if (!Ok()) return false;
    if (asRadiusPoint) {
        m_lastStatus = TM_SetRecInfo(record, 32, 0);
        if (!Ok()) return false;
        // The sign is what makes the vertex a radius point: point 57 is entered in the SET as -57.
        number = -number;
    }
    m_lastStatus = TM_SetAddPt(0, set, position, number);
    return Ok();
}

// ---------------------------------------------------------------- a line for a segment

int CTMProjectFile::AddSegmentLine(TMRecordInfo& info, TMLineSegment& segment) {
    // Builds a two-vertex SET from the segment's ends, then adds the attributes that plain
    // coordinates can't carry.
    const double x[2] = {segment.fromX, segment.toX}, y[2] = {segment.fromY, segment.toY};
    const double z[2] = {segment.fromZ, segment.toZ};
    const std::string name(info.name, strnlen(info.name, sizeof info.name));
    const int set = CreateSetLine(x, y, z, 2, name.c_str(), info.layer, info.values[0]);
    if (set < 0) return -1;
    m_lastStatus = TM_SetRecInfo(set, 1, info.values[0]);
    info.record = set;
    TMPointInfo first, second;
    // The point is read back before it is changed, so that the values set while the line was
    // created, such as the link to it, survive the write. radius1, attr1 and attr2 go on the first
    // vertex; the second gets just its kp.
    if (GetSetPoint(set, first, 1)) {
        first.attributes.kp = segment.kpFrom;
        first.attributes.radius1 = segment.radius1;
        first.attributes.attr1 = segment.attr1;
        first.attributes.attr2 = segment.attr2;
        SetSetPoint(set, first, 1);
    }
    if (GetSetPoint(set, second, 2)) {
        second.attributes.kp = segment.kpTo;
        SetSetPoint(set, second, 2);
    }
    // Comes last, after both vertices have been given their kp values.
    FitChainage(set, segment.kpFrom, segment.kpTo, -1, -1, false);
    return set;
}

// ---------------------------------------------------------------- the project check

void CTMProjectFile::CheckProject() {
    // The check leans on each point's setrec, which lives in the attributes, so without loaded
    // attribute sets nothing is touched.
    if (!m_attributeSetsLoaded) return;
    // Copies the selected records into a vector before any work is done on them, because the steps
    // below add, change and delete records.
    auto selected = [this](int type) {
        std::vector<int> records;
        m_lastStatus = TM_SelectByType(type, 0, 3, 0);
        if (!Ok()) return records;
        WalkSelection([&](int record) { records.push_back(record); });
        return records;
    };

    // 1. Every vertex's point knows its line and lies on its layer; a line
    // with a missing point goes.
    const std::vector<int> lines = selected(kSetType);
    std::vector<int> corrupted;
    for (const int set : lines) {
        int layer = 0, count = 0;
        m_lastStatus = TM_GetRecInfo(set, nullptr, &layer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
        // A line that can't be read is skipped but not marked as corrupted, so step 4 still treats
        // it as existing and spares its points.
        if (!Ok()) continue;
        bool broken = false;
        for (int i = 1; i <= count; ++i) {
            int number = 0, record = 0;
            m_lastStatus = TM_GetSetPoint(set, i, &number);
            // Radius points are stored with a negative number, so the sign is removed before the
            // lookup.
            if (Ok()) m_lastStatus = TM_PtNum2PtRec(std::abs(number), &record);
            if (!Ok()) {
                ShowMessageBox("Corrupted SET record (" + std::to_string(set) + ") on layer " + GetLayerName(layer) +
                                   " detected\nCan not find POINT (Cp " + std::to_string(i) + "/" +
                                   std::to_string(count) + ")\nSET will be removed",
                               "", MB_OK);
                broken = true;
                // One missing point condemns the line. It is just noted here; the deletion follows
                // in one call after the loop.
                break;
            }
            TMPointAttributes attributes;
            // Points are written back just when something differs, so a consistent project passes
            // through this step without changes.
            if (GetPointAttributes(record, attributes) && attributes.setrec != set) {
                attributes.setrec = set;
                SetPointAttributes(record, attributes);
            }
            TMRecordInfo info;
            if (GetRecord(record, info) && info.layer != layer) {
                info.layer = layer;
                PutRecord(record, info);
            }
        }
        if (broken) {
            corrupted.push_back(set);
            continue;
        }

        // 2. A closed line on a layer without a linked surface gets a point
        // of its own at each end.
        if (!IsClosed(set, true)) continue;
        // The caches hold real indices, so a negative layer is entered under the current one.
        const int cacheLayer = layer < 0 ? m_currentLayer : layer;
        if (m_linkedLayers.count(cacheLayer)) continue;
        // The engine is asked once per layer; after that one of the two sets knows the answer. On
        // a layer with a linked surface the line keeps its shared end point.
        if (!m_unlinkedLayers.count(cacheLayer)) {
            int a = 0, handle = -1, b = 0, linked = 0;
            TM_CheckDtm(cacheLayer, &a, &handle, &b, &linked);
            if (linked == 1) {
                m_linkedLayers.insert(cacheLayer);
                continue;
            }
            m_unlinkedLayers.insert(cacheLayer);
        }
        TMPointInfo first;
        if (!GetSetPoint(set, first, 1)) continue;
        // Position count + 1 is beyond the last vertex, so InsertSetPoint has nothing to copy and
        // makes a default point. SetSetPoint then gives it the data of the first vertex: a closed
        // line of 5 vertices gets its own end point as number 6.
        if (InsertSetPoint(set, count + 1, false)) {
            TMPointInfo last = first;
            SetSetPoint(set, last, count + 1);
        }
        if (count + 1 > 1) {
            TMRecordInfo info;  // layer 0
            TMPointInfo point;
            point.attributes.setrec = set;
            const int record = CreatePoint(info, point);
            int number = 0;
            // The conditions run in order, so the coordinates and attributes are written just when
            // the new point has a number and has been taken into the line.
            if (record > 0 && TM_PtRec2PtNum(record, &number) == 0 && (m_lastStatus = TM_SetAddPt(0, set, 0, number)) == 0) {
                m_lastStatus = TM_PutPtXyz(number, first.x, first.y, first.z);
                TMPointAttributes attributes = first.attributes;
                attributes.setrec = set;
                SetPointAttributes(record, attributes);
            }
        }
    }

    // 3.
    if (!corrupted.empty()) m_lastStatus = TM_DeleteRecs(static_cast<int>(corrupted.size()), corrupted.data());

    // 4. Points: a height, and a line that still exists.
    std::vector<int> kept;
    // Lines removed in step 3 are left out, so their points turn up as orphans below. The list is
    // sorted because binary_search requires it.
    for (const int set : lines)
        if (std::find(corrupted.begin(), corrupted.end(), set) == corrupted.end()) kept.push_back(set);
    std::sort(kept.begin(), kept.end());
    std::vector<int> orphans;
    // The points are selected afresh, so those added in step 2 are checked too.
    for (const int record : selected(1)) {
        int number = 0;
        double x = 0, y = 0, z = 0;
        m_lastStatus = TM_PtRec2PtNum(record, &number);
        if (Ok()) m_lastStatus = TM_GetPtXyz(number, &x, &y, &z);
        if (!Ok()) continue;
        TMPointAttributes attributes;
        // Read before the coordinates are rewritten, so that the same values can be put back
        // afterwards.
        const bool read = GetPointAttributes(record, attributes);
        if (z == TM_NO_HEIGHT) {
            m_lastStatus = TM_PutPtXyz(number, x, y, 0);
            if (read) SetPointAttributes(record, attributes);
        }
        // A setrec of 0 marks a free-standing point, which stays. One that names a line not in
        // kept is deleted.
        if (attributes.setrec != 0 && !std::binary_search(kept.begin(), kept.end(), attributes.setrec))
            orphans.push_back(record);
    }
    // Deleted in one call after the loop, so no record disappears while points are still being
    // checked.
    if (!orphans.empty()) m_lastStatus = TM_DeleteRecs(static_cast<int>(orphans.size()), orphans.data());

    // 5. Chainage from the begin station of scaled lines, from 0 otherwise.
    for (const int set : selected(kSetType)) {
        double start = 0;
        TMLineAttributes attributes;
        if (GetLineAttributes(set, attributes) && attributes.kpScaleFactor != 0) {
            double station = 0;
            // A scaled line whose station can't be read or is 0 keeps the chainage it has:
            // continue skips the computation instead of starting it at 0.
            if (TM_GetBegStation(set, &station) != 0 || station == 0) continue;
            // A begin station of 1250 gives a start of 1.25.
            start = station * 0.001;
        }
        ComputeChainage(set, start, -1, -1, false);
    }
}
