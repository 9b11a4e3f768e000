/*
 * Checks the longitude rotation and the operation that converts between geographic and geocentric
 * coordinates of one datum, for a Greenwich and a Paris prime meridian. Going forward, the
 * operation adds the meridian's longitude and then converts; in reverse it converts and then
 * subtracts. It also keeps its last points and answers a repeated or returning input from them, so
 * a test that wants a fresh computation has to call clear_points first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/grids/GeoError.h"
#include "geo2/operations/DatumOperations.h"
#include "geo2/operations/LongitudeRotation.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

TEST(LongitudeRotation, AddsWithoutWrappingAndInvertsTheLongitudeOnly) {
    const longitude_rotation r(0.5, 2.0, -3.0);
    EXPECT_EQ(r.method_code(), 9601);
    EXPECT_EQ(r.method_name(), "Longitude Rotation");
    EXPECT_EQ(r.tag(), make_tag('l', 'o', 'n', 'g'));
    EXPECT_EQ(r.source_kind(), 0x112);
    EXPECT_EQ(r.target_kind(), 0x112);
    vertex<double> out;
    EXPECT_EQ(r.apply(out, {3.0, 0.1, 5.0}), (vertex<double>{3.5, 2.1, 2.0})) << "beyond pi, not wrapped";
    std::unique_ptr<transform> inverse;
    r.inverse(inverse);
    // The inverse drops the other two increments: applied to (3.5, 2.1, 2.0) it gives (3.0, 2.1,
    // 2.0), so a round trip restores the longitude alone.
    EXPECT_EQ(static_cast<const longitude_rotation&>(*inverse).increments(), (vertex<double>{-0.5, 0, 0}));
    std::unique_ptr<transform> copy;
    r.clone(copy);
    EXPECT_EQ(static_cast<const longitude_rotation&>(*copy).increments(), (vertex<double>{0.5, 2.0, -3.0}));
}

class GeodeticDatumOperation : public ::testing::Test {
protected:
    // Members are initialized in the order of declaration, and the ones below are built from this
    // ellipsoid and the meridian, so these two must stay first.
    const datum_ellipsoid clarke = datum_ellipsoid::clarke_1880_ign();
    const datum_meridian paris = datum_meridian::paris();
    const double L = paris.longitude();
    geodetic_datum_operation greenwich{clarke, datum_meridian::greenwich()};
    geodetic_datum_operation rotated{geodetic_datum("NTF (Paris)", clarke, paris)};

    // The input carries the operation's own source name, so it is not treated as foreign. The
    // point is returned as a copy, which stays valid when a later call replaces the stored result.
    static vertex<double> forward(geodetic_datum_operation& op, const vertex<double>& p) {
        return op.forward(position_item(op.source().crs_name, kind_geographic, p)).point;
    }
    static vertex<double> reverse(geodetic_datum_operation& op, const vertex<double>& p) {
        return op.reverse(position_item(op.target().crs_name, kind_geocentric, p)).point;
    }
};

TEST_F(GeodeticDatumOperation, SidesAndNames) {
    EXPECT_EQ(greenwich.source().crs_name, "Clarke 1880 (IGN)");
    EXPECT_EQ(rotated.source().crs_name, "NTF (Paris)");
    EXPECT_EQ(rotated.target().crs_name, "NTF (Paris)");
    EXPECT_EQ(rotated.type(), 1);
    EXPECT_FALSE(greenwich.rotates());
    EXPECT_TRUE(rotated.rotates());
    EXPECT_EQ(rotated.rotation(), L);
    EXPECT_NEAR(L, 2.33722917 * std::numbers::pi / 180, 1e-10);
}

TEST_F(GeodeticDatumOperation, GreenwichDatumConvertsWithoutRotation) {
    const vertex<double> p{0.3, 0.8, 55.0};
    vertex<double> expected;
    geographic_to_geocentric(clarke).apply(expected, p);
    EXPECT_EQ(forward(greenwich, p), expected);
    const vertex<double> back = reverse(greenwich, expected);
    EXPECT_NEAR(back.x, p.x, 1e-15);
    EXPECT_NEAR(back.y, p.y, 1e-12);
    // The height limit is in metres, so 1e-4 allows a tenth of a millimetre.
    EXPECT_NEAR(back.z, p.z, 1e-4);
}

TEST_F(GeodeticDatumOperation, ParisMeridianRotatesOnTheWayInAndOut) {
    const vertex<double> on_paris = forward(rotated, {0.0, 0.85, 10.0});
    // Exact equality shows that the rotation is a plain addition ahead of the same conversion: 0 +
    // L enters it just as L does.
    EXPECT_EQ(on_paris, forward(greenwich, {L, 0.85, 10.0}));
    // Without its stored points the reverse computes anew.
    rotated.clear_points();
    const vertex<double> back = reverse(rotated, on_paris);
    EXPECT_NEAR(back.x, 0.0, 1e-15);
    EXPECT_NEAR(back.y, 0.85, 1e-12);

    // Beyond pi after the rotation: passed on unwrapped, the same point.
    const double lon = std::numbers::pi - L / 2;
    const vertex<double> far = forward(rotated, {lon, -0.4, 0.0});
    const vertex<double> wrapped = forward(greenwich, {lon + L - 2 * std::numbers::pi, -0.4, 0.0});
    EXPECT_NEAR(far.x, wrapped.x, 1e-8);
    EXPECT_NEAR(far.y, wrapped.y, 1e-8);
    EXPECT_NEAR(far.z, wrapped.z, 1e-8);
    // The stored input comes back; computed anew, the longitude leaves
    // atan2's range relative to Paris and is not wrapped either.
    EXPECT_EQ(reverse(rotated, far).x, lon);
    rotated.clear_points();
    // The conversion gives a Greenwich longitude of lon + L - 2π, and subtracting L leaves lon -
    // 2π, below -π.
    EXPECT_NEAR(reverse(rotated, far).x, lon - 2 * std::numbers::pi, 1e-12);
}

TEST_F(GeodeticDatumOperation, RepeatedPointReturnsTheStoredResult) {
    const vertex<double> p{0.02, 0.81, 120.0};
    const vertex<double> first = forward(rotated, p);
    // 1e-12 rad is inside the tolerance box; computing it anew would move
    // the result by micrometres.
    const vertex<double> second = forward(rotated, {p.x + 1e-12, p.y, p.z});
    EXPECT_EQ(second, first);
    // A step of 1e-9 rad, a few millimetres on the ground, is outside the box, so the edge lies
    // between 1e-12 and 1e-9.
    const vertex<double> third = forward(rotated, {p.x + 1e-9, p.y, p.z});
    EXPECT_NE(third, first);
}

TEST_F(GeodeticDatumOperation, CopiesAndForeignInput) {
    std::unique_ptr<operation> copy;
    rotated.clone(copy);
    auto& c = static_cast<geodetic_datum_operation&>(*copy);
    EXPECT_TRUE(c.rotates());
    EXPECT_EQ(forward(c, {0.0, 0.85, 10.0}), forward(rotated, {0.0, 0.85, 10.0}));

    // Mode 3 answers an input from another reference system with an exception. Mode 2, set below,
    // lets the call return but gives NaN coordinates; there the name fits and the kind does not,
    // as the reverse expects geocentric input.
    rotated.input_policy().set_mode(3);
    EXPECT_THROW(rotated.forward(position_item("ED50", kind_geographic, {0, 0, 0})), geo_error);
    rotated.input_policy().set_mode(2);
    const position_item& out = rotated.reverse(position_item("NTF (Paris)", kind_projected, {1, 2, 3}));
    EXPECT_TRUE(std::isnan(out.point.x));
}

}  // namespace
