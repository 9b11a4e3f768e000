#pragma once
// An east/north correction grid pair of a projected grid: corrections in
// easting and northing interpolated from two binary grid files, used by the
// OSTN shifts and as the optional correction grid of a map projection.
//
// Each file: six float32 (minimum, maximum and spacing of easting, then of
// northing), then float32 node values in one of two layouts chosen by the
// grid type. The values are not held in memory: every correction reads its
// nodes from the open files. A grid whose files could not be opened or whose
// headers do not describe the files has type -1 and corrects nothing.
// Apply and Inverse are virtual so that test grids share the interface.

#include <cstdint>
#include <memory>
#include <string>

namespace Orv::Project {
class BinaryFile;
}  // namespace Orv::Project

inline constexpr double kEnGridNullValue = -999.0;
inline constexpr int kEnGridHeaderBytes = 24;
inline constexpr int kEnGridInverseIterations = 20;

// True when both grid files, the base name followed by E and by N, are found.
bool EnGridFilesExist(const std::string& baseName);
// A grid file name reduced to its file name part, with ".bin" appended
// unless it holds it (any case), and looked up in the "Shift" data folder.
std::string CompleteEnGridFileName(const std::string& name);

class EnGrid {
public:
    EnGrid();
    virtual ~EnGrid();
    EnGrid(const EnGrid&) = delete;
    EnGrid& operator=(const EnGrid&) = delete;

    // The files base + "E" and base + "N".
    bool OpenPair(const std::string& baseName, double nullValue, int type);
    bool OpenFiles(const std::string& eastName, const std::string& northName, double nullValue, int type);
    // Two files already open (the grid owns them); the same header checks.
    bool Open(std::unique_ptr<Orv::Project::BinaryFile> east, std::unique_ptr<Orv::Project::BinaryFile> north,
              double nullValue, int type);
    void Close();

    // -1 when unusable.
    int Type() const { return type_; }
    std::int64_t Columns() const { return columns_; }
    std::int64_t Rows() const { return rows_; }
    std::int64_t NodeCount() const { return count_; }
    int StorageOrder() const { return storageOrder_; }
    // 1 for grid types 6, 15 and 16: rows stored north to south, each west
    // to east; else columns stored east to west, each south to north.
    int AxisFlag() const { return axisFlag_; }

    // Adds the interpolated corrections (projection grid to corrected grid);
    // false and the values unchanged outside the grid, at a cell with a node
    // without data, or when the files cannot be read.
    virtual bool Apply(double& easting, double& northing) const;
    // Removes them by iteration until the corrected point is within 0.001 of
    // the given one; false and the values unchanged when a step fails or
    // after kEnGridInverseIterations steps.
    virtual bool Inverse(double& easting, double& northing) const;

protected:
    explicit EnGrid(int type);

private:
    // The stored element index of node (column, row), clamped onto the grid.
    std::int64_t ElementIndex(std::int64_t column, std::int64_t row) const;
    // The node values of both files; false when either read fails.
    bool ReadNode(std::int64_t column, std::int64_t row, double& east, double& north) const;
    bool IsNoData(double value) const;

    std::unique_ptr<Orv::Project::BinaryFile> east_;
    std::unique_ptr<Orv::Project::BinaryFile> north_;
    int type_ = -1;
    std::int64_t count_ = 0;
    std::int64_t columns_ = 0;
    std::int64_t rows_ = 0;
    int axisFlag_ = 0;
    int storageOrder_ = 0;
    double nullValue_ = kEnGridNullValue;
    double minE_ = 0.0, maxE_ = 0.0, dE_ = 0.0;
    double minN_ = 0.0, maxN_ = 0.0, dN_ = 0.0;
    std::int64_t dataOffset_ = 0;
};
