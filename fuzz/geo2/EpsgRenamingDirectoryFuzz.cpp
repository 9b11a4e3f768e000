// The WKT renaming over trees read from the input, the coordinate-system
// directory file over datasets filled from it, and the tidal vertical CRS
// texts with a location from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/geo2/EpsgFuzzDataset.h"
#include "fuzz/geo2/FuzzInput.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/wkt/TidalDatumTable.h"
#include "geo2/wkt/WktObject.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

namespace geo2 = Orv::geo2;
// Names the dataset's scratch file as well as the messages. The fixture reader adds "_fixture" to
// it, so the two files stay apart.
constexpr const char* target = "fuzz_epsg_renaming_directory";

void check(bool condition, const char* what) { OrvFuzz::check(condition, target, what); }

geo2::epsg_database& fixture_reader() { return OrvFuzz::fixture_reader(target); }

void rename_tree(const std::uint8_t* data, std::size_t size) {
    geo2::wkt_epsg_codes codes;
    codes.geographic_crs = OrvFuzz::take_code(data, size);
    codes.projected_crs = OrvFuzz::take_code(data, size);
    codes.compound_crs = OrvFuzz::take_code(data, size);
    codes.vertical_crs = OrvFuzz::take_code(data, size);
    geo2::wkt::wkt_object root;
    // The result of parse is ignored on purpose of coverage: whatever tree a malformed text leaves
    // must still pass through the renaming.
    root.parse(std::string(reinterpret_cast<const char*>(data), size));
    geo2::epsg_database::set_epsg_authorities(&root, codes);
    // A node given a code has an EPSG code in its first EPSG authority: its
    // own, or the one given. Codes are 64 bits wide, so the code is read
    // back from its text (the node's integer reading is 32 bits).
    if (const geo2::wkt::wkt_object* first = root.find("GEOGCS"); first != nullptr && codes.geographic_crs != 0) {
        // A missing authority gives an empty text, which strtoll reads as 0, so it fails the same
        // check as a code of zero. For AUTHORITY["EPSG","4326"] value 1 is "4326".
        const geo2::wkt::wkt_object* authority = first->child("AUTHORITY", "EPSG");
        const std::string text = authority != nullptr ? authority->value_string(1) : std::string();
        check(std::strtoll(text.c_str(), nullptr, 10) != 0, "the first GEOGCS has no EPSG code");
    }
    // Collecting only fills the record from the fixture; add_authorities then applies it to the
    // same tree, which already carries the codes set above.
    geo2::epsg_renames renames;
    fixture_reader().collect_epsg_renames(&root, renames);
    check(geo2::epsg_database::add_authorities(&root, renames), "add_authorities refused a tree");
    root.to_string();
}

void write_directory(const std::uint8_t* data, std::size_t size) {
    static const OrvFuzz::scratch_file out("fuzz_epsg_directory_out");
    geo2::epsg_database reader(OrvFuzz::write_small_dataset(target, data, size));
    check(reader.is_open(), "the dataset did not open");
    check(reader.write_directory_file(out.path), "the directory file was not written");
    std::ifstream in(out.path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string header = "<Brindlemox Coordinate System File Version - Version 2.0>\r\n";
    // compare also reports a difference when the text is shorter than the header, so an empty file
    // fails here without a size test.
    check(text.compare(0, header.size(), header) == 0, "the header line is missing");
    // The size is tested first because size() - 8 would wrap around for a shorter text and make
    // compare throw. The closing tag with its CR and LF is exactly 8 bytes.
    check(text.size() >= 8 && text.compare(text.size() - 8, 8, "</dir>\r\n") == 0, "the last section is not closed");
}

void compose_vertical(const std::uint8_t* data, std::size_t size) {
    // Built once and kept for the process. It holds a pointer to the fixture reader, which is
    // never deleted, so the pointer stays good.
    static const geo2::wkt::tidal_datum_table table(&fixture_reader());
    // The index runs from 0 to 39 and may find no entry; a null entry is handled below by using
    // the location as the level.
    const geo2::wkt::tidal_datum* entry = table.at(OrvFuzz::take<std::uint8_t>(data, size) % 40);
    const std::int64_t unit = OrvFuzz::take_code(data, size);
    const auto flags = OrvFuzz::take<std::uint8_t>(data, size);
    const int first_year = OrvFuzz::take<std::int32_t>(data, size);
    const int year_count = OrvFuzz::take<std::int32_t>(data, size);
    const std::string location(reinterpret_cast<const char*>(data), size);
    const bool up = (flags & 1) != 0;
    const int clean = (flags >> 1) & 1;
    // Bit 0 of flags is the direction, bit 1 the clean value and bit 2 picks the abbreviation.
    // Flags of 6 give up false, clean 1 and the abbreviation.
    const std::string level = entry != nullptr ? ((flags & 4) != 0 ? entry->abbreviation : entry->name) : location;
    const std::string text = table.vertical_crs_wkt(level, unit, up, clean, location, first_year, year_count);
    table.vertical_crs_name(level, unit, up, clean, location, first_year, year_count);
    // Without an entry the level is arbitrary input, so the composed text is not required to read
    // back.
    if (entry == nullptr) return;
    geo2::wkt::wkt_object tree;
    // The count is tested before front(), which needs at least one child. The composed CRS is
    // expected as the root's single child.
    if (!tree.parse(text) || tree.child_count() != 1 || tree.children().front().keyword() != "VERT_CS") {
        OrvFuzz::fail(target, "reading back the composed VERT_CS", &text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Empty input takes a zero byte and so goes to rename_tree.
    switch (OrvFuzz::take<std::uint8_t>(data, size) % 3) {
        case 0: rename_tree(data, size); break;
        case 1: write_directory(data, size); break;
        default: compose_vertical(data, size); break;
    }
    return 0;
}
