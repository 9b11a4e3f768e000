/*
 * Reduces one column of a point list to a single number in one pass; both public functions share
 * the same loop.
 */
#include "survey_lines/SectionStatistics.h"

#include <algorithm>

namespace Orv::SurveyLines {

namespace {

// Flags are matched whole, so a combined flag such as 3 falls to the default and reads 0.
double ColumnValue(const PointRecord& point, int column) {
    switch (column) {
    case 1: return point[1];
    case 2: return point[2];
    case 4: return point[3];
    case 8: return point[4];
    case 16: return point[5];
    case 32: return point[6];
    case 64: return point[7];
    default: return 0.0;
    }
}

}  // namespace

double SectionColumnStatistic(const std::vector<PointRecord>& points, int column, int kind) {
    if (points.empty()) return 0.0;
    double result = ColumnValue(points.front(), column);
    double sum = 0.0;
    for (const PointRecord& p : points) {
        const double v = ColumnValue(p, column);
        sum += v;
        // Other kinds overwrite result each time: 4, 1, 7 ends as 7, while the mean divides the
        // sum 12 by 3 points.
        if (kind == kStatisticMinimum) result = std::min(result, v);
        else if (kind == kStatisticMaximum) result = std::max(result, v);
        else result = v;
    }
    if (kind == kStatisticMean) return sum / static_cast<double>(points.size());
    return result;
}

double PointListStatistic(const std::vector<PointRecord>& points, int column, int kind) {
    return SectionColumnStatistic(points, column, kind);
}

}  // namespace Orv::SurveyLines
