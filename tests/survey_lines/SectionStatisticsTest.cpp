/*
 * Checks the column statistics against values worked by hand from three points, through both
 * SectionColumnStatistic and PointListStatistic. The column is a single-bit flag and the kind
 * chooses the statistic.
 */
#include "survey_lines/SectionStatistics.h"

#include <gtest/gtest.h>

using namespace Orv::SurveyLines;

namespace {

// Flag 2 reads 2, -2 and 6, so the minimum is in the middle point and the mean is (2 - 2 + 6) / 3
// = 2. The neighbouring fields rise by 10 from point to point, so a wrong column shows.
std::vector<PointRecord> Points() {
    return {PointRecord{0, 1, 2, 3, 4, 5, 6, 7}, PointRecord{0, 11, -2, 13, 14, 15, 16, 17},
            PointRecord{0, 21, 6, 23, 24, 25, 26, 27}};
}

}  // namespace

TEST(SectionStatisticsTest, KindsOverEachColumn) {
    struct Case {
        int column;
        int kind;
        double expected;
    } cases[] = {
        {2, kStatisticMinimum, -2.0}, {2, kStatisticMaximum, 6.0}, {2, kStatisticMean, 2.0}, {2, 0, 6.0},
        {2, 7, 6.0},                  {1, kStatisticMean, 11.0},   {4, kStatisticMaximum, 23.0},
        {8, kStatisticMinimum, 4.0},  {16, 99, 25.0},              {32, kStatisticMean, 16.0},
        {64, kStatisticMaximum, 27.0},
        // Any other flag reads 0 from every point.
        {0, kStatisticMean, 0.0},     {3, kStatisticMaximum, 0.0}, {128, kStatisticMinimum, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " kind " << c.kind);
        EXPECT_DOUBLE_EQ(SectionColumnStatistic(Points(), c.column, c.kind), c.expected);
        EXPECT_DOUBLE_EQ(PointListStatistic(Points(), c.column, c.kind), c.expected);
    }
}

TEST(SectionStatisticsTest, EmptyListGivesZero) {
    for (int kind : {1, 2, 3, 4}) EXPECT_EQ(PointListStatistic({}, 2, kind), 0.0);
}
