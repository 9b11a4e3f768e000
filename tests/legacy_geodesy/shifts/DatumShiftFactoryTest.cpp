/*
 * Checks how datum shift objects are made from raw binary records, and what they then do to
 * points. Small helpers lay out parameter, origin and epoch records byte by byte. The ApplyEpoch
 * tests bring the seven parameters to an observation epoch and compare a resulting Helmert shift
 * with PROJ's cct. The Factory tests hand such records to MakeDatumShift with a type and a code,
 * then look at the class, mode, domain and grids of the object. They share a fixture whose search
 * folders, fake geo2 models and emptied shift list must be in place before a shift is made.
 */
#include "legacy_geodesy/shifts/DatumShiftFactory.h"

#include "geo2/items/DatumEllipsoid.h"
#include "legacy_geodesy/DatumShiftReversal.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/GeodeticSetup.h"
#include "legacy_geodesy/shifts/BritishIrishShifts.h"
#include "legacy_geodesy/shifts/DatumShift.h"
#include "legacy_geodesy/shifts/GeographicShifts.h"
#include "legacy_geodesy/shifts/NadconShift.h"
#include "legacy_geodesy/shifts/Ntv2Shift.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/shifts/DatumShiftSupport.h"
#include "tests/legacy_geodesy/support/FakeGeo2.h"
#include "tests/legacy_geodesy/support/NadconFiles.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace factory_test {

using ShiftTest::Xyz;

using Record = std::array<std::uint8_t, DatumShiftRecord::kSize>;
using OriginRecord = std::array<std::uint8_t, DatumShiftOrigin::kSize>;
using EpochRecord = std::array<std::uint8_t, DatumEpochRecord::kSize>;

// Copies the bytes of the value, so the offset need not be aligned for T. T follows the argument:
// integer fields are written with an explicit std::int32_t, while doubles are deduced. There is no
// bounds check, so at + sizeof(T) must stay within N.
template <typename T, std::size_t N>
void Put(std::array<std::uint8_t, N>& record, std::size_t at, T value) {
    std::memcpy(record.data() + at, &value, sizeof value);
}

// T appears only in the return type, so the caller has to name it, as in Get<double>. It must be
// the type that was stored at that offset.
template <typename T, std::size_t N>
T Get(const std::array<std::uint8_t, N>& record, std::size_t at) {
    T value;
    std::memcpy(&value, record.data() + at, sizeof value);
    return value;
}

// dX, dY, dZ, RX, RY, RZ, ppm.
using Seven = std::array<double, 7>;

// Starts from an all-zero record, so fields not named here read as zero. The seven values lie one
// after another in steps of 8 bytes: values[3], the first rotation, is at kTranslation + 24. With
// the default unit 0 a rotation of 1.0 means one arc second, which SetUpStepsRunInOrder checks.
Record ParameterRecord(const Seven& values, int frame = 0, int unit = 0, int convention = 1, int code = 0,
                       int type = 0) {
    Record r{};
    Put<std::int32_t>(r, DatumShiftRecord::kDatumA, 1);
    Put<std::int32_t>(r, DatumShiftRecord::kDatumB, 2);
    Put<std::int32_t>(r, DatumShiftRecord::kFrameFlag, frame);
    Put<std::int32_t>(r, DatumShiftRecord::kRotationUnit, unit);
    Put<std::int32_t>(r, DatumShiftRecord::kShiftCode, code);
    Put<std::int32_t>(r, DatumShiftRecord::kShiftType, type);
    Put<std::int32_t>(r, DatumShiftRecord::kConvention, convention);
    for (std::size_t i = 0; i < 7; ++i) Put(r, DatumShiftRecord::kTranslation + 8 * i, values[i]);
    return r;
}

Seven SevenOf(const Record& r) {
    Seven out{};
    for (std::size_t i = 0; i < 7; ++i) out[i] = Get<double>(r, DatumShiftRecord::kTranslation + 8 * i);
    return out;
}

// Mode first, then three doubles: t0 is the reference epoch of the parameters, t1 and t2 are the
// candidates for the observation epoch. A 0.0 stands for an epoch that is not given.
EpochRecord Epochs(int mode, double t0, double t1, double t2) {
    EpochRecord e{};
    Put<std::int32_t>(e, DatumEpochRecord::kEpochMode, mode);
    Put(e, DatumEpochRecord::kEpochs, t0);
    Put(e, DatumEpochRecord::kEpochs + 8, t1);
    Put(e, DatumEpochRecord::kEpochs + 16, t2);
    return e;
}

OriginRecord Origin(int mode, double x, double y, double z) {
    OriginRecord o{};
    Put<std::int32_t>(o, DatumShiftOrigin::kOriginMode, mode);
    Put(o, DatumShiftOrigin::kOrigin, x);
    Put(o, DatumShiftOrigin::kOrigin + 8, y);
    Put(o, DatumShiftOrigin::kOrigin + 16, z);
    return o;
}

constexpr Seven kParameters{-0.0549, 0.0185, 0.0448, 0.001, -0.0021, 0.0135, -0.00158};
constexpr Seven kRates{0.0001, -0.0001, 0.0019, 0.0001, 0.0005, 0.00032, -0.00011};

// Clears the whole entry, so the axis, unit factor and flattening are zero. That is enough for
// tests that need no grid; those that load one use the overload with the spheroid's size.
DatumEntry Entry(int kind) {
    DatumEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.datumNumber = 1;
    entry.modelKind = static_cast<std::int16_t>(kind);
    return entry;
}

}  // namespace factory_test

using namespace factory_test;

// The epoch modes and their refusals: the years the rates are applied for,
// or none with the records copied as they are.
TEST(ApplyEpoch, YearsAppliedByModeAndRefusedEpochs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Years are the chosen epoch minus t0. In the first row t2 is 0.0 and so not above 1900, which
    // leaves t1: 2010.5 - 2000 = 10.5. The second row has a usable t2 and gets 2016.25 - 2000 =
    // 16.25. An epoch before t0 gives negative years, and the rates then run backwards.
    struct Case {
        const char* what;
        int mode;
        double t0, t1, t2;
        // The mode itself when the rates were applied, 4 when mode 1 or 2 came with epochs that
        // were refused. Another mode is handed back unchanged, even -1, with no rates applied.
        int result;
        double years;  // 0: the parameters stay as recorded
    } cases[] = {
        {"mode 2 without t2 takes t1", 2, 2000.0, 2010.5, 0.0, 2, 10.5},
        {"mode 2 takes t2 when above 1900", 2, 2000.0, 2010.5, 2016.25, 2, 16.25},
        {"mode 2 before the reference epoch", 2, 2005.0, 1997.0, 0.0, 2, -8.0},
        {"mode 2 without usable epochs", 2, 2000.0, 1900.0, 1900.0, 4, 0.0},
        {"mode 1 takes t1", 1, 2000.0, 2012.0, 2030.0, 1, 12.0},
        {"mode 1 with t1 equal to t0", 1, 2000.0, 2000.0, 0.0, 4, 0.0},
        {"mode 1 with t1 at 1900", 1, 1900.0, 1900.0, 2010.0, 4, 0.0},
        {"mode 1 with t0 at 1900", 1, 1900.0, 1950.0, 0.0, 1, 50.0},
        {"t0 below 1900", 1, 1899.5, 2010.0, 0.0, 4, 0.0},
        {"t0 not a number", 2, nan, 2010.0, 0.0, 4, 0.0},
        {"t1 not a number", 1, 2000.0, nan, 0.0, 4, 0.0},
        {"t1 infinite", 1, 2000.0, inf, 0.0, 4, 0.0},
        {"mode 0", 0, 2000.0, 2010.0, 0.0, 0, 0.0},
        {"mode 3", 3, 2000.0, 2010.0, 0.0, 3, 0.0},
        {"mode -1", -1, 2000.0, 2010.0, 0.0, -1, 0.0},
    };
    // Frame, unit, convention and code differ from the helper's defaults, so the header comparison
    // below would notice a field that was dropped or reset.
    const Record parameters = ParameterRecord(kParameters, 1, 1, 2, 57, 0);
    const Record rates = ParameterRecord(kRates);
    const OriginRecord origin = Origin(1, 3.9e6, 3e5, 5e6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh zeroed targets for each case, so a result left over from the case before cannot
        // pass the checks.
        Record copy{};
        OriginRecord originCopy{};
        const EpochRecord epochs = Epochs(c.mode, c.t0, c.t1, c.t2);
        EXPECT_EQ(ApplyEpoch(copy.data(), originCopy.data(), parameters.data(), origin.data(), rates.data(),
                             epochs.data()),
                  c.result);
        // The origin has to be copied in the refused cases too, not only when rates are applied.
        EXPECT_EQ(originCopy, origin);
        // Everything before the seven values is copied as it is.
        EXPECT_EQ(std::memcmp(copy.data(), parameters.data(), DatumShiftRecord::kTranslation), 0);
        // With zero years the expected value is the recorded parameter itself, so one formula
        // covers both the applied and the refused cases.
        const Seven got = SevenOf(copy);
        for (std::size_t i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(got[i], kParameters[i] + kRates[i] * c.years) << i;
    }
    // Without an epoch record nothing is applied.
    Record copy{};
    // Null is accepted for the origin on both sides as well as for the epochs. The parameters are
    // still copied, although rates were passed.
    EXPECT_EQ(ApplyEpoch(copy.data(), nullptr, parameters.data(), nullptr, rates.data(), nullptr), 0);
    EXPECT_EQ(copy, parameters);
}

// A time-dependent Helmert made for an observation epoch against PROJ's
// helmert with rates, its reference epoch and the epoch as time coordinate.
TEST(ApplyEpoch, TimeDependentHelmertMatchesCct) {
    // Without the cct program there is nothing to compare with, and the test ends here.
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    const CEllipsoid grs = LegacyTest::MakeEllipsoid({"GRS 80", 6378137.0, 298.257222101});
    CEllipsoid itrf = grs;
    itrf.SetName("ITRF");
    struct Case {
        int mode;
        double t0, t1, t2;
        // The epoch given to cct as time coordinate. It must be the one ApplyEpoch picks from the
        // same row: t1 in the first two, t2 in the last, where 2018.0 is above 1900.
        double observed;
    } cases[] = {{1, 2010.0, 2024.37, 0.0, 2024.37}, {2, 2000.0, 2010.5, 0.0, 2010.5}, {2, 2000.0, 2010.5, 2018.0, 2018.0}};
    const std::vector<Xyz> points = ShiftTest::CartesianSamples(grs, 1541, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.observed);
        const Record parameters = ParameterRecord(kParameters);
        const Record rates = ParameterRecord(kRates);
        const EpochRecord epochs = Epochs(c.mode, c.t0, c.t1, c.t2);
        // Declared before the shift, which refers to them by address, so they are destroyed after
        // it.
        CEllipsoid from = grs, to = itrf;
        auto shift = MakeDatumShiftAtEpoch(0, 0, parameters.data(), nullptr, rates.data(), epochs.data(), Entry(0),
                                           Entry(0), &from, &to, nullptr);
        ASSERT_NE(shift, nullptr);
        // The record's convention value 1 is held against position_vector; coordinate_frame would
        // reverse the sign of the rotations. PROJ reads rotations in arc seconds and scale in ppm,
        // so the record's numbers go in unscaled.
        std::string definition = "+proj=helmert +convention=position_vector";
        const char* names[7] = {"x", "y", "z", "rx", "ry", "rz", "s"};
        for (int i = 0; i < 7; ++i)
            definition += std::string(" +") + names[i] + "=" + LegacyTest::Number(kParameters[i]) + " +d" + names[i] +
                          "=" + LegacyTest::Number(kRates[i]);
        // PROJ multiplies the rates by time minus t_epoch, so t_epoch has to be t0. The first case
        // gives 2024.37 - 2010 = 14.37 years.
        definition += " +t_epoch=" + LegacyTest::Number(c.t0);
        std::string input;
        for (const Xyz& p : points)
            input += LegacyTest::Number(p.x) + " " + LegacyTest::Number(p.y) + " " + LegacyTest::Number(p.z) + " " +
                     LegacyTest::Number(c.observed) + "\n";
        // Nine decimals keep the rounding of the printed metres far below the 1e-6 m limit. With
        // the network off, PROJ fetches no remote grids.
        const auto rows = OrvTest::RunToolOnLines("PROJ_NETWORK=OFF cct -d 9 " + definition, input);
        // Stops here on a mismatch, because the loop below pairs rows and points by index.
        ASSERT_EQ(rows.size(), points.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            CCartesianPoint in(&from);
            in.Set(points[i].x, points[i].y, points[i].z);
            // The cast selects the constructor taking an ellipsoid pointer. Starting from null
            // means the ellipsoid found afterwards was set by the shift.
            CCartesianPoint out(static_cast<const CEllipsoid*>(nullptr));
            shift->CartesianToCartesian(in, out);
            ASSERT_EQ(out.GetEllipsoid(), &to);
            worst = LegacyTest::Worse(worst, ShiftTest::Distance(ShiftTest::XyzOf(out), {rows[i][0], rows[i][1], rows[i][2]}));
        }
        EXPECT_LT(worst, 1e-6);
        std::printf("Helmert at epoch %.2f: %zu points, worst %.3g m from cct\n", c.observed, points.size(), worst);
    }
}

// ------------------------------------------------------------ the factory

namespace factory_test {

using LegacyTest::kDeg;
using LegacyTest::ShiftModel;
using Orv::geo2::datum_ellipsoid;

// The codes tie the two ends together: the fixture registers a model under each, and the tests
// pass the same number to MakeDatumShift to have its files looked up.
constexpr int kNadconCode = 5401;         // Clarke 1866 to GRS 80, kind 2
constexpr int kHarnCode = 5402;           // a GRS 80 datum grid, kind 3
constexpr int kMissingNadconCode = 5403;  // kind 2, its files absent
constexpr int kMissingNtv2Code = 5404;    // kind 12, its file absent

// Adds the spheroid's size to the cleared entry, which the grid loaders need to tell which side a
// grid belongs to. The unit factor of 1.0 leaves the axis in metres.
DatumEntry Entry(int kind, double a, double inverseFlattening) {
    DatumEntry entry = Entry(kind);
    entry.semiMajorAxis = a;
    entry.unitFactor = 1.0;
    entry.inverseFlattening = inverseFlattening;
    return entry;
}

constexpr double kClarkeA = 6378206.4, kClarkeInvF = 294.9786982138982;
constexpr double kGrsA = 6378137.0, kGrsInvF = 298.257222101;

// Gives each test its own folders and fake geo2 models. The shift list is reached through a global
// function and shared by the tests, so it is emptied before and after each one; otherwise entries
// of one test could be met by the next.
class Factory : public ::testing::Test {
protected:
    Factory()
        : geo2(false, {ShiftModel(kNadconCode, 9613, "conus.las", datum_ellipsoid::clarke_1866(),
                                  datum_ellipsoid::grs_1980()),
                       ShiftModel(kHarnCode, 9613, "flhpgn.las", datum_ellipsoid::grs_1980(),
                                  datum_ellipsoid::grs_1980()),
                       ShiftModel(kMissingNadconCode, 9613, "absent.las", datum_ellipsoid::clarke_1866(),
                                  datum_ellipsoid::grs_1980()),
                       ShiftModel(kMissingNtv2Code, 9615, "absent.gsb", datum_ellipsoid::clarke_1866(),
                                  datum_ellipsoid::grs_1980())}) {
        // The folder has to exist first, since copy_file does not create it and throws on failure.
        // It also throws when the target is already there, so each fixture needs an empty resource
        // folder.
        std::filesystem::create_directories(folders.Resources() + "/Shift");
        std::filesystem::copy_file(ORV_SHIPPED_SPHEROID_DAT, folders.Resources() + "/Shift/SPHEROID.DAT");
        GetShiftList().RemoveAll();
    }
    ~Factory() override { GetShiftList().RemoveAll(); }

    // Not called by the constructor: a test that wants real grids calls it before making a shift.
    // It writes conus and flhpgn only, so the models naming absent files stay without them.
    void WriteNadconFiles() {
        const std::string folder = folders.SharedGeo() + "/NadCon";
        std::filesystem::create_directories(folder);
        const auto nodes = [](double scale) {
            return LegacyTest::NadconNodes(30, 20, -100.0, 0.5, 30.0, 0.5, [scale](double lon, double lat, float& las,
                                                                                    float& los) {
                // The values vary linearly with position, in arc seconds. At 35 N, 97 W with scale
                // 1 the latitude value is 1.5 + 0.1 * 5 = 2.0 and the longitude value -2.0 - 0.05
                // * 3 = -2.15.
                las = float(scale * (1.5 + 0.1 * (lat - 30.0)));
                los = float(scale * (-2.0 - 0.05 * (lon + 100.0)));
            });
        };
        LegacyTest::WriteNadconPair(folder + "/conus", nodes(1.0));
        // A hundredth of the first grid, so the same place holds 0.02 instead of 2.0 arc seconds.
        LegacyTest::WriteNadconPair(folder + "/flhpgn", nodes(0.01));
    }

    // Keep folders ahead of geo2: members are built in this order and destroyed in reverse, so the
    // folders are there for the whole life of geo2.
    LegacyTest::SearchFolders folders;
    LegacyTest::FakeGeo2 geo2;
};

// Takes degrees and stores radians. The ellipsoid given here also decides later in which direction
// a shift moves the point.
CGeographicPoint Point(const CEllipsoid* e, double latDeg, double lonDeg, double height) {
    CGeographicPoint p(e);
    SetGeographicPoint(p, latDeg * kDeg, lonDeg * kDeg, height);
    return p;
}

}  // namespace factory_test

// Every type code of the table gives its class, with the domain the class
// starts in, or the geographic domain when either datum carries a NADCON
// grid; the others give nothing.
TEST_F(Factory, TypeCodesPickTheirClass) {
    struct Case {
        int type;
        const std::type_info* made;  // null: no object
        // The domain expected when neither datum entry is of kind 3.
        int domain;
    } cases[] = {
        {0, &typeid(CDatumShift), 0},      {4, &typeid(CDatumShift), 0},        {5, &typeid(CDatumShift), 0},
        {8, &typeid(CDatumShift), 0},      {10, &typeid(CDatumShift), 0},       {20, &typeid(CDatumShift), 0},
        {30, &typeid(CDatumShift), 0},     {8900, &typeid(CDatumShift), 0},     {1, &typeid(CED50WGS84Sea), 1},
        {2, &typeid(CNadConShift), 1},     {3, &typeid(CNadConShift), 1},       {6, &typeid(COSTNShift), 2},
        {16, &typeid(COSTNShift), 2},      {7, &typeid(COSIOSNIShift), 1},      {9, &typeid(CRDNAPTRANS), 1},
        {11, &typeid(CMolodensky), 1},     {12, &typeid(CNTv2Shift), 1},        {19, &typeid(CFixedHeightShift), 1},
        {13, nullptr, 0},                  {14, nullptr, 0},                    {15, nullptr, 0},
        {17, nullptr, 0},                  {18, nullptr, 0},                    {21, nullptr, 0},
        {29, nullptr, 0},                  {31, nullptr, 0},                    {8899, nullptr, 0},
        {8901, nullptr, 0},                {-1, nullptr, 0},                    {-8900, nullptr, 0},
    };
    // From() and To() are compared by address below: the shift keeps pointers to the caller's
    // ellipsoids, so these must outlive it.
    CEllipsoid from = LegacyTest::MakeEllipsoid(LegacyTest::kWgs84);
    CEllipsoid to = LegacyTest::MakeEllipsoid(LegacyTest::kInternational1924);
    const Record parameters = ParameterRecord(kParameters);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // 0 leaves both entries plain, 1 makes the source kind 3, 2 the target. Type 6, for
        // example, starts in domain 2 but must report domain 1 in the last two rounds.
        for (int kindSide = 0; kindSide < 3; ++kindSide) {
            const DatumEntry fromEntry = Entry(kindSide == 1 ? 3 : 0);
            const DatumEntry toEntry = Entry(kindSide == 2 ? 3 : 0);
            const auto shift =
                MakeDatumShift(0, c.type, parameters.data(), nullptr, fromEntry, toEntry, &from, &to, nullptr);
            if (c.made == nullptr) {
                EXPECT_EQ(shift, nullptr);
                continue;
            }
            ASSERT_NE(shift, nullptr);
            // On a reference to a polymorphic object typeid gives its actual class. A dynamic_cast
            // to CDatumShift would accept the derived classes as well.
            const CDatumShift& made = *shift;
            EXPECT_EQ(typeid(made), *c.made);
            EXPECT_EQ(shift->Domain(), kindSide == 0 ? c.domain : 1) << "kind 3 on side " << kindSide;
            // The North Sea shift puts its own ED87 ellipsoid in place of ED50.
            EXPECT_EQ(shift->From(), &from);
            if (c.type != 1) { EXPECT_EQ(shift->To(), &to); }
        }
    }
}

// The steps run in their order: the code is accepted, the record's
// parameters and origin taken, then Prepare may replace them.
TEST_F(Factory, SetUpStepsRunInOrder) {
    CEllipsoid wgs = LegacyTest::MakeEllipsoid(LegacyTest::kWgs84);
    CEllipsoid hayford = LegacyTest::MakeEllipsoid(LegacyTest::kInternational1924);
    CEllipsoid bessel = LegacyTest::MakeEllipsoid(LegacyTest::kBessel1841);
    // Values easy to follow through the conversions: a rotation of 1.0 becomes one arc second in
    // radians, and 2.0 ppm becomes the factor 1 + 2e-6 = 1.000002.
    const Seven values{10.0, -20.0, 30.0, 1.0, 0.0, 0.0, 2.0};
    const Record parameters = ParameterRecord(values);
    const DatumEntry plain = Entry(0);

    const OriginRecord about = Origin(1, 3.9e6, 3e5, 5e6);
    auto helmert = MakeDatumShift(0, 0, parameters.data(), about.data(), plain, plain, &wgs, &hayford, nullptr);
    EXPECT_EQ(helmert->Translation()[0], 10.0);
    EXPECT_DOUBLE_EQ(helmert->Rotation()[0], kArcSecond);
    EXPECT_DOUBLE_EQ(helmert->Scale(), 1.000002);
    EXPECT_EQ(helmert->OriginMode(), 1);
    // An origin mode of 7 is not kept; the shift falls back to 0, while mode 1 above is taken
    // over.
    const OriginRecord other = Origin(7, 1.0, 2.0, 3.0);
    EXPECT_EQ(MakeDatumShift(0, 0, parameters.data(), other.data(), plain, plain, &wgs, &hayford, nullptr)->OriginMode(),
              0);

    // ED50/North Sea: code 101 selects mode 2; Prepare's built-in set wins.
    auto sea = MakeDatumShift(101, 1, parameters.data(), nullptr, plain, plain, &hayford, &wgs, nullptr);
    EXPECT_EQ(sea->Mode(), 2);
    // Only the size is compared, not the sign. The record's own 10.0 would fail here, which shows
    // that the built-in set replaced it.
    EXPECT_NEAR(std::fabs(sea->Translation()[0]), 82.981, 1e-3);
    // Fixed heights for code 159; the Irish polynomial takes the record's
    // parameters for the height.
    auto fixed = MakeDatumShift(159, 19, parameters.data(), nullptr, plain, plain, &wgs, &bessel, nullptr);
    EXPECT_EQ(fixed->Mode(), 1);
    EXPECT_TRUE(dynamic_cast<CFixedHeightShift&>(*fixed).Active());
    CEllipsoid grs("GRS 80", kGrsA, 0.0, kGrsInvF, 1.0, 1.0);
    CEllipsoid airy("Airy Modified 1849", 6377340.189, 0.0, 299.3249646, 1.0, 1.0);
    EXPECT_EQ(MakeDatumShift(54, 7, parameters.data(), nullptr, plain, plain, &airy, &grs, nullptr)->Mode(), 1);
    // Same code and type as the line above, but seven zero values: the mode drops from 1 to 0, so
    // it depends on the record and not on the code alone.
    const Record zero = ParameterRecord({});
    EXPECT_EQ(MakeDatumShift(54, 7, zero.data(), nullptr, plain, plain, &airy, &grs, nullptr)->Mode(), 0);
    // The OSTN code names the grid.
    CEllipsoid airy1830("Airy 1830", 6377563.396, 0.0, 299.3249646, 1.0, 1.0);
    auto ostn = MakeDatumShift(7708, 16, zero.data(), nullptr, plain, plain, &grs, &airy1830, nullptr);
    EXPECT_EQ(ostn->Mode(), 2);
    EXPECT_EQ(dynamic_cast<COSTNShift&>(*ostn).EastFile(), "OSTN15E.BIN");

    // The epochs reach the parameters only through MakeDatumShiftAtEpoch.
    const Record rates = ParameterRecord({1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    const EpochRecord epochs = Epochs(2, 2000.0, 2010.5, 0.0);
    auto atEpoch = MakeDatumShiftAtEpoch(0, 0, parameters.data(), about.data(), rates.data(), epochs.data(), plain,
                                         plain, &wgs, &hayford, nullptr);
    // Mode 2 without a usable t2 takes t1, so 10.5 years at 1.0 per year turn 10.0 into 20.5.
    EXPECT_DOUBLE_EQ(atEpoch->Translation()[0], 20.5);
    EXPECT_EQ(atEpoch->OriginMode(), 1);
    EXPECT_EQ(Get<double>(parameters, DatumShiftRecord::kTranslation), 10.0);  // the caller's record untouched
}

// The loaders run for types 2, 3 and 12: a shift grid for the side whose
// spheroid the definition names, datum grids into both ellipsoids.
TEST_F(Factory, GridsAreLoadedForTheirTypes) {
    // The files must be there before the first MakeDatumShift call, which loads the grids while
    // making the shift.
    WriteNadconFiles();
    CEllipsoid clarke("Clarke 1866", kClarkeA, 0.0, kClarkeInvF, 1.0, 1.0);
    CEllipsoid grs("GRS 80", kGrsA, 0.0, kGrsInvF, 1.0, 1.0);
    const DatumEntry clarkeEntry = Entry(0, kClarkeA, kClarkeInvF);
    // Kind 3 marks a datum with its own grid. It serves the type 3 shift further down; the type 2
    // shift gets a plain GRS 80 entry.
    const DatumEntry grsEntry = Entry(3, kGrsA, kGrsInvF);
    const Record zero = ParameterRecord({});

    auto nadcon = MakeDatumShift(kNadconCode, 2, zero.data(), nullptr, clarkeEntry, Entry(0, kGrsA, kGrsInvF), &clarke,
                                 &grs, nullptr);
    // A cast to a reference throws std::bad_cast when the object is of another class, so a wrong
    // type fails the test instead of giving null.
    const auto& shift = dynamic_cast<CNadConShift&>(*nadcon);
    ASSERT_NE(shift.Grid(), nullptr);
    EXPECT_EQ(shift.Grid()->Kind(), 2);
    // For type 2 the grid belongs to the shift, and the ellipsoid must stay without one.
    EXPECT_EQ(clarke.GetDatumGrid(), nullptr);
    const CGeographicPoint p = Point(&clarke, 35.0, -97.0, 20.0);
    CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
    nadcon->GeographicToGeographic(p, out);
    EXPECT_EQ(out.GetEllipsoid(), &grs);
    // The grid holds about 2 arc seconds here, some 9.7e-6 radians, so the limit of 1e-6 tells a
    // real shift from a point passed through.
    EXPECT_GT(std::fabs(out.Latitude() - p.Latitude()), 1e-6);

    // New ellipsoids, because type 3 stores its grids in them and the earlier pair is used again
    // below.
    CEllipsoid grsA("GRS 80", kGrsA, 0.0, kGrsInvF, 1.0, 1.0);
    CEllipsoid grsB("GRS 80", kGrsA, 0.0, kGrsInvF, 1.0, 1.0);
    // Only the source entry is of kind 3, yet both ellipsoids must end up with a grid, while the
    // shift itself holds none.
    auto harn = MakeDatumShift(kHarnCode, 3, zero.data(), nullptr, grsEntry, Entry(0, kGrsA, kGrsInvF), &grsA, &grsB,
                               nullptr);
    EXPECT_EQ(dynamic_cast<CNadConShift&>(*harn).Grid(), nullptr);
    ASSERT_NE(grsA.GetDatumGrid(), nullptr);
    EXPECT_EQ(grsA.GetDatumGrid()->Kind(), 3);
    ASSERT_NE(grsB.GetDatumGrid(), nullptr);
    EXPECT_EQ(harn->Domain(), 1);

    auto ntv2 = MakeDatumShift(kMissingNtv2Code, 12, zero.data(), nullptr, clarkeEntry, clarkeEntry, &clarke, &grs,
                               nullptr);
    // The grid object exists although absent.gsb is not in the folders, so a non-null Grid() does
    // not prove that a file was loaded.
    ASSERT_NE(dynamic_cast<CNTv2Shift&>(*ntv2).Grid(), nullptr);
}

// Shifts whose grid files are missing are still made and leave a point where
// it was, relabelled to the other side.
TEST_F(Factory, MissingGridFilesStillGiveAWorkingShift) {
    CEllipsoid clarke("Clarke 1866", kClarkeA, 0.0, kClarkeInvF, 1.0, 1.0);
    CEllipsoid grs("GRS 80", kGrsA, 0.0, kGrsInvF, 1.0, 1.0);
    CEllipsoid airy("Airy 1830", 6377563.396, 0.0, 299.3249646, 1.0, 1.0);
    const DatumEntry clarkeEntry = Entry(0, kClarkeA, kClarkeInvF);
    const DatumEntry grsEntry = Entry(0, kGrsA, kGrsInvF);
    const Record zero = ParameterRecord({});
    // WriteNadconFiles is not called in this test. The two OSTN rows run opposite ways, GRS 80 to
    // Airy and Airy to GRS 80, so both orders of the sides are covered.
    struct Case {
        const char* what;
        int code, type;
        CEllipsoid* from;
        CEllipsoid* to;
        double lat, lon;
    } cases[] = {
        {"NADCON", kMissingNadconCode, 2, &clarke, &grs, 35.0, -97.0},
        {"NTv2", kMissingNtv2Code, 12, &clarke, &grs, 35.0, -97.0},
        {"OSTN15", 55, 16, &grs, &airy, 52.6, -1.5},
        {"OSTN02", 53, 6, &airy, &grs, 52.6, -1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto shift = MakeDatumShift(c.code, c.type, zero.data(), nullptr, clarkeEntry, grsEntry, c.from, c.to, nullptr);
        ASSERT_NE(shift, nullptr);
        // A point on the source side is shifted forward and one on the target side back, so each
        // row tests both directions.
        for (const CEllipsoid* side : {c.from, c.to}) {
            const CGeographicPoint p = Point(side, c.lat, c.lon, 20.0);
            CGeographicPoint out(static_cast<const CEllipsoid*>(nullptr));
            shift->GeographicToGeographic(p, out);
            EXPECT_EQ(out.GetEllipsoid(), side == c.from ? c.to : c.from);
            // Exact equality is intended: a detour through cartesian or grid coordinates and back
            // could change the last digits even with a zero shift.
            EXPECT_EQ(out.Latitude(), p.Latitude());
            EXPECT_EQ(out.Longitude(), p.Longitude());
            EXPECT_EQ(out.Height(), 20.0);
        }
    }
}
