/*
 * Checks the grid-shift classes through their fields rather than through real grid files: the
 * values each class starts with, the operation a shift builds from them, and how cloning,
 * assignment, conversion and comparison carry them over. Most tests walk a table of rows and build
 * fresh objects for each row, so one row cannot affect the next. The derived classes differ from
 * the plain grid shift in their starting values, and a clone is expected to come back as the plain
 * class. Two pieces of state outlive an object, the global mask value and the quiet-fail setting;
 * the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "geo2/grids/GridSettings.h"
#include "geo2/grids/GridShiftOperation.h"
#include "geo2/grids/ShiftGrid.h"
#include "tests/geo2/grids/QuietFail.h"

namespace {

using namespace Orv::geo2;

TEST(ShiftFamilies, DefaultsOfEachClass) {
    struct Row {
        const char* what;
        // A factory rather than a ready object: construction happens inside the loop, after the
        // global mask value has been set. That matters for the OSTN rows, which take their data
        // mask from it.
        std::function<std::unique_ptr<shift_grid>()> make;
        std::uint16_t mask, kind;
        std::int32_t format, interpolation;
        std::array<double, 3> factors;
        double data_mask;
        const char* first;
        const char* second;
    };
    // The mask value is a global that outlives this test, so it is kept here and restored by the
    // last statement. New checks that depend on -999 belong between the two assignments.
    const double saved = grid_mask_value;
    grid_mask_value = -999.0;
    const Row rows[] = {
        {"grid", [] { return std::make_unique<shift_grid>(); }, 0, 0, -1, -1, {1, 1, 1}, 0, "", ""},
        {"geographic", [] { return std::make_unique<shift_geographic>(); }, 0x0F, 0x0212, 0, 0, {1, 1, 1}, 0, "", ""},
        {"projected", [] { return std::make_unique<shift_projected>(); }, 0x0F, 0x1014, 10, 0, {1, 1, 1}, 0, "", ""},
        {"NTv2", [] { return std::make_unique<shift_ntv2>(); }, 0x0F, 0x0212, 6, 0, {1, 1, 1}, 0, "", ""},
        {"NADCON", [] { return std::make_unique<shift_nadcon>(); }, 0x0F, 0x0212, 8, 0,
         {1.0 / 3600.0, -1.0 / 3600.0, 1.0}, 0, "", ""},
        {"OSTN02", [] { return std::make_unique<shift_ostn02>(); }, 0x0F, 0x1014, 10, 0, {-1, -1, -1}, -999.0,
         "OSTN02E.BIN", "OSTN02N.BIN"},
        {"OSTN15", [] { return std::make_unique<shift_ostn15>(); }, 0x0F, 0x1014, 10, 0, {-1, -1, -1}, -999.0,
         "OSTN15E.BIN", "OSTN15N.BIN"},
        {"RDNAPTRANS", [] { return std::make_unique<shift_rdnaptrans>(); }, 0x0F, 0x1014, 7, 1, {1, 1, 1}, 0,
         "RDNAPTRANSX2C.grd", "RDNAPTRANSY2C.grd"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto s = r.make();
        EXPECT_EQ(s->name(), "grid shift");
        EXPECT_EQ(s->shift_method, 0);
        EXPECT_EQ(s->component_mask, r.mask);
        EXPECT_EQ(s->coordinate_kind, r.kind);
        EXPECT_EQ(s->file_format, r.format);
        EXPECT_EQ(s->interpolation, r.interpolation);
        // Array equality compares the doubles exactly, with no tolerance. The NADCON row therefore
        // has to spell its factors as the same quotients, 1.0 / 3600.0 and its negative, and not
        // as rounded decimals.
        EXPECT_EQ(s->unit_factors, r.factors);
        EXPECT_EQ(s->data_mask, r.data_mask);
        EXPECT_EQ(s->first_file, r.first);
        EXPECT_EQ(s->second_file, r.second);
        EXPECT_EQ(s->third_file, "");

        // The clone is a plain grid shift of the same fields.
        std::unique_ptr<shift> copy;
        s->clone(copy);
        ASSERT_NE(copy, nullptr);
        // Applied to a reference to a polymorphic type, typeid gives the class of the object
        // itself. A clone that kept the derived class, say shift_ntv2, would fail here, even
        // though it would pass every field comparison below.
        const shift& copied = *copy;
        EXPECT_EQ(typeid(copied), typeid(shift_grid));
        const auto& c = static_cast<const shift_grid&>(copied);
        EXPECT_EQ(c.coordinate_kind, r.kind);
        EXPECT_EQ(c.unit_factors, r.factors);
        EXPECT_EQ(c.data_mask, r.data_mask);
        EXPECT_EQ(c.first_file, s->first_file);
        EXPECT_EQ(c.second_file, s->second_file);
        EXPECT_EQ(c.third_file, s->third_file);
        EXPECT_TRUE(c.equals_files(*s));
    }
    // A second value tells reading the global at construction apart from a fixed default or a
    // value cached on first use: both of those would still give -999 here.
    grid_mask_value = -12.5;
    EXPECT_EQ(shift_ostn15().data_mask, -12.5) << "read when the shift is built";
    grid_mask_value = saved;
}

// The component mask alone picks the operation type: 0x0F gives 9, 0xF0 gives 10, and neither or
// both halves give 0, which means no operation is built. The unit word joins the high byte of the
// coordinate kind to the mask, so 0x0212 with 0x0F gives 0x020F, and 0x1024 with 0xF0 gives
// 0x10F0. Both sides of the operation get the same kind: 0x0212 becomes 0x0112, while 0x1014 and
// 0x1024 stay as they are.
TEST(ShiftFamilies, OperationsByComponentMask) {
    // The files are missing: the operations hold no grids.
    const QuietFail quiet(1);
    struct Row {
        std::uint16_t mask, kind;
        std::int32_t type;
        std::uint16_t side_kind, unit_word;
    };
    for (const Row& r : {Row{0x0F, 0x0212, 9, 0x0112, 0x020F}, Row{0x0F, 0x1014, 9, 0x1014, 0x100F},
                         Row{0xF0, 0x0212, 10, 0x0112, 0x02F0}, Row{0xF0, 0x1024, 10, 0x1024, 0x10F0},
                         Row{0, 0x0212, 0, 0, 0}, Row{0xFF, 0x0212, 0, 0, 0}}) {
        // The trace prints the mask in decimal, so 0x0F shows as 15 and 0xF0 as 240. Two rows
        // share each of these masks; the coordinate kind tells them apart.
        SCOPED_TRACE(r.mask);
        shift_grid s;
        s.component_mask = r.mask;
        s.coordinate_kind = r.kind;
        s.file_format = grid_format_ntv2;
        s.interpolation = 1;
        s.data_mask = -9.0;
        s.first_file = "first.gsb";
        s.third_file = "third.gsb";
        EXPECT_EQ(s.operation_type(), r.type);
        std::unique_ptr<operation> op;
        s.new_operation(op);
        if (r.type == 0) {
            EXPECT_EQ(op, nullptr);
            continue;
        }
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->type(), r.type);
        EXPECT_EQ(op->source().kind, r.side_kind);
        EXPECT_EQ(op->target().kind, r.side_kind);
        // The cast to a reference throws std::bad_cast for another class, so the test fails here
        // instead of reading fields that are not there.
        const auto& grid = dynamic_cast<const grid_shift_operation&>(*op);
        EXPECT_EQ(grid.format_name, "ntv2");
        EXPECT_EQ(grid.unit_word, r.unit_word);
        EXPECT_EQ(grid.interpolation, 1);
        EXPECT_EQ(grid.fallback, 0) << "a spline falls back to bilinear";
        EXPECT_EQ(grid.data_mask, -9.0);
        EXPECT_EQ(grid.unit_factors, s.unit_factors);
        std::unique_ptr<operation> copy;
        op->clone(copy);
        EXPECT_EQ(copy->type(), r.type);
        EXPECT_EQ(dynamic_cast<const grid_shift_operation&>(*copy).unit_word, r.unit_word);
    }
}

TEST(ShiftFamilies, ItemPartsAndMethodAnswers) {
    shift_ntv2 s;
    EXPECT_EQ(s.status(), 0);
    EXPECT_EQ(s.authority_name(), "");
    EXPECT_EQ(s.authority_code(), -1);
    EXPECT_EQ(s.method_name(), "");
    EXPECT_EQ(s.method_code(), 0);
    // No stored method authority: "EPSG" with the class's code.
    EXPECT_EQ(s.method_authority(), authority("EPSG", 0));
    s.set_method_name("NTv2");
    s.set_method_authority(authority("EPSG", 9615));
    EXPECT_EQ(s.method_name(), "NTv2");
    EXPECT_EQ(s.method_authority(), authority("EPSG", 9615));
    s.set_method_authority(authority("", 9615));
    EXPECT_EQ(s.method_authority(), authority("EPSG", 0)) << "an authority without a name counts as none";

    // Assignment copies items, fields and files; the target keeps its own
    // operation.
    s.set_name("BETA2007");
    s.set_status(status_type_t(3));
    s.set_authority(authority("EPSG", 15948));
    // For a grid shift this name ends up in first_file, as the last check of the test confirms.
    s.set_file_name("BETA2007.gsb");
    shift_grid g;
    g = s;
    EXPECT_EQ(g.name(), "BETA2007");
    EXPECT_EQ(g.status(), 3);
    EXPECT_EQ(g.item_authority(), authority("EPSG", 15948));
    EXPECT_EQ(g.method_name(), "NTv2");
    EXPECT_TRUE(g.equals_files(s));
    const shift_grid& self = g;  // self-assignment, through a name the compiler does not flag
    // An assignment that cleared its files before copying them would lose the name here.
    g = self;
    EXPECT_EQ(g.first_file, "BETA2007.gsb");
}

// Equality covers the numeric fields only; names, authorities, methods and files do not count.
// File equality needs those same fields to match and the file names as well, compared with case,
// the third one included even for a position shift. The factors have no tolerance: 1.0 + 1e-15 is
// only a few representable steps above 1.0 and already differs.
TEST(ShiftFamilies, EqualsAndEqualsFiles) {
    struct Row {
        const char* what;
        std::function<void(shift_grid&)> change;
        bool equal, equal_files;
    };
    const Row rows[] = {
        {"name", [](shift_grid& g) { g.set_name("other"); }, true, true},
        {"authority", [](shift_grid& g) { g.set_authority(authority("ORV", 7)); }, true, true},
        {"method", [](shift_grid& g) { g.set_method_name("other"); }, true, true},
        {"first file", [](shift_grid& g) { g.first_file = "A.gsb"; }, true, false},
        {"first file case", [](shift_grid& g) { g.first_file = "a.GSB"; }, true, false},
        {"third file of a position shift", [](shift_grid& g) { g.third_file = "geoid.gtx"; }, true, false},
        {"shift method", [](shift_grid& g) { g.shift_method = 1; }, false, false},
        {"mask", [](shift_grid& g) { g.component_mask = 0xF0; }, false, false},
        {"kind", [](shift_grid& g) { g.coordinate_kind = 0x0112; }, false, false},
        {"format", [](shift_grid& g) { g.file_format = 0; }, false, false},
        {"interpolation", [](shift_grid& g) { g.interpolation = 1; }, false, false},
        {"third factor", [](shift_grid& g) { g.unit_factors[2] = 1.0 + 1e-15; }, false, false},
        {"data mask", [](shift_grid& g) { g.data_mask = -999.0; }, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        shift_ntv2 a;
        a.first_file = "a.gsb";
        // The two sides differ in class from the start, shift_ntv2 against the plain shift_grid,
        // so the rows that expect equality also show that the class does not count. Each
        // comparison runs both ways to keep it symmetric.
        shift_grid b(a);
        r.change(b);
        EXPECT_EQ(a.equals(b), r.equal);
        EXPECT_EQ(b.equals(a), r.equal);
        EXPECT_EQ(a.equals_files(b), r.equal_files);
        EXPECT_EQ(b.equals_files(a), r.equal_files);
    }
}

// Both the first and the second file name must contain the word, in any case and at any position;
// the extension does not matter. One matching name is not enough, and an empty second name counts
// as no match.
TEST(ShiftFamilies, IsRdnaptrans) {
    struct Row {
        const char* first;
        const char* second;
        bool is;
    };
    for (const Row& r : {Row{"/data/grids/rdnaptransx2c.grd", "RDNAPTRANSY2C.grd", true},
                         Row{"C:\\nl\\RdNapTrans2018.grd", "my rdnaptrans copy", true},
                         Row{"RDNAPTRANSX2C.grd", "other.grd", false}, Row{"other.grd", "RDNAPTRANSY2C.grd", false},
                         Row{"RDNAPTRANS", "", false}}) {
        shift_grid g;
        g.first_file = r.first;
        g.second_file = r.second;
        EXPECT_EQ(g.is_rdnaptrans(), r.is) << r.first << " | " << r.second;
    }
    EXPECT_TRUE(shift_rdnaptrans().is_rdnaptrans());
}

// Any shift makes a grid shift of its fields.
class tin_like : public shift {
public:
    tin_like() : shift("tin", 1) {}
    void clone(std::unique_ptr<shift>& out) const override { out = std::make_unique<tin_like>(*this); }
    // Leaves the caller with a null pointer, in line with the operation type 0 below.
    void new_operation(std::unique_ptr<Orv::geo2::operation>& out) const override { out.reset(); }
    std::int32_t operation_type() const override { return 0; }
    void set_file_name(const std::string& name) override { file = name; }
    std::string file;
};

TEST(ShiftFamilies, GridShiftFromAnyShift) {
    tin_like t;
    t.shift_method = 1;
    t.component_mask = 0xF0;
    t.data_mask = -1.0;
    t.set_file_name("model.kgfvom");
    EXPECT_EQ(t.file, "model.kgfvom");
    const shift_grid g(t);
    EXPECT_EQ(g.name(), "tin");
    EXPECT_EQ(g.shift_method, 1);
    EXPECT_EQ(g.data_mask, -1.0);
    // The source reports type 0 for itself, but the converted shift works its type out from the
    // copied mask, 0xF0, and so gives 10.
    EXPECT_EQ(g.operation_type(), 10);
    for (const std::string* f : {&g.first_file, &g.second_file, &g.third_file})
        EXPECT_EQ(*f, "") << "another variant's file is no grid file";

    // Built from a grid shift seen as a shift, the files come along.
    shift_ostn15 ostn;
    ostn.third_file = "geoid.bin";
    // The base reference makes overload resolution pick the constructor that takes any shift, not
    // the copy constructor. That constructor has to find out at run time that the object is a grid
    // shift, or the three file names would be lost.
    const shift& any = ostn;
    const shift_grid h(any);
    EXPECT_EQ(h.first_file, "OSTN15E.BIN");
    EXPECT_EQ(h.second_file, "OSTN15N.BIN");
    EXPECT_EQ(h.third_file, "geoid.bin");
    EXPECT_TRUE(h.equals_files(ostn));
    EXPECT_FALSE(h.equals_files(t)) << "another variant";
}

}  // namespace
