// The transformation WKT composers over datasets filled from the input:
// both styles, both directions, every flag, the null transformation
// between two codes and the height composer.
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

void check(bool condition, const char* what) { OrvFuzz::check(condition, "fuzz_epsg_transformation_wkt", what); }

// The composers only append to the caller's text.
void check_kept(const std::string& messages) {
    // A text shorter than four bytes also compares unequal, so both clearing and replacing the
    // caller's text are caught.
    check(messages.compare(0, 4, "kept") == 0, "the error text was cleared");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    geo2::epsg_database reader(OrvFuzz::write_small_dataset("fuzz_epsg_transformation_wkt", data, size));
    check(reader.is_open(), "the dataset did not open");

    const geo2::epsg_code code = OrvFuzz::take_code(data, size);
    const geo2::epsg_code other = OrvFuzz::take_code(data, size);
    const int clean = OrvFuzz::take<std::uint8_t>(data, size) % 3;
    // Set once per input, so one flavour holds for all the composers below.
    reader.set_wkt_flavour(OrvFuzz::take<std::uint8_t>(data, size) % 3);
    // Negating INT64_MIN would overflow, which is undefined for signed integers, so that code is
    // kept and simply runs twice. A code of 1234 is tried as 1234 and -1234.
    const geo2::epsg_code reverse = code == INT64_MIN ? code : -code;
    for (const geo2::epsg_code signed_code : {code, reverse}) {
        for (const int style : {0, 1}) {
            std::string messages = "kept";
            const std::string text = reader.transformation_wkt(signed_code, style, clean, messages, other);
            check_kept(messages);
            // One-sided: an empty text must be explained by this message, while a composed text
            // may come with messages of its own.
            check(!text.empty() || messages.find("No transform found. ") != std::string::npos,
                  "an empty text without its message");
            // Reset before each composer, so a failed check points at the call just made and not
            // at an earlier one.
            messages = "kept";
            reader.geocentric_transformation_wkt(signed_code, style, clean, messages);
            check_kept(messages);
            for (const bool source_2d : {false, true}) {
                messages = "kept";
                reader.height_transformation_wkt(signed_code, style, source_2d, clean, messages);
                check_kept(messages);
            }
        }
    }
    // Covers style 2 besides the two styles above, and takes the code only as read, without its
    // negative.
    for (const int style : {0, 1, 2}) {
        std::string messages = "kept";
        reader.compose_geogtran_wkt(style, code, other, clean, messages);
        check_kept(messages);
    }
    return 0;
}
