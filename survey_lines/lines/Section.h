#pragma once
// CSection: one section of a survey line, a straight segment or a minor
// circular arc between two points that each carry a KP (chainage). Eleven
// stored numbers and a flag word; the rest of the geometry is derived from
// them and rebuilt whenever they change. The section also caches the answer
// to the last position query, so that the several values navigation asks per
// fix cost one computation.
//
// x east, y north, z height, all in the line's linear unit (KPs too);
// bearings in degrees clockwise from grid north in [0, 360); "across" is
// positive to the right of the direction of travel.

#include <cstdint>
#include <vector>

#include "foundation/archive/Archive.h"

// A point of a section: position and the KP there.
struct SectionPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double kp = 0.0;
};

// The section's geometry: radius and widths are stored, the rest derived.
struct SectionGeometry {
    double radius = 0.0;  // 0 straight, > 0 turns clockwise, < 0 counter-clockwise
    double width1 = 0.0;
    double width2 = 0.0;
    double dx = 0.0;
    double dy = 0.0;
    double dz = 0.0;
    double centreX = 0.0;  // arc centre when an arc, else the chord mid-point
    double centreY = 0.0;
    double length = 0.0;    // horizontal, along the arc for an arc
    double length3D = 0.0;  // with the height change
    double chord = 0.0;
    double sagitta = 0.0;
    double startBearing = 0.0;
    double chordBearing = 0.0;
    double endBearing = 0.0;
    double kpScale = 1.0;  // KP change per unit of length

    // Every query treats a section as an arc only above this sagitta.
    static constexpr double kArcSagitta = 0.05;
    bool IsArc() const { return sagitta > kArcSagitta; }
};

// The record sections are built from (the corridor models fill arrays of it).
struct SectionVertex {
    double startX = 0.0;
    double startY = 0.0;
    double startZ = 0.0;
    double endX = 0.0;
    double endY = 0.0;
    double endZ = 0.0;
    double radius = 0.0;
    double startKp = 0.0;
    double endKp = 0.0;
    double width1 = 0.0;
    double width2 = 0.0;
};
static_assert(sizeof(SectionVertex) == 88, "a section vertex is eleven doubles");

// The answer to a position query; the first four members are its key.
struct SectionQuery {
    double queryX = 0.0;
    double queryY = 0.0;
    double queryZ = 0.0;
    double referenceBearing = 0.0;  // used by point sections only
    double dxStart = 0.0;
    double dyStart = 0.0;
    double dxEnd = 0.0;
    double dyEnd = 0.0;
    double along = 0.0;
    double across = 0.0;
    double distanceToStart = 0.0;
    double distanceToEnd = 0.0;
    double bearingToStart = 0.0;
    double bearingToEnd = 0.0;
    double sectionBearing = 0.0;
    double heightDifference = 0.0;
    double kp = 0.0;
};

// A point with the section's forward direction there, in radians.
struct SectionPointAndDirection {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double direction = 0.0;
};

class CSection : public Orv::ISerializable {
public:
    static constexpr std::uint32_t kFirstSection = 1;  // first section of its line
    static constexpr std::uint32_t kLastSection = 2;   // last section of its line
    static constexpr std::int32_t kVersion = 3;

    CSection() = default;
    CSection(double startX, double startY, double startZ, double endX, double endY, double endZ, double startKp,
             double endKp, double radius, double width1, double width2, bool first, bool last);
    CSection(const SectionVertex& vertex, bool first, bool last);
    CSection(const CSection&) = default;
    CSection& operator=(const CSection&) = default;
    ~CSection() override = default;

    void Reset();
    // Reset, then the given values with both widths 0; flags 0 afterwards.
    void Set(double startX, double startY, double startZ, double endX, double endY, double endZ, double startKp,
             double endKp, double radius);
    // New coordinates (and radius); KPs, widths and flags stay.
    void SetEnds(double startX, double startY, double startZ, double endX, double endY, double endZ);
    void SetEndsAndRadius(double startX, double startY, double startZ, double endX, double endY, double endZ,
                          double radius);
    void SetRadius(double radius);
    void GetVertex(SectionVertex& vertex) const;
    // New KPs at both ends; the KP scale follows (1.0 without length).
    void SetKps(double startKp, double endKp);
    void SetFlag(std::uint32_t mask, bool on);

    // Swaps the ends, their KPs and the first/last flags; the radius changes sign.
    void Reverse();
    // This section becomes `source` moved `across` to the right and `along`
    // forward (of the source taken backwards when `reversed`); KPs, widths and
    // flags of this section stay. Both heights become 0.
    void OffsetFrom(const CSection& source, double across, double along, bool reversed);
    // Pieces of at most about maxLength; false (output untouched) for a
    // section without length.
    bool Split(std::vector<CSection>& pieces, double maxLength) const;
    // The bisector of the joint between this section's end and next's start.
    double JoinBearing(const CSection& next) const;
    // Arcs are measured along their chord.
    double DistanceTo3D(double x, double y, double z) const;
    void NearestPoint3D(double x, double y, double z, double& nx, double& ny, double& nz) const;

    bool operator==(const CSection& other) const;

    void serialize_to(Orv::IArchive& archive, int flags = 0) const override;
    void serialize_from(Orv::IArchive& archive) override;

    // --- position queries (cached by exact key) ---
    void Query(double x, double y, double z, double referenceBearing);
    // Recomputes the cache at its stored position with reference bearing 0.
    void RefreshQuery();

    double GetTangentBearing(double x, double y);
    double GetOffset(double x, double y, double referenceBearing = 0.0);
    double GetAlong(double x, double y, double referenceBearing = 0.0);
    double GetAlongToEnd(double x, double y, double referenceBearing = 0.0);
    double GetDistanceToStart(double x, double y);
    double GetDistanceToEnd(double x, double y);
    double GetBearingToStart(double x, double y);
    double GetBearingToEnd(double x, double y);
    double GetBearingToGo(double x, double y);
    double GetKp(double x, double y);
    // Across, positive to the right of the direction of increasing KP.
    double GetKpOffset(double x, double y);
    double GetHeightDifference(double x, double y, double z);
    // 0 on the line, 1 east of it, 2 west, 3 north, 4 south.
    int GetSide(double x, double y);

    // The point at a KP and a lateral offset (right of increasing KP).
    void PointAtKp(double kp, double offset, double& x, double& y, double* z = nullptr) const;

    std::int32_t Version() const { return version_; }
    const SectionPoint& Start() const { return start_; }
    const SectionPoint& End() const { return end_; }
    const SectionGeometry& Geometry() const { return geometry_; }
    std::uint32_t Flags() const { return flags_; }
    bool IsFirst() const { return (flags_ & kFirstSection) != 0; }
    bool IsLast() const { return (flags_ & kLastSection) != 0; }
    const SectionQuery& LastQuery() const { return query_; }

private:
    void Rebuild(double radius);
    void EmptyQuery();

    std::int32_t version_ = kVersion;
    SectionPoint start_;
    SectionPoint end_;
    SectionGeometry geometry_;
    std::uint32_t flags_ = 0;
    SectionQuery query_;
    // An empty cache has the key (0, 0, 0, 0) but answers nothing: a query
    // there must still be computed.
    bool queryValid_ = false;
};

SectionGeometry ComputeSectionGeometry(const SectionPoint& start, const SectionPoint& end, double radius,
                                       double width1, double width2);
// 3-D distance from p to the segment a-b (to a when the two coincide).
double SegmentDistance3D(const double p[3], const double a[3], const double b[3]);
// Builds a vertex list point by point: closes the last open record at this
// point and opens a new one there. The list always ends with one open record.
void AppendSectionVertex(std::vector<SectionVertex>& vertices, double x, double y, double z, double kp,
                         double width1, double width2);
void AppendArcVertex(std::vector<SectionVertex>& vertices, double radius, double x, double y, double z, double kp,
                     double width1, double width2);

SectionQuery ComputeSectionQuery(double x, double y, double z, double referenceBearing, const SectionPoint& start,
                                 const SectionPoint& end, const SectionGeometry& geometry, bool allowBeforeStart,
                                 bool allowPastEnd);
// Fills along, across and sectionBearing of a query whose distances and
// bearings are set.
void ComputeArcQuery(SectionQuery& query, const SectionPoint& start, const SectionPoint& end,
                     const SectionGeometry& geometry);
SectionPointAndDirection SectionPointAtKp(double kp, const SectionPoint& start, const SectionPoint& end,
                                          const SectionGeometry& geometry);
SectionPointAndDirection SectionPointAtKpOffset(double kp, double offset, const SectionPoint& start,
                                                const SectionPoint& end, const SectionGeometry& geometry);
