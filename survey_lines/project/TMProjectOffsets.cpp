// Survey lines derived from a survey line with the engine's polysegments: an
// offset copy that carries the chainage over, and a cross line at a chainage.

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "foundation/geometry/PlaneGeometry.h"
#include "platform/cad_engine/CadEngine.h"
#include "survey_lines/project/TMProjectFile.h"

namespace {

using namespace TMRecordTypes;
constexpr double kDegree = std::numbers::pi / 180;
// A source corner within this plan distance of the bisector through a new
// corner is that corner's source.
constexpr double kCornerMatch = 5.0;

// Zeroes the whole field first, so no tail of a longer earlier name stays. The last byte remains
// the terminator; longer names are cut.
void SetName(TMRecordInfo& info, const std::string& name) {
    std::memset(info.name, 0, sizeof info.name);
    std::memcpy(info.name, name.data(), std::min(name.size(), sizeof info.name - 1));
}

// "%0<8>.<decimals>f" of the value, always with a point as the separator.
std::string ZeroFilledFixed(double value, int decimals) {
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text = ec == std::errc{} ? std::string(buffer, end) : std::string("0");
    const std::size_t sign = text.starts_with('-') ? 1 : 0;
    // Zeros go behind the sign: -1.5 with three decimals is "-1.500" and becomes "-001.500".
    if (text.size() < 8) text.insert(sign, 8 - text.size(), '0');
    return text;
}

}  // namespace

int CTMProjectFile::CreateOffsetLine(int set, double offset, const std::string& prefix, int from, int to) {
    TMRecordInfo source;
    if (!GetRecord(set, source) || source.type != kSetType) return 0;
    int path = 0, shifted = 0, made = 0;
    m_lastStatus = TM_ComputePolysegRec(set, 0, 0.0, nullptr, nullptr, nullptr, &path);
    if (!Ok()) return 0;
    m_lastStatus = TM_OffsetPolyseg(path, offset, &shifted);
    // Deleting the polyseg overwrites m_lastStatus, so the offset result is kept aside and put
    // back if it was an error. A failed deletion shows only when the offset itself succeeded.
    const int offsetStatus = m_lastStatus;
    m_lastStatus = TM_DeletePolyseg(path);
    if (offsetStatus != 0) m_lastStatus = offsetStatus;
    if (!Ok()) {
        if (offsetStatus == 0) TM_DeletePolyseg(shifted);
        return 0;
    }
    m_lastStatus = TM_PolysegToRec(shifted, 1, 0, 1, set, 0, source.type, source.values[4], source.layer,
                                   source.values[0], source.values[1], &made);
    const int makeStatus = m_lastStatus;
    m_lastStatus = TM_DeletePolyseg(shifted);
    if (makeStatus != 0) m_lastStatus = makeStatus;
    if (!Ok() || made == 0) return 0;

    TMRecordInfo info;
    if (!GetRecord(made, info)) return 0;
    char name[200];
    if (offset != 0)
        std::snprintf(name, sizeof name, "%s%s (%.0lf)", prefix.c_str(), info.name, offset);
    else
        std::snprintf(name, sizeof name, "%s%s (COPY)", prefix.c_str(), info.name);
    SetName(info, name);
    if (!PutRecord(made, info)) return 0;
    UpdateRadiiFromRadiusPoints(made);
    UpdateRadiusPoints(made);
    UpdateRadiusPoints(set);
    CheckProject();

    // Chainage: vertex for vertex when the counts agree, else corner by corner.
    const int s = GetVertexCount(set), t = GetVertexCount(made);
    // Replaces kp alone in the new vertex, so its position and other values stay. A vertex that
    // cannot be read is passed over.
    auto copyChainage = [&](int sourceVertex, int newVertex) {
        TMPointInfo a, b;
        if (!GetSetPoint(set, a, sourceVertex) || !GetSetPoint(made, b, newVertex)) return;
        b.attributes.kp = a.attributes.kp;
        SetSetPoint(made, b, newVertex);
    };
    if (s == t) {
        for (int i = 1; i <= t; ++i) copyChainage(i, i);
    } else {
        // j is the last new vertex paired with a source vertex, starting at the first. Segments j
        // and j + 1 meet at the new corner sought next, while i offers the inner source vertices
        // in order.
        int j = 1;
        for (int i = 2; i <= s - 1 && j < t - 1; ++i) {
            TMLineSegment a, b;
            if (!GetLinePoint(made, a, j) || !GetLinePoint(made, b, j + 1)) break;
            int step = 1;
            double bisector = CornerBisectorDeg(a.fromX, a.fromY, a.toX, a.toY, b.fromX, b.fromY, b.toX, b.toY);
            // Without a bisector for this pair, segment j is paired with segment j + 2 instead,
            // and a match then moves j by two.
            if (bisector == -1) {
                if (j + 2 >= t || !GetLinePoint(made, b, j + 2)) break;
                step = 2;
                bisector = CornerBisectorDeg(a.fromX, a.fromY, a.toX, a.toY, b.fromX, b.fromY, b.toX, b.toY);
            }
            TMPointInfo corner;
            if (!GetSetPoint(set, corner, i)) continue;
            const double r = bisector * kDegree;
            // Signed distance of the source corner from the line through the new corner at bearing
            // r, counted from the y axis towards x. At 90 degrees the line runs along x and e is
            // just the difference in y.
            const double e = (b.fromY - corner.y) * std::sin(r) - (b.fromX - corner.x) * std::cos(r);
            // Without a match j stays, and the next source vertex is tried against the same new
            // corner.
            if (std::abs(e) < kCornerMatch) {
                j += step;
                copyChainage(i, j);
            }
        }
        // The loop pairs inner corners only, so the two ends are paired here, even after an early
        // break.
        copyChainage(1, 1);
        copyChainage(s, t);
    }

    // Trimming to the part beside source vertices from .. to.
    if (from == -1 && to == -1) return made;
    if (s != t) {
        // Gives the new vertex closest in plan to a source vertex; of two equally close the later
        // wins. An end given as -1 stays -1 and is not trimmed.
        auto nearest = [&](int sourceVertex) {
            TMPointInfo p;
            if (sourceVertex == -1 || !GetSetPoint(set, p, sourceVertex)) return -1;
            int best = 1;
            double bestDistance = INFINITY;
            for (int k = 1; k <= t - 1; ++k) {
                TMPointInfo q;
                if (!GetSetPoint(made, q, k)) continue;
                const double d = std::hypot(q.x - p.x, q.y - p.y);
                if (d <= bestDistance) best = k, bestDistance = d;
            }
            return best;
        };
        from = nearest(from);
        to = nearest(to);
    }
    // The tail goes first, so that the vertex numbers up to "to" still hold when the head is
    // removed. With t = 10, from = 3 and to = 7, vertices 8 to 10 go, then 1 and 2.
    if (to != -1 && to < t) DeleteSetPoints(made, to + 1, t);
    if (from > 1) DeleteSetPoints(made, 1, from - 1);
    return made;
}

int CTMProjectFile::CreateCrossLine(int set, double chainage, double left, double right, const std::string& prefix,
                                    bool relative, double angle, int decimals) {
    TMRecordInfo source;
    if (!GetRecord(set, source) || source.type != kSetType) return 0;
    // The search and the interpolation below need chainage that runs one way, rising (1) or
    // falling (-1).
    const int d = GetChainageDirection(set);
    if (d != 1 && d != -1) return 0;
    const double h = chainage / 1000;

    // The segment that holds the chainage, and the plan distance to its end.
    TMLineSegment segment, last;
    double along = 0, length = 0;
    bool held = false, any = false;
    // Segment i runs from vertex i; the last starts at the last vertex but one.
    const int vertices = GetVertexCount(set);
    for (int i = 1; i < vertices;) {
        if (!GetLinePoint(set, segment, i)) break;
        last = segment;
        any = true;
        length = ArcDistance(segment.fromX, segment.fromY, segment.toX, segment.toY, segment.radius1);
        along += length;
        // Only the far end is compared, so a chainage exactly on a vertex belongs to the segment
        // that ends there.
        if (d == 1 ? h <= segment.kpTo : h >= segment.kpTo) {
            held = true;
            break;
        }
        i += GetSetPointNumber(set, i + 1) < 0 ? 2 : 1;  // past an arc's radius point
    }
    // The line ends first. The line's own last chainage given in metres can
    // come back from the division a unit in the last place past it: that is
    // still the end.
    const bool atEnd = !held && any &&
                       std::fabs(h - last.kpTo) <= 4 * DBL_EPSILON * std::max(std::fabs(h), std::fabs(last.kpTo));
    if (!held && !atEnd) return 0;
    if (atEnd) segment = last;
    // Share of the segment from its start. Rising from 1.2 to 1.4, h = 1.25 gives 0.25; falling
    // from 1.4 to 1.2 it gives 0.75. A segment without chainage span keeps 0, which avoids a
    // division by zero.
    double fraction = 0;
    if (atEnd)
        fraction = 1;
    else if (d == 1 && segment.kpTo - segment.kpFrom > 0)
        fraction = (h - segment.kpFrom) / (segment.kpTo - segment.kpFrom);
    else if (d == -1 && segment.kpFrom - segment.kpTo > 0)
        fraction = 1 - (h - segment.kpTo) / (segment.kpFrom - segment.kpTo);
    // along already includes this segment, so its length comes off first: after segments of 100
    // and 50, fraction 0.5 gives 150 - 50 + 25 = 125.
    const double station = along - length + fraction * length;

    int path = 0;
    double begin = 0, x = 0, y = 0, z = 0, sine = 0, cosine = 1;
    m_lastStatus = TM_ComputePolysegRec(set, 1, 0.0, &begin, nullptr, nullptr, &path);
    if (!Ok()) return 0;
    // station counts from the line's first vertex, so a polyseg that begins at another value is
    // restationed before the lookup.
    if (begin != 0) m_lastStatus = TM_StationPolyseg(0, 0, path, nullptr);
    if (Ok()) m_lastStatus = TM_LocateStationOnPolyseg(path, station, &x, &y, &z, &sine, &cosine);
    const int locateStatus = m_lastStatus;
    m_lastStatus = TM_DeletePolyseg(path);
    if (locateStatus != 0) m_lastStatus = locateStatus;
    if (!Ok()) return 0;

    // Degrees throughout: atan2 gives radians, the angle comes in degrees.
    double g = sine, f = cosine;
    // A relative line with angle 0 uses the engine's sine and cosine unchanged. An absolute angle
    // ignores the line's direction: 0 points along y, 90 along x.
    if (!relative || angle != 0) {
        const double bearing = relative ? std::atan2(sine, cosine) + angle * kDegree : angle * kDegree;
        g = std::sin(bearing), f = std::cos(bearing);
    }
    int line = 0, made = 0;
    m_lastStatus = TM_NewPolyseg(&line);
    if (!Ok()) return 0;
    m_lastStatus = TM_AddLine2Polyseg(line, 0, 0, x - left * g, y - left * f, z, x + right * g, y + right * f, z);
    if (Ok())
        m_lastStatus = TM_PolysegToRec(line, 1, 0, 1, set, 0, source.type, source.values[4], source.layer,
                                       source.values[0], source.values[1], &made);
    const int makeStatus = m_lastStatus;
    m_lastStatus = TM_DeletePolyseg(line);
    if (makeStatus != 0) m_lastStatus = makeStatus;
    if (!Ok() || made == 0) return 0;

    TMRecordInfo info;
    if (!GetRecord(made, info)) return 0;
    // The name carries the chainage in thousands: 1500 with three decimals gives "0001.500". The
    // clamp keeps the digits within the formatting buffer.
    SetName(info, prefix + ZeroFilledFixed(h, std::clamp(decimals, 0, 20)));
    if (!PutRecord(made, info)) return 0;
    // The start value is minus the left length in thousands, so that zero falls on the source
    // line: a left of 50 starts at -0.05.
    ComputeChainage(made, -left / 1000, -1, -1, false);
    return made;
}
