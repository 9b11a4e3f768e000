#pragma once
// A NADCON grid pair (".las" latitude and ".los" longitude shifts) as an
// ellipsoid's datum correction (kind 3) or a datum shift's own grid (kind 2).
//
// Both files are a sequence of records of (NC + 1) float32 words: the first
// record holds the 96-byte header, row i (south to north) is record i + 1, a
// lead word and NC values west to east. Values are arc-seconds; the longitude
// shift is positive towards the west. The rows are read into memory once.
//
// A grid that is not loaded is unusable (kind -1) and leaves positions as
// they are. The corrections are virtual so that test grids can stand in.

#include <cstdint>
#include <string>
#include <vector>

namespace Orv::Project {
class BinaryFile;
}  // namespace Orv::Project

#pragma pack(push, 1)
struct NadconHeader {
    char identification[64];
    std::int32_t columns;  // NC
    std::int32_t rows;     // NR
    std::int32_t nz;
    float xMin;  // longitude of the first column, degrees east
    float dx;
    float yMin;  // latitude of the first row, degrees
    float dy;
    float angle;
};
#pragma pack(pop)
static_assert(sizeof(NadconHeader) == 96, "the NADCON header is 96 bytes");

// The path of the ".las" or ".los" file of a grid name in the "NadCon" data
// folder (the bare file name when no search folder holds it).
std::string NadconFilePath(const std::string& name, const std::string& extension);
// Both files of the pair are present.
bool NadconFilesExist(const std::string& name);

class NadconGrid {
public:
    // Empty and unusable.
    NadconGrid() = default;
    virtual ~NadconGrid() = default;
    NadconGrid(const NadconGrid&) = delete;
    NadconGrid& operator=(const NadconGrid&) = delete;

    // Reads the pair of the name (any extension) from the "NadCon" folder;
    // kind -1 on any failure.
    bool Load(const std::string& name, int kind);
    // The same from two files already open. Both headers must agree, NC and
    // NR be at least 2, the spacings non-zero and finite, and each file hold
    // all its records; else nothing is allocated and kind is -1.
    bool Read(Orv::Project::BinaryFile& las, Orv::Project::BinaryFile& los, int kind);

    // -1 when the grid is unusable, else 2 or 3.
    int Kind() const { return kind_; }
    const NadconHeader& Header() const { return header_; }
    double MinLon() const { return minLon_; }
    double MaxLon() const { return maxLon_; }
    double MinLat() const { return minLat_; }
    double MaxLat() const { return maxLat_; }
    double MaxLonWest() const { return maxLonWest_; }
    double MinLonEast() const { return minLonEast_; }
    double TolLon() const { return tolLon_; }
    double TolLat() const { return tolLat_; }
    // Node values in arc-seconds (row 0 the southernmost, column 0 the westernmost).
    float LatShift(int row, int column) const { return lat_[Index(row, column)]; }
    float LonShift(int row, int column) const { return lon_[Index(row, column)]; }

    // Bilinear shifts at a point (degrees) in arc-seconds and the shifted
    // position; a point within a hundredth of a cell outside takes the edge
    // values. False, the outputs untouched, when outside or unusable.
    bool Interpolate(double lonDeg, double latDeg, double& latShift, double& lonShift, double& shiftedLat,
                     double& shiftedLon) const;

    // A shift in arc-seconds as Interpolate gives it (latitude north-positive,
    // longitude west-positive) in metres north and east at the latitude
    // (degrees) on GRS 80, from the radii of curvature there:
    // north = dphi M, east = dlambda N cos(phi), dlambda east-positive.
    static void ShiftInMetres(double latDeg, double latShift, double lonShift, double& north, double& east);

    // Applies the shift to latitude and longitude (radians, in place), and
    // removes it by iteration; false and the values unchanged when the grid
    // is unusable, the point lies outside it or the inverse does not settle.
    virtual bool Forward(double& latitude, double& longitude) const;
    virtual bool Backward(double& latitude, double& longitude) const;

protected:
    explicit NadconGrid(int kind) : kind_(kind) {}

private:
    std::size_t Index(int row, int column) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(header_.columns) +
               static_cast<std::size_t>(column);
    }
    // The longitude in degrees, brought towards the grid by a turn.
    double TowardsGrid(double lonDeg) const;
    void Reset();

    NadconHeader header_{};
    double maxLon_ = 0.0;
    double maxLat_ = 0.0;
    double minLon_ = 0.0;
    double minLat_ = 0.0;
    double maxLonWest_ = 0.0;
    double minLonEast_ = 0.0;
    double tolLon_ = 0.0;
    double tolLat_ = 0.0;
    std::vector<float> lat_;  // row * NC + column
    std::vector<float> lon_;
    int kind_ = -1;
};
