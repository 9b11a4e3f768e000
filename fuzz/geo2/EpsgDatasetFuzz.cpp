// The EPSG reader's construction and load over datasets whose rows come
// from the input: texts of any bytes, numbers, NULLs, negative and huge
// codes, in any table of the test schema, optionally on top of the fixture.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgInspector.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

namespace test = Orv::geo2::test;

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_epsg_dataset: %s\n", what);
    std::abort();
}

test::sql_value take_value(const std::uint8_t*& data, std::size_t& size) {
    const auto tag = OrvFuzz::take<std::uint8_t>(data, size);
    switch (tag % 5) {
        case 0: return test::sql_null;
        case 1: return static_cast<std::int64_t>(OrvFuzz::take<std::int64_t>(data, size));
        // Small codes, so that rows refer to each other.
        case 2: return static_cast<std::int64_t>(OrvFuzz::take<std::int16_t>(data, size));
        case 3: return OrvFuzz::take<double>(data, size);
        default: {
            std::size_t n = OrvFuzz::take<std::uint8_t>(data, size) % 48;
            if (n > size) n = size;
            std::string text(reinterpret_cast<const char*>(data), n);
            data += n;
            size -= n;
            return text;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const OrvFuzz::scratch_file file("fuzz_epsg_dataset");
    const auto flags = OrvFuzz::take<std::uint8_t>(data, size);
    test::epsg_dataset_builder builder = (flags & 1) != 0 ? test::epsg_fixture() : test::epsg_dataset_builder();
    const auto& tables = test::epsg_test_tables();
    for (int rows = 0; size > 0 && rows < 64; ++rows) {
        const auto& table = tables[OrvFuzz::take<std::uint8_t>(data, size) % tables.size()];
        const std::size_t count = OrvFuzz::take<std::uint8_t>(data, size) % (table.columns.size() + 1);
        std::vector<test::sql_value> values;
        for (std::size_t i = 0; i < count; ++i) values.push_back(take_value(data, size));
        builder.add_values(table.name, std::move(values));
    }
    std::string error;
    check(builder.write_database(file.path, &error), "the builder refused its own rows");

    Orv::geo2::epsg_database reader(file.path);
    reader.load();
    const Orv::geo2::epsg_database_inspector look(reader);
    check(reader.is_open() && look.loaded(), "the dataset did not load");
    check(look.crs_names().count(0) == 1 || !reader.last_error_text().empty(), "crs_names lacks code 0");
    for (const auto& [key, code] : look.ellipsoid_codes()) check(look.ellipsoids().count(code) == 1, "stray key");
    std::string text;
    reader.version(text);
    return 0;
}
