#pragma once
// CRealPolygon: an open list of 3-D map points used as a polygon (a ring that
// joins its last point to its first) or as a polyline, with the small
// toolkit outlines need: extent, centroid, area, length, containment and
// segment tests, convex hull, thinning, collinear removal and offset.

#include <vector>

#include "foundation/archive/Archive.h"

class CRealPolygon : public Orv::ISerializable {
public:
    struct sRealPoint : public Orv::ISerializable {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;

        sRealPoint() = default;
        sRealPoint(double px, double py, double pz) : x(px), y(py), z(pz) {}
        void serialize_to(Orv::IArchive& archive, int flags = 0) const override;
        void serialize_from(Orv::IArchive& archive) override;
        bool operator==(const sRealPoint& o) const { return x == o.x && y == o.y && z == o.z; }
    };

    static constexpr std::int32_t kVersion = 1;

    explicit CRealPolygon(std::size_t count = 0) : points(count) {}

    void Clear() { points.clear(); }
    void AddPoint(double x, double y, double z) { points.emplace_back(x, y, z); }
    bool SetPoint(std::size_t index, double x, double y, double z);
    bool Assign(const CRealPolygon& other);
    void AppendPoints(const CRealPolygon& other, bool reverse);
    void SetRectangle(double x1, double y1, double x2, double y2);

    bool GetExtent(double& minX, double& minY, double& maxX, double& maxY) const;
    double GetZRange(double& minZ, double& maxZ) const;
    void GetCentroid(double& x, double& y, double& z) const;
    // Positive when the ring runs counter-clockwise.
    double SignedArea() const;
    bool IsClockwise() const { return SignedArea() < 0.0; }
    double Length() const;
    // Even-odd rule over the ring.
    bool ContainsAnyPointOf(const CRealPolygon& other) const;
    bool IntersectsSegment(double x1, double y1, double x2, double y2) const;

    // Counter-clockwise from the pivot (lowest y, then highest x); collinear
    // hull points stay.
    void ConvexHull(CRealPolygon& out) const;
    int RemoveCollinear();
    void Thin(int n);
    // Positive distances move the ring outwards.
    void Offset(double distance);

    void serialize_to(Orv::IArchive& archive, int flags = 0) const override;
    void serialize_from(Orv::IArchive& archive) override;

    std::vector<sRealPoint> points;
};

bool SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
// A monotonic stand-in for the angle of the direction from a to b,
// counter-clockwise from east over [0, 360).
double PseudoAngle(const CRealPolygon::sRealPoint& a, const CRealPolygon::sRealPoint& b);
