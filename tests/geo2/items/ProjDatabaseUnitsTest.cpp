// The predefined units against the unit table of PROJ's database (Debian
// proj-data). Only the kind and the factor are compared: the catalogue's names
// differ from the database's by design ("meter", "unknown" for 1033).

#include "geo2/items/UnitOfMeasure.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/geo2/items/ProjDatabase.h"
#include "tests/support/MissingFixture.h"

namespace {

using namespace Orv::geo2;
using OrvTest::find_proj_db;
using OrvTest::ProjDatabase;

TEST(PredefinedUnits, AgreeWithProjDatabase) {
    const auto path = find_proj_db();
    if (!path) return OrvTest::SkipOrFailUnderCi("no proj.db (Debian package proj-data)");
    const ProjDatabase db(*path);
    ASSERT_TRUE(db.is_open()) << *path;

    using factory = unit_of_measure (*)();
    const factory factories[] = {
        &unit_of_measure::meter,       &unit_of_measure::millimeter,     &unit_of_measure::foot,
        &unit_of_measure::us_survey_foot, &unit_of_measure::nautical_mile, &unit_of_measure::unknown,
        &unit_of_measure::fathom,      &unit_of_measure::yard,           &unit_of_measure::link,
        &unit_of_measure::radian,      &unit_of_measure::microradian,    &unit_of_measure::degree,
        &unit_of_measure::arcminute,   &unit_of_measure::arcsecond,      &unit_of_measure::milliarcsecond,
        &unit_of_measure::grad,        &unit_of_measure::unity,          &unit_of_measure::part_per_million,
        &unit_of_measure::part_per_billion, &unit_of_measure::second,    &unit_of_measure::year,
    };
    for (factory make : factories) {
        const unit_of_measure u = make();
        SCOPED_TRACE(u.name() + " EPSG " + std::to_string(u.authority_code()));
        ASSERT_EQ(u.authority_name(), "EPSG");
        const auto row = db.unit(u.authority_code());
        ASSERT_TRUE(row.has_value()) << "no such code in " << *path;
        EXPECT_EQ(u.type(), row->kind);
        // The database writes angle factors with 15 significant digits.
        EXPECT_NEAR(u.factor(), row->factor, factor_tolerance);
    }
}

}  // namespace
