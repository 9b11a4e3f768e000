#include "geo2/operations/ProjectionOperation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/geo2/operations/ProjectionTestTransforms.h"

namespace Orv::geo2 {
namespace {

// A grid correction in projected coordinates that records what it is asked.
class recording_grid : public operation {
public:
    struct log {
        std::vector<std::string> calls;
        std::string crs_name;
    };
    explicit recording_grid(std::shared_ptr<log> record)
        : operation(kind_projected, kind_projected, std::string(), std::string(), 6), log_(std::move(record)) {}
    void release() override {}
    void clone(std::unique_ptr<operation>& out) const override { out = std::make_unique<recording_grid>(*this); }
    position_item& forward(const position_item& p) override {
        log_->calls.push_back("forward");
        return step(p, true, [](vertex<double>& out, const vertex<double>& in) {
            out = {in.x + 1.0, in.y + 2.0, in.z};
        });
    }
    position_item& reverse(const position_item& p) override {
        log_->calls.push_back("reverse");
        return step(p, false, [](vertex<double>& out, const vertex<double>& in) {
            out = {in.x - 1.0, in.y - 2.0, in.z};
        });
    }
    void set_crs_name(const std::string& name) override {
        log_->crs_name = name;
        operation::set_crs_name(name);
    }

private:
    std::shared_ptr<log> log_;
};

const vertex<double> geographic{0.05, 0.8, 12.0};

TEST(ProjectionOperation, ForwardAndReverseWithoutGrid) {
    auto projection = std::make_unique<test::sphere_lambert>(6371000.0, 0.9);
    vertex<double> expected{};
    projection->apply(expected, geographic);
    projection_operation op(*projection);
    projection.reset();  // the operation holds its own copies
    op.set_crs_name("Sphere");
    EXPECT_EQ(op.type(), 8);
    const vertex<double> grid = op.forward(position_item("Sphere", kind_geographic, geographic)).point;
    EXPECT_EQ(grid, expected);
    op.clear_points();
    const vertex<double> back = op.reverse(position_item("Sphere", kind_projected, grid)).point;
    EXPECT_NEAR(back.x, geographic.x, 1e-12);
    EXPECT_NEAR(back.y, geographic.y, 1e-12);
    EXPECT_EQ(back.z, geographic.z);
}

TEST(ProjectionOperation, GridAfterForwardAndBeforeReverse) {
    const test::sphere_lambert projection(6371000.0, 0.9);
    auto record = std::make_shared<recording_grid::log>();
    projection_operation op(projection, std::make_unique<recording_grid>(record));
    op.set_crs_name("Sphere");
    EXPECT_EQ(record->crs_name, "Sphere");
    vertex<double> plain{};
    projection.apply(plain, geographic);
    const vertex<double> grid = op.forward(position_item("Sphere", kind_geographic, geographic)).point;
    EXPECT_EQ(grid, (vertex<double>{plain.x + 1.0, plain.y + 2.0, plain.z}));
    op.clear_points();
    const vertex<double> back = op.reverse(position_item("Sphere", kind_projected, grid)).point;
    EXPECT_NEAR(back.x, geographic.x, 1e-12);
    EXPECT_NEAR(back.y, geographic.y, 1e-12);
    EXPECT_EQ(record->calls, (std::vector<std::string>{"forward", "reverse"}));
    // A clone carries its own grid operation with the name.
    std::unique_ptr<operation> copy;
    op.clone(copy);
    copy->clear_points();
    EXPECT_EQ(copy->forward(position_item("Sphere", kind_geographic, geographic)).point, grid);
    EXPECT_EQ(record->calls.size(), 3u);
}

}  // namespace
}  // namespace Orv::geo2
