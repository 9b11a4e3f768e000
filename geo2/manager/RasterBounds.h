#pragma once
// The extent and cell size a regular raster takes in another CRS: its
// outline walked through the transform manager's transform between the two
// CRSs, one uniform output cell, the output dimensions and centre-to-centre
// bounds. A polar source going to a geographic target gives a global
// longitude band on a 0.125 degree grid instead. Diagnostic lines ("RBP:
// ...") go to standard error (the first) and standard output.
//
// No lock of its own: each point takes the process-wide application lock.
// A point whose transform fails is passed over; a result that cannot be
// formed (no cell size, dimensions beyond int) is refused with nothing
// written.

#include <string>

namespace Orv::geo2 {

class CrsHandle;
class CrsTransform;

// Ranges of an input raster are centre-to-centre. An empty range is
// min = the largest double, max = its negative.
struct RasterBounds {
    double xmin = 0.0;
    double xmax = 0.0;
    double ymin = 0.0;
    double ymax = 0.0;
    double zmin = 0.0;
    double zmax = 0.0;
    std::string wkt;
};

// out->wkt names the target CRS; on success the six ranges of out and the
// three dimensions are written, otherwise nothing.
bool project_raster_bounds(RasterBounds* out, const RasterBounds* in, int rows, int cols, int* out_rows, int* out_cols,
                           double* out_cell);
// The polar band alone (the wkt fields are not read).
bool polar_geographic_bounds(RasterBounds* out, const RasterBounds* in, const CrsHandle* target,
                             const CrsHandle* source);

namespace detail {
// The box (xmin, xmax, ymin, ymax) of the outline of the edges (left,
// right, bottom, top): rows + 1 steps of dy up both sides from the bottom,
// cols + 1 steps of dx along bottom and top from the left; longitudes below
// 0 moved up by 360 when wrap is set. Points whose transform fails are
// passed over; false when none transformed.
bool walk_raster_edges(CrsTransform& transform, const double edges[4], double dx, double dy, int rows, int cols,
                       bool wrap, double box[4]);
}  // namespace detail

}  // namespace Orv::geo2
