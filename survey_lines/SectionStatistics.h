#pragma once
// A column statistic over lists of eight-double point records (the section
// and point lists of the survey-line objects).

#include <array>
#include <vector>

namespace Orv::SurveyLines {

// One 64-byte point: eight doubles.
using PointRecord = std::array<double, 8>;
static_assert(sizeof(PointRecord) == 64, "a point record is eight doubles");

// Statistic kinds.
inline constexpr int kStatisticMinimum = 1;
inline constexpr int kStatisticMaximum = 2;
inline constexpr int kStatisticMean = 3;

// `column` selects one of the last seven doubles: 1 the second, 2 the third,
// 4 the fourth ... 64 the eighth; any other flag reads 0 from every point.
// `kind` 1 minimum, 2 maximum, 3 mean, any other the last point's value.
// 0 for an empty list.
double SectionColumnStatistic(const std::vector<PointRecord>& points, int column, int kind);
// The same statistic as the driver core asks for it.
double PointListStatistic(const std::vector<PointRecord>& points, int column, int kind);

}  // namespace Orv::SurveyLines
