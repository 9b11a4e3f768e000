// Navigation against a survey line: which section a fix belongs to, line
// coordinates and their inverse, motion along the line, and the lines
// derived from it (barge tracks, chords for arcs, split sections).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/geometry/PlaneGeometry.h"
#include "foundation/text/StringUtils.h"
#include "survey_lines/lines/SurveyLine.h"

namespace {

// Places position fixes on a line of joined sections, turns them into line coordinates, bearings,
// distances and times, and derives new lines. FindSection does the groundwork: it picks the
// section for a fix and keeps the fix and the index in queryX_, queryY_ and currentSection_, so
// repeated questions about one fix cost a single search. The GetCurrent methods read that stored
// index and need a search to have run before; the At methods run it themselves. PointAtKp goes the
// other way, from a KP to a position, and leaves the same state behind. MakeBargeTrack,
// ArcsToChords and SplitSections build other lines.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kStill = 0.05;  // speeds at or below this do not move along the line

// Side of q against the line through p along bearing (degrees).
int SideOfBoundary(double px, double py, double bearing, double qx, double qy) {
    // Compass bearings: 0 points along +y and 90 along +x, hence sine for x and cosine for y.
    // Bearing 90 gives (px + 1, py) as the second point.
    const double b = bearing * kDegToRad;
    return PointSideOfLine(px, py, px + std::sin(b), py + std::cos(b), qx, qy);
}

// A value of the section a fix belongs to; 0 without one.
template <class Value>
auto AtFoundSection(CSurveyLine& line, double x, double y, Value value) {
    // The result type follows the lambda's. The call inside decltype is not evaluated, so a null
    // section is not dereferenced there.
    CSection* s = line.GetSectionAt(x, y);
    return s != nullptr ? value(*s) : decltype(value(*s))(0);
}

}  // namespace

// Section i itself is left out, so section 0 gives 0.
double CSurveyLine::LengthBefore(int i) const {
    double total = 0.0;
    for (int k = 0; k < i; ++k) {
        total += sections_[static_cast<std::size_t>(k)].Geometry().length;
    }
    return total;
}

double CSurveyLine::LengthAfter(int i) const {
    double total = 0.0;
    for (int k = i + 1; k < SectionCount(); ++k) {
        total += sections_[static_cast<std::size_t>(k)].Geometry().length;
    }
    return total;
}

// Tries the stored answer, then a window round the current section, then the whole line, and at
// last settles for the nearer line end. A search on a line with sections therefore ends with an
// index; -1 means there are none.
int CSurveyLine::FindSection(double x, double y) {
    // The test on -1 makes a reset of currentSection_ enough to force a new search for the same
    // fix.
    if (x == queryX_ && y == queryY_ && currentSection_ != -1) {
        return currentSection_;
    }
    // Stored before searching, because FindSectionInRange reads the fix from these members.
    queryX_ = x;
    queryY_ = y;
    const int n = SectionCount();
    if (n == 0) {
        currentSection_ = -1;
        return -1;
    }
    if (n == 1) {
        currentSection_ = 0;
        return 0;
    }
    // An index left over from a longer line would make the window loops read past the end.
    if (currentSection_ >= n) {
        currentSection_ = -1;
    }
    bool tryFull = true;
    // The window grows both ways until the summed lengths, current section included, exceed
    // searchRange; the section that exceeds it still belongs. With lengths of 60, a range of 100
    // and current section 5, the sums reach 120 at 4 and at 6, so 4 to 6 are searched.
    if (currentSection_ != -1 && (options & kOptionFullSearch) == 0) {
        const int c = currentSection_;
        double sum = 0.0;
        int lo = c;
        for (; lo >= 0; --lo) {
            sum += sections_[static_cast<std::size_t>(lo)].Geometry().length;
            if (sum > searchRange) {
                break;
            }
        }
        // The loop leaves lo at -1 when it runs off the front within searchRange.
        lo = std::max(lo, 0);
        sum = 0.0;
        int hi = c;
        for (; hi < n; ++hi) {
            sum += sections_[static_cast<std::size_t>(hi)].Geometry().length;
            if (sum > searchRange) {
                break;
            }
        }
        hi = std::min(hi, n - 1);
        const int r = FindSectionInRange(lo, hi + 1);
        if (r != -1) {
            currentSection_ = r;
            return r;
        }
        // A fix that has run off the line need not be looked for everywhere. On the first section
        // and not past its end, or on the last and not before its start, the search goes straight
        // to the nearer line end, unless fullSearchOnMiss_ asks for more.
        if (!fullSearchOnMiss_) {
            if (c == 0 && !(sections_.front().GetAlong(x, y, 0.0) > sections_.front().Geometry().length)) {
                tryFull = false;
            } else if (c == n - 1 && sections_.back().GetAlong(x, y, 0.0) >= 0.0) {
                tryFull = false;
            }
        }
    }
    if (tryFull) {
        const int r = FindSectionInRange(0, n);
        if (r != -1) {
            currentSection_ = r;
            return r;
        }
    }
    // No section claimed the fix, so the nearer line end decides; a tie goes to the first section.
    const double toStart = std::hypot(x - sections_.front().Start().x, y - sections_.front().Start().y);
    const double toEnd = std::hypot(x - sections_.back().End().x, y - sections_.back().End().y);
    currentSection_ = toStart <= toEnd ? 0 : n - 1;
    return currentSection_;
}

// Tests sections first to end - 1 against the stored fix and returns the one at the smallest
// distance, or -1. A section claims a fix lying between the boundaries at its two ends; the line's
// first and last sections also claim fixes beyond their outer ends.
int CSurveyLine::FindSectionInRange(int first, int end) {
    first = std::max(first, 0);
    end = std::min(end, SectionCount());
    if (end <= first) {
        return -1;
    }
    const double qx = queryX_;
    const double qy = queryY_;
    const CSection& head = sections_[static_cast<std::size_t>(first)];
    // Inside the line the boundaries of a window are the joints' bisectors,
    // as in the full search, so that a window never answers otherwise.
    const double before = first > 0 ? sections_[static_cast<std::size_t>(first) - 1].JoinBearing(head)
                                    : head.Geometry().startBearing + 90.0;
    // Positive means the fix lies before the section's start. Zero, on the boundary itself, counts
    // as inside.
    int h = SideOfBoundary(head.Start().x, head.Start().y, before, qx, qy);
    double best = std::numeric_limits<double>::max();
    int result = -1;
    for (int i = first; i < end; ++i) {
        CSection& s = sections_[static_cast<std::size_t>(i)];
        const double bearing = i + 1 < SectionCount() ? s.JoinBearing(sections_[static_cast<std::size_t>(i) + 1])
                                                      : s.Geometry().endBearing + 90.0;
        const int r = SideOfBoundary(s.End().x, s.End().y, bearing, qx, qy);
        double candidate = -1.0;
        if (h <= 0 && r >= 0) {
            candidate = std::fabs(s.GetOffset(qx, qy, 0.0));
        } else if (s.IsFirst() && h > 0) {
            candidate = s.GetDistanceToStart(qx, qy);
        } else if (s.IsLast() && r < 0) {
            candidate = s.GetDistanceToEnd(qx, qy);
        }
        // Several sections can claim a fix, for instance where the line doubles back. Equal
        // distances keep the earlier section.
        if (candidate >= 0.0 && candidate < best) {
            best = candidate;
            result = i;
        }
        // This section's end boundary is the next one's start boundary, so it need not be worked
        // out twice.
        h = r;
    }
    return result;
}

// Returns 1 without any check when kOptionFullSearch is set, 0 when the section stays or the kind
// is not 2, and -1 when there is no section or it was dropped.
int CSurveyLine::DropSectionIfOffLine(double x, double y, double maxOffset) {
    if ((options & kOptionFullSearch) != 0) {
        return 1;
    }
    if (kind != 2) {
        return 0;
    }
    const int i = FindSection(x, y);
    if (i == -1) {
        return -1;
    }
    if (std::fabs(sections_[static_cast<std::size_t>(i)].GetOffset(x, y, 0.0)) <= maxOffset) {
        return 0;
    }
    // With no current section the next FindSection skips the stored answer and the window, so a
    // poor match does not steer later searches.
    currentSection_ = -1;
    return -1;
}

double CSurveyLine::GetCurrentBearing() const {
    if (currentSection_ < 0 || currentSection_ >= SectionCount()) {
        return 0.0;
    }
    const CSection& s = sections_[static_cast<std::size_t>(currentSection_)];
    const SectionQuery& q = s.LastQuery();
    // Along an arc the bearing changes with position, so it comes from the section's last query. A
    // query of all zeros counts as not made yet; then, as on straight sections, the chord's
    // bearing serves.
    if (s.Geometry().IsArc() && (q.queryX != 0.0 || q.queryY != 0.0 || q.queryZ != 0.0)) {
        return q.sectionBearing;
    }
    return s.Geometry().chordBearing;
}

double CSurveyLine::GetCurrentHeading() const {
    const double b = NormalizeDeg360(GetCurrentBearing());
    // Without kOptionKpIncreasing the heading is opposite to the bearing: 300 gives 480,
    // normalised to 120.
    return (options & kOptionKpIncreasing) != 0 ? b : NormalizeDeg360(b + 180.0);
}

double CSurveyLine::GetBearingAt(double x, double y) {
    // Called for the state it sets, which GetCurrentBearing reads.
    FindSection(x, y);
    return GetCurrentBearing();
}

double CSurveyLine::GetHeadingAt(double x, double y) {
    FindSection(x, y);
    return GetCurrentHeading();
}

// The pointer leads into sections_, so it must not be kept across changes to the section list.
CSection* CSurveyLine::GetSectionAt(double x, double y) {
    const int i = FindSection(x, y);
    return i < 0 ? nullptr : &sections_[static_cast<std::size_t>(i)];
}

// Defines one accessor: it finds the section for the fix and evaluates the pasted expression with
// s bound to that section. An empty line gives 0.
#define ORV_SECTION_VALUE_AT(Name, expression)                                  \
    double CSurveyLine::Name(double x, double y) {                              \
        const int i = FindSection(x, y);                                        \
        if (sections_.empty()) return 0.0;                                      \
        const CSection& s = sections_[static_cast<std::size_t>(std::max(i, 0))]; \
        return expression;                                                      \
    }

// The Km variants scale by 0.001, so a start KP of 12500 reads 12.5.
ORV_SECTION_VALUE_AT(GetLengthAt, s.Geometry().length)
ORV_SECTION_VALUE_AT(GetLength3DAt, s.Geometry().length3D)
ORV_SECTION_VALUE_AT(GetStartBearingAt, s.Geometry().startBearing)
ORV_SECTION_VALUE_AT(GetEndBearingAt, s.Geometry().endBearing)
ORV_SECTION_VALUE_AT(GetStartXAt, s.Start().x)
ORV_SECTION_VALUE_AT(GetStartYAt, s.Start().y)
ORV_SECTION_VALUE_AT(GetStartZAt, s.Start().z)
ORV_SECTION_VALUE_AT(GetEndXAt, s.End().x)
ORV_SECTION_VALUE_AT(GetEndYAt, s.End().y)
ORV_SECTION_VALUE_AT(GetEndZAt, s.End().z)
ORV_SECTION_VALUE_AT(GetStartKpAt, s.Start().kp)
ORV_SECTION_VALUE_AT(GetEndKpAt, s.End().kp)
ORV_SECTION_VALUE_AT(GetStartKpKmAt, s.Start().kp * 0.001)
ORV_SECTION_VALUE_AT(GetEndKpKmAt, s.End().kp * 0.001)
#undef ORV_SECTION_VALUE_AT

bool CSurveyLine::IsArcAt(double x, double y) {
    const int i = FindSection(x, y);
    return !sections_.empty() && sections_[static_cast<std::size_t>(std::max(i, 0))].Geometry().IsArc();
}

// A 0 can mean a fix on the line or a line without sections; GetSectionAt tells the two apart.
double CSurveyLine::GetOffsetAt(double x, double y, double referenceBearing) {
    return AtFoundSection(*this, x, y, [&](CSection& s) { return s.GetOffset(x, y, referenceBearing); });
}

double CSurveyLine::GetDistanceToSectionStartAt(double x, double y) {
    return AtFoundSection(*this, x, y, [&](CSection& s) { return s.GetDistanceToStart(x, y); });
}

double CSurveyLine::GetDistanceToSectionEndAt(double x, double y) {
    return AtFoundSection(*this, x, y, [&](CSection& s) { return s.GetDistanceToEnd(x, y); });
}

double CSurveyLine::GetBearingToGoAt(double x, double y) {
    return AtFoundSection(*this, x, y, [&](CSection& s) { return s.GetBearingToGo(x, y); });
}

double CSurveyLine::GetKpAt(double x, double y) {
    return AtFoundSection(*this, x, y, [&](CSection& s) { return s.GetKp(x, y); });
}

double CSurveyLine::GetKpOffsetAt(double x, double y) {
    return AtFoundSection(*this, x, y, [&](CSection& s) { return s.GetKpOffset(x, y); });
}

double CSurveyLine::GetHeightDifferenceAt(double x, double y, double z) {
    return AtFoundSection(*this, x, y, [&](CSection& s) { return s.GetHeightDifference(x, y, z); });
}

int CSurveyLine::GetSideAt(double x, double y) {
    return AtFoundSection(*this, x, y, [&](CSection& s) { return s.GetSide(x, y); });
}

// Being 20 along the third section, after lengths of 100 and 150, gives 270. DecomposeVelocity
// takes a negative result as lying before the line's start.
double CSurveyLine::GetAlongFromLineStart(double x, double y, double referenceBearing) {
    const int i = FindSection(x, y);
    if (i < 0) {
        return 0.0;
    }
    return sections_[static_cast<std::size_t>(i)].GetAlong(x, y, referenceBearing) + LengthBefore(i);
}

// Counts the rest of the found section plus all later ones. DecomposeVelocity takes a negative
// result as lying past the line's end.
double CSurveyLine::GetAlongToLineEnd(double x, double y, double referenceBearing) {
    const int i = FindSection(x, y);
    if (i < 0) {
        return 0.0;
    }
    return sections_[static_cast<std::size_t>(i)].GetAlongToEnd(x, y, referenceBearing) + LengthAfter(i);
}

double CSurveyLine::GetDistanceAlongLine(double x, double y) {
    if (kind != 2) {
        return GetAlongFromLineStart(x, y, 0.0);
    }
    const int i = FindSection(x, y);
    if (i < 0) {
        return 0.0;
    }
    CSection& s = sections_[static_cast<std::size_t>(i)];
    // A kpScale of 0 counts as 1 to avoid dividing by zero. With a start KP of 1000, KP 1500 gives
    // 500 at scale 1 and 250 at scale 2.
    const double scale = s.Geometry().kpScale != 0.0 ? s.Geometry().kpScale : 1.0;
    return (s.GetKp(x, y) - sections_.front().Start().kp) / scale;
}

double CSurveyLine::GetDistanceToGo(double x, double y) {
    if (kind != 2) {
        return GetAlongToLineEnd(x, y, 0.0);
    }
    // Uses the KP-based distance for kind 2, so distance covered and distance to go add up to
    // TotalLength().
    return TotalLength() - GetDistanceAlongLine(x, y);
}

// Measures to the line's own start whatever section the fix belongs to, and leaves currentSection_
// alone; the next three methods work likewise.
double CSurveyLine::GetDistanceToLineStart(double x, double y) {
    return sections_.empty() ? 0.0 : sections_.front().GetDistanceToStart(x, y);
}
double CSurveyLine::GetBearingToLineStart(double x, double y) {
    return sections_.empty() ? 0.0 : sections_.front().GetBearingToStart(x, y);
}
double CSurveyLine::GetDistanceToLineEnd(double x, double y) {
    return sections_.empty() ? 0.0 : sections_.back().GetDistanceToEnd(x, y);
}
double CSurveyLine::GetBearingToLineEnd(double x, double y) {
    return sections_.empty() ? 0.0 : sections_.back().GetBearingToEnd(x, y);
}

// Kinds other than 0, 1 and 2 leave both labels as the caller passed them.
void GetCoordinateLabelsForKind(int kind, std::string& firstLabel, std::string& secondLabel,
                                bool shortBearingLabel) {
    switch (kind) {
        case 0:
            firstLabel = "DtP";
            // The degree sign is the single Latin-1 byte B0, not UTF-8, so the text needs a
            // matching code page.
            secondLabel = shortBearingLabel ? "BtP" : "BtP (\xB0)";
            break;
        case 1:
            firstLabel = "MP";
            secondLabel = "DX";
            break;
        case 2:
            firstLabel = "KP";
            secondLabel = "DX";
            break;
        default:
            break;
    }
}

void CSurveyLine::GetCoordinateLabels(std::string& firstLabel, std::string& secondLabel) const {
    GetCoordinateLabelsForKind(kind, firstLabel, secondLabel, false);
}

// Kind 0 gives distance and bearing to the first section's start, kinds 1 and 2 the KP and offset
// on the found section. Without a section both are 0; another kind leaves them untouched. The
// returned kind tells how to read the pair.
int CSurveyLine::GetLineCoordinates(double x, double y, double& first, double& second) {
    switch (kind) {
        case 0:
            if (!sections_.empty()) {
                first = sections_.front().GetDistanceToStart(x, y);
                second = sections_.front().GetBearingToStart(x, y);
            } else {
                first = second = 0.0;
            }
            break;
        case 1:
        case 2: {
            CSection* s = GetSectionAt(x, y);
            if (s == nullptr) {
                first = second = 0.0;
                break;
            }
            // Kind 2 reports kilometres, which PositionFromLineCoordinates multiplies by 1000
            // again.
            first = s->GetKp(x, y) * (kind == 2 ? 0.001 : 1.0);
            second = s->GetOffset(x, y, 0.0);
            break;
        }
        default:
            break;
    }
    return kind;
}

int CSurveyLine::GetLineCoordinatesWithLabels(double x, double y, double& first, double& second,
                                              std::string& firstLabel, std::string& secondLabel) {
    GetCoordinateLabelsForKind(kind, firstLabel, secondLabel, false);
    return GetLineCoordinates(x, y, first, second);
}

// Inverse of GetLineCoordinates. The return value is the kind, not a success flag: without
// sections x and y keep their old values.
int CSurveyLine::PositionFromLineCoordinates(double first, double second, double& x, double& y) {
    if (kind == 0) {
        if (!sections_.empty()) {
            // second is the bearing from the fix to the point, so the way back is that bearing
            // less 180. Distance 100 at bearing 90 puts the fix 100 west of the point.
            const double b = (second - 180.0) * kDegToRad;
            x = sections_.front().Start().x + first * std::sin(b);
            y = sections_.front().Start().y + first * std::cos(b);
        }
    } else if (kind == 1 || kind == 2) {
        const double across = (options & kOptionReversed) != 0 ? -second : second;
        PointAtKp(kind == 2 ? first * 1000.0 : first, across, x, y);
    }
    return kind;
}

// Chooses the section by KP, lets it compute the point and makes it current. KPs must run in the
// one direction that kOptionKpIncreasing tells. False means there are no sections, and the outputs
// stay untouched.
bool CSurveyLine::PointAtKp(double kp, double offset, double& x, double& y, double* z) {
    const int n = SectionCount();
    if (n == 0) {
        return false;
    }
    int index = 0;
    if (n > 1) {
        const bool increasing = (options & kOptionKpIncreasing) != 0;
        const double firstKp = sections_.front().Start().kp;
        const double lastKp = sections_.back().End().kp;
        auto within = [&](int i) {
            const CSection& s = sections_[static_cast<std::size_t>(i)];
            return increasing ? s.Start().kp <= kp && kp <= s.End().kp : s.Start().kp >= kp && kp >= s.End().kp;
        };
        // A KP beyond either end goes to the end section, which is then asked for a KP outside its
        // own range.
        if (increasing ? kp <= firstKp : kp >= firstKp) {
            index = 0;
        } else if (increasing ? kp >= lastKp : kp <= lastKp) {
            index = n - 1;
        } else if (currentSection_ >= 0 && currentSection_ < n && within(currentSection_)) {
            // Saves the search and, at a joint KP shared by two sections, avoids switching between
            // them.
            index = currentSection_;
        } else {
            // Binary search for the first section whose end reaches the KP: with increasing ends
            // 100, 200 and 300, KP 150 gives index 1.
            const auto it = std::partition_point(sections_.begin(), sections_.end(), [&](const CSection& s) {
                return increasing ? s.End().kp < kp : s.End().kp > kp;
            });
            index = static_cast<int>(std::min<std::ptrdiff_t>(it - sections_.begin(), n - 1));
        }
    }
    currentSection_ = index;
    sections_[static_cast<std::size_t>(index)].PointAtKp(kp, offset, x, y, z);
    // Recording the point as the last fix lets a following FindSection for it return this section
    // at once.
    queryX_ = x;
    queryY_ = y;
    return true;
}

// Compares all sections for kind 2 and takes the first one otherwise, without touching the search
// state. An empty line returns 0 and leaves nx, ny and nz unset.
double CSurveyLine::NearestPoint3D(double x, double y, double z, double& nx, double& ny, double& nz) const {
    if (sections_.empty()) {
        return 0.0;
    }
    const std::size_t count = kind == 2 ? sections_.size() : 1;
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < count; ++i) {
        const double d = sections_[i].DistanceTo3D(x, y, z);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    sections_[best].NearestPoint3D(x, y, z, nx, ny, nz);
    return bestDistance;
}

// Splits the motion into parts along and across the line and estimates the time to a target: 0 is
// the line end ahead, 1 the section end ahead, 2 the line's start. A timeToGo of 0 also stands for
// standing still or moving away. Without a section it returns false.
bool CSurveyLine::DecomposeVelocity(double x, double y, double speed, double course, double& alongSpeed,
                                    double& acrossSpeed, double& timeToGo, int target) {
    if (FindSection(x, y) == -1) {
        return false;
    }
    if (kind == 0) {
        CSection& point = sections_.front();
        // For a point the reference is the bearing to it, so a positive alongSpeed means closing
        // in.
        const double angle = (course - point.GetBearingToStart(x, y)) * kDegToRad;
        alongSpeed = speed * std::cos(angle);
        acrossSpeed = speed * std::sin(angle);
        timeToGo = alongSpeed > kStill ? point.GetDistanceToStart(x, y) / alongSpeed : 0.0;
        return true;
    }
    // Speed 2 on course 120 over bearing 90 gives 1.73 along and 1.0 across, positive to the
    // right.
    const double angle = (course - GetCurrentBearing()) * kDegToRad;
    alongSpeed = speed * std::cos(angle);
    acrossSpeed = speed * std::sin(angle);
    timeToGo = 0.0;
    if (std::fabs(alongSpeed) <= kStill) {
        return true;
    }
    // After the check above, not forward means moving back faster than kStill.
    const bool forward = alongSpeed > kStill;
    const bool beforeStart = GetAlongFromLineStart(x, y, 0.0) < 0.0;
    const bool pastEnd = GetAlongToLineEnd(x, y, 0.0) < 0.0;
    // currentSection_ still belongs to this fix, because the calls above repeat the same x and y
    // and get the stored answer.
    CSection& current = sections_[static_cast<std::size_t>(currentSection_)];
    double e = 0.0;
    switch (target) {
        case 0:
            if (beforeStart) {
                e = forward ? GetDistanceToLineStart(x, y) + TotalLength() : 0.0;
            } else if (pastEnd) {
                e = forward ? 0.0 : GetDistanceToLineStart(x, y);
            } else if (forward) {
                e = kind == 2 ? TotalLength() - GetDistanceAlongLine(x, y) : GetAlongToLineEnd(x, y, 0.0);
            } else {
                e = GetDistanceAlongLine(x, y);
            }
            break;
        case 1:
            if (beforeStart) {
                e = forward ? GetDistanceToLineStart(x, y) : 0.0;
            } else if (pastEnd) {
                e = forward ? 0.0 : GetDistanceToLineEnd(x, y);
            } else {
                e = forward ? current.GetDistanceToEnd(x, y) : current.GetDistanceToStart(x, y);
            }
            break;
        case 2:
            if (beforeStart) {
                e = forward ? GetDistanceToLineStart(x, y) : 0.0;
            } else if (pastEnd) {
                e = forward ? 0.0 : GetDistanceToLineStart(x, y);
            } else {
                e = forward ? 0.0 : GetDistanceAlongLine(x, y);
            }
            break;
        default:
            break;
    }
    // Moving back makes alongSpeed negative; 100 to go at -2 still gives 50.
    timeToGo = std::fabs(e / alongSpeed);
    return true;
}

// Makes this line a copy of source shifted by across and along. Returns -1 and clears the track
// without a source or when position, s and heading are all unset, 0 when the track already
// matches, and 1 when it was rebuilt.
int CSurveyLine::MakeBargeTrack(CSurveyLine* source, double across, double along, double x, double y,
                                double s, double heading) {
    if (source == nullptr || (x == 0.0 && y == 0.0 && s <= 0.0 && heading <= 0.0)) {
        Clear();
        return -1;
    }
    // Only the source's search state moves with the fix.
    source->FindSection(x, y);
    const double b = source->GetCurrentBearing();
    // A negative heading counts as along the line. The limit is 100, not 90: at bearing 10,
    // heading 95 is the same direction and heading 120 is reversed.
    const bool sameDirection = heading < 0.0 || std::fabs(NormalizeDeg180(b - heading)) < 100.0;
    const bool reversed = !sameDirection;
    if (Orv::strings_equal(name, source->name, true) &&
        (options & kOptionReversed) == (source->options & kOptionReversed) && reversed == bargeTrack_.reversed &&
        source->attribute1 == bargeTrack_.attribute1 && std::fabs(bargeTrack_.across - across) < 0.005 &&
        std::fabs(bargeTrack_.along - along) < 0.005) {
        return 0;
    }
    Clear();
    *this = *source;
    // Set after the assignment, which would overwrite it. It remembers the source's attribute1
    // because the track's own becomes the truncated length of the shift: across 3 and along 4 give
    // 5.
    bargeTrack_ = {across, along, source->attribute1, reversed};
    attribute1 = static_cast<std::int32_t>(std::sqrt(along * along + across * across));
    char text[96];
    std::snprintf(text, sizeof text, "Bargetrack (%.0f, %.0f)", along, across);
    description = text;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        CSection& t = sections_[i];
        t.OffsetFrom(source->sections_[i], across, along, reversed);
        if (i > 0) {
            const CSection& before = sections_[i - 1];
            // Shifted sections need not meet at bends, so the start moves to the end of the
            // previous section, which the loop has already finished.
            t.SetEnds(before.End().x, before.End().y, before.End().z, t.End().x, t.End().y, t.End().z);
        }
    }
    UpdateKps();
    return 1;
}

bool CSurveyLine::ArcsToChords(CSurveyLine& target, double stepDegrees) const {
    target = *this;
    target.sections_.clear();
    target.currentSection_ = -1;
    // The lower bound keeps the divisor of the sweep above zero and limits the points per arc.
    const double step = std::clamp(stepDegrees, 0.1, 45.0);
    for (const CSection& s : sections_) {
        const SectionGeometry& g = s.Geometry();
        target.AddPoint(s.Start().x, s.Start().y, s.Start().z, s.Start().kp, g.width1, g.width2);
        if (!g.IsArc()) {
            continue;
        }
        // Bearings from the centre. An arc from 350 to 20 becomes 350 to 380, a sweep of 30.
        double from = Atan2Deg360(s.Start().x - g.centreX, s.Start().y - g.centreY);
        double to = Atan2Deg360(s.End().x - g.centreX, s.End().y - g.centreY);
        if (to < from) {
            to += 360.0;
        }
        // Takes the sweep of at most 180 degrees. From 20 to 350 would be 330, so the ends swap to
        // 350 and 380, and from is no longer the section's start.
        if (to - from > 180.0) {
            std::swap(from, to);
            if (to < from) {
                to += 360.0;
            }
        }
        // A sweep of 30 at step 10 gives m = 3 and two inner points. With m below 2 the arc
        // becomes a single chord.
        const int m = static_cast<int>((to - from) / step);
        const double r = std::fabs(g.radius);
        for (int j = 1; j < m; ++j) {
            // A positive radius counts up from the lower bearing, otherwise down, so that points
            // run from section start to end. Height and KP follow j, which keeps that order.
            const double k = g.radius > 0.0 ? j : m - j;
            const double bearing = (from + k * step) * kDegToRad;
            const double z = InterpolateLinear(0.0, m, s.Start().z, s.End().z, j, false);
            const double kp = InterpolateLinear(0.0, m, s.Start().kp, s.End().kp, j, false);
            target.AddPoint(g.centreX + r * std::sin(bearing), g.centreY + r * std::cos(bearing), z, kp, g.width1,
                            g.width2);
        }
    }
    // The loop added section starts and inner points, so the line's last end still has to close
    // it.
    if (!sections_.empty()) {
        const CSection& last = sections_.back();
        target.AddPoint(last.End().x, last.End().y, last.End().z, last.End().kp, last.Geometry().width1,
                        last.Geometry().width2);
    }
    return true;
}

// Rebuilds the line in target from the pieces Split makes of the sections. An empty line or kind 0
// returns false and leaves target untouched.
bool CSurveyLine::SplitSections(CSurveyLine& target, double maxLength) const {
    if (sections_.empty() || kind == 0) {
        return false;
    }
    target = *this;
    target.sections_.clear();
    target.currentSection_ = -1;
    std::vector<CSection> pieces;
    CSection lastPiece;
    bool any = false;
    for (const CSection& s : sections_) {
        if (!s.Split(pieces, maxLength)) {
            continue;
        }
        for (const CSection& p : pieces) {
            target.AddPoint(p.Start().x, p.Start().y, p.Start().z, p.Start().kp, p.Geometry().width1,
                            p.Geometry().width2);
        }
        // Copied because pieces is reused for the next section, while the end point is added after
        // the loop.
        lastPiece = pieces.back();
        any = true;
    }
    if (any) {
        const SectionPoint& end = lastPiece.End();
        target.AddPoint(end.x, end.y, end.z, end.kp, lastPiece.Geometry().width1, lastPiece.Geometry().width2);
    }
    return true;
}

bool CSurveyLine::IsKgfFile() const {
    if (name.empty()) {
        return false;
    }
    const std::size_t slash = name.find_last_of("\\/");
    const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.find_last_of('.');
    // A dot in a folder name is no extension: in a.b/c it comes before the file name starts.
    if (dot == std::string::npos || dot < from) {
        return false;
    }
    // Case counts, so .KGF does not match.
    return name.compare(dot, 4, ".kgf") == 0;
}
