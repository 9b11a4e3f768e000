/*
 * Checks what a coordinate manager answers about its contents: names, datums and their lookup,
 * projection, vertical datums, the matrix to WGS 84, observation epochs and the list of grid
 * files. Most tests start from a small manager with two datums, add the items they need and
 * compare the answers with a table of expected values. The WGS 84 and file tests also call
 * rebuild(), because their answers come from what it collects. The MD5 block transform is tested
 * at the end by wrapping it into a full digest and running the RFC 1321 messages through it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "geo2/grids/GeoidGrids.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/manager/Md5.h"
#include "geo2/manager/TransformManager.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/TransverseMercator.h"
#include "tests/geo2/manager/ManagerDatums.h"
#include "tests/geo2/support/Rfc1321Suite.h"
#include "tests/support/FixedDecimalYear.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;

using OrvTest::Datum;

// The link to the datum is by name alone, so the datum with this name may be spelled in another
// case, as the Table test does with "a" for "A". No height model is added.
vertical_datum Vertical(const std::string& name, const std::string& reference) {
    vertical_datum v(name);
    v.set_reference_datum_name(reference);
    return v;
}

// "B" at index 0 and "A", current, at index 1, with a projection, a local
// grid and a vertical datum on "A".
coordinate_manager Filled() {
    // Just the two datums, the selection and the system's name are set here; a test that needs a
    // projection, local grid or vertical datum adds it to its own manager. The current datum sits
    // at index 1 so that an answer that merely takes the first datum is noticed.
    coordinate_manager m;
    m.add_datum(Datum("B"));
    m.add_datum(Datum("A"));
    m.select_current_datum(1);
    m.set_name(coordinate_manager::component_system, "system");
    return m;
}

TEST(CoordinateManagerAccessors, Table) {
    coordinate_manager m = Filled();
    coordinate_manager projected = Filled();
    auto tm = std::make_unique<transverse_mercator>();
    tm->set_name("TM item");
    projected.set_projection(std::move(tm));
    auto grid = std::make_unique<engineering_grid>();
    grid->set_name("Grid item");
    projected.set_local_grid(std::move(grid));
    projected.add_vertical_datum(Vertical("Heights", "a"));
    // Copied once the items are in place, so named has both the items' names and names of its own.
    // Its rows show that a name set on the manager wins: "UTM" and not "TM item".
    coordinate_manager named = projected;
    named.set_name(coordinate_manager::component_projection, "UTM");
    named.set_name(coordinate_manager::component_engineering, "Site");

    // The fallback flag decides whether an unnamed component may answer with the name of the item
    // it holds. For projected, code 4 gives an empty name without it and "TM item" with it; where
    // there is no item, the name stays empty either way.
    struct name_case {
        const coordinate_manager* manager;
        std::int32_t code;
        bool fallback;
        std::string expected;
    };
    const name_case names[] = {
        {&m, 2, false, "A"},
        {&m, 255, false, "system"},
        {&m, 4, true, ""},
        {&m, 8, true, ""},
        {&m, 12, true, ""},
        {&projected, 4, false, ""},
        {&projected, 4, true, "TM item"},
        {&projected, 8, false, ""},
        {&projected, 8, true, "Grid item"},
        {&named, 4, true, "UTM"},
        {&named, 8, false, "Site"},
        {&named, 3, true, ""},
    };
    for (const name_case& c : names)
        EXPECT_EQ(c.manager->get_name(c.code, c.fallback), c.expected) << c.code << " " << c.fallback;

    EXPECT_EQ(m.current_datum(), m.get_datum(1));
    EXPECT_EQ(m.current_datum_name(), "A");
    // Lookup by name ignores case, while an unknown name or an index outside the list gives null.
    EXPECT_EQ(m.find_datum("a"), m.get_datum(1));
    EXPECT_EQ(m.find_datum("b"), m.get_datum(0));
    EXPECT_EQ(m.find_datum("C"), nullptr);
    EXPECT_EQ(m.get_datum(2), nullptr);
    EXPECT_EQ(m.get_datum(-1), nullptr);

    // The projection belongs to the current datum, "A" at index 1, so asking for "B" gives null
    // although the manager has a projection.
    EXPECT_EQ(projected.projection_for_datum("A"), &projected.get_projection());
    EXPECT_EQ(projected.projection_for_datum(1), &projected.get_projection());
    EXPECT_EQ(projected.projection_for_datum("B"), nullptr);
    EXPECT_EQ(projected.projection_for_datum(0), nullptr);
    EXPECT_NE(projected.get_engineering_datum().local_grid(), nullptr);

    // The argument is the index of the reference datum and not a position among the vertical
    // datums. "Heights" is the first one added, yet it is found under 1, because its reference "a"
    // resolves to "A".
    ASSERT_NE(projected.find_vertical_datum(1), nullptr);
    EXPECT_EQ(projected.find_vertical_datum(1)->name(), "Heights");
    EXPECT_EQ(projected.find_vertical_datum(0), nullptr);
    EXPECT_EQ(projected.find_vertical_datum(7), nullptr);
    EXPECT_EQ(projected.find_vertical_datum_by_datum_name("a"), projected.find_vertical_datum(1));
    EXPECT_EQ(projected.find_vertical_datum_by_datum_name("B"), nullptr);

    struct kind_case {
        const coordinate_manager* manager;
        bool internal;
        std::uint16_t flags;
    };
    // The projection, local grid and vertical datum add 0x2C to the low byte. The unit part
    // changes as well: 0x0100 becomes 0x1000 for internal units, and 0x0800 becomes 0x8000
    // otherwise.
    const kind_case kinds[] = {
        {&m, true, 0x102}, {&m, false, 0x802}, {&projected, true, 0x102C}, {&projected, false, 0x802C}};
    for (const kind_case& c : kinds) EXPECT_EQ(c.manager->crs_kind_flags(c.internal), c.flags) << c.internal;

    // Without an index the current datum is the one the item names.
    coordinate_manager by_name;
    by_name.add_datum(Datum("X"));
    by_name.set_name(coordinate_manager::component_datum, "X");
    EXPECT_EQ(by_name.current_datum(), by_name.get_datum(0));
    coordinate_manager empty;
    EXPECT_EQ(empty.current_datum(), nullptr);
    EXPECT_EQ(empty.get_transformation_definition(0), nullptr);
}

TEST(CoordinateManagerAccessors, OwnerAndList) {
    coordinate_manager m = Filled();
    // The manager is used here through its operation_owner interface. Filled() adds no
    // transformation definition and never calls rebuild(), so the searches have nothing to find
    // and must answer null.
    operation_owner& owner = m;
    // The manager builds no operation chains yet: these three change when it does.
    EXPECT_EQ(owner.find_operation(4, 0x1011, 0), nullptr);
    EXPECT_EQ(owner.find_operation(0x1011, "A"), nullptr);
    EXPECT_EQ(owner.find_operation_of_type(4, "A"), nullptr);
    owner.set_coverage_policy(2);
    owner.set_input_policy(3);
    EXPECT_EQ(owner.coverage_policy().mode(), 2);
    EXPECT_EQ(owner.input_policy().mode(), 3);

    transform_manager list;
    list.add(m);
    // A temporary that is gone after this statement, so reading get(1) below relies on the list
    // holding a manager of its own.
    list.add(Filled());
    EXPECT_EQ(list.get(-1), nullptr);
    EXPECT_EQ(list.get(2), nullptr);
    ASSERT_NE(list.get(1), nullptr);
    EXPECT_EQ(list.get(1)->get_name(2, false), "A");
    EXPECT_EQ(std::as_const(list).get(0), list.get(0));
}

TEST(CoordinateManagerAccessors, Wgs84Matrix) {
    const transformation_matrix shift(100, 0, 0, unit_of_measure::meter());
    struct link {
        const char* source;
        const char* target;
    };
    struct wgs_case {
        const char* what;
        const char* current;
        std::vector<link> links;
        bool found;
        double dx;
    };
    // The sign of dx shows the direction: a definition from "A" gives +100, one from "WGS 84" to
    // "A" has to be inverted and gives -100. With both present the first one added decides, and a
    // current datum that is WGS 84 itself needs no shift.
    const wgs_case cases[] = {
        {"current is WGS 84", "WGS 84", {{"A", "WGS 84"}}, true, 0},
        {"forward", "A", {{"A", "WGS 84"}}, true, 100},
        {"backward", "A", {{"WGS 84", "A"}}, true, -100},
        {"none", "A", {{"B", "WGS 84"}}, false, 0},
        {"two: the first", "A", {{"A", "WGS 84"}, {"WGS 84", "A"}}, true, 100},
        {"no current", "", {{"A", "WGS 84"}}, false, 0},
    };
    for (const wgs_case& c : cases) {
        coordinate_manager m;
        m.add_datum(Datum("A"));
        m.add_datum(Datum("B"));
        m.add_datum(Datum("WGS 84"));
        for (const link& l : c.links) m.add_transformation_definition(l.source, l.target, &shift, 0);
        m.select_current_datum(c.current);
        // The Helmert comes from the stored paths.
        if (*c.current != '\0') m.rebuild();
        const auto t = m.wgs84_matrix();
        ASSERT_EQ(t != nullptr, c.found) << c.what;
        if (!t) continue;
        const auto* matrix = dynamic_cast<const transformation_matrix*>(t.get());
        ASSERT_NE(matrix, nullptr) << c.what;
        EXPECT_NEAR(matrix->translations().x, c.dx, 1e-9) << c.what;
    }
    // Neither "A" nor "B" is WGS 84, so there is nothing to lead to.
    coordinate_manager no_wgs = Filled();
    EXPECT_EQ(no_wgs.wgs84_matrix(), nullptr);
}

TEST(CoordinateManagerAccessors, ObservationEpoch) {
    const OrvTest::FixedDecimalYear today(2025.5);
    const Orv::vertex<double> t{0.01, 0.02, 0.03}, r{0, 0, 0}, rate{0.001, 0, 0};
    const auto helmert = [&](std::int32_t mode, double reference) {
        return transformation_matrix_epoch(mode, reference, 0.0, t, r, 0.0, rate, r, 0.0, unit_of_measure::meter(),
                                           unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 0);
    };
    const transformation_matrix plain(1, 2, 3, unit_of_measure::meter());
    const transformation_matrix_epoch mode1 = helmert(1, 2010), mode2 = helmert(2, 2010), mode3 = helmert(3, 2010),
                                      no_reference = helmert(1, 0), mode0 = helmert(0, 2010);
    // Seven datums in a row carry six definitions, 0 to 5. The first three react to an epoch; the
    // one without a reference epoch, the one with mode 0 and the plain matrix must stay as they
    // are.
    coordinate_manager m;
    for (const char* n : {"D0", "D1", "D2", "D3", "D4", "D5", "D6"}) m.add_datum(Datum(n));
    m.add_transformation_definition("D0", "D1", &mode1, 0);
    m.add_transformation_definition("D1", "D2", &mode2, 0);
    m.add_transformation_definition("D2", "D3", &mode3, 0);
    m.add_transformation_definition("D3", "D4", &no_reference, 0);
    m.add_transformation_definition("D4", "D5", &mode0, 0);
    m.add_transformation_definition("D5", "D6", &plain, 0);
    // Looks the definition up anew at each call, so a value is never read through a pointer from
    // before an epoch change. Index 5 holds a plain matrix, for which the cast gives null.
    const auto at = [&m](std::int32_t i) {
        return dynamic_cast<const transformation_matrix_epoch*>(m.get_transformation_definition(i)->transformation());
    };

    struct epoch_case {
        double epoch;
        std::int32_t changed;
        // Mode, coordinate and evaluation epoch of definitions 0, 1 and 2 after.
        std::array<std::array<double, 3>, 3> after;
        std::array<double, 3> observation;
    };
    // The rows build on one another, since the same manager goes through them in turn. Epoch 0
    // leaves definition 2 with reference epoch 0, and this is why the last row counts 2 changes
    // instead of 3. Definitions 0 and 1 move to mode 2 with epoch 0 and return to mode 1 with
    // 2030.
    const epoch_case cases[] = {
        {2020.0, 3, {{{1, 2020, 2020}, {1, 2020, 2020}, {3, 2020, 2020}}}, {2020, 2020, 0}},
        {2015.25, 3, {{{1, 2015.25, 2015.25}, {1, 2015.25, 2015.25}, {3, 2015.25, 2015.25}}}, {2015.25, 2015.25, 0}},
        // Epoch 0: the current date; the time-specific one takes 0 as its
        // reference epoch and so is left alone afterwards.
        {0.0, 3, {{{2, 0, 2025.5}, {2, 0, 2025.5}, {3, 0, 0}}}, {0, 0, 0}},
        {2030.0, 2, {{{1, 2030, 2030}, {1, 2030, 2030}, {3, 0, 0}}}, {2030, 2030, 0}},
    };
    for (const epoch_case& c : cases) {
        EXPECT_EQ(m.set_observation_epoch(c.epoch), c.changed) << c.epoch;
        for (std::int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(at(i)->epoch_mode(), c.after[i][0]) << c.epoch << " " << i;
            EXPECT_EQ(at(i)->coordinate_epoch(), c.after[i][1]) << c.epoch << " " << i;
            EXPECT_EQ(at(i)->evaluation_epoch(), c.after[i][2]) << c.epoch << " " << i;
            EXPECT_EQ(m.observation_epoch(static_cast<std::size_t>(i)), c.observation[i]) << c.epoch << " " << i;
        }
    }
    EXPECT_EQ(at(3)->coordinate_epoch(), 0.0);
    EXPECT_EQ(at(4)->epoch_mode(), 0);
    EXPECT_EQ(m.observation_epoch(3), 0.0);
    EXPECT_EQ(m.observation_epoch(5), 0.0);
    // Index 6 is one past the last definition and 1000 far beyond it; both give 0 instead of
    // reading outside the list.
    EXPECT_EQ(m.observation_epoch(6), 0.0);
    EXPECT_EQ(m.observation_epoch(1000), 0.0);
}

TEST(CoordinateManagerAccessors, RebuildListsTheModelFiles) {
    const OrvTest::TestFolder folder("manager_files");
    // One byte is enough: the rebuild has to find the files and record their paths, and the test
    // never converts through them.
    std::ofstream(folder.File("here.gsb")) << "x";
    std::ofstream(folder.File("geoid.gtx")) << "x";
    // The folders are the process's: cleared however the test ends.
    struct folders_cleared {
        ~folders_cleared() { settings::clear_folders(); }
    } const cleared;
    settings::set_data_folder(settings::shift, folder.Path().string());

    shift_grid shift;
    shift.first_file = "here.gsb";
    shift.second_file = "";
    shift.third_file = "missing.gtx";
    const transformation_grid grid(0, &shift, nullptr);
    coordinate_manager m = Filled();
    m.add_transformation_definition("A", "B", &grid, 0);
    grid_model_parameters p;
    p.set_file_name("geoid.gtx");
    const geoid_grid_bilinear g(p);
    vertical_datum v = Vertical("Heights", "A");
    ASSERT_NE(v.add_geoid_model(&g, "model", 0, model_geoid_height), nullptr);
    m.add_vertical_datum(v);
    m.rebuild();

    const model_file_list& files = m.referenced_files();
    ASSERT_EQ(files.size(), 3u);
    // A file that was found is listed with its full path, a missing one keeps the name it was
    // given. The grid's files come before the geoid of the vertical datum.
    const std::string here = settings::join(folder.Path().string(), "here.gsb");
    EXPECT_EQ(files.records()[0].path, here);
    EXPECT_EQ(files.records()[0].kind, 1);
    EXPECT_EQ(files.records()[1].path, "missing.gtx");
    EXPECT_EQ(files.records()[1].kind, 3);
    EXPECT_EQ(files.records()[2].path, settings::join(folder.Path().string(), "geoid.gtx"));
    EXPECT_EQ(files.records()[2].kind, 3);
    EXPECT_EQ(files.problem_text(), "missing.gtx not found. ");
    // The missing file has kind 3, like the geoid, so it counts as a height problem. The file of
    // kind 1 was found, which leaves the positions without one.
    EXPECT_TRUE(files.has_height_problem());
    EXPECT_FALSE(files.has_position_problem());

    // A second rebuild lists nothing twice.
    m.rebuild();
    EXPECT_EQ(m.referenced_files().size(), 3u);
}

// RFC 1321's framing around the block transform: padding, the bit length,
// one transform per 64 bytes.
std::string Md5Hex(const std::string& message) {
    std::vector<std::uint8_t> data(message.begin(), message.end());
    // The length is taken before the padding is added and stored with its lowest byte first. For
    // "abc" it is 24 bits: 3 bytes plus 0x80 make 4, zeros fill up to 56, and the 8 length bytes
    // complete one block of 64. A message of 56 bytes already needs two blocks.
    const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    data.push_back(0x80);
    while (data.size() % 64 != 56) data.push_back(0);
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    std::uint8_t state[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                              0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
    for (std::size_t at = 0; at < data.size(); at += 64) {
        std::uint8_t next[16];
        // Compares addresses: the transform returns the buffer it wrote to. The new state is then
        // copied over the old one and feeds the next block.
        EXPECT_EQ(md5_transform(next, data.data() + at, state), next);
        std::memcpy(state, next, sizeof state);
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : state) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

TEST(Md5Transform, Rfc1321TestSuite) {
    for (const auto& c : Orv::geo2::test::rfc1321_suite) EXPECT_EQ(Md5Hex(c.message), c.digest) << c.message;

    // The state may be transformed in place.
    std::uint8_t block[64] = {};
    // Both runs start from equal states and the same block, so they differ just in whether the
    // output overwrites the state being read.
    std::uint8_t in_place[16] = {}, apart[16] = {}, out[16];
    md5_transform(out, block, apart);
    md5_transform(in_place, block, in_place);
    EXPECT_EQ(std::memcmp(in_place, out, 16), 0);
}

}  // namespace
