// The vertical datum operation (sum of model height differences, the owner
// bringing a point to each model's side, nodes, finds, the shared list of a
// clone) and the engineering datum operation (kind switching, with and
// without a local grid).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/grids/GeoError.h"
#include "geo2/operations/DatumOperations.h"
#include "geo2/operations/LocalGrid.h"
#include "tests/geo2/support/TestOwner.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

constexpr std::uint16_t kEllipsoidal = 0x1014;
constexpr std::uint16_t kGravity = 0x1024;

// A model of CRS "A": its height becomes z + shift + slope * z, so that a
// model evaluated at a partly corrected height gives another difference.
// It can mark its result or throw, and counts its runs. Of any kind like a
// fixed shift, or of one kind only, when its input policy takes the rest.
class height_model : public operation {
public:
    height_model(double shift, double slope, std::uint16_t mark = 0, bool throws = false)
        : operation(kEllipsoidal, kEllipsoidal, "A", "A", 13),
          shift_(shift),
          slope_(slope),
          mark_(mark),
          throws_(throws) {}
    height_model(std::uint16_t kind, std::int32_t crs_id, double shift)
        : operation(kind, kind, "A", "A", 13), shift_(shift), slope_(0.0), mark_(0), throws_(false), strict_(true) {
        set_crs_id(crs_id);
    }

    void release() override {}
    void clone(std::unique_ptr<operation>& out) const override { out = std::make_unique<height_model>(*this); }
    position_item& forward(const position_item& p) override {
        ++runs;
        if (throws_) throw geo_error("model failed");
        if (!matches_source(p)) return refuse_input(p, target_);
        source_.point = p.point;
        target_.point = p.point;
        target_.point.z = p.point.z + shift_ + slope_ * p.point.z;
        target_.set_mask = static_cast<std::uint16_t>(mask_point | mark_);
        return target_;
    }
    position_item& reverse(const position_item& p) override { return forward(p); }
    bool matches_source(const position_item& p) const override {
        return strict_ ? source_.matches(p) : source_.same_crs(p);
    }

    int runs = 0;

private:
    double shift_, slope_;
    std::uint16_t mark_;
    bool throws_;
    bool strict_ = false;
};

vertical_datum_operation Vertical(const std::vector<operation*>& models) {
    vertical_datum_operation op(std::vector<operation_builder*>{});
    op.set_crs_name("A");
    for (operation* m : models) op.add_operation(m);
    return op;
}

TEST(VerticalDatumOperation, SumsTheModelsAtTheInputPoint) {
    struct Case {
        const char* name;
        std::vector<height_model> models;
        double z, forward_z, reverse_z;
        std::uint16_t flags;
        std::vector<int> runs;  // of each model after both directions
    };
    // At z = 100: +1 and +10 (0.1 of the input height, not of 101).
    const Case cases[] = {
        {"no models", {}, 100.0, 100.0, 100.0, mask_point, {}},
        {"one model", {height_model(-2.5, 0.0)}, 100.0, 97.5, 102.5, mask_point, {2}},
        {"two models each at the input", {height_model(1.0, 0.0), height_model(0.0, 0.1)}, 100.0, 111.0, 89.0,
         mask_point, {2, 2}},
        {"the second of three throws", {height_model(1.0, 0.0), height_model(2.0, 0.0, 0, true), height_model(4.0, 0.0)},
         100.0, 100.0, 100.0, 0x020F, {2, 2, 0}},
        {"the second of three is outside its grid",
         {height_model(1.0, 0.0), height_model(2.0, 0.0, 0x0200), height_model(4.0, 0.0)}, 100.0, 100.0, 100.0,
         0x020F, {2, 2, 0}},
        {"the first is outside", {height_model(1.0, 0.0, 0x0100), height_model(4.0, 0.0)}, 100.0, 100.0, 100.0,
         0x010F, {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<height_model> models = c.models;
        std::vector<operation*> list;
        for (auto& m : models) list.push_back(&m);
        vertical_datum_operation op = Vertical(list);

        const position_item up = op.forward(position_item("A", kEllipsoidal, {10.0, 20.0, c.z}));
        EXPECT_EQ(up.kind, kGravity);
        EXPECT_EQ(up.point.x, 10.0);
        EXPECT_EQ(up.point.y, 20.0);
        EXPECT_DOUBLE_EQ(up.point.z, c.forward_z);
        EXPECT_EQ(up.set_mask, c.flags);

        const position_item down = op.reverse(position_item("A", kGravity, {10.0, 20.0, c.z}));
        EXPECT_EQ(down.kind, kEllipsoidal);
        EXPECT_DOUBLE_EQ(down.point.z, c.reverse_z);
        EXPECT_EQ(down.set_mask, c.flags);
        for (std::size_t i = 0; i < models.size(); ++i) EXPECT_EQ(models[i].runs, c.runs[i]) << "model " << i;
    }
}

TEST(VerticalDatumOperation, KindsOfEachSide) {
    vertical_datum_operation op = Vertical({});
    const struct {
        std::uint16_t in;
        bool forward;
        std::uint16_t out;
    } cases[] = {
        {0x1014, true, 0x1024}, {0x0112, true, 0x0122}, {0x1024, false, 0x1014}, {0x0122, false, 0x0112},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.in);
        const position_item p("A", c.in, {1.0, 2.0, 3.0});
        EXPECT_EQ(c.forward ? op.matches_source(p) : op.matches_target(p), true);
        EXPECT_EQ(c.forward ? op.matches_target(p) : op.matches_source(p), false);
        const position_item& r = op.convert(p);
        EXPECT_EQ(r.kind, c.out);
        EXPECT_EQ(r.point.z, 3.0);
        EXPECT_EQ(r.set_mask, mask_point);
    }
    // Another CRS goes to the input policy: passed, but not a result.
    const position_item other("B", 0x1014, {1.0, 2.0, 3.0});
    EXPECT_FALSE(op.forward(other).holds_point());
    EXPECT_EQ(&op.convert(other), &other) << "convert leaves it alone";
}

TEST(VerticalDatumOperation, NodesFindsAndOwner) {
    OrvTest::test_owner owner;
    height_model first(1.0, 0.0), second(2.0, 0.0);
    vertical_datum_operation op = Vertical({&first, &second});
    op.set_crs_id(4);

    EXPECT_EQ(op.assign_nodes(10), 16);
    EXPECT_EQ(op.source_node(), 10);
    EXPECT_EQ(first.source_node(), 11);
    EXPECT_EQ(first.target_node(), 12);
    EXPECT_EQ(second.source_node(), 13);
    EXPECT_EQ(second.target_node(), 14);
    EXPECT_EQ(op.target_node(), 15);
    EXPECT_EQ(Vertical({}).assign_nodes(10), 12) << "without models the base numbering";

    EXPECT_EQ(op.find(2, 0x1011, 4), &op) << "the kind is not looked at";
    EXPECT_EQ(op.find(2, 0x1024, 5), nullptr);
    EXPECT_EQ(op.find(1, 0x1014, 4), nullptr);
    EXPECT_EQ(op.find(2, 0x0112, std::string("A")), &op);
    EXPECT_EQ(op.find(2, 0x0112, std::string("B")), nullptr);
    EXPECT_EQ(op.find_crs(2, 4), &op);
    EXPECT_EQ(op.find_crs(3, 4), nullptr);

    op.set_owner(&owner);
    EXPECT_EQ(first.owner(), &owner);
    EXPECT_EQ(second.owner(), &owner);

    op.forward(position_item("A", 4, kEllipsoidal, {0.0, 0.0, 5.0}));
    ASSERT_TRUE(first.target().holds_point());
    op.clear_points();
    EXPECT_FALSE(op.target().holds_point());
    EXPECT_FALSE(first.target().holds_point()) << "the models' points go too";
    EXPECT_FALSE(second.target().holds_point());
}

TEST(VerticalDatumOperation, RemovingAndCloning) {
    height_model a(1.0, 0.0), b(2.0, 0.0), absent(3.0, 0.0);
    vertical_datum_operation op = Vertical({&a, &b, &a});

    std::unique_ptr<operation> copy;
    op.clone(copy);
    auto& clone = static_cast<vertical_datum_operation&>(*copy);
    EXPECT_EQ(clone.operations(), op.operations()) << "the same sub-operations";
    EXPECT_EQ(clone.forward(position_item("A", kEllipsoidal, {0.0, 0.0, 0.0})).point.z, 4.0);

    op.remove_operation(&absent);
    EXPECT_EQ(op.operations(), (std::vector<operation*>{&a, &b, &a}));
    op.remove_operation(&a);
    EXPECT_EQ(op.operations(), (std::vector<operation*>{&b})) << "both occurrences";
    EXPECT_EQ(op.operations().capacity(), 1u);
    EXPECT_EQ(clone.operations().size(), 3u) << "the clone's list is its own";

    clone.clear_operations();
    EXPECT_TRUE(clone.operations().empty());
    EXPECT_EQ(op.operations(), (std::vector<operation*>{&b}));
    op.release();
    EXPECT_TRUE(op.operations().empty());
}

// A model of another kind: the owner brings the point to the model's
// side, and the difference is taken there; a point the owner cannot bring
// is refused by the model and ends the sum.
TEST(VerticalDatumOperation, RunsEachModelThroughTheOwner) {
    const ellipsoid wgs = ellipsoid::from_eccentricity_squared(6378137.0, 0.0066943799901413165);
    OrvTest::test_owner owner;
    owner.add_datum("A", 0, wgs);
    geodetic_datum_operation datum("A", wgs.a(), wgs.e2(), 0.0);
    datum.set_crs_id(0);
    const position_item p("A", 0, 0x0112, {0.1, 0.2, 50.0});
    const double geocentric_z = datum.forward(p).point.z;

    height_model reached(0x1011, 0, -7.0);
    height_model unreachable(0x1011, 9, -7.0);
    const struct {
        const char* name;
        height_model* model;
        double z;
        bool valid;
    } cases[] = {
        {"converted by the owner", &reached, geocentric_z - 7.0, true},
        {"another datum", &unreachable, 50.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vertical_datum_operation op = Vertical({});
        op.set_crs_id(0);
        op.set_owner(&owner);
        op.add_operation(c.model);
        const position_item& r = op.forward(p);
        EXPECT_EQ(r.kind, 0x0122);
        EXPECT_NEAR(r.point.z, c.z, 1e-6);
        EXPECT_EQ(r.holds_point(), c.valid);
        EXPECT_EQ(c.model->runs, 1);
    }
}

TEST(EngineeringDatumOperation, WithoutAGridEveryPointIsItself) {
    engineering_datum_operation op(nullptr);
    EXPECT_EQ(op.type(), 3);
    const struct {
        std::uint16_t in;
        bool forward;
        std::uint16_t source, target;
    } cases[] = {
        {0x1014, true, 0x1014, 0x101C},
        {0x1034, true, 0x1034, 0x103C},
        {0x101C, false, 0x1014, 0x101C},
        {0x1018, false, 0x1010, 0x1018},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.in);
        const position_item p("any", c.in, {500000.0, 6000000.0, 12.0});
        const position_item& r = c.forward ? op.forward(p) : op.reverse(p);
        EXPECT_EQ(r.point, p.point);
        EXPECT_TRUE(r.holds_point());
        EXPECT_EQ(op.source().kind, c.source);
        EXPECT_EQ(op.target().kind, c.target);
    }
}

TEST(EngineeringDatumOperation, LocalGridBothWays) {
    const engineering_grid grid({1000.0, 2000.0, 0.0}, {500000.0, 6000000.0, 0.0}, {1.0, 1.0, 1.0},
                                {1.0, 1.0, 1.0}, 0.3, 0.0);
    engineering_datum_operation op(&grid);
    op.set_crs_name("P");
    const vertex<double> en{500123.25, 6000456.5, 7.0};
    const position_item& local = op.forward(position_item("P", 0x1014, en));
    EXPECT_EQ(local.kind, 0x101C);
    EXPECT_TRUE(local.holds_point());
    vertex<double> expected;
    grid.apply(expected, en);
    EXPECT_EQ(local.point, expected);
    EXPECT_TRUE(op.matches_target(local));

    const position_item& back = op.reverse(position_item("P", 0x101C, local.point));
    EXPECT_EQ(back.kind, 0x1014);
    EXPECT_NEAR(back.point.x, en.x, 1e-8);
    EXPECT_NEAR(back.point.y, en.y, 1e-8);
    EXPECT_NEAR(back.point.z, en.z, 1e-8);

    const struct {
        const char* name;
        position_item p;
        bool forward;
    } refused[] = {
        {"geographic", position_item("P", 0x0112, en), true},
        {"already local", position_item("P", 0x101C, en), true},
        {"another CRS", position_item("Q", 0x1014, en), true},
        {"projected into reverse", position_item("P", 0x1014, en), false},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const position_item& r = c.forward ? op.forward(c.p) : op.reverse(c.p);
        EXPECT_FALSE(r.holds_point());
    }
    const engineering_datum_operation copy(op);
    ASSERT_NE(copy.grid(), nullptr);
    EXPECT_NE(copy.grid(), op.grid());
}

}  // namespace
