// Datum and method checks of the datum transformation over the standard
// ellipsoids, named and unnamed, and the shift kinds.

#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "tests/legacy_geodesy/trafo/GeodeticProject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace SetupTest;

namespace {

// One input ellipsoid and the method kinds it should pass. The two sets differ only in whether the
// datum record carries the proper name, so a kind in the first but not the second depends on the
// name.
struct EllipsoidRow {
    const char* name;
    double a, rf;
    std::set<int> methods;         // method kinds accepted when properly named
    std::set<int> unnamedMethods;  // the same by geometry alone
};

// WGS 84 and GRS 80 share the semi-major axis and differ only from the sixth decimal of rf, so
// these rows catch a comparison that is too loose. Clarke 1866 has empty sets: no method may
// accept it, even when the shift kind matches.
const std::vector<EllipsoidRow> kEllipsoids = {
    {"WGS 84", 6378137.0, 298.257223563, {1}, {1}},
    {"GRS 80", 6378137.0, 298.257222101, {4, 5, 6, 7, 8, 9, 16}, {}},
    {"International 1924", 6378388.0, 297.0, {1}, {}},
    {"Clarke 1866", 6378206.4, 294.9786982139, {}, {}},
    {"Bessel 1841", 6377397.155, 299.1528128, {4, 5, 8, 9}, {}},
    {"Airy 1830", 6377563.396, 299.3249646, {6, 16}, {}},
    {"Airy Modified 1849", 6377340.189, 299.3249646, {7}, {}},
};

using Check = bool (CDatumTrafo::*)(std::int32_t) const;
const std::vector<std::pair<int, Check>> kMethods = {
    {1, &CDatumTrafo::IsMethod1Datum}, {4, &CDatumTrafo::IsMethod4Datum},   {5, &CDatumTrafo::IsMethod5Datum},
    {6, &CDatumTrafo::IsMethod6Datum}, {7, &CDatumTrafo::IsMethod7Datum},   {8, &CDatumTrafo::IsMethod8Datum},
    {9, &CDatumTrafo::IsMethod9Datum}, {16, &CDatumTrafo::IsMethod16Datum},
};

// Expected answers of the four shift-kind predicates, which must hold whatever the ellipsoid is.
struct ShiftRow {
    int kind;
    bool k20or30, k0or20, k10or30, k8900;
};
// Kind 20 satisfies two predicates and so does 30, while 0, 10 and 8900 satisfy one each. The rows
// with four false values are the kinds that kMethods covers.
const std::vector<ShiftRow> kShifts = {
    {0, false, true, false, false},   {1, false, false, false, false},  {4, false, false, false, false},
    {5, false, false, false, false},  {6, false, false, false, false},  {7, false, false, false, false},
    {8, false, false, false, false},  {9, false, false, false, false},  {10, false, false, true, false},
    {16, false, false, false, false}, {20, true, true, false, false},   {30, true, false, true, false},
    {8900, false, false, false, true},
};

}  // namespace

TEST(DatumChecks, EllipsoidsAndShiftKinds) {
    for (const EllipsoidRow& e : kEllipsoids) {
        for (bool named : {true, false}) {
            CHdrList project;
            // The unnamed pass keeps the axis and flattening and changes only the name, so any
            // difference in the answers comes from the name.
            DatumEllipsoidRecord(1, "Survey", named ? e.name : "Other", e.a, e.rf).AddTo(project);
            Wgs84(2).AddTo(project);
            AddUtm31(project);
            DatumShiftParameters(206, 2, 1, kHelmertT, kHelmertR, kHelmertPpm).AddTo(project);
            CDatumTrafo loaded(&project, nullptr, 0, 1, 0);
            for (const ShiftRow& s : kShifts) {
                GeodeticSetup setup = loaded.CurrentSetup();
                // The kind is overwritten in the setup after loading, so each kind reaches the
                // checks without a project of its own.
                std::memcpy(setup.shifts[0] + DatumShiftRecord::kShiftCode, &s.kind, 4);
                CDatumTrafo trafo(&setup, 0, 1);
                SCOPED_TRACE(std::string(e.name) + (named ? " named" : " unnamed") + " kind " + std::to_string(s.kind));
                // Checks answer false without sides, so rows expecting false would pass for
                // nothing if this did not stop the test.
                ASSERT_TRUE(trafo.IsSetUp());
                EXPECT_EQ(trafo.IsShiftKind20or30(0), s.k20or30);
                EXPECT_EQ(trafo.IsShiftKind0or20(0), s.k0or20);
                EXPECT_EQ(trafo.IsShiftKind10or30(0), s.k10or30);
                EXPECT_EQ(trafo.IsShiftKind8900(0), s.k8900);
                const std::set<int>& accepted = named ? e.methods : e.unnamedMethods;
                // A method needs both its own shift kind and an accepted ellipsoid. For named
                // Bessel 1841 with kind 5, only IsMethod5Datum is true; 4, 8 and 9 accept the
                // ellipsoid but not the kind.
                for (const auto& [kind, check] : kMethods)
                    EXPECT_EQ((trafo.*check)(0), kind == s.kind && accepted.count(kind) != 0) << "method " << kind;
                // The target side, WGS 84 by name, shares the slot.
                EXPECT_EQ(trafo.IsMethod1Datum(1), s.kind == 1);
                // An index on neither side.
                EXPECT_FALSE(trafo.IsShiftKind0or20(3));
                EXPECT_FALSE(trafo.IsWgs84Side(3, 1));
            }
            CDatumTrafo trafo(&loaded.CurrentSetup(), 0, 1);
            const bool wgs84 = std::string(e.name) == "WGS 84", grs80 = std::string(e.name) == "GRS 80";
            // With 4 the name counts as well; with 3 geometry is enough, so WGS 84 values under
            // the name "Other" fail here and pass below.
            EXPECT_EQ(trafo.IsWgs84Side(0, 4), wgs84 && named) << e.name;
            EXPECT_EQ(trafo.IsWgs84Side(0, 3), wgs84) << e.name;
            // Unnamed GRS 80 passes by geometry here, although its method checks all refuse it
            // without the name.
            EXPECT_EQ(trafo.IsGrs80Side(0, 3), grs80) << e.name;
            EXPECT_FALSE(trafo.HasEllipsoidGrid(0));
            EXPECT_FALSE(trafo.HasShiftGrid(0));
        }
    }
}

TEST(DatumChecks, FalseWithoutSides) {
    const CDatumTrafo empty;
    ASSERT_FALSE(empty.IsSetUp());
    // 0 and 1 are the side indexes used in the test above, so they must answer false here for lack
    // of sides, not for a wrong index.
    for (int datum : {0, 1, -1}) {
        EXPECT_FALSE(empty.IsShiftKind0or20(datum));
        EXPECT_FALSE(empty.IsShiftKind20or30(datum));
        EXPECT_FALSE(empty.IsMethod1Datum(datum));
        EXPECT_FALSE(empty.IsWgs84Side(datum, 0));
        EXPECT_FALSE(empty.IsGrs80Side(datum, 0));
        EXPECT_FALSE(empty.HasEllipsoidGrid(datum));
        EXPECT_FALSE(empty.HasShiftGrid(datum));
    }
}
