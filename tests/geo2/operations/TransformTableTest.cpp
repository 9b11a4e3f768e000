#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>

#include "geo2/grids/BoundedShift.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/Grid.h"
#include "geo2/grids/GridFormats.h"
#include "geo2/grids/GridHeightShift.h"
#include "geo2/grids/GridPositionShift.h"
#include "geo2/grids/TinShift.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/GeographicOffset.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/Molodensky.h"
#include "geo2/operations/NorwayOffshore.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

static_assert(make_tag('f', 'l', '1', 'p') == 0x666C3170u);

// Supplies only what every transform must.
class bare_transform : public transform {
public:
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override { return out = in; }
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<bare_transform>(); }
    void inverse(std::unique_ptr<transform>& out) const override { out = std::make_unique<bare_transform>(); }
};

// The abstract bases with only their pure slots supplied.
class bare_molodensky : public molodensky_base {
public:
    bare_molodensky() : molodensky_base(datum_ellipsoid::wgs_84(), datum_ellipsoid::wgs_84(), {}) {}
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override { return out = in; }
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<bare_molodensky>(); }
    void inverse(std::unique_ptr<transform>& out) const override { out = std::make_unique<bare_molodensky>(); }
};

class bare_norway_offshore : public norway_offshore_base {
public:
    bare_norway_offshore() : norway_offshore_base(0) {}
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override { return out = in; }
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<bare_norway_offshore>(); }
    void inverse(std::unique_ptr<transform>& out) const override { out = std::make_unique<bare_norway_offshore>(); }
};

class bare_bounded_shift : public bounded_shift {
public:
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override { return out = in; }
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<bare_bounded_shift>(*this); }
    void inverse(std::unique_ptr<transform>& out) const override { clone(out); }
};

class bare_grid_shift : public grid_shift<height_grid, offset_height<double>> {
public:
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<bare_grid_shift>(*this); }
    void inverse(std::unique_ptr<transform>& out) const override { clone(out); }
    bool is_valid_value(const std::vector<double>& /*values*/) const override { return false; }
};

// A height grid reader of no file, in metres.
std::shared_ptr<grid_height_shift> height_shift_without_file() {
    gtx_loader reader;
    reader.set_unit_factor(0x00F0, 1.0, 0.0);
    return std::make_shared<grid_height_shift>(reader);
}

// Every class's row of codes, names, tags and kinds; each issue that builds
// a transform class adds its row here.
TEST(TransformTable, DescriptiveAnswers) {
    struct Row {
        std::shared_ptr<const transform> t;
        const std::type_info& type;
        std::int32_t method_code;
        std::string method_name;
        std::uint32_t tag;
        std::uint16_t source_kind;
        std::uint16_t target_kind;
    };
    const Row rows[] = {
        {std::make_shared<bare_transform>(), typeid(bare_transform), 0, "", 0x6E756C6Cu, 0, 0},
        {std::make_shared<identity>(), typeid(identity), 0, "", 0x6964656Eu, 0, 0},
        {std::make_shared<norway_offshore_1991>(0), typeid(norway_offshore_1991), 9620,
         "Norway Offshore Interpolation", 0x666E6F72u, 0x1011, 0x1011},
        {std::make_shared<reverse_norway_offshore_1991>(1), typeid(reverse_norway_offshore_1991), -9620,
         "Norway Offshore Interpolation", 0x726E6F72u, 0x1011, 0x1011},
        {std::make_shared<norway_offshore_2001>(2), typeid(norway_offshore_2001), 9920, "Norway Offshore 2001",
         0x666E6F31u, 0x1011, 0x1011},
        {std::make_shared<reverse_norway_offshore_2001>(3), typeid(reverse_norway_offshore_2001), -9920,
         "Norway Offshore 2001", 0x726E6F31u, 0x1011, 0x1011},
        {std::make_shared<bare_molodensky>(), typeid(bare_molodensky), 0, "", 0x6E756C6Cu, 0x0112, 0x0112},
        {std::make_shared<bare_norway_offshore>(), typeid(bare_norway_offshore), 0, "", 0x6E756C6Cu, 0x1011, 0x1011},
        {std::make_shared<molodensky>(datum_ellipsoid::international_1924(), datum_ellipsoid::wgs_84(),
                                      vertex<double>{-87, -98, -121}),
         typeid(molodensky), 9604, "Molodensky", 0x66736D6Fu, 0x0112, 0x0112},
        {std::make_shared<molodensky_abridged>(datum_ellipsoid::international_1924(), datum_ellipsoid::wgs_84(),
                                               vertex<double>{-87, -98, -121}, true),
         typeid(molodensky_abridged), 9605, "Abridged Molodensky", 0x66616D6Fu, 0x0112, 0x0112},
        {std::make_shared<geographic_offset>(vertex<double>{1e-5, 2e-5, 0}), typeid(geographic_offset), 9619,
         "Geographic2D Offsets", make_tag('g', 'o', 'f', 'f'), 0x0112, 0x0112},
        {std::make_shared<geographic_offset>(vertex<double>{1e-5, 2e-5, 10}), typeid(geographic_offset), 9660,
         "Geographic3D Offsets", make_tag('g', 'o', 'f', 'f'), 0x0112, 0x0112},
        {std::make_shared<offset_grid<height_grid>>(), typeid(offset_grid<height_grid>), 0, "", 0x63677264u, 0, 0},
        {std::make_shared<offset_grid<position_grid>>(), typeid(offset_grid<position_grid>), 0, "", 0x63677264u, 0,
         0},
        {std::make_shared<bare_bounded_shift>(), typeid(bare_bounded_shift), 0, "", 0x62647374u, 0, 0},
        {std::make_shared<bare_grid_shift>(), typeid(bare_grid_shift), 0, "", 0x67646372u, 0, 0},
        {height_shift_without_file(), typeid(grid_height_shift), 0, "", 0x67687374u, 0x00F0, 0x00F0},
        {std::make_shared<grid_position_shift>(grid_2d_loader()), typeid(grid_position_shift), 0, "", 0x67707374u, 0,
         0},
        {std::make_shared<tin_shift>(), typeid(tin_shift), 0, "", 0x6674696Eu, 0x1014, 0x1014},
        {std::make_shared<reverse_tin_shift>(), typeid(reverse_tin_shift), 0, "", 0x7274696Eu, 0x1014, 0x1014},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type.name());
        const transform& base = *r.t;
        EXPECT_EQ(base.type_info(), r.type) << "the dynamic class";
        EXPECT_EQ(base.method_code(), r.method_code);
        EXPECT_EQ(base.method_name(), r.method_name);
        EXPECT_EQ(base.tag(), r.tag);
        EXPECT_EQ(base.source_kind(), r.source_kind);
        EXPECT_EQ(base.target_kind(), r.target_kind);
        std::unique_ptr<transform> copy;
        base.clone(copy);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->type_info(), r.type);
        EXPECT_EQ(copy->tag(), r.tag);
    }
}

TEST(TransformTable, TagBytesMostSignificantFirst) {
    const std::uint32_t tag = make_tag('f', 'l', '1', 'p');
    EXPECT_EQ(tag, 0x666C3170u);
    EXPECT_EQ(tag >> 24, 0x66u);
    EXPECT_EQ(tag & 0xFF, 0x70u);
    EXPECT_EQ(make_tag('\xFF', 0, 0, 1), 0xFF000001u) << "high characters are not sign-extended";
}

TEST(TransformTable, CloneOfIdentityAppliesBitIdentically) {
    const identity id;
    std::unique_ptr<transform> copy;
    id.clone(copy);
    const vertex<double> points[] = {{0.1, -0.7, 12.5},
                                     {-0.0, 1e-300, -1e300},
                                     {std::numeric_limits<double>::quiet_NaN(), 3.0,
                                      std::numeric_limits<double>::infinity()}};
    for (const vertex<double>& p : points) {
        vertex<double> a, b;
        id.apply(a, p);
        copy->apply(b, p);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
        EXPECT_EQ(std::memcmp(&a, &p, sizeof a), 0);
    }
}

}  // namespace
