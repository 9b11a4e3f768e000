// EPSG code identification of WKT text from the input over the fixture, and
// the two height system name functions on texts from the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/geo2/EpsgFuzzDataset.h"
#include "fuzz/geo2/FuzzInput.h"
#include "geo2/epsg/EpsgDatabase.h"

namespace {

namespace geo2 = Orv::geo2;

void check(bool condition, const char* what) { OrvFuzz::check(condition, "fuzz_epsg_identify", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    geo2::epsg_database& reader = OrvFuzz::fixture_reader("fuzz_epsg_identify");
    check(reader.is_open(), "the fixture did not open");
    reader.vertical_crs_code_from_name(OrvFuzz::take_text(data, size));
    reader.vertical_datum_code_from_name(OrvFuzz::take_text(data, size));

    // The rest of the input is the WKT text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    geo2::wkt_epsg_codes codes;
    const bool identified = reader.identify_codes_in_text(text, codes);
    check(identified == codes.identified, "the result is not the record's flag");
    check(!(codes.fitted && codes.identified), "a fitted CRS was identified");
    check(!codes.identified || codes.horizontal_identified, "identified without the horizontal part");
    check(codes.extent == 0 || codes.identified || codes.fitted, "an extent without identification");
    return 0;
}
