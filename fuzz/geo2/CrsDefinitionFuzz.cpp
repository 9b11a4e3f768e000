// CRS definitions read from WKT text of the input over the fixture dataset,
// then asked every query and given the edits, with texts from the input:
// the CRS text up to the first line feed, then the replacement
// transformations. Nothing but towgs84_to_transform's number errors may
// leave a definition.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz/geo2/EpsgFuzzDataset.h"
#include "fuzz/geo2/FuzzInput.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CrsDefinition.h"

namespace {

namespace geo2 = Orv::geo2;

// A false condition prints the target with the text and aborts, so each check below may rely on
// those before it having held.
void check(bool condition, const char* what) { OrvFuzz::check(condition, "fuzz_crs_definition", what); }

// The answers are dropped: what counts is that each query returns whatever state the definition is
// in, as nothing here catches an exception. The second definition only serves the three
// comparisons.
void ask_everything(const geo2::CrsDefinition& d, const geo2::CrsDefinition& other) {
    bool single = false;
    d.datum_transformation_node(single);
    d.is_polar();
    d.is_southern();
    d.is_identified();
    d.is_wgs84_equivalent();
    d.same_wkt(&other);
    d.same_horizontal(&other);
    d.same_vertical(&other);
    d.crs_node();
    d.engineering_node();
    d.wkt_text();
    d.geographic_wkt();
    d.grid_file_count();
    d.horizontal_unit();
    d.vertical_unit();
    d.prime_meridian_degrees();
    d.maker_code();
    d.transformations_text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    geo2::epsg_database& reader = OrvFuzz::fixture_reader("fuzz_crs_definition");
    check(reader.is_open(), "the fixture did not open");
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\n');
    // Without a line feed, cut is npos and substr takes the whole input as CRS text, leaving the
    // transformations empty. With "A\nB" the CRS text is "A" and the replacement "B".
    const std::string text = input.substr(0, cut);
    const std::string transformations = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    geo2::CrsDefinition d(&reader);
    const bool valid = d.set_from_wkt(text);
    check(valid == d.valid(), "the result is not the valid flag");
    // Empty text is the one exception here and in the id check below: it may give a valid
    // definition without a manager, and id 1.
    check(!valid || d.manager() != nullptr || text.empty(), "valid without a manager");
    check(valid || d.id() == 0, "an id for an invalid definition");
    check(d.id() != 1 || text.empty(), "the empty CRS from text");
    check(d.has_transformations() == !d.transformations_text().empty(), "the transformations flag disagrees");

    const geo2::CrsDefinition copy(d);
    check(copy.id() == d.id() && copy.wkt_text() == d.wkt_text(), "the copy differs");
    ask_everything(d, copy);

    // The edits go to a further copy, so d stays as it was read and can be compared with the
    // edited one afterwards.
    geo2::CrsDefinition edited(copy);
    try {
        // Only these two exception types are let through, and the edits go on with the same object
        // after a throw, so it must stay usable even then.
        edited.towgs84_to_transform();
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
    edited.replace_transformations(transformations);
    edited.fill_authorities(transformations);
    edited.set_metadata(Orv::geo2::wkt::wkt_object(transformations));
    ask_everything(edited, d);
    edited.build_manager(true);
    return 0;
}
