/*
 * Checks a list that runs a point through its member transforms in order and can itself be
 * inverted, cloned and nested. A small local transform, which doubles x and refuses to be
 * inverted, serves as probe: its live count shows who owns which copy, and its exception shows
 * what a failed inversion leaves behind. The other cases use real rotations, offsets, affine
 * matrices and geocentric conversions, and compare the list with the same members applied by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geo2/grids/GeoError.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/Affine.h"
#include "geo2/operations/LongitudeRotation.h"
#include "geo2/projections/Geocentric.h"
#include "geo2/projections/TransformList.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

// A member without an inverse, and one that counts its live copies.
struct one_way : transform {
    static inline int alive = 0;
    one_way() { ++alive; }
    // Counts copies too, because clone goes through here and the destructor lowers the count for
    // each object, however it was made.
    one_way(const one_way& o) : transform(o) { ++alive; }
    ~one_way() override { --alive; }
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        out = {in.x * 2, in.y, in.z};
        return out;
    }
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<one_way>(*this); }
    void inverse(std::unique_ptr<transform>&) const override { throw geo_error("geo2::one_way has NO inverse"); }
};

TEST(Combine, EmptyPassesThePointAndReportsNoKinds) {
    const combine c;
    vertex<double> out;
    EXPECT_EQ(c.apply(out, {1, 2, 3}), (vertex<double>{1, 2, 3}));
    EXPECT_EQ(c.source_kind(), 0);
    EXPECT_EQ(c.target_kind(), 0);
    EXPECT_EQ(c.method_code(), 0);
    EXPECT_EQ(c.method_name(), "");
    EXPECT_EQ(c.tag(), make_tag('c', 'o', 'm', 'b'));
    EXPECT_TRUE(combine::make()->empty());
    std::unique_ptr<transform> inverse;
    c.inverse(inverse);
    EXPECT_EQ(inverse->apply(out, {4, 5, 6}), (vertex<double>{4, 5, 6}));
}

TEST(Combine, AppliesInOrderAndInvertsInReverseOrder) {
    const datum_ellipsoid e = datum_ellipsoid::grs_1980();
    const longitude_rotation a(0.5);
    const geographic_to_geocentric b(e);
    const combine c(a, b);
    EXPECT_EQ(c.source_kind(), 0x0112);
    EXPECT_EQ(c.target_kind(), 0x1011);

    const vertex<double> p{0.1, 0.7, 10.0};
    vertex<double> step;
    vertex<double> expected;
    // Nesting works because apply returns its output argument, so the rotated point in step feeds
    // the geocentric conversion.
    b.apply(expected, a.apply(step, p));
    vertex<double> out;
    EXPECT_EQ(c.apply(out, p), expected);

    std::unique_ptr<transform> inverse;
    c.inverse(inverse);
    const auto& inv = static_cast<const combine&>(*inverse);
    ASSERT_EQ(inv.size(), 2u);
    EXPECT_EQ(inv[0].type_info(), typeid(geocentric_to_geographic));
    EXPECT_EQ(inv[1].type_info(), typeid(longitude_rotation));
    inverse->apply(out, expected);
    // x and y are radians and z is metres, hence the much wider bound on the height.
    EXPECT_NEAR(out.x, p.x, 1e-14);
    EXPECT_NEAR(out.y, p.y, 1e-12);
    EXPECT_NEAR(out.z, p.z, 1e-4);
}

TEST(Combine, InvertTwiceRestoresOrderAndClasses) {
    const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    combine c(std::make_unique<longitude_rotation>(0.1), std::make_unique<geographic_to_geocentric>(e),
              std::make_unique<affine>(matrix4::translation(1, 2, 3)));
    c.invert();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].type_info(), typeid(affine));
    EXPECT_EQ(c[1].type_info(), typeid(geocentric_to_geographic));
    EXPECT_EQ(c[2].type_info(), typeid(longitude_rotation));
    // The matrix keeps its translation in row 3, so inverting the shift (1, 2, 3) puts -1 in
    // m[3][0].
    EXPECT_EQ(static_cast<const affine&>(c[0]).matrix().m[3][0], -1.0);
    c.invert();
    EXPECT_EQ(c[0].type_info(), typeid(longitude_rotation));
    EXPECT_EQ(c[1].type_info(), typeid(geographic_to_geocentric));
    EXPECT_EQ(c[2].type_info(), typeid(affine));
    EXPECT_EQ(static_cast<const longitude_rotation&>(c[0]).increments().x, 0.1);
}

TEST(Combine, ReferencesAreClonedAndListsCopied) {
    {
        const one_way w;
        const offset o({1, 0, 0});
        combine c(w, o, w);
        EXPECT_EQ(one_way::alive, 3) << "two clones beside the original";
        vertex<double> out;
        // x goes 1 to 2 through w, to 3 through the offset and to 6 through w again; another order
        // would give another number.
        EXPECT_EQ(c.apply(out, {1, 0, 0}), (vertex<double>{6, 0, 0}));
        EXPECT_EQ(o.vector(), (vertex<double>{1, 0, 0}));
        EXPECT_EQ(w.apply(out, {1, 0, 0}), (vertex<double>{2, 0, 0}));

        std::vector<std::unique_ptr<transform>> list;
        list.push_back(std::make_unique<offset>(vertex<double>{0, 1, 0}));
        list.push_back(std::make_unique<one_way>());
        c.assign(list);
        // The three are w, the object still owned by list, and the clone held by c: assign clones
        // and leaves list usable for the constructor below.
        EXPECT_EQ(one_way::alive, 3) << "the old members are gone, one clone came";
        EXPECT_EQ(c.size(), 2u);
        combine from_list(list);
        c.push_back(std::unique_ptr<transform>());
        c.push_back(o);
        EXPECT_EQ(c.size(), 3u) << "a null member is not added";
        // The point becomes (1, 2, 1), then (2, 2, 1), then (3, 2, 1) with the offset that was
        // pushed last.
        EXPECT_EQ(c.apply(out, {1, 1, 1}), (vertex<double>{3, 2, 1}));

        std::unique_ptr<transform> copy;
        c.clone(copy);
        EXPECT_EQ(copy->apply(out, {1, 1, 1}), (vertex<double>{3, 2, 1}));
    }
    EXPECT_EQ(one_way::alive, 0);
}

TEST(Combine, MemberFailuresPassThrough) {
    const combine c(offset({1, 1, 1}), one_way());
    std::unique_ptr<transform> inverse;
    EXPECT_THROW(c.inverse(inverse), geo_error);
    // invert works in place, so it runs on a copy that can be inspected after the throw.
    combine d(c);
    EXPECT_THROW(d.invert(), geo_error);
    EXPECT_EQ(d.size(), 2u) << "a failed invert leaves the list as it was";
    EXPECT_EQ(d[0].type_info(), typeid(offset));
}

}  // namespace
