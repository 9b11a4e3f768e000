#include "legacy_geodesy/shifts/DatumShiftFactory.h"

#include "legacy_geodesy/DatumShiftReversal.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/GeodeticSetup.h"
#include "legacy_geodesy/shifts/DatumShift.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/shifts/DatumShiftSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace factory_test {

using ShiftTest::Xyz;

using Record = std::array<std::uint8_t, DatumShiftRecord::kSize>;
using OriginRecord = std::array<std::uint8_t, DatumShiftOrigin::kSize>;
using EpochRecord = std::array<std::uint8_t, DatumEpochRecord::kSize>;

template <typename T, std::size_t N>
void Put(std::array<std::uint8_t, N>& record, std::size_t at, T value) {
    std::memcpy(record.data() + at, &value, sizeof value);
}

template <typename T, std::size_t N>
T Get(const std::array<std::uint8_t, N>& record, std::size_t at) {
    T value;
    std::memcpy(&value, record.data() + at, sizeof value);
    return value;
}

// dX, dY, dZ, RX, RY, RZ, ppm.
using Seven = std::array<double, 7>;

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
    struct Case {
        const char* what;
        int mode;
        double t0, t1, t2;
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
    const Record parameters = ParameterRecord(kParameters, 1, 1, 2, 57, 0);
    const Record rates = ParameterRecord(kRates);
    const OriginRecord origin = Origin(1, 3.9e6, 3e5, 5e6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record copy{};
        OriginRecord originCopy{};
        const EpochRecord epochs = Epochs(c.mode, c.t0, c.t1, c.t2);
        EXPECT_EQ(ApplyEpoch(copy.data(), originCopy.data(), parameters.data(), origin.data(), rates.data(),
                             epochs.data()),
                  c.result);
        EXPECT_EQ(originCopy, origin);
        // Everything before the seven values is copied as it is.
        EXPECT_EQ(std::memcmp(copy.data(), parameters.data(), DatumShiftRecord::kTranslation), 0);
        const Seven got = SevenOf(copy);
        for (std::size_t i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(got[i], kParameters[i] + kRates[i] * c.years) << i;
    }
    // Without an epoch record nothing is applied.
    Record copy{};
    EXPECT_EQ(ApplyEpoch(copy.data(), nullptr, parameters.data(), nullptr, rates.data(), nullptr), 0);
    EXPECT_EQ(copy, parameters);
}

// A time-dependent Helmert made for an observation epoch against PROJ's
// helmert with rates, its reference epoch and the epoch as time coordinate.
TEST(ApplyEpoch, TimeDependentHelmertMatchesCct) {
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    const CEllipsoid grs = LegacyTest::MakeEllipsoid({"GRS 80", 6378137.0, 298.257222101});
    CEllipsoid itrf = grs;
    itrf.SetName("ITRF");
    struct Case {
        int mode;
        double t0, t1, t2;
        double observed;
    } cases[] = {{1, 2010.0, 2024.37, 0.0, 2024.37}, {2, 2000.0, 2010.5, 0.0, 2010.5}, {2, 2000.0, 2010.5, 2018.0, 2018.0}};
    const std::vector<Xyz> points = ShiftTest::CartesianSamples(grs, 1541, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.observed);
        const Record parameters = ParameterRecord(kParameters);
        const Record rates = ParameterRecord(kRates);
        const EpochRecord epochs = Epochs(c.mode, c.t0, c.t1, c.t2);
        CEllipsoid from = grs, to = itrf;
        auto shift = MakeDatumShiftAtEpoch(0, 0, parameters.data(), nullptr, rates.data(), epochs.data(), Entry(0),
                                           Entry(0), &from, &to, nullptr);
        ASSERT_NE(shift, nullptr);
        std::string definition = "+proj=helmert +convention=position_vector";
        const char* names[7] = {"x", "y", "z", "rx", "ry", "rz", "s"};
        for (int i = 0; i < 7; ++i)
            definition += std::string(" +") + names[i] + "=" + LegacyTest::Number(kParameters[i]) + " +d" + names[i] +
                          "=" + LegacyTest::Number(kRates[i]);
        definition += " +t_epoch=" + LegacyTest::Number(c.t0);
        std::string input;
        for (const Xyz& p : points)
            input += LegacyTest::Number(p.x) + " " + LegacyTest::Number(p.y) + " " + LegacyTest::Number(p.z) + " " +
                     LegacyTest::Number(c.observed) + "\n";
        const auto rows = OrvTest::RunToolOnLines("PROJ_NETWORK=OFF cct -d 9 " + definition, input);
        ASSERT_EQ(rows.size(), points.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            CCartesianPoint in(&from);
            in.Set(points[i].x, points[i].y, points[i].z);
            CCartesianPoint out(static_cast<const CEllipsoid*>(nullptr));
            shift->CartesianToCartesian(in, out);
            ASSERT_EQ(out.GetEllipsoid(), &to);
            worst = LegacyTest::Worse(worst, ShiftTest::Distance(ShiftTest::XyzOf(out), {rows[i][0], rows[i][1], rows[i][2]}));
        }
        EXPECT_LT(worst, 1e-6);
        std::printf("Helmert at epoch %.2f: %zu points, worst %.3g m from cct\n", c.observed, points.size(), worst);
    }
}
