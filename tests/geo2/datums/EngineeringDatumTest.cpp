#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "geo2/datums/EngineeringDatum.h"
#include "geo2/operations/DatumOperations.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

// A local grid of another type than the engineering grid.
class site_grid : public local_grid_base {
public:
    site_grid() { set_name("site"); }
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override { return out = in; }
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<site_grid>(*this); }
    void inverse(std::unique_ptr<transform>& out) const override { clone(out); }
    const std::type_info& type_info() const override { return typeid(site_grid); }
};

engineering_grid named_grid(const std::string& name) {
    engineering_grid g;
    g.set_name(name);
    g.set_two_points({0, 0, 0}, {100, 0, 0}, {5000, 6000, 0}, {5100, 6000, 0});
    return g;
}

engineering_datum with_entries(const std::string& name) {
    engineering_datum d(named_grid(name));
    d.entry(0).set_name("first");
    d.entry(2).set_name("third");
    d.entry(2).set_index(4);
    d.datum().set_authority(authority("ORV", 12));
    d.set_flag(false);
    return d;
}

TEST(EngineeringDatum, Construction) {
    const engineering_datum plain;
    EXPECT_EQ(plain.local_grid(), nullptr);
    EXPECT_TRUE(plain.flag());
    EXPECT_EQ(plain.unit().name(), "meter");
    EXPECT_EQ(plain.operation_type(), 3);
    EXPECT_TRUE(plain.name().empty());

    const engineering_datum no_grid("Quay", nullptr);
    EXPECT_EQ(no_grid.name(), "Quay");
    EXPECT_EQ(no_grid.datum().name(), "Quay");
    EXPECT_EQ(no_grid.datum().index(), -1);
    EXPECT_EQ(no_grid.local_grid(), nullptr);

    const engineering_grid g = named_grid("Berth 4");
    const engineering_datum from_grid(g);
    EXPECT_EQ(from_grid.name(), "Berth 4");
    ASSERT_NE(from_grid.local_grid(), nullptr);
    EXPECT_NE(from_grid.local_grid(), &g);
    EXPECT_EQ(from_grid.local_grid()->global_origin(), g.global_origin());

    const site_grid other;
    const engineering_datum refused("Site", &other);
    EXPECT_EQ(refused.local_grid(), nullptr);
    engineering_datum replaced(g);
    replaced.set_local_grid(&other);
    EXPECT_EQ(replaced.local_grid(), nullptr);

    // Without a grid the operation holds none. (An engineering grid has no
    // inverse yet, so a datum with one cannot build its operation.)
    std::unique_ptr<operation> op;
    plain.new_operation(op);
    const auto& e = dynamic_cast<const engineering_datum_operation&>(*op);
    EXPECT_EQ(e.grid(), nullptr);
    EXPECT_EQ(e.source().kind, kind_projected);
    EXPECT_EQ(e.target().kind, kind_local_grid);
}

TEST(EngineeringDatum, CachedOperationRules) {
    engineering_datum source("Quay");
    const operation* op = source.operation();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(engineering_datum(source).cached_operation(), nullptr);
    engineering_datum assigned;
    assigned = source;
    ASSERT_NE(assigned.cached_operation(), nullptr);
    EXPECT_NE(assigned.cached_operation(), op);
    engineering_datum moved(std::move(source));
    EXPECT_EQ(moved.cached_operation(), op);
    EXPECT_EQ(source.cached_operation(), nullptr);
    engineering_datum target;
    target.operation();
    const operation* target_op = target.cached_operation();
    target = std::move(moved);
    EXPECT_EQ(target.cached_operation(), op);
    EXPECT_EQ(moved.cached_operation(), target_op);
}

TEST(EngineeringDatum, DefinitionsConvertPointsToMetres) {
    const unit_of_measure ft = unit_of_measure::us_survey_foot();
    const double f = ft.factor();
    ASSERT_DOUBLE_EQ(f, 1200.0 / 3937.0);
    engineering_datum d("Pier");
    d.define_by_two_points({1, 2, 3}, {10, 20, 30}, {100, 200, 300}, {1000, 2000, 3000}, ft);
    EXPECT_EQ(d.unit().name(), "US survey foot");
    ASSERT_NE(d.local_grid(), nullptr);
    const local_grid_base& def = *d.local_grid();
    EXPECT_EQ(def.calculation_method(), 2);
    EXPECT_EQ(def.local_origin(), (vertex<double>{1 * f, 2 * f, 3 * f}));
    EXPECT_EQ(def.local_to(), (vertex<double>{10 * f, 20 * f, 30 * f}));
    EXPECT_EQ(def.global_origin(), (vertex<double>{100 * f, 200 * f, 300 * f}));
    EXPECT_EQ(def.global_to(), (vertex<double>{1000 * f, 2000 * f, 3000 * f}));
}

TEST(EngineeringDatum, DefineByOriginCreatesThenRedefinesTheGrid) {
    engineering_datum d("Dock");
    d.define_by_origin({10, 20, 0}, {5000, 6000, 0}, {1, 1, 1}, {0.9996, 0.9996, 1}, 0.5, 0.25,
                       unit_of_measure::meter());
    const local_grid_base* grid = d.local_grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_NE(dynamic_cast<const engineering_grid*>(grid), nullptr);
    EXPECT_EQ(grid->calculation_method(), 1);

    d.define_by_origin({1, 2, 0}, {3, 4, 0}, {2, 2, 2}, {3, 3, 3}, 0.1, 0.2, unit_of_measure::foot());
    EXPECT_EQ(d.local_grid(), grid);
    const local_grid_base& def = *grid;
    EXPECT_EQ(d.unit().name(), "foot");
    EXPECT_EQ(def.local_origin(), (vertex<double>{0.3048, 0.6096, 0}));
    EXPECT_EQ(def.global_origin(), (vertex<double>{3 * 0.3048, 4 * 0.3048, 0}));
    // Scales and azimuths are not converted.
    EXPECT_EQ(def.local_scale(), (vertex<double>{2, 2, 2}));
    EXPECT_EQ(def.global_scale(), (vertex<double>{3, 3, 3}));
    EXPECT_EQ(def.local_azimuth(), 0.1);
    EXPECT_EQ(def.global_azimuth(), 0.2);
}

TEST(EngineeringDatum, CopiesLoseTheDatumsEntriesMovesKeepThem) {
    engineering_datum source = with_entries("Berth 4");

    const engineering_datum copy(source);
    EXPECT_EQ(copy.name(), "Berth 4");
    EXPECT_EQ(copy.datum().authority_code(), 12);
    EXPECT_FALSE(copy.flag());
    EXPECT_TRUE(copy.entry(0).name().empty());
    EXPECT_TRUE(copy.entry(2).name().empty());
    EXPECT_EQ(copy.entry(2).index(), -1);
    ASSERT_NE(copy.local_grid(), nullptr);
    EXPECT_NE(copy.local_grid(), source.local_grid());

    engineering_datum assigned("Target");
    assigned.entry(1).set_name("kept");
    assigned = source;
    EXPECT_EQ(assigned.name(), "Berth 4");
    EXPECT_EQ(assigned.entry(1).name(), "kept");
    EXPECT_TRUE(assigned.entry(2).name().empty());
    EXPECT_NE(assigned.local_grid(), source.local_grid());

    const local_grid_base* grid = source.local_grid();
    engineering_datum moved(std::move(source));
    EXPECT_EQ(moved.local_grid(), grid);
    EXPECT_EQ(moved.entry(0).name(), "first");
    EXPECT_EQ(moved.entry(2).name(), "third");
    EXPECT_EQ(moved.entry(2).index(), 4);
    EXPECT_EQ(moved.name(), "Berth 4");
    EXPECT_FALSE(moved.flag());
    EXPECT_EQ(source.local_grid(), nullptr);

    engineering_datum target("Old");
    const engineering_grid old_grid = named_grid("Old grid");
    target.set_local_grid(&old_grid);
    const local_grid_base* target_grid = target.local_grid();
    target = std::move(moved);
    EXPECT_EQ(target.local_grid(), grid);
    EXPECT_EQ(target.entry(2).name(), "third");
    EXPECT_EQ(target.entry(2).index(), 4);
    EXPECT_EQ(target.name(), "Berth 4");
    EXPECT_EQ(target.datum().authority_code(), 12);
    EXPECT_FALSE(target.flag());
    // The source holds the target's former grid and flag; its names are gone.
    EXPECT_EQ(moved.local_grid(), target_grid);
    EXPECT_TRUE(moved.flag());
    EXPECT_TRUE(moved.name().empty());
    EXPECT_TRUE(moved.entry(2).name().empty());
}

TEST(EngineeringDatum, OwnedGridReplacement) {
    engineering_datum d("Yard");
    auto g = std::make_unique<engineering_grid>();
    engineering_grid* raw = g.get();
    d.set_local_grid(std::move(g));
    EXPECT_EQ(d.local_grid(), raw);
    d.clear_local_grid();
    EXPECT_EQ(d.local_grid(), nullptr);
}

}  // namespace
