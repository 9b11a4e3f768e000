// The EPSG reader's construction and load over datasets whose rows come
// from the input: texts of any bytes, numbers, NULLs, negative and huge
// codes, in any table of the test schema, optionally on top of the fixture.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/geo2/EpsgFuzzDataset.h"
#include "fuzz/geo2/FuzzInput.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgCacheAccess.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

namespace test = Orv::geo2::test;

void check(bool condition, const char* what) { OrvFuzz::check(condition, "fuzz_epsg_dataset", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const OrvFuzz::scratch_file file("fuzz_epsg_dataset");
    test::epsg_dataset_builder builder = OrvFuzz::take_dataset(data, size, 64);
    std::string error;
    check(builder.write_database(file.path, &error), "the builder refused its own rows");

    Orv::geo2::epsg_database reader(file.path);
    reader.load();
    const Orv::geo2::epsg_cache_access look(reader);
    check(reader.is_open() && look.loaded(), "the dataset did not load");
    check(look.crs_names().count(0) == 1 || !reader.last_error_text().empty(), "crs_names lacks code 0");
    for (const auto& [key, code] : look.ellipsoid_codes()) check(look.ellipsoids().count(code) == 1, "stray key");
    std::string text;
    reader.version(text);
    return 0;
}
