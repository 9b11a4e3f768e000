// Survey lines: the radius points that keep arcs drawable (derived from the
// vertices' signed radii and back), chainage computed, fitted, scaled and
// reversed, short sections removed, lines closed and moved.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "foundation/geometry/PlaneGeometry.h"
#include "platform/cad_engine/CadEngine.h"
#include "survey_lines/project/TMProjectFile.h"



namespace {

using namespace TMRecordTypes;

// A range of entry positions, -1 meaning the first or the last; false when
// it holds a single position or none.
bool Range(int count, int& start, int& end) {
    // Both bounds are changed in place, also when the result is false. With 5 entries, (-1, -1)
    // and (0, 9) both become 1 to 5, while (3, 3) is refused.
    if (start == -1) start = 1;
    if (end == -1) end = count;
    start = std::max(start, 1);
    end = std::min(end, count);
    return start < end;
}

}  // namespace

// Reads the point number of each entry; position i is found at numbers[i - 1], and a negative
// number marks a radius point. On false the vector may be partly filled and must not be used.
bool CTMProjectFile::Entries(int set, std::vector<int>& numbers) {
    numbers.clear();
    int type = 0, count = 0;
    m_lastStatus = TM_GetRecInfo(set, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
    if (!Ok() || type != kSetType) return false;
    numbers.assign(static_cast<std::size_t>(count), 0);
    for (int i = 1; i <= count; ++i) {
        m_lastStatus = TM_GetSetPoint(set, i, &numbers[static_cast<std::size_t>(i - 1)]);
        if (!Ok()) return false;
    }
    return true;
}

// Like Entries, but numbers[0] belongs to position start, so callers index with i - start. The -1
// defaults in start and end are replaced by the real positions.
bool CTMProjectFile::EntriesInRange(int set, int& start, int& end, std::vector<int>& numbers) {
    numbers.clear();
    int type = 0, count = 0;
    m_lastStatus = TM_GetRecInfo(set, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
    if (!Ok() || type != kSetType || !Range(count, start, end)) return false;
    numbers.assign(static_cast<std::size_t>(end - start + 1), 0);
    for (int i = start; i <= end; ++i) {
        m_lastStatus = TM_GetSetPoint(set, i, &numbers[static_cast<std::size_t>(i - start)]);
        if (!Ok()) return false;
    }
    return true;
}

// Reads, changes and writes back the attributes, so an operation touches just its own field. A
// record whose attributes cannot be read starts from the defaults.
template <typename Change>
void CTMProjectFile::ChangeLineAttributes(int set, Change change) {
    TMLineAttributes attributes;
    if (!GetLineAttributes(set, attributes)) attributes = TMLineAttributes{};
    change(attributes);
    SetLineAttributes(set, attributes);
}

// ---------------------------------------------------------------- radius points

int CTMProjectFile::RemoveRadiusPoints(int set) {
    std::vector<int> numbers;
    if (!m_attributeSetsLoaded || !Entries(set, numbers)) return 0;
    // Backwards, because a deletion moves the later entries down and would make the positions
    // still to be visited wrong.
    for (int n = static_cast<int>(numbers.size()); n >= 1; --n) {
        const int number = numbers[static_cast<std::size_t>(n - 1)];
        if (number >= 0) continue;
        // The entry leaves the set before its point record is deleted, so the set does not point
        // to a deleted record. If the entry cannot be removed, the record stays. The point number
        // is the entry's number without its sign.
        m_lastStatus = TM_SetDelPt(0, set, n, n);
        int record = 0;
        if (Ok() && TM_PtNum2PtRec(-number, &record) == 0) m_lastStatus = TM_DeleteRecs(1, &record);
    }
    ChangeLineAttributes(set, [](TMLineAttributes& a) { a.radiusPoints = 0; });
    return 1;
}

int CTMProjectFile::UpdateRadiusPoints(int set) {
    // The old radius points go first, so that afterwards neighbouring entries are neighbouring
    // vertices and n + 1 is the end of the arc starting at n.
    if (!m_attributeSetsLoaded || RemoveRadiusPoints(set) == 0) return 0;
    std::vector<int> numbers;
    if (!Entries(set, numbers)) return 0;
    int made = 0;
    // Backwards from the last but one: an insertion at n + 1 moves just the entries already
    // handled.
    for (int n = static_cast<int>(numbers.size()) - 1; n >= 1; --n) {
        TMPointInfo a, b;
        if (!GetSetPoint(set, a, n) || a.attributes.radius1 == 0 || !GetSetPoint(set, b, n + 1)) continue;
        const double r = a.attributes.radius1;
        const double chord = ArcDistance(a.x, a.y, b.x, b.y, 0);
        const double direction = ArcTangentDirectionPts(a.x, a.y, b.x, b.y, 0, true);
        // Half the chord over the radius is the sine of half the arc's angle. It carries the
        // radius's sign, which later puts the centre on the right side.
        const double x = chord * 0.5 / r;
        if (x < -1 || x > 1) continue;  // the chord is longer than the diameter
        // Start, end and centre form an isosceles triangle, so the angle at the start between
        // chord and radius is 90 degrees less half the arc's angle. For (0, 0) to (0, 10) and
        // radius 10, x is 0.5, u is 60 degrees and the centre (8.66, 5). With radius -10, u is 120
        // degrees and the centre (-8.66, 5), on the other side.
        const double u = std::numbers::pi / 2 - std::asin(x) + direction;
        if (!InsertSetPoint(set, n + 1, true)) continue;
        TMPointInfo centre;
        if (!GetSetPoint(set, centre, n + 1)) continue;
        centre.x = a.x + r * std::sin(u);
        centre.y = a.y + r * std::cos(u);
        centre.radiusPoint = 1;
        // Just the centres really written are counted, and this count goes into the line's
        // attributes.
        if (SetSetPoint(set, centre, n + 1)) ++made;
    }
    ChangeLineAttributes(set, [made](TMLineAttributes& a) { a.radiusPoints = made; });
    return 1;
}

int CTMProjectFile::ClearRadii(int set) {
    std::vector<int> numbers;
    if (!m_attributeSetsLoaded || !Entries(set, numbers)) return 0;
    for (int i = 1; i <= static_cast<int>(numbers.size()); ++i) {
        // The radius points themselves stay in place; UpdateRadiiFromRadiusPoints clears the radii
        // first and then still needs them.
        if (numbers[static_cast<std::size_t>(i - 1)] < 0) continue;
        TMPointInfo vertex;
        if (!GetSetPoint(set, vertex, i) || vertex.attributes.radius1 == 0) continue;
        vertex.attributes.radius1 = 0;
        SetSetPoint(set, vertex, i);
    }
    return 1;
}

int CTMProjectFile::UpdateRadiiFromRadiusPoints(int set) {
    if (!m_attributeSetsLoaded || ClearRadii(set) == 0) return 0;
    std::vector<int> numbers;
    if (!Entries(set, numbers)) return 0;
    const int count = static_cast<int>(numbers.size());
    int met = 0;
    // Stops before the last entry, since a radius point needs an arc end after it.
    for (int i = 1; i < count; ++i) {
        if (numbers[static_cast<std::size_t>(i - 1)] >= 0) continue;
        ++met;
        TMPointInfo start, centre, end;
        if (i > 1 && GetSetPoint(set, start, i - 1) && GetSetPoint(set, centre, i) && GetSetPoint(set, end, i + 1)) {
            // The radius is the distance from the start vertex to the centre, and its sign is the
            // side of the chord on which the centre lies. A centre on the chord itself, as in a
            // half circle, has no side and leaves the radius positive.
            double r = ArcDistance(start.x, start.y, centre.x, centre.y, 0);
            const int side = PointSideOfLine(start.x, start.y, end.x, end.y, centre.x, centre.y);
            if (side != 0) r *= side;
            start.attributes.radius1 = r;
            SetSetPoint(set, start, i - 1);
        }
        // The arc's end may also start the next arc, whose centre is one entry further. With
        // centres at 2 and 4, this step and the loop's own lead from 2 to 4.
        ++i;  // past the arc's end
    }
    ChangeLineAttributes(set, [met](TMLineAttributes& a) { a.radiusPoints = met; });
    return 1;
}

int CTMProjectFile::ForEverySet(int (CTMProjectFile::*operation)(int)) {
    m_lastStatus = TM_SelectByType(kSetType, 0, 3, 0);
    if (!Ok()) return m_lastStatus;
    // The records first: the operations may select on their own.
    std::vector<int> sets;
    int record = 0, status = 0;
    // Each search starts after the last hit; a result below start also ends the loop, so it cannot
    // go round for ever. The value returned is that of the closing search, not of the operations.
    for (int start = 1; (status = TM_Search4SelectRec(0, 0, start, 1, &record)) == 0 && record >= start;
         start = record + 1)
        sets.push_back(record);
    for (const int set : sets) (this->*operation)(set);
    return status;
}

int CTMProjectFile::UpdateAllRadiusPoints() { return ForEverySet(&CTMProjectFile::UpdateRadiusPoints); }
int CTMProjectFile::RemoveAllRadiusPoints() { return ForEverySet(&CTMProjectFile::RemoveRadiusPoints); }
int CTMProjectFile::ClearAllRadii() { return ForEverySet(&CTMProjectFile::ClearRadii); }
void CTMProjectFile::UpdateAllRadiiFromRadiusPoints() { ForEverySet(&CTMProjectFile::UpdateRadiiFromRadiusPoints); }

// ---------------------------------------------------------------- chainage

int CTMProjectFile::ComputeChainage(int set, double startChainage, int start, int end, bool threeD) {
    // Only the range is read: an import fits a long line piece by piece.
    std::vector<int> numbers;
    if (!EntriesInRange(set, start, end, numbers)) return 0;
    bool first = true;
    TMPointInfo previous;
    double chainage = startChainage;
    for (int i = start; i <= end; ++i) {
        if (numbers[static_cast<std::size_t>(i - start)] < 0) continue;  // radius points keep theirs
        TMPointInfo vertex;
        // A vertex that cannot be read is bridged: the next distance is taken from the last vertex
        // read.
        if (!GetSetPoint(set, vertex, i)) continue;
        if (!first) {
            double bearing = 0, d = 0;
            TM_Inverse(previous.x, previous.y, vertex.x, vertex.y, &bearing, &d);
            const double r = previous.attributes.radius1;
            // Turns the chord into the arc length. A chord of 10 with radius 10 gives 2 *
            // asin(0.5) * 10 = 10.47; with radius -10 the two signs cancel and the length is the
            // same. A radius too small for the chord leaves the straight distance.
            if (r != 0 && d * 0.5 / r >= -1 && d * 0.5 / r <= 1) d = 2 * std::asin(d * 0.5 / r) * r;
            // The height difference is added after the arc correction, so the slope is taken over
            // the arc's length, not the chord's.
            if (threeD) d = std::sqrt(d * d + (vertex.z - previous.z) * (vertex.z - previous.z));
            // Chainage counts in thousandths of the distance unit: 250 adds 0.25.
            chainage += d * 0.001;
        }
        first = false;
        vertex.attributes.kp = chainage;
        SetSetPoint(set, vertex, i);
        previous = vertex;
    }
    // A factor of 0 records that the range has no length; 1 stands for unscaled chainage.
    const double factor = chainage == startChainage ? 0.0 : 1.0;
    ChangeLineAttributes(set, [factor](TMLineAttributes& a) { a.kpScaleFactor = factor; });
    return 1;
}

int CTMProjectFile::FitChainage(int set, double a, double b, int start, int end, bool threeD) {
    // Measures the range from zero first, so that the chainage at its end is the range's true
    // length. For this, end has to be the position of a vertex.
    if (ComputeChainage(set, 0, start, end, threeD) == 0) return 0;
    int type = 0, count = 0;
    m_lastStatus = TM_GetRecInfo(set, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count);
    if (!Ok() || !Range(count, start, end)) return 0;
    TMPointInfo last;
    if (!GetSetPoint(set, last, end)) return 0;
    const double e = last.attributes.kp;
    if (e == 0) return 0;
    const double s = b - a;
    double factor = 0;
    // Equal end values give no scale: the chainage then runs on unscaled from a, or becomes 0
    // throughout when a is 0 too.
    if (s == 0) {
        factor = a != 0 ? 1 : 0;
    } else if (std::fabs(std::fabs(s) - std::fabs(e)) > 5e-6) {
        // For a = 10, b = 12 and a length of 1.6 the factor is 1.25, and a vertex at 0.8 gets 0.8
        // * 1.25 + 10 = 11.
        factor = s / e;
        if (factor == 0 && a != 0) factor = 1;
    } else {
        // Lengths that agree within 5e-6 give exactly 1 or -1, so rounding does not make a line
        // look scaled. For a = 5 and b = 3.4 over 1.6 it is -1, and the vertex at 0.8 gets 4.2.
        factor = (s < 0) != (e < 0) ? -1 : 1;
    }
    for (int i = start; i <= end; ++i) {
        TMPointInfo entry;
        if (!GetSetPoint(set, entry, i)) continue;
        entry.attributes.kp = entry.attributes.kp * factor + a;
        SetSetPoint(set, entry, i);
    }
    ChangeLineAttributes(set, [factor](TMLineAttributes& x) { x.kpScaleFactor = factor; });
    return 1;
}

int CTMProjectFile::SetChainages(int set, const double* values, int count, int start, int end) {
    if (!values || count < 1) return 0;
    std::vector<int> numbers;
    if (!Entries(set, numbers) || !Range(static_cast<int>(numbers.size()), start, end)) return 0;
    // The fit comes first because it sets the scale factor and gives each vertex a chainage; the
    // loop then overwrites vertices in order until the values run out, and those left over keep
    // the fitted one.
    FitChainage(set, values[0], values[count - 1], start, end, false);
    int next = 0;
    for (int i = start; i <= end && next < count; ++i) {
        if (numbers[static_cast<std::size_t>(i - 1)] < 0) continue;
        TMPointInfo vertex;
        if (!GetSetPoint(set, vertex, i)) continue;
        vertex.attributes.kp = values[next++];
        SetSetPoint(set, vertex, i);
    }
    return 1;
}

// A factor of 0 asks for the stored one; if that is 0 too, the line is measured anew from zero.
int CTMProjectFile::ApplyChainageScale(int set, double factor) {
    if (factor == 0) factor = GetKpScaleFactor(set);
    if (factor == 0) return ComputeChainage(set, 0, -1, -1, false);
    TMPointInfo first;
    if (!GetSetPoint(set, first, 1)) return 0;
    // Taken before ComputeChainage overwrites it, as it is the start to which the scaled distances
    // are added.
    const double k1 = first.attributes.kp;
    if (factor == 1) return ComputeChainage(set, k1, -1, -1, false);
    if (ComputeChainage(set, 0, -1, -1, false) == 0) return 0;
    std::vector<int> numbers;
    if (!Entries(set, numbers)) return 0;
    for (int i = 1; i <= static_cast<int>(numbers.size()); ++i) {
        TMPointInfo entry;
        if (!GetSetPoint(set, entry, i)) continue;
        entry.attributes.kp = entry.attributes.kp * factor + k1;
        SetSetPoint(set, entry, i);
    }
    // Written last, because ComputeChainage has just set the stored factor to 1 or 0.
    ChangeLineAttributes(set, [factor](TMLineAttributes& a) { a.kpScaleFactor = factor; });
    return 1;
}

int CTMProjectFile::GetChainageDirection(int set) {
    std::vector<int> numbers;
    TMPointInfo first, last;
    // Just the first and last entries are compared, so the chainage in between may run either way.
    // The result 0 means equal ends or a failed read.
    if (!Entries(set, numbers) || numbers.empty() || !GetSetPoint(set, first, 1) ||
        !GetSetPoint(set, last, static_cast<int>(numbers.size())))
        return 0;
    if (last.attributes.kp > first.attributes.kp) return 1;
    return last.attributes.kp < first.attributes.kp ? -1 : 0;
}

int CTMProjectFile::GetRadiusPointCount(int record) {
    TMLineAttributes attributes;
    return GetLineAttributes(record, attributes) ? attributes.radiusPoints : 0;
}

double CTMProjectFile::GetKpScaleFactor(int record) {
    TMLineAttributes attributes;
    return GetLineAttributes(record, attributes) ? attributes.kpScaleFactor : 0.0;
}

bool CTMProjectFile::ReverseSet(int set, bool negateScale) {
    std::vector<int> numbers;
    if (!Entries(set, numbers) || numbers.size() < 2) return false;
    const int count = static_cast<int>(numbers.size());
    m_lastStatus = TM_SetReverseElems(0, set, 1, count);
    if (!Ok()) return false;
    if (negateScale) ChangeLineAttributes(set, [](TMLineAttributes& a) { a.kpScaleFactor = -a.kpScaleFactor; });
    // Mirrors the list in step with the set, so positions below refer to the new order without a
    // second read.
    std::reverse(numbers.begin(), numbers.end());
    // From the new last vertex to the new first: every arc keeps its start
    // vertex (the vertex after it in the new order) and changes side.
    struct Visited {
        int position;
        TMPointInfo point;
    };
    std::vector<Visited> vertices;
    for (int i = count; i >= 1; --i) {
        if (numbers[static_cast<std::size_t>(i - 1)] < 0) continue;
        TMPointInfo vertex;
        if (GetSetPoint(set, vertex, i)) vertices.push_back({i, vertex});
    }
    if (vertices.empty()) return Ok();
    // Chainage keeps growing from the new start: each vertex takes the sum of
    // the end chainages less its own, so distances along the line are kept.
    const double ends = vertices.front().point.attributes.kp + vertices.back().point.attributes.kp;
    int status = 0;
    double radius = 0;
    for (auto& v : vertices) {
        const double own = v.point.attributes.radius1;
        // A radius belongs to the arc leaving its vertex, so each vertex takes the negated radius
        // of the one visited before it. If A, B, C have 10, 0, 0, then A gets 0 and B gets -10 for
        // the arc now leading from B to A.
        v.point.attributes.radius1 = radius;
        radius = -own;
        // With negateScale the vertices keep their chainage, and the scale factor's changed sign
        // expresses the new direction instead.
        if (!negateScale) v.point.attributes.kp = ends - v.point.attributes.kp;
        // A failure is kept aside, since the next successful write would replace m_lastStatus; the
        // remaining vertices are still written.
        if (!SetSetPoint(set, v.point, v.position)) status = m_lastStatus;
    }
    m_lastStatus = status;
    return Ok();
}

int CTMProjectFile::RemoveSmallSections(int set, double minimum, int start, int end) {
    std::vector<int> numbers;
    if (!Entries(set, numbers) || !Range(static_cast<int>(numbers.size()), start, end)) return 0;
    TMPointInfo anchor;
    bool haveAnchor = false;
    int from = start + 1, last = 0;
    std::vector<std::pair<int, int>> ranges;
    for (int i = start; i <= end; ++i) {
        if (numbers[static_cast<std::size_t>(i - 1)] < 0) continue;
        TMPointInfo vertex;
        if (!GetSetPoint(set, vertex, i)) continue;
        if (!haveAnchor) {
            anchor = vertex;
            anchor.attributes.radius1 = 0;
            haveAnchor = true;
            continue;
        }
        // Measured from the anchor, which stays put during a run of close vertices, not from the
        // vertex before. With a minimum of 5 and vertices at 0, 3 and 6, the one at 3 is close and
        // the one at 6 becomes the new anchor. A distance equal to the minimum still counts as
        // close.
        const double d = ArcDistance3D(anchor.x, anchor.y, anchor.z, vertex.x, vertex.y, vertex.z,
                                       anchor.attributes.radius1);
        if (d <= minimum) {
            last = i - 1;
        } else {
            if (last > 0) ranges.emplace_back(from, last);
            anchor = vertex;
            from = i;
            last = 0;
        }
    }
    // The last range goes first, so the positions of the earlier ranges stay valid.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) DeleteSetPoints(set, it->first, it->second);
    // Deleted vertices change the chords, so the arc centres have to be derived again.
    if (!ranges.empty()) UpdateRadiusPoints(set);
    return 1;
}

// ---------------------------------------------------------------- closing and moving

bool CTMProjectFile::IsClosed(int record, bool samePoint) {
    double begin = 0, length = 0, elements = 0;
    int polyseg = 0, closed = 0;
    m_lastStatus = TM_ComputePolysegRec(record, 0, 0.0, &begin, &length, &elements, &polyseg);
    if (!Ok()) return false;
    m_lastStatus = TM_IsPolysegClosed(polyseg, &closed);
    // The polyseg is freed whether or not the test succeeded; a failure to free it counts just
    // when the test itself went well.
    const int freed = TM_DeletePolyseg(polyseg);
    if (Ok()) m_lastStatus = freed;
    if (!Ok() || closed != 1) return false;
    if (!samePoint) return true;
    std::vector<int> numbers;
    // The stricter test wants the same point number at both ends, not merely equal coordinates.
    return Entries(record, numbers) && !numbers.empty() && numbers.front() == numbers.back();
}

bool CTMProjectFile::CloseLine(int set) {
    std::vector<int> numbers;
    // Removes end entries lying within 0.01 of the first before the line is closed, so that no
    // tiny section remains at the joint. It repeats for several such entries and stops while at
    // least one is left.
    while (Entries(set, numbers) && numbers.size() > 1) {
        TMPointInfo first, last;
        const int count = static_cast<int>(numbers.size());
        if (!GetSetPoint(set, first, 1) || !GetSetPoint(set, last, count)) break;
        if (!(ArcDistance3D(first.x, first.y, first.z, last.x, last.y, last.z, 0) < 0.01)) break;
        if (!DeleteSetPoints(set, count, count)) break;
    }
    m_lastStatus = TM_CloseRec(set);
    // The answer comes from testing the result; this also replaces the status left by TM_CloseRec.
    return IsClosed(set, true);
}

bool CTMProjectFile::MoveSet(int set, double dx, double dy) {
    if (dx == 0 && dy == 0) return true;
    std::vector<int> numbers;
    if (!Entries(set, numbers)) return false;
    int status = 0;
    for (int i = 1; i <= static_cast<int>(numbers.size()); ++i) {
        if (numbers[static_cast<std::size_t>(i - 1)] < 0) continue;  // rebuilt below
        TMPointInfo vertex;
        if (!GetSetPoint(set, vertex, i)) {
            status = m_lastStatus;
            continue;
        }
        vertex.x += dx;
        vertex.y += dy;
        if (!SetSetPoint(set, vertex, i)) status = m_lastStatus;
    }
    int layer = -1;
    // The surface is linked again just for a layer noted as linked, and after the vertices have
    // moved, so that it follows their new positions.
    if (TM_GetRecInfo(set, nullptr, &layer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == 0 &&
        m_linkedLayers.count(layer))
        LinkDtm(layer);
    UpdateRadiusPoints(set);
    // The linking and the radius points set m_lastStatus too, so the outcome of moving the
    // vertices is put back.
    m_lastStatus = status;
    return Ok();
}

bool CTMProjectFile::MovePoint(int record, double dx, double dy) {
    if (dx == 0 && dy == 0) return true;
    TMPointInfo point;
    if (!GetPoint(record, point)) return false;
    point.x += dx;
    point.y += dy;
    if (!PutPoint(record, point)) return false;
    const int set = point.attributes.setrec;
    int type = 0, layer = -1;
    // A point that belongs to a line affects that line's arc centres and perhaps its layer's
    // surface; for other points the move ends here.
    if (set > 0 &&
        TM_GetRecInfo(set, &type, &layer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == 0 &&
        type == kSetType) {
        if (m_linkedLayers.count(layer)) LinkDtm(layer);
        UpdateRadiusPoints(set);
        // The point is already written, so what happens in the follow-up work does not turn the
        // move into a failure.
        m_lastStatus = 0;
    }
    return true;
}

// ---------------------------------------------------------------- segments and scale factors

double GetSegmentLength(const TMLineSegment& s, bool threeD, bool useRadius) {
    // A radius of 0 makes the distance functions measure straight.
    const double r = useRadius ? s.radius1 : 0;
    return threeD ? ArcDistance3D(s.fromX, s.fromY, s.fromZ, s.toX, s.toY, s.toZ, r)
                  : ArcDistance(s.fromX, s.fromY, s.toX, s.toY, r);
}

double GetSegmentBearing(const TMLineSegment& s, bool useRadius) {
    return ArcTangentDirectionDeg(s.fromX, s.fromY, s.toX, s.toY, useRadius ? s.radius1 : 0, true);
}

void GetSegmentLengthAndBearing(const TMLineSegment& s, double& length, double& bearing, bool threeD,
                                bool useRadius) {
    length = GetSegmentLength(s, threeD, useRadius);
    // useRadius affects just the length; the bearing is that of the straight chord.
    bearing = GetSegmentBearing(s, false);
}

// Neither 0 (no factor) nor a value within 1e-6 of 1 or -1 counts: 1.25 is significant, -1 is not.
bool IsScaleFactorSignificant(double x) { return x != 0 && std::fabs(std::fabs(x) - 1) > 1e-6; }

double ScaleRatio(double a, double b) {
    if (a == 0 || b == 0) return 0;
    if (std::fabs(std::fabs(a) - std::fabs(b)) > 5e-6) return a / b;
    return (a < 0) != (b < 0) ? -1 : 1;
}
