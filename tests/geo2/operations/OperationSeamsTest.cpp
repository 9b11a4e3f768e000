#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geo2/operations/Affine.h"
#include "geo2/operations/DatumOperations.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/operations/Transformation.h"
#include "tests/geo2/support/TestOwner.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

// Counts the operations alive, so that a leaked or doubly deleted cache shows.
class counted_operation : public operation {
public:
    static inline int alive = 0;
    explicit counted_operation(int id) : operation(0x1014, 0x1014, "a", "b", 0), id(id) { ++alive; }
    counted_operation(const counted_operation& o) : operation(o), id(o.id + 100) { ++alive; }
    ~counted_operation() override { --alive; }
    void release() override {}
    void clone(std::unique_ptr<operation>& out) const override { out = std::make_unique<counted_operation>(*this); }
    position_item& forward(const position_item&) override { return target_; }
    position_item& reverse(const position_item&) override { return source_; }
    int id;
};

int id_of(const operation* op) { return op == nullptr ? -1 : static_cast<const counted_operation*>(op)->id; }

class counting_builder : public operation_builder {
public:
    int next = 1;
    void new_operation(std::unique_ptr<Orv::geo2::operation>& out) const override {
        out = std::make_unique<counted_operation>(next);
    }
    std::int32_t operation_type() const override { return 0; }
    void advance() { ++next; }
};

TEST(OperationBuilder, CacheRules) {
    ASSERT_EQ(counted_operation::alive, 0);
    {
        counting_builder a;
        EXPECT_EQ(a.cached_operation(), nullptr);
        EXPECT_EQ(id_of(a.operation()), 1);
        EXPECT_EQ(id_of(a.cached_operation()), 1);
        a.advance();
        EXPECT_EQ(id_of(a.operation()), 2) << "a new operation replaces the cached one";
        EXPECT_EQ(counted_operation::alive, 1) << "and the old one is deleted";

        const counting_builder copy(a);
        EXPECT_EQ(copy.cached_operation(), nullptr) << "a copy starts empty";

        counting_builder target;
        target.operation();
        EXPECT_EQ(counted_operation::alive, 2);
        target = a;
        EXPECT_EQ(id_of(target.cached_operation()), 102) << "copy assignment clones the source's";
        EXPECT_NE(target.cached_operation(), a.cached_operation());
        EXPECT_EQ(counted_operation::alive, 2) << "and deletes its own";

        counting_builder empty;
        target = empty;
        EXPECT_EQ(target.cached_operation(), nullptr);
        EXPECT_EQ(counted_operation::alive, 1);
        target.operation();
        EXPECT_EQ(counted_operation::alive, 2);
        target.reset_operation();
        EXPECT_EQ(target.cached_operation(), nullptr);
        EXPECT_EQ(counted_operation::alive, 1) << "reset_operation deletes it";
        target.reset_operation();

        const counting_builder& same = a;
        a = same;  // self-assignment keeps the cache
        EXPECT_EQ(id_of(a.cached_operation()), 2);

        Orv::geo2::operation* held = a.cached_operation();
        counting_builder moved(std::move(a));
        EXPECT_EQ(moved.cached_operation(), held) << "a move takes the cache";
        EXPECT_EQ(a.cached_operation(), nullptr);  // NOLINT
        EXPECT_EQ(counted_operation::alive, 1);
    }
    EXPECT_EQ(counted_operation::alive, 0) << "the builders delete their operations";
}

TEST(PositionItem, IsNearIsStrictPerAxis) {
    position_item p("grid", 0x1014);
    p.point = {100.0, 200.0, 10.0};
    p.tolerance = 0.5;
    struct Case {
        vertex<double> q;
        bool near;
    };
    const Case cases[] = {
        {{100.0, 200.0, 10.0}, true},  {{100.49, 199.51, 10.49}, true}, {{100.5, 200.0, 10.0}, false},
        {{100.0, 199.5, 10.0}, false}, {{100.0, 200.0, 9.5}, false},     {{99.0, 200.0, 10.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.q.x << " " << c.q.y << " " << c.q.z);
        EXPECT_EQ(p.is_near(c.q), c.near);
    }
    p.tolerance = 0.0;
    EXPECT_FALSE(p.is_near(p.point));
}

using OrvTest::test_owner;

TEST(VerticalDatumOperation, KeepsTheModelsOperations) {
    counting_builder first, second;
    second.next = 7;
    const vertical_datum_operation op({&first, nullptr, &second});
    EXPECT_EQ(op.source().kind, 0x1014);
    EXPECT_EQ(op.target().kind, 0x1024);
    EXPECT_EQ(op.source().crs_name, "");
    ASSERT_EQ(op.operations().size(), 2u);
    EXPECT_EQ(op.operations()[0], first.cached_operation());
    EXPECT_EQ(op.operations()[1], second.cached_operation());
    EXPECT_EQ(id_of(op.operations()[1]), 7);
}

TEST(VerticalDatumOperation, AddAndRemove) {
    test_owner owner;
    counted_operation a(1), b(2);
    vertical_datum_operation op(std::vector<operation_builder*>{});
    op.set_owner(&owner);

    op.add_operation(nullptr);
    EXPECT_TRUE(op.operations().empty());
    op.add_operation(&a);
    EXPECT_EQ(a.owner(), &owner) << "the added operation gets the owner";
    op.add_operation(&b);
    op.add_operation(&a);
    EXPECT_EQ(op.operations(), (std::vector<operation*>{&a, &b, &a}));

    op.remove_operation(nullptr);
    EXPECT_EQ(op.operations().size(), 3u);
    op.remove_operation(&a);
    EXPECT_EQ(op.operations(), (std::vector<operation*>{&b})) << "every equal entry goes";
    EXPECT_EQ(op.operations().capacity(), 1u);
    op.remove_operation(&b);
    EXPECT_TRUE(op.operations().empty());
    EXPECT_EQ(op.operations().capacity(), 0u) << "storage released when emptied";
    op.remove_operation(&b);
    EXPECT_TRUE(op.operations().empty());
}

// A transform whose copies and inverses can be told apart and counted.
class offset_transform : public transform {
public:
    static inline int alive = 0;
    explicit offset_transform(double dx) : dx(dx) { ++alive; }
    offset_transform(const offset_transform& o) : transform(o), dx(o.dx) { ++alive; }
    ~offset_transform() override { --alive; }
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        out = {in.x + dx, in.y, in.z};
        return out;
    }
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<offset_transform>(*this); }
    void inverse(std::unique_ptr<transform>& out) const override { out = std::make_unique<offset_transform>(-dx); }
    const std::type_info& type_info() const override { return typeid(offset_transform); }
    double dx;
};

double dx_of(const transform* t) { return static_cast<const offset_transform*>(t)->dx; }

TEST(EngineeringDatumOperation, HoldsCloneAndInverseOfTheGrid) {
    ASSERT_EQ(offset_transform::alive, 0);
    {
        const offset_transform grid(5.0);
        engineering_datum_operation op(&grid);
        EXPECT_EQ(op.source().kind, 0x1014);
        EXPECT_EQ(op.target().kind, 0x1018);
        ASSERT_NE(op.grid(), nullptr);
        EXPECT_NE(op.grid(), &grid);
        EXPECT_EQ(dx_of(op.grid()), 5.0);
        EXPECT_EQ(dx_of(op.inverse_grid()), -5.0);
        EXPECT_EQ(offset_transform::alive, 3);

        const offset_transform other(2.0);
        op.set_grid(&other);
        EXPECT_EQ(dx_of(op.grid()), 2.0);
        EXPECT_EQ(dx_of(op.inverse_grid()), -2.0);
        EXPECT_EQ(offset_transform::alive, 4) << "the earlier ones are deleted";

        op.set_grid(op.grid());  // its own grid
        EXPECT_EQ(dx_of(op.grid()), 2.0);

        std::unique_ptr<operation> copy;
        op.clone(copy);
        auto* c = static_cast<engineering_datum_operation*>(copy.get());
        EXPECT_NE(c->grid(), op.grid());
        EXPECT_EQ(dx_of(c->inverse_grid()), -2.0);

        op.set_grid(nullptr);
        EXPECT_EQ(op.grid(), nullptr);
        EXPECT_EQ(op.inverse_grid(), nullptr);
        const engineering_datum_operation none(nullptr);
        EXPECT_EQ(none.grid(), nullptr);
        EXPECT_EQ(none.inverse_grid(), nullptr);
    }
    EXPECT_EQ(offset_transform::alive, 0);
}

TEST(DatumOperations, SidesAndHeldValues) {
    const geodetic_datum_operation geodetic("WGS 84", 6378137.0, 0.0066943799901413165, 0.0);
    EXPECT_EQ(geodetic.type(), 1);
    EXPECT_EQ(geodetic.source().kind, 0x112);
    EXPECT_EQ(geodetic.target().kind, 0x1011);
    EXPECT_EQ(geodetic.source().crs_name, "WGS 84");
    EXPECT_EQ(geodetic.target().crs_name, "WGS 84");
    EXPECT_FALSE(geodetic.rotates());
    const geodetic_datum_operation paris("NTF (Paris)", 6378249.2, 0.006803487646, 0.04079234433198);
    EXPECT_TRUE(paris.rotates());
    EXPECT_EQ(paris.rotation(), 0.04079234433198);

    struct matrix_operation : transformation_operation {
        using transformation_operation::transformation_operation;
        void release() override {}
        void clone(std::unique_ptr<Orv::geo2::operation>& out) const override {
            out = std::make_unique<matrix_operation>(*this);
        }
        position_item& forward(const position_item&) override { return target_; }
        position_item& reverse(const position_item&) override { return source_; }
    };
    const matrix_operation t(4, 0x1011, "ED50", "WGS 84");
    EXPECT_EQ(t.type(), 4);
    EXPECT_EQ(t.source().kind, 0x1011);
    EXPECT_EQ(t.target().kind, 0x1011);
    EXPECT_EQ(t.source().crs_name, "ED50");
    EXPECT_EQ(t.target().crs_name, "WGS 84");
}

// A grid transformation that knows its own method.
class ntv2_like : public transformation {
public:
    ntv2_like() : transformation(0x112) {}
    void new_operation(std::unique_ptr<Orv::geo2::operation>& out) const override {
        out = std::make_unique<counted_operation>(0);
    }
    std::int32_t operation_type() const override { return 6; }
    void clone(std::unique_ptr<transformation>& out) const override { out = std::make_unique<ntv2_like>(*this); }
    void make_transform(std::unique_ptr<transform>& out) const override { out = std::make_unique<offset_transform>(0); }
    bool is_null() const override { return false; }
    void swap_direction() override {}
    std::int32_t method_code() const override { return 9615; }
    std::string own_method_name() const override { return "NTv2"; }
    void set_default_units() override {}
    void reset_area() override {}
    double value(transformation_parameter_id_t) const override { return 0; }
    int set_value(transformation_parameter_id_t, double, int) override { return 0; }
    int set_text(transformation_parameter_id_t, const std::string&, int) override { return 0; }
    std::string text(transformation_parameter_id_t) const override { return {}; }
    std::int32_t kind(transformation_parameter_id_t) const override { return 0; }
    void update() override {}
    bool is_special(transformation_parameter_id_t) const override { return false; }
};

TEST(Transformation, MethodAnswersFromTheOperationSideWhenNothingIsStored) {
    ntv2_like t;
    EXPECT_EQ(t.coordinate_kind(), 0x112);
    EXPECT_EQ(t.method_name(), "NTv2");
    EXPECT_EQ(t.method_authority(), authority("EPSG", 9615));

    t.set_method_authority(authority("", 42));  // no name: not a stored authority
    EXPECT_EQ(t.method_authority(), authority("EPSG", 9615));
    t.set_method_authority(authority("ORV", 7));
    t.set_method_name("my grid");
    EXPECT_EQ(t.method_name(), "my grid");
    EXPECT_EQ(t.method_authority(), authority("ORV", 7));

    const method_item& as_item = t;  // through the item's slots as well
    EXPECT_EQ(as_item.method_name(), "my grid");

    t.operation();
    const ntv2_like copy(t);
    EXPECT_EQ(copy.cached_operation(), nullptr);
    EXPECT_EQ(copy.method_name(), "my grid");
}

TEST(LocalGrid, StoresTheDefinitionWithItsMethod) {
    engineering_grid grid;
    EXPECT_EQ(grid.name(), "");
    EXPECT_EQ(grid.calculation_method(), 0) << "undefined by default";
    EXPECT_EQ(grid.count(), 50);

    grid.set_origin_scale_azimuth({1, 2, 3}, {4, 5, 6}, {1, 1, 1}, {0.9996, 0.9996, 1}, 0.1, 0.2);
    EXPECT_EQ(grid.calculation_method(), 1);
    EXPECT_EQ(grid.global_origin(), (vertex<double>{4, 5, 6}));
    EXPECT_EQ(grid.global_scale().x, 0.9996);
    EXPECT_EQ(grid.local_azimuth(), 0.1);
    EXPECT_EQ(grid.global_azimuth(), 0.2);

    grid.set_two_points({0, 0, 0}, {100, 0, 0}, {5000, 6000, 0}, {5100, 6001, 0});
    EXPECT_EQ(grid.calculation_method(), 2);
    EXPECT_EQ(grid.local_to(), (vertex<double>{100, 0, 0}));
    EXPECT_EQ(grid.global_to(), (vertex<double>{5100, 6001, 0}));

    std::unique_ptr<transform> copy;
    grid.clone(copy);
    EXPECT_EQ(static_cast<engineering_grid&>(*copy).global_origin(), (vertex<double>{5000, 6000, 0}));
}

TEST(Affine, MakeHelmertAffineIsSetHelmert) {
    affine a;
    make_helmert_affine(a, -82.981, -99.719, -110.709, 5.076e-7, -1.503e-7, -3.898e-7, -3.143e-7, 0);
    affine b;
    b.set_helmert({-82.981, -99.719, -110.709}, {5.076e-7, -1.503e-7, -3.898e-7}, -3.143e-7, 0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(a.matrix().m[i][j], b.matrix().m[i][j]);
    EXPECT_EQ(a.method_code(), 9624);
    EXPECT_EQ(a.tag(), make_tag('a', 'f', 'f', 'p'));
    EXPECT_EQ(a.tag(), 0x61666670u);
    std::unique_ptr<transform> copy;
    a.clone(copy);
    EXPECT_EQ(static_cast<affine&>(*copy).matrix().m[3][2], -110.709);
}

}  // namespace
