#pragma once
// EPSG datasets filled from fuzz input: rows of any table of the test schema
// with texts of any bytes, numbers, NULLs, negative and huge codes,
// optionally on top of the fixture.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace OrvFuzz {

inline Orv::geo2::test::sql_value take_sql_value(const std::uint8_t*& data, std::size_t& size) {
    namespace test = Orv::geo2::test;
    const auto tag = take<std::uint8_t>(data, size);
    switch (tag % 5) {
        case 0: return test::sql_null;
        case 1: return static_cast<std::int64_t>(take<std::int64_t>(data, size));
        // Small codes, so that rows refer to each other.
        case 2: return static_cast<std::int64_t>(take<std::int16_t>(data, size));
        case 3: return take<double>(data, size);
        default: {
            std::size_t n = take<std::uint8_t>(data, size) % 48;
            if (n > size) n = size;
            std::string text(reinterpret_cast<const char*>(data), n);
            data += n;
            size -= n;
            return text;
        }
    }
}

// Up to max_rows rows from the input; the first byte chooses the fixture.
inline Orv::geo2::test::epsg_dataset_builder take_dataset(const std::uint8_t*& data, std::size_t& size,
                                                         int max_rows) {
    namespace test = Orv::geo2::test;
    const auto flags = take<std::uint8_t>(data, size);
    test::epsg_dataset_builder builder = (flags & 1) != 0 ? test::epsg_fixture() : test::epsg_dataset_builder();
    const auto& tables = test::epsg_test_tables();
    for (int rows = 0; size > 0 && rows < max_rows; ++rows) {
        const auto& table = tables[take<std::uint8_t>(data, size) % tables.size()];
        const std::size_t count = take<std::uint8_t>(data, size) % (table.columns.size() + 1);
        std::vector<test::sql_value> values;
        for (std::size_t i = 0; i < count; ++i) values.push_back(take_sql_value(data, size));
        builder.add_values(table.name, std::move(values));
    }
    return builder;
}

// Mostly small codes, so that they meet the rows; sometimes any 64 bits.
inline Orv::geo2::epsg_code take_code(const std::uint8_t*& data, std::size_t& size) {
    const auto tag = take<std::uint8_t>(data, size);
    if (tag % 4 == 0) return take<std::int64_t>(data, size);
    return take<std::int16_t>(data, size);
}

// A text of up to 39 bytes of the input.
inline std::string take_text(const std::uint8_t*& data, std::size_t& size) {
    std::size_t n = take<std::uint8_t>(data, size) % 40;
    if (n > size) n = size;
    std::string text(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return text;
}

// A dataset of up to 23 rows filled from the input, written to the target's
// scratch file; its path.
inline const std::string& write_small_dataset(const char* target, const std::uint8_t*& data, std::size_t& size) {
    static const scratch_file file(target);
    const std::size_t rows = take<std::uint8_t>(data, size) % 24;
    const Orv::geo2::test::epsg_dataset_builder builder = take_dataset(data, size, static_cast<int>(rows));
    std::string error;
    check(builder.write_database(file.path, &error), target, "the builder refused its own rows");
    return file.path;
}

// One reader per process over the fixture, written on first use to a
// scratch file of its own (apart from write_small_dataset's).
inline Orv::geo2::epsg_database& fixture_reader(const char* target) {
    static const scratch_file file(std::string(target) + "_fixture");
    static Orv::geo2::epsg_database* reader = [target] {
        std::string error;
        check(Orv::geo2::test::epsg_fixture().write_database(file.path, &error), target, "the fixture was not written");
        return new Orv::geo2::epsg_database(file.path);
    }();
    return *reader;
}

}  // namespace OrvFuzz
