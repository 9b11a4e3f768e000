#include "geo2/manager/RasterBounds.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include "geo2/manager/CrsHandle.h"
#include "geo2/manager/CrsTransform.h"
#include "geo2/manager/CrsTransformManager.h"

namespace Orv::geo2 {

namespace {

constexpr double largest = std::numeric_limits<double>::max();
constexpr double polar_cell = 0.125;
constexpr int polar_columns = 2880;

// One argument of a log line: "%lf" takes a double, "%d" an int.
struct log_value {
    bool integer;
    double number;
    int whole;
    log_value(double d) : integer(false), number(d), whole(0) {}  // NOLINT(google-explicit-constructor)
    log_value(int i) : integer(true), number(0.0), whole(i) {}    // NOLINT(google-explicit-constructor)
};

// The format written as printf writes it in the C locale, whatever the
// process's locale: "%lf" as fixed with six decimals, "%d" in decimal.
void log_line(std::FILE* stream, const char* format, std::initializer_list<log_value> values) {
    std::string line;
    const log_value* next = values.begin();
    for (const char* p = format; *p != '\0'; ++p) {
        const bool is_double = p[0] == '%' && p[1] == 'l' && p[2] == 'f';
        const bool is_int = p[0] == '%' && p[1] == 'd';
        if ((!is_double && !is_int) || next == values.end()) {
            line += *p;
            continue;
        }
        char buffer[400];
        const auto r = next->integer ? std::to_chars(buffer, buffer + sizeof buffer, next->whole)
                                     : std::to_chars(buffer, buffer + sizeof buffer, next->number,
                                                     std::chars_format::fixed, 6);
        line.append(buffer, r.ptr);
        ++next;
        p += is_double ? 2 : 1;
    }
    std::fputs(line.c_str(), stream);
}

// A point at height 0 through the transform under the application lock;
// false when its transform failed.
bool transform_point(CrsTransform& t, double& x, double& y, bool wrap) {
    double z = 0.0;
    if (t.transform_arrays(1, &x, &y, &z) != 0) return false;
    if (wrap && x < 0.0) x += 360.0;
    return true;
}

void store_range(double& min, double& max, double low, double high) {
    if (low > high) {
        min = largest;
        max = -largest;
    } else {
        min = low;
        max = high;
    }
}

struct band {
    double ymin;
    double ymax;
};

// The latitude range of the polar band: from the pole of the first corner's
// side to the corner latitude farthest from it. Corners that failed or came
// out NaN are passed over.
band polar_band(CrsTransform& t, const RasterBounds& in) {
    double xs[4] = {in.xmin, in.xmin, in.xmax, in.xmax};
    double ys[4] = {in.ymin, in.ymax, in.ymin, in.ymax};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 4; ++i)
        if (t.transform_arrays_2d(1, &xs[i], &ys[i]) != 0) ys[i] = nan;
    if (ys[0] < 0.0) {
        double top = -9999.0;
        for (const double y : ys)
            if (y > top) top = y;
        return {-90.0, top};
    }
    double bottom = 9999.0;
    for (const double y : ys)
        if (y < bottom) bottom = y;
    return {bottom, 90.0};
}

void write_polar(RasterBounds& out, const RasterBounds& in, const band& b) {
    store_range(out.xmin, out.xmax, -180.0, 180.0);
    store_range(out.ymin, out.ymax, b.ymin, b.ymax);
    store_range(out.zmin, out.zmax, in.zmin, in.zmax);
}

// trunc(span / cell) + 1 when that is an int.
bool grid_count(double span, double cell, int& count) {
    const double q = std::trunc(span / cell);
    if (!(q >= static_cast<double>(std::numeric_limits<int>::min()) &&
          q <= static_cast<double>(std::numeric_limits<int>::max() - 1)))
        return false;
    count = static_cast<int>(q) + 1;
    return true;
}

}  // namespace

namespace detail {

bool walk_raster_edges(CrsTransform& transform, const double edges[4], double dx, double dy, int rows, int cols,
                       bool wrap, double box[4]) {
    const double left = edges[0], right = edges[1], bottom = edges[2], top = edges[3];
    box[0] = largest;
    box[1] = -largest;
    box[2] = largest;
    box[3] = -largest;
    bool any = false;
    auto widen = [&](double x, double y) {
        if (!transform_point(transform, x, y, wrap)) return;
        any = true;
        if (x < box[0]) box[0] = x;
        if (x > box[1]) box[1] = x;
        if (y < box[2]) box[2] = y;
        if (y > box[3]) box[3] = y;
    };
    for (int i = 0; i <= rows; ++i) {
        const double y = bottom + i * dy;
        widen(left, y);
        widen(right, y);
    }
    for (int i = 0; i <= cols; ++i) {
        const double x = left + i * dx;
        widen(x, bottom);
        widen(x, top);
    }
    return any && box[0] <= box[1] && box[2] <= box[3];
}

}  // namespace detail

bool polar_geographic_bounds(RasterBounds* out, const RasterBounds* in, const CrsHandle* target,
                             const CrsHandle* source) {
    if (out == nullptr || in == nullptr || target == nullptr || source == nullptr) return false;
    if (!source->is_valid() || !source->is_polar() || !target->is_valid() || !target->is_geographic()) return false;
    CrsTransform* t = TransformManager::instance()->transform_between(source, target);
    if (t == nullptr) return false;
    write_polar(*out, *in, polar_band(*t, *in));
    return true;
}

bool project_raster_bounds(RasterBounds* out, const RasterBounds* in, int rows, int cols, int* out_rows, int* out_cols,
                           double* out_cell) {
    if (cols <= 1 || rows <= 1) return false;
    if (out == nullptr || in == nullptr || out_rows == nullptr || out_cols == nullptr || out_cell == nullptr)
        return false;
    const CrsHandle source = crs_from_wkt(in->wkt);
    const CrsHandle target = crs_from_wkt(out->wkt);
    TransformManager* manager = TransformManager::instance();

    if (source.is_polar() && target.is_geographic()) {
        if (!source.is_valid() || !target.is_valid()) return false;
        CrsTransform* t = manager->transform_between(source, target, 0);
        if (t == nullptr) return false;
        const band b = polar_band(*t, *in);
        // All four corners without a latitude: no band, so no row count.
        if (!(b.ymin <= b.ymax)) return false;
        const double band_rows = std::trunc((b.ymax - b.ymin) * 8.0);
        if (!(band_rows <= static_cast<double>(std::numeric_limits<int>::max()))) return false;
        write_polar(*out, *in, b);
        *out_rows = static_cast<int>(band_rows);
        *out_cols = polar_columns;
        *out_cell = polar_cell;
        return true;
    }

    CrsTransform* t = manager->transform_between(source, target, 0);
    if (t == nullptr) return false;

    bool wrap = false;
    if (target.is_geographic()) {
        double x0 = in->xmin, y0 = in->ymin, x1 = in->xmax, y1 = in->ymin;
        const bool west = transform_point(*t, x0, y0, false);
        const bool east = transform_point(*t, x1, y1, false);
        wrap = west && east && x0 > x1;
    }

    const double dx = (in->xmax - in->xmin) / (cols - 1);
    const double dy = (in->ymax - in->ymin) / (rows - 1);
    log_line(stderr, "RBP: inCellSize x,y = [%lf, %lf]\n", {dx, dy});

    double cx0 = in->xmin + (cols / 2) * dx, cy0 = in->ymin + (rows / 2) * dy;
    double cx1 = cx0 + dx, cy1 = cy0 + dy;
    const bool first_cell_point = transform_point(*t, cx0, cy0, wrap);
    const bool second_cell_point = transform_point(*t, cx1, cy1, wrap);
    if (!first_cell_point || !second_cell_point) return false;
    const double ox = std::fabs(cx1 - cx0), oy = std::fabs(cy1 - cy0);
    log_line(stdout, "RBP: initial outCellSize x,y = [%lf, %lf]\n", {ox, oy});
    const double cell = (ox + oy) * 0.5;
    log_line(stdout, "RBP: final uniform outCellSize x,y = [%lf, %lf]\n", {cell, cell});
    // The dimensions divide by the cell.
    if (!(cell > 0.0) || !std::isfinite(cell)) return false;

    const double hx = dx * 0.5, hy = dy * 0.5;
    const double left = in->xmin - hx, right = in->xmax + hx, bottom = in->ymin - hy, top = in->ymax + hy;
    log_line(stdout, "RBP: center-center bounds xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n",
             {in->xmin, in->xmax, in->ymin, in->ymax});
    log_line(stdout, "RBP: edge-to-edge bounds  xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n",
             {left, right, bottom, top});

    double x0 = left, y0 = bottom, x1 = right, y1 = top;
    transform_point(*t, x0, y0, wrap);
    transform_point(*t, x1, y1, wrap);
    log_line(stdout, "RBP: edge-to-edge projected bounds  xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n",
             {x0, x1, y0, y1});
    log_line(stdout, "1st Corner -> {%lf, %lf}\n", {x0, y0});
    log_line(stdout, "RBP: edge-to-edge bounds for computation xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n",
             {x0, x1, y0, y1});

    // The corners are among the walked points, so the walk's own box is the
    // running box the corner would have started.
    const double edges[4] = {left, right, bottom, top};
    double box[4];
    if (!detail::walk_raster_edges(*t, edges, dx, dy, rows, cols, wrap, box)) return false;
    log_line(stdout, "RBP: edge-to-edge projected bounds after edge walk xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n",
             {box[0], box[1], box[2], box[3]});

    box[0] += cell * 0.5;
    box[2] += cell * 0.5;
    box[1] -= cell * 0.5;
    box[3] -= cell * 0.5;
    log_line(stdout, "RBP: center-to-center projected bounds xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n",
             {box[0], box[1], box[2], box[3]});
    log_line(stdout, "RBP: outputUniformCellSize = {%lff}\n", {cell});

    int columns = 0, lines = 0;
    if (!grid_count(box[1] - box[0], cell, columns) || !grid_count(box[3] - box[2], cell, lines)) return false;
    const double xmax = box[0] + (columns - 1) * cell;
    const double ymax = box[2] + (lines - 1) * cell;
    log_line(stdout, "RBP: final center-to-center projected bounds xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n",
             {box[0], xmax, box[2], ymax});
    log_line(stdout, "Final Surf Dims r,c = {%d, %d}, original surf dims = {%d, %d}\n", {lines, columns, rows, cols});

    store_range(out->xmin, out->xmax, box[0], xmax);
    store_range(out->ymin, out->ymax, box[2], ymax);
    out->zmin = 0.0;
    out->zmax = 0.0;
    *out_rows = lines;
    *out_cols = columns;
    *out_cell = cell;
    return true;
}

}  // namespace Orv::geo2
