/*
 * Pins what a CDatumTrafo without a setup answers: convergence 0.0 for both index and flag pairs
 * tried, a failed conversion that leaves the point's coordinates and height as they were, and an
 * update that returns 0.
 */
#include "legacy_geodesy/trafo/DatumTrafo.h"

#include <gtest/gtest.h>

TEST(DatumTrafo, NotSetUpAnswersConvergenceZeroAndConversionFailure)
{
    CDatumTrafo trafo;
    EXPECT_FALSE(trafo.IsSetUp());
    IDatumTrafo& t = trafo;
    EXPECT_EQ(t.GetGridConvergence(0, false), 0.0);
    EXPECT_EQ(t.GetGridConvergence(7, true), 0.0);

    DatumTrafoPoint p{512345.5, 5812345.25, 12.0};
    EXPECT_EQ(t.ConvertGridToGeographic(p, kConvertToGeographic), kGeodesyFailure);
    EXPECT_EQ(p.first, 512345.5);  // nothing to fall back on: the point stays
    EXPECT_EQ(p.second, 5812345.25);
    EXPECT_EQ(p.height, 12.0);

    EXPECT_EQ(t.UpdateGridConvergence(p, 0), 0);
    EXPECT_EQ(t.GetGridConvergence(0, false), 0.0);
}
