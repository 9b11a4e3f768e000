#pragma once
// A regular grid of model values over a box: latitude/longitude for the
// geographic file formats, easting/northing (or local x/y) for the projected
// ones, the first named coordinate being axis 1. Node (i, j) lies at
// (min1 + i * step1, min2 + j * step2). The values are held in memory, or
// read on demand from the open model file at the data offset, in the file's
// storage order, origin corner, value type and byte order.
//
// Queries give -999 where there is no value. An index outside the grid is
// clamped to the border node on each axis, so no query reads another row's
// node or a value that is not there.

#include "legacy_geodesy/geoid/GeoidData.h"

#include <cstdint>
#include <memory>
#include <string>

class CGeoidGrid : public CGeoidFile {
public:
    explicit CGeoidGrid(std::string path = {});
    // Scale, offset, no-data value, the eight integers and the box of
    // `other`; header and counts rebuilt and a values array of -999 (no
    // values are copied).
    CGeoidGrid(std::string path, const CGeoidData& other);

    // Counts: N1 and N2 from the box (0 along an axis without a positive
    // step), the node count N1 * N2. A grid of more nodes than int32 holds
    // has no nodes at all. Returns the node count.
    int ComputeCounts();
    int ComputeCount1();
    int ComputeCount2();
    // Nodes of (min, max, step), 0 without a positive step; nothing stored.
    static int AxisCount(double minimum, double maximum, double step);
    // Nodes along axis 2 of a box in the internal order.
    static int SecondAxisCount(const double box[6]);

    // The box rounded to 1/3600000 (geographic formats) or 1/1000 (projected).
    void NormalizeBox();
    // The internal position (min1, max1, step1, min2, max2, step2) of the
    // k-th value of the format's header; -1 for none.
    int GetHeaderSlot(int k) const;
    void SetBoxValue(int k, double value, bool inSeconds);
    // The six values in the format's order; the steps of `steps` (same
    // order) replace the box's, rounded. Then NormalizeBox and the header.
    void SetBox(const double box[6], const double* steps = nullptr);
    // The header from the box (after SetBox with `box` when given):
    // arc-seconds for geographic formats.
    void BuildHeader(const double* box = nullptr);
    // The six floats in the format's order into the header, then the box
    // from the header when asked.
    void SetHeader(const float* source, bool deriveBox);
    // The same, with step1 and step2 of `steps` (internal order).
    void SetHeader(const float* source, const float* steps, bool deriveBox);
    void SetHeaderValue(int k, double value, bool inSeconds);
    // Header as six floats in the internal order; null before one was built.
    const float* Header() const { return header_.get(); }

    // Scale and offset (when scale is not 0), counts, and a fresh array of
    // -999 when asked. Returns the node count.
    int Allocate(bool fill, double newScale, double newOffset);
    void SetScaleOffset(double newScale, double newOffset);
    // SetBox with header, an array of -999, then a x b values copied when
    // they match the counts (else 0).
    int SetValues(const double box[6], const float* source, int a, int b);
    // raw through no-data test, scale, offset and magnitude test.
    void StoreConvertedValue(std::int64_t index, double raw);
    void ConvertValue(std::int64_t index, double raw, float* target, bool testNoData) const;
    void SetValueAt(std::int64_t index, float value);
    // Every node taken from the nearest node of a source grid of a x b nodes.
    int ResampleFrom(const double sourceBox[6], const float* sourceValues, int a, int b);
    float* Values() { return values_.get(); }
    const float* Values() const { return values_.get(); }

    // Inside the box within 1% of a step.
    bool IsInside(double x, double y) const;
    static bool IsValidLatitude(double latitude) { return latitude > -90.0 && latitude <= 90.0; }
    // A longitude brought to the box (own box when null) by one turn.
    double WrapLongitude(double x, const double* box = nullptr) const;
    // The box narrowed to `box`; true when nothing changed.
    bool IntersectBox(const double box[6]);
    bool IntersectHeaderBox(const float* limits);

    // Storage position of node (i, j) in a grid of n1 x n2 nodes; each index
    // clamped into the grid. -1 for an empty grid.
    std::int64_t GetIndex(std::int64_t i, std::int64_t j, std::int64_t n1, std::int64_t n2) const;
    // The value at a storage position: from memory, or from the file through
    // the no-data and magnitude tests; -999 for a position outside the grid.
    float GetValueAt(std::int64_t index);
    // The raw value in the file; -999 outside the grid or on a read error.
    float ReadFileValue(std::int64_t index);
    // A geographic grid whose columns close the turn: with one more column
    // they span 360 degrees (within 1% of a step). Its last column is
    // followed by its first again.
    bool ClosesTurn() const;
    std::int64_t GetNodeIndex(double x, double y) const;
    std::int64_t GetNodeIndex(double x, double y, const double box[6], int n1, int n2) const;
    float GetNodeValue(std::int64_t i, std::int64_t j);

    // Bilinear height with the fallbacks for missing corners.
    double GetHeight(double x, double y, double reference);
    // Height over an n x n window: cubic convolution for n = 4, the spline
    // otherwise (n from 2 to 4); the bilinear height where the window does
    // not fit or lacks a value.
    double GetHeightInterpolated(int n, double x, double y, double reference);

    // A "GEO" record of the grid text format: value, southern latitude and
    // longitude in degrees, minutes and seconds.
    static bool ParseDmsCorners(const std::string& record, double& latitude, double& longitude, double& value);

    std::int64_t dataOffset = 0;

private:
    double& BoxValue(int slot);
    double BoxValue(int slot) const;
    void FillHeaderFromBox();
    void DeriveBoxFromHeader();
    // The cell interpolation of the raw values around (fi, fj).
    double CellValue(double fi, double fj, double x, double y);
    bool NearNode(double fi, double fj, std::int64_t& i, std::int64_t& j) const;

    std::unique_ptr<float[]> values_;
    // The values array's own length: the counts may be recomputed after it
    // was made, and no index may then reach past it.
    std::int64_t valueCount_ = 0;
    std::unique_ptr<float[]> header_;
    double columnResults_[4] = {};
    double rowValues_[4] = {};
    double secondDerivatives_[4] = {};
};
