#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geo2/datums/VerticalDatum.h"
#include "geo2/grids/GeoidGrids.h"
#include "geo2/operations/DatumOperations.h"

namespace {

using namespace Orv::geo2;

const std::string wgs = "WGS 84";

geoid_grid_bilinear named(const std::string& geoid_name) {
    grid_model_parameters p;
    p.set_name(geoid_name);
    return geoid_grid_bilinear(p);
}

geoid_model egm(const std::string& geoid_name, const std::string& reference = wgs, std::int32_t index = 0) {
    const geoid_grid_bilinear g = named(geoid_name);
    return geoid_model(&g, reference, index);
}

std::vector<std::int32_t> types(const vertical_datum& d) {
    std::vector<std::int32_t> out;
    for (const auto& m : d.models()) out.push_back(m->model_type());
    return out;
}

// The cached operation refers to exactly the current operations of the
// datum's own models, in order; each is touched, so a dangling one shows
// under ASan.
void expect_in_step(const vertical_datum& d) {
    const auto* op = dynamic_cast<const vertical_datum_operation*>(d.cached_operation());
    ASSERT_NE(op, nullptr);
    std::vector<operation*> expected;
    for (const auto& m : d.models()) {
        if (m) expected.push_back(m->cached_operation());
    }
    EXPECT_EQ(op->operations(), expected);
    for (const operation* o : op->operations()) {
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->owner(), op->owner());
    }
}

// A geoid model, two fixed offsets and a second geoid model.
vertical_datum sample() {
    vertical_datum d("MSL height");
    d.set_reference_datum_name(wgs);
    d.set_reference_datum_index(0);
    d.add_vertical_model(egm("EGM2008 - WGS 84 - 2.5 minutes"));
    d.add_fixed_vertical_offset(1.5, wgs, 0);
    d.add_fixed_vertical_offset(-0.25, wgs, 0);
    d.add_vertical_model(egm("EGM96"));
    return d;
}

TEST(VerticalDatum, DefaultsAndType) {
    const vertical_datum d;
    EXPECT_TRUE(d.name().empty());
    EXPECT_EQ(d.unit().name(), "meter");
    EXPECT_EQ(d.datum().index(), -1);
    EXPECT_EQ(d.reference_datum_index(), -1);
    EXPECT_TRUE(d.models().empty());
    EXPECT_EQ(d.operation_type(), 2);
    const vertical_datum named("NN2000 height");
    EXPECT_EQ(named.name(), "NN2000 height");
    EXPECT_EQ(named.datum().name(), "NN2000 height");
}

TEST(VerticalDatum, AddersRefuseInvalidAndDuplicateModels) {
    vertical_datum d;
    vertical_model* first = d.add_vertical_model(egm("EGM2008"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(d.add_vertical_model(egm("EGM2008")), nullptr);
    EXPECT_EQ(d.add_geoid_model(std::make_unique<geoid_grid_bilinear>(named("EGM2008")), wgs, 0, model_geoid), nullptr);
    const geoid* none = nullptr;
    EXPECT_EQ(d.add_geoid_model(none, wgs, 0, model_geoid), nullptr);  // invalid: no geoid
    EXPECT_NE(d.add_fixed_vertical_offset(0.5, wgs, 0), nullptr);
    EXPECT_NE(d.add_fixed_vertical_offset(0.5, wgs, 0), nullptr);
    const geoid_grid_bilinear hc = named("NKG2016LAT");
    vertical_model* correction = d.add_geoid_model(&hc, wgs, 0, model_height_correction);
    ASSERT_NE(correction, nullptr);
    EXPECT_EQ(types(d), (std::vector<std::int32_t>{1, 2, 2, 12}));
    EXPECT_EQ(d.models().front().get(), first);
    EXPECT_EQ(d.find_vertical_model(egm("EGM2008")), first);
    EXPECT_EQ(d.find_vertical_model(egm("EGM96")), nullptr);
    EXPECT_EQ(d.find_fixed_vertical_offset(0.5, wgs, 0), d.models()[1].get());
    EXPECT_EQ(d.find_fixed_vertical_offset(0.6, wgs, 0), nullptr);
}

TEST(VerticalDatum, FixedOffsets) {
    const vertical_datum d = sample();
    const unit_of_measure foot = unit_of_measure::foot();
    ASSERT_DOUBLE_EQ(foot.factor(), 0.3048);
    struct row {
        int i;
        double metres;
    };
    for (const row r : {row{-1, 1.25}, row{0, 1.5}, row{1, -0.25}, row{2, 0.0}}) {
        EXPECT_DOUBLE_EQ(d.fixed_vertical_offset(r.i), r.metres) << r.i;
        EXPECT_DOUBLE_EQ(d.fixed_vertical_offset_in(r.i, foot), r.metres / 0.3048) << r.i;
    }
    EXPECT_EQ(vertical_datum().fixed_vertical_offset(-1), 0.0);
}

TEST(VerticalDatum, SetAndReplaceFixedOffsets) {
    vertical_datum d = sample();
    d.add_fixed_vertical_offset(3.0, wgs, 0);
    vertical_model* set = d.set_fixed_vertical_offset(2.0, wgs, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(types(d), (std::vector<std::int32_t>{1, 1, 2}));
    EXPECT_EQ(d.fixed_vertical_offset(-1), 2.0);
    EXPECT_EQ(dynamic_cast<const geoid_model&>(*d.models()[0]).held_geoid()->name(),
              "EGM2008 - WGS 84 - 2.5 minutes");
    EXPECT_EQ(dynamic_cast<const geoid_model&>(*d.models()[1]).held_geoid()->name(), "EGM96");

    d.replace_fixed_vertical_offset(4.0, 2.0, wgs, 0);
    EXPECT_EQ(d.fixed_vertical_offset(-1), 4.0);
    // An old value that is not there: only the new one is added.
    d.replace_fixed_vertical_offset(1.0, 9.0, wgs, 0);
    EXPECT_EQ(d.fixed_vertical_offset(-1), 5.0);
    // The unit forms store value x factor.
    d.set_fixed_vertical_offset(10.0, unit_of_measure::foot(), wgs, 0);
    EXPECT_DOUBLE_EQ(d.fixed_vertical_offset(-1), 3.048);
    d.replace_fixed_vertical_offset(20.0, 10.0, unit_of_measure::foot(), wgs, 0);
    EXPECT_DOUBLE_EQ(d.fixed_vertical_offset(-1), 6.096);
    EXPECT_EQ(types(d), (std::vector<std::int32_t>{1, 1, 2}));
}

TEST(VerticalDatum, MakeNames) {
    struct row {
        const char* what;
        std::string item_name;  // set beforehand
        bool with_offset;
        std::string name, datum_name, third;
    };
    const row rows[] = {
        {"geoid", "", false, "EGM2008", "WGS 84", "WGS 84 to EGM2008 height (EGM2008)"},
        {"geoid and offset", "", true, "EGM2008", "WGS 84", "WGS 84 to EGM2008 height (EGM2008 + offset)"},
        {"item name set", "Mean Sea Level height", false, "Mean Sea Level height", "WGS 84",
         "WGS 84 to Mean Sea Level height (EGM2008)"},
        // The test of the ending ignores case: no second "height".
        {"item name ending in Height", "Mean Sea Level Height", false, "Mean Sea Level Height", "WGS 84",
         "WGS 84 to Mean Sea Level Height (EGM2008)"},
        {"item name ending in HEIGHT", "MSL HEIGHT", true, "MSL HEIGHT", "WGS 84",
         "WGS 84 to MSL HEIGHT (EGM2008 + offset)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vertical_datum d;
        d.set_name(r.item_name);
        d.add_vertical_model(egm("EGM2008 - WGS 84 - 2.5 minutes"));
        if (r.with_offset) d.add_fixed_vertical_offset(0.3, wgs, 0);
        d.make_names();
        EXPECT_EQ(d.name(), r.name);
        EXPECT_EQ(d.datum().name(), r.datum_name);
        EXPECT_EQ(d.entry(2).name(), r.third);
    }

    // A later model overwrites what an earlier one filled; no geoid: the
    // datum's own reference name.
    vertical_datum two;
    two.add_vertical_model(egm("EGM96 - WGS 84"));
    two.add_vertical_model(egm("NN2000", "ETRS89"));
    two.make_names();
    EXPECT_EQ(two.name(), "NN2000");
    EXPECT_EQ(two.datum().name(), "NN2000");
    EXPECT_EQ(two.entry(2).name(), "WGS 84 to NN2000 height (EGM96 + NN2000)");

    vertical_datum offset_only;
    offset_only.set_reference_datum_name("ETRS89");
    offset_only.set_name("Chart datum");
    offset_only.add_fixed_vertical_offset(-1.2, "ETRS89", 0);
    offset_only.make_names();
    EXPECT_EQ(offset_only.entry(2).name(), "ETRS89 to Chart datum height (offset)");

    vertical_datum all_set("A");
    all_set.entry(2).set_name("C");
    all_set.add_vertical_model(egm("EGM2008 - WGS 84"));
    all_set.make_names();
    EXPECT_EQ(all_set.name(), "A");
    EXPECT_EQ(all_set.datum().name(), "A");
    EXPECT_EQ(all_set.entry(2).name(), "C");
}

TEST(VerticalDatum, RenameReferenceDatum) {
    vertical_datum d;
    d.set_reference_datum_name(wgs);
    d.add_vertical_model(egm("EGM2008"));
    d.add_vertical_model(egm("EGM96", "wgs 84"));
    d.add_fixed_vertical_offset(1.0, wgs, 0);

    d.rename_reference_datum(wgs, wgs);
    EXPECT_EQ(d.reference_datum_name(), wgs);

    d.rename_reference_datum(wgs, "ETRS89");
    EXPECT_EQ(d.reference_datum_name(), "ETRS89");
    std::vector<std::string> names;
    for (const auto& m : d.models()) names.push_back(m->reference_datum().name());
    EXPECT_EQ(names, (std::vector<std::string>{"ETRS89", "wgs 84", "ETRS89"}));
}

TEST(VerticalDatum, FindModelByTinFileOrModelId) {
    vertical_datum d;
    geoid_model tin = egm("Harbour TIN");
    tin.set_file_name("harbour.kgfvom");
    tin.set_orv_id(5);
    geoid_model grid = egm("EGM2008");
    grid.set_file_name("egm2008.gtx");
    grid.set_orv_id(17);
    vertical_model* stored_tin = d.add_vertical_model(tin);
    vertical_model* stored_grid = d.add_vertical_model(grid);

    struct row {
        const char* what;
        std::int32_t id;
        std::string file, reference;
        std::int32_t index;
        const vertical_model* expected;
    };
    const row rows[] = {
        {"TIN by file", 0, "harbour.kgfvom", wgs, 0, stored_tin},
        {"TIN id alone", 5, "other.kgfvom", wgs, 0, nullptr},
        {"grid by id", 17, "whatever", wgs, 0, stored_grid},
        {"grid file alone", 0, "egm2008.gtx", wgs, 0, nullptr},
        {"reference name is case-sensitive", 17, "", "wgs 84", 0, nullptr},
        {"reference index", 17, "", wgs, 1, nullptr},
    };
    for (const row& r : rows) EXPECT_EQ(d.find_model(r.id, r.file, r.reference, r.index), r.expected) << r.what;
}

TEST(VerticalDatum, StatusReachesEveryModel) {
    vertical_datum d = sample();
    d.set_status(status_made_link);
    EXPECT_EQ(d.status(), status_made_link);
    for (const auto& m : d.models()) EXPECT_EQ(m->status(), status_made_link);
}

TEST(VerticalDatum, RemovingModelsKeepsTheCachedOperationInStep) {
    vertical_datum d = sample();
    ASSERT_NE(d.operation(), nullptr);
    expect_in_step(d);
    ASSERT_EQ(dynamic_cast<const vertical_datum_operation&>(*d.cached_operation()).operations().size(), 4u);

    // A further operation replaces the models' operations; the cached one follows.
    std::unique_ptr<operation> further;
    d.new_operation(further);
    expect_in_step(d);
    EXPECT_EQ(dynamic_cast<const vertical_datum_operation&>(*further).operations(),
              dynamic_cast<const vertical_datum_operation&>(*d.cached_operation()).operations());

    d.remove_vertical_model(d.models()[0].get());
    expect_in_step(d);
    d.remove_vertical_model(nullptr);
    d.add_fixed_vertical_offset(7.0, wgs, 0);
    expect_in_step(d);
    d.remove_models_of_type(model_fixed_height_offset);
    EXPECT_EQ(types(d), (std::vector<std::int32_t>{1}));
    expect_in_step(d);
    d.add_fixed_vertical_offset(7.0, wgs, 0);
    EXPECT_EQ(d.erase_model(0), 0u);
    EXPECT_EQ(types(d), (std::vector<std::int32_t>{2}));
    expect_in_step(d);
    // The last one out releases the storage.
    d.remove_vertical_model(d.models()[0].get());
    EXPECT_TRUE(d.models().empty());
    EXPECT_EQ(d.models().capacity(), 0u);
    expect_in_step(d);
}

TEST(VerticalDatum, CopiesCloneTheModels) {
    vertical_datum source = sample();
    source.entry(0).set_name("first");
    ASSERT_NE(source.operation(), nullptr);
    const vertical_datum copy(source);
    EXPECT_EQ(copy.cached_operation(), nullptr);
    EXPECT_EQ(types(copy), types(source));
    EXPECT_NE(copy.models()[0].get(), source.models()[0].get());
    EXPECT_EQ(copy.entry(0).name(), "first");
    EXPECT_EQ(copy.reference_datum_name(), wgs);
    EXPECT_EQ(copy.name(), "MSL height");
}

// Assignment clones the source's operation, whose list points into the
// source's models: the target must end up with its own models only.
TEST(VerticalDatum, AssignedOperationRefersToOwnModelsOnly) {
    vertical_datum target("old");
    target.add_vertical_model(egm("OLD"));
    target.operation();
    {
        vertical_datum source = sample();
        ASSERT_NE(source.operation(), nullptr);
        target = source;
        EXPECT_EQ(target.name(), "MSL height");
        EXPECT_EQ(types(target), types(source));
    }
    expect_in_step(target);
    const auto& op = dynamic_cast<const vertical_datum_operation&>(*target.cached_operation());
    EXPECT_EQ(op.operations().size(), 4u);

    const auto& self = target;  // self-assignment, through a name the compiler does not flag

    target = self;
    expect_in_step(target);
}

TEST(VerticalDatum, AssignModelsAndClearDropDeletedOperations) {
    vertical_datum d = sample();
    d.entry(1).set_name("second");
    d.operation();
    const vertical_datum other = sample();
    vertical_datum::model_list list;
    for (const auto& m : other.models()) {
        std::unique_ptr<vertical_model> c;
        m->clone(c);
        list.push_back(std::move(c));
    }
    list.push_back(nullptr);
    list.push_back(std::make_unique<geoid_model>(egm("EGM96")));  // a duplicate
    d.assign_models(list);
    EXPECT_EQ(types(d), (std::vector<std::int32_t>{1, 2, 2, 1}));
    expect_in_step(d);

    d.set_status(status_made_link);
    d.clear();
    EXPECT_TRUE(d.models().empty());
    EXPECT_TRUE(d.reference_datum_name().empty());
    EXPECT_EQ(d.reference_datum_index(), -1);
    EXPECT_TRUE(d.datum().name().empty());
    EXPECT_TRUE(d.entry(1).name().empty());
    EXPECT_EQ(d.name(), "MSL height");
    EXPECT_EQ(d.status(), status_made_link);
    expect_in_step(d);
}

}  // namespace
