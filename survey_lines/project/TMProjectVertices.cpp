// Points, SET vertices and PLINE control points of the project, read and
// written through TMPointInfo, TMLineSegment and TMPlineSegment. Indices are
// 1-based; a negative point number in a SET marks a radius point.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/cad_engine/CadEngine.h"
#include "platform/ui/MessageBox.h"
#include "survey_lines/project/TMProjectFile.h"

using namespace Orv::Platform;

namespace {

using namespace TMRecordTypes;

// Moves coordinates and attributes between engine records and the project's point and segment
// structures. For a SET, the vertex index gives a signed point number, its absolute value gives a
// point record, and GetPoint or PutPoint does the transfer; PLINE control points are reached
// directly by index. SegmentEnds decides which two vertices form a SET segment, and both reading
// and writing segments rely on it. Because m_lastStatus is shared by these methods, it has to be
// checked or put aside before the next engine call replaces it.
int HeadCount(int record, int* type, int* layer, int* count) {
    return TM_GetRecInfo(record, type, layer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, count);
}

// Keeps the engine's marker for a missing height from being passed on as if it were a real height.
double HeightOrZero(double height) { return height == TM_NO_HEIGHT ? 0.0 : height; }

}  // namespace

// ---------------------------------------------------------------- points

bool CTMProjectFile::GetPoint(int record, TMPointInfo& point) {
    // Kept in the point because SetSetSegment later writes both ends back through this number.
    point.record = record;
    int number = 0;
    m_lastStatus = TM_PtRec2PtNum(record, &number);
    if (!Ok()) return false;
    m_lastStatus = TM_GetPtXyz(number, &point.x, &point.y, &point.z);
    if (!Ok()) return false;
    GetPointAttributes(record, point.attributes);
    return Ok();
}

bool CTMProjectFile::GetRecordAndPoint(int record, TMRecordInfo& info, TMPointInfo& point) {
    return GetRecord(record, info) && GetPoint(record, point);
}

// The record argument decides where the data goes; point.record is not looked at. Coordinates are
// written before attributes, so a failure in the second step leaves the new coordinates in place.
bool CTMProjectFile::PutPoint(int record, const TMPointInfo& point) {
    int number = 0;
    m_lastStatus = TM_PtRec2PtNum(record, &number);
    if (!Ok()) return false;
    m_lastStatus = TM_PutPtXyz(number, point.x, point.y, point.z);
    if (!Ok()) return false;
    SetPointAttributes(record, point.attributes);
    return Ok();
}

bool CTMProjectFile::PutRecordAndPoint(int record, const TMRecordInfo& info, const TMPointInfo& point) {
    // A refused record write stops here, before the point is touched.
    return PutRecord(record, info) && PutPoint(record, point);
}

// Gives -1 both when the point number cannot be resolved and when the point belongs to no SET;
// m_lastStatus separates the first case.
int CTMProjectFile::GetPointOwnerSet(int pointNumber) {
    int record = 0;
    m_lastStatus = TM_PtNum2PtRec(pointNumber, &record);
    if (!Ok()) return -1;
    TMPointAttributes attributes;
    GetPointAttributes(record, attributes);
    return attributes.setrec > 0 ? attributes.setrec : -1;
}

// ---------------------------------------------------------------- SET vertices

bool CTMProjectFile::GetSetPoint(int set, TMPointInfo& point, int i) {
    int layer = 0, count = 0;
    m_lastStatus = HeadCount(set, nullptr, &layer, &count);
    if (!Ok() || i < 1 || i > count) return false;
    int number = 0;
    m_lastStatus = TM_GetSetPoint(set, i, &number);
    if (!Ok()) return false;
    int record = 0;
    // The sign only marks the kind of vertex, so it is dropped for the lookup: number -57 means
    // point 57 with radiusPoint set to 1 below.
    if (TM_PtNum2PtRec(std::abs(number), &record) != 0) {
        Message("Corrupted SET record (" + std::to_string(set) + ") on layer " + GetLayerName(layer) +
                    " detected\nCan not find POINT (Cp " + std::to_string(i) + "/" + std::to_string(count) +
                    ")\nSET will be removed",
                MB_OK);
        record = 0;
    }
    const bool ok = GetPoint(record, point);
    point.radiusPoint = number < 0 ? 1 : 0;
    return ok;
}

bool CTMProjectFile::SetSetPoint(int set, TMPointInfo& point, int i) {
    int count = 0;
    m_lastStatus = HeadCount(set, nullptr, nullptr, &count);
    if (!Ok() || i < 1 || i > count) return false;
    int number = 0;
    m_lastStatus = TM_GetSetPoint(set, i, &number);
    if (!Ok()) return false;
    // The vertex keeps the kind it has in the SET: the caller's radiusPoint is overwritten from
    // the stored sign, and setrec is set to this SET. Both changes are visible in the caller's
    // point afterwards.
    point.radiusPoint = number < 0 ? 1 : 0;
    int record = 0;
    m_lastStatus = TM_PtNum2PtRec(std::abs(number), &record);
    if (!Ok()) return false;
    point.attributes.setrec = set;
    return PutPoint(record, point);
}

int CTMProjectFile::GetSetPointNumber(int set, int i) {
    int number = 0;
    m_lastStatus = TM_GetSetPoint(set, i, &number);
    return Ok() ? number : -1;
}

// Returns the end vertex of the segment that starts at i, or 0 if none starts there. For vertices
// 1, 2, -3, 4 (the third a radius point), i = 1 gives 2, i = 2 steps over the radius point and
// gives 4, and i = 3 gives 0.
int CTMProjectFile::SegmentEnds(int set, int& i) {
    int count = 0;
    m_lastStatus = HeadCount(set, nullptr, nullptr, &count);
    if (!Ok()) return 0;
    // The last vertex starts no segment, so it stands for the segment before it. The change goes
    // back through the reference: with 5 plain vertices, i = 5 becomes 4 and the result is 5.
    if (i == count) i = count - 1;
    if (i < 1 || i >= count) return 0;
    auto isRadiusPoint = [&](int k) {
        int number = 0;
        m_lastStatus = TM_GetSetPoint(set, k, &number);
        return !Ok() || number < 0;  // an unreadable vertex serves as no end
    };
    if (isRadiusPoint(i)) return 0;
    if (!isRadiusPoint(i + 1)) return i + 1;
    // The lambda also answers true for an unreadable vertex, so the status is tested before i + 1
    // is accepted as a real radius point. Two radius points in a row form no segment.
    if (!Ok() || i + 2 > count || isRadiusPoint(i + 2)) return 0;
    return i + 2;
}

bool CTMProjectFile::GetLinePoint(int set, TMLineSegment& segment, int i) {
    const int to = SegmentEnds(set, i);
    if (to == 0) return false;
    TMPointInfo from, next;
    // Both ends are read before the segment is filled, so a failure leaves it unchanged.
    if (!GetSetPoint(set, from, i) || !GetSetPoint(set, next, to)) return false;
    segment.setRecord = set;
    // This is i after SegmentEnds, which may be one less than the index asked for.
    segment.vertexIndex = i;
    segment.fromX = from.x, segment.fromY = from.y, segment.fromZ = from.z;
    segment.kpFrom = from.attributes.kp;
    segment.radius1 = from.attributes.radius1;
    segment.attr1 = from.attributes.attr1;
    segment.attr2 = from.attributes.attr2;
    segment.toX = next.x, segment.toY = next.y, segment.toZ = next.z;
    segment.kpTo = next.attributes.kp;
    return true;
}

// Shared by SET and PLINE; the member pointer supplies the reader for one segment. The return
// value is the expected number from SegmentsOf, not the number read: segments that could not be
// read leave default entries at the end of the vector.
template <class Segment>
int CTMProjectFile::CollectSegments(int record, int type, const char* typeName, std::vector<Segment>& segments,
                                    bool (CTMProjectFile::*get)(int, Segment&, int)) {
    segments.clear();
    TMRecordInfo info;
    if (!GetRecord(record, info)) return 0;
    if (info.type != type) {
        Message("Current record " + std::string(info.name) + " (" + std::to_string(record) + ") is not a " + typeName,
                MB_OK);
        return 0;
    }
    const int n = SegmentsOf(info);
    segments.assign(static_cast<std::size_t>(n), Segment{});
    std::size_t filled = 0;
    // Stops before the last vertex, because both readers accept it: SegmentEnds would deliver the
    // last SET segment a second time, and GetPlineSegment one of zero length.
    for (int i = 1; i < info.count && filled < segments.size(); ++i) {
        Segment segment;
        // A start index without a segment, such as a radius point, is passed over without leaving
        // a gap.
        if ((this->*get)(record, segment, i)) segments[filled++] = segment;
    }
    return n;
}

int CTMProjectFile::GetLinePoints(int record, std::vector<TMLineSegment>& segments) {
    return CollectSegments(record, kSetType, "SET", segments, &CTMProjectFile::GetLinePoint);
}

bool CTMProjectFile::SetSetSegment(int set, const TMLineSegment& segment, int i) {
    const int to = SegmentEnds(set, i);
    if (to == 0) return false;
    TMPointInfo from, next;
    // The current points are read first because a segment carries only part of their attributes;
    // the rest must survive the write.
    if (!GetSetPoint(set, from, i) || !GetSetPoint(set, next, to)) return false;
    from.x = segment.fromX, from.y = segment.fromY, from.z = segment.fromZ;
    from.attributes.kp = segment.kpFrom;
    from.attributes.radius1 = segment.radius1;
    from.attributes.attr1 = segment.attr1;
    from.attributes.attr2 = segment.attr2;
    next.x = segment.toX, next.y = segment.toY, next.z = segment.toZ;
    next.attributes.kp = segment.kpTo;
    if (!PutPoint(from.record, from) || !PutPoint(next.record, next)) return false;
    // Comes last, once both ends are stored with their new values.
    UpdateRadiusPoints(set);
    return true;
}

bool CTMProjectFile::PutRecordAndSetSegment(int set, const TMRecordInfo& info, const TMLineSegment& segment,
                                            int i) {
    return PutRecord(set, info) && SetSetSegment(set, segment, i);
}

// Deletes vertices from to to, together with radius points that would lose one of their ends. SETs
// of two or fewer vertices are refused, and a to below from means just the one vertex.
bool CTMProjectFile::DeleteSetPoints(int set, int from, int to) {
    int count = 0;
    m_lastStatus = HeadCount(set, nullptr, nullptr, &count);
    if (!Ok() || count <= 2 || from < 1 || from > count || to > count) return false;
    if (to < from) to = from;
    // Every read comes first, so that a refused read changes nothing.
    std::vector<int> numbers(static_cast<std::size_t>(count) + 1, 0);
    for (int k = 1; k <= count; ++k) {
        m_lastStatus = TM_GetSetPoint(set, k, &numbers[static_cast<std::size_t>(k)]);
        if (!Ok()) return false;
    }
    auto isRadiusPoint = [&](int k) { return numbers[static_cast<std::size_t>(k)] < 0; };
    int first = from, last = to;
    // A radius point needs a vertex on both sides, so one next to the range goes too. For 1, 2,
    // -3, 4, 5, deleting vertex 4 widens the range to 3..4. The limits keep the widening off the
    // first and last vertex.
    if (from > 2 && isRadiusPoint(from - 1)) first = from - 1;
    if (to < count - 1 && isRadiusPoint(to + 1)) last = to + 1;
    std::vector<int> records;
    std::vector<int> clearRadius;  // the kept vertices before removed radius points
    int radiusPoints = 0;
    for (int k = first; k <= last; ++k) {
        int record = 0;
        m_lastStatus = TM_PtNum2PtRec(std::abs(numbers[static_cast<std::size_t>(k)]), &record);
        if (!Ok()) return false;
        records.push_back(record);
        if (!isRadiusPoint(k)) continue;
        ++radiusPoints;
        // The vertex before a removed radius point holds its radius1. It needs clearing only if it
        // stays, that is, if it lies before the range; in the example above that is vertex 2.
        if (k - 1 >= 1 && k - 1 < first) clearRadius.push_back(k - 1);
    }
    // The SET lets go of its vertices before their point records are deleted, so it does not refer
    // to records that are gone. The record numbers were resolved above, while the indices still
    // held.
    m_lastStatus = TM_SetDelPt(0, set, first, last);
    if (!Ok()) return false;
    Keep(TM_DeleteRecs(static_cast<int>(records.size()), records.data()));
    for (const int k : clearRadius) {
        int record = 0;
        // The lookups below overwrite m_lastStatus. The earlier value is added back afterwards, so
        // a failure from a previous step is not hidden by a later success.
        const int kept = m_lastStatus;
        m_lastStatus = TM_PtNum2PtRec(std::abs(numbers[static_cast<std::size_t>(k)]), &record);
        TMPointInfo point;
        if (Ok() && GetPoint(record, point)) {
            point.attributes.radius1 = 0;
            PutPoint(record, point);
        }
        m_lastStatus += kept;
    }
    if (radiusPoints > 0 && (RecordHasAttributeSet(m_lineSetTml, set) || RecordHasAttributeSet(m_lineSet, set))) {
        const int kept = m_lastStatus;
        TMLineAttributes attributes;
        if (GetLineAttributes(set, attributes)) {
            // The count kept with the line follows the removal but does not drop below zero, even
            // if it was too low to begin with.
            attributes.radiusPoints = std::max(attributes.radiusPoints - radiusPoints, 0);
            SetLineAttributes(set, attributes);
        }
        m_lastStatus += kept;
    }
    return Ok();
}

// ---------------------------------------------------------------- PLINE control points

bool CTMProjectFile::ReversePline(int record) {
    int count = 0;
    m_lastStatus = HeadCount(record, nullptr, nullptr, &count);
    // With fewer than two control points there is nothing to turn round, and the call still
    // succeeds.
    if (Ok() && count > 1) m_lastStatus = TM_PlineReverse(record, 1, count);
    return Ok();
}

bool CTMProjectFile::GetPlineSegment(int pline, TMPlineSegment& segment, int i) {
    int count = 0;
    m_lastStatus = HeadCount(pline, nullptr, nullptr, &count);
    if (!Ok() || i < 1 || i > count) return false;
    double header[TM_PLINE_HEADER_SIZE] = {};
    m_lastStatus = TM_PlineGetHeader(pline, header);
    if (!Ok()) return false;
    // The last control point has no successor and is paired with itself, giving a segment of zero
    // length instead of a failure.
    const int next = i < count ? i + 1 : i;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    m_lastStatus = TM_PlineGetCp(pline, i, &x1, &y1);
    if (Ok()) m_lastStatus = TM_PlineGetCp(pline, next, &x2, &y2);
    double bearing = 0, distance = 0;
    if (Ok()) m_lastStatus = TM_Inverse(x1, y1, x2, y2, &bearing, &distance);
    if (!Ok()) return false;
    // The header holds one height for the whole PLINE, so both ends get the same value.
    const double height = HeightOrZero(header[2]);
    // Reset only after all reads have succeeded; until then the caller's segment is untouched.
    segment = TMPlineSegment{};
    segment.plineRecord = pline;
    segment.controlPoint = i;
    segment.x1 = x1, segment.y1 = y1, segment.height1 = height;
    segment.x2 = x2, segment.y2 = y2, segment.height2 = height;
    segment.s1 = header[0] / 1000.0;
    segment.s2 = (header[0] + distance) / 1000.0;
    return true;
}

bool CTMProjectFile::GetRecordAndPlineSegment(int record, TMRecordInfo& info, TMPlineSegment& segment, int i) {
    return GetRecord(record, info) && GetPlineSegment(record, segment, i);
}

bool CTMProjectFile::SetPlineSegment(int pline, const TMPlineSegment& segment, int i) {
    int count = 0;
    m_lastStatus = HeadCount(pline, nullptr, nullptr, &count);
    if (!Ok() || i < 1 || i > count) return false;
    double header[TM_PLINE_HEADER_SIZE] = {};
    m_lastStatus = TM_PlineGetHeader(pline, header);
    if (!Ok()) return false;
    // Changes the height of the whole line, not just of this segment; height2 has no place in the
    // header and is not stored. The header was read first so that its other values are written
    // back unchanged.
    header[2] = segment.height1;
    m_lastStatus = TM_PlineSetHeader(pline, header);
    if (Ok()) m_lastStatus = TM_PlineMoveCp(pline, i, segment.x1, segment.y1);
    // Skipped for the last control point, which has no follower to move.
    if (Ok() && i < count) m_lastStatus = TM_PlineMoveCp(pline, i + 1, segment.x2, segment.y2);
    return Ok();
}

bool CTMProjectFile::PutRecordAndPlineSegment(int record, const TMRecordInfo& info, const TMPlineSegment& segment,
                                              int i) {
    return PutRecord(record, info) && SetPlineSegment(record, segment, i);
}

bool CTMProjectFile::InsertPlineVertex(int pline, int i) {
    int count = 0;
    m_lastStatus = HeadCount(pline, nullptr, nullptr, &count);
    if (!Ok()) return false;
    double x = 0, y = 0;
    // The new vertex starts on an existing one, so the line keeps its shape until the vertex is
    // moved. An index past the end copies the last point: with 4 points, i = 5 uses the
    // coordinates of point 4.
    m_lastStatus = TM_PlineGetCp(pline, std::min(i, count), &x, &y);
    if (Ok()) m_lastStatus = TM_PlineAddCp(pline, i, x, y);
    return Ok();
}

bool CTMProjectFile::DeletePlineVertex(int pline, int i) {
    int count = 0;
    m_lastStatus = HeadCount(pline, nullptr, nullptr, &count);
    // A PLINE keeps at least two control points, so deletion needs three or more.
    if (!Ok() || count <= 2 || i < 1 || i > count) return false;
    m_lastStatus = TM_PlineDeleteCp(pline, i);
    return Ok();
}

int CTMProjectFile::GetPlineSegments(int record, std::vector<TMPlineSegment>& segments) {
    return CollectSegments(record, kPlineType, "PLINE", segments, &CTMProjectFile::GetPlineSegment);
}
