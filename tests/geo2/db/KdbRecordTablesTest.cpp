/*
 * Checks the reader that copies the raw payloads of section 33 from a file into a table keyed by
 * record key. The return value tells whether a section 33 was found. When it was, the caller's
 * table is replaced, even by an empty one; when it was not, the table keeps what it held. A
 * damaged section is no error here: the records before the damage are kept.
 */
#include "geo2/db/KdbRecordTables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/text/Utf.h"
#include "geo2/db/KdbRecords.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/geo2/support/KdbWriter.h"

namespace {

namespace db = Orv::geo2::db;
namespace kdb = OrvTest::kdb;
using kdb::bytes;
using kdb::payload_of;

kdb::record datum_record(std::int32_t number) {
    return {db::key_geodetic_datum, payload_of(kdb::datum(number, "Datum " + std::to_string(number)))};
}
kdb::record unit_record() { return {db::key_linear_unit, payload_of(kdb::linear_unit("Metre", 1.0))}; }

// What was read, each payload named by its first byte.
std::map<std::uint32_t, std::vector<std::uint8_t>> firsts(const db::kdb_record_tables& tables) {
    // A datum payload starts with its number, low byte first, so datum 2 shows as 2, and a unit
    // payload starts with its name, so Metre shows as 'M'. An empty payload shows as 0xFF, and a
    // key with an empty list gets no entry.
    std::map<std::uint32_t, std::vector<std::uint8_t>> out;
    for (const auto& [key, list] : tables)
        for (const auto& payload : list) out[key].push_back(payload.empty() ? 0xFF : payload[0]);
    return out;
}

struct TablesCase {
    const char* what;
    bytes file;
    bool found;
    std::map<std::uint32_t, std::vector<std::uint8_t>> read;  // key -> first payload bytes
};

TEST(KdbRecordTablesTest, CopiesTheRecordsOfSection33) {
    kdb::record huge = datum_record(3);
    huge.stated_length = 0xFFFFFFFFu;
    // 200 bytes run past the end of section 33 but fit within the 400 bytes of section 12 that
    // follow, so a check against the file's size alone would let them through.
    kdb::record runs_on = datum_record(3);
    runs_on.stated_length = 200;
    const bytes two = kdb::section_body({datum_record(1), unit_record(), datum_record(2)});
    bytes cut = two;
    // The cut falls inside the third record, so datum 2 is lost while datum 1 and the unit stay.
    // The case states the uncut length for the section, which makes the file end early.
    cut.resize(cut.size() - 20);

    // Reading stops at the first record that does not fit: in the 0xFFFFFFFF case the intact unit
    // record after it is not read either.
    const TablesCase cases[] = {
        {"section 12 skipped by its length",
         kdb::file_bytes({{12, kdb::section_body({datum_record(9)}), {}}, {33, two, {}}}), true,
         {{13, {1, 2}}, {153, {'M'}}}},
        {"key 0 skipped, the records after it read", kdb::file_of({{0, bytes(30, 7)}, datum_record(1), {0, {}}, unit_record()}),
         true, {{13, {1}}, {153, {'M'}}}},
        {"section 33 of length 0", kdb::file_bytes({{33, {}, {}}, {12, two, {}}}), true, {}},
        {"file ending inside a record", kdb::file_bytes({{33, cut, static_cast<std::uint32_t>(two.size())}}), true,
         {{13, {1}}, {153, {'M'}}}},
        {"stated length 0xFFFFFFFF", kdb::file_of({datum_record(1), huge, unit_record()}), true, {{13, {1}}}},
        // The payload would run on into section 12's bytes.
        {"payload past the section end",
         kdb::file_bytes({{33, kdb::section_body({datum_record(1), runs_on}), {}}, {12, bytes(400, 0xAB), {}}}), true,
         {{13, {1}}}},
        {"trailing fragment", [&] {
             bytes b = two;
             b.insert(b.end(), {5, 0, 0, 0, 1});
             return kdb::file_bytes({{33, b, {}}});
         }(),
         true, {{13, {1, 2}}, {153, {'M'}}}},
        {"no section 33", kdb::file_bytes({{12, two, {}}}), false, {{99, {42}}}},
        {"count 0", kdb::file_bytes({{33, two, {}}}, 0), false, {{99, {42}}}},
        {"table cut short", kdb::file_bytes({{12, bytes(3, 0), 40}, {33, two, {}}}), false, {{99, {42}}}},
        {"empty file", {}, false, {{99, {42}}}},
    };
    OrvTest::scratch_files files;
    for (const TablesCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The entry under key 99 shows what happened to the old contents: it must be gone when a
        // section 33 was found and untouched when none was.
        db::kdb_record_tables tables{{99, {{42}}}};
        EXPECT_EQ(db::read_kdb_record_tables(Orv::utf8_to_utf16(files.write("tables.kdb", c.file)), tables), c.found);
        EXPECT_EQ(firsts(tables), c.read);
    }
}

TEST(KdbRecordTablesTest, KeepsWholePayloadsOfEveryKey) {
    OrvTest::scratch_files files;
    const std::vector<kdb::record> records = kdb::every_key();
    db::kdb_record_tables tables;
    ASSERT_TRUE(db::read_kdb_record_tables(
        Orv::utf8_to_utf16(files.write("m\xc3\xa5ling.kdb", kdb::file_of(records))), tables));
    ASSERT_EQ(tables.size(), records.size());
    for (const kdb::record& r : records) {
        SCOPED_TRACE(r.key);
        // Indexing a missing key adds an empty list, so a lost record fails here with size 0. The
        // table's own size is checked before the loop because of such insertions.
        ASSERT_EQ(tables[r.key].size(), 1u);
        EXPECT_EQ(tables[r.key][0], r.payload);
    }
}

TEST(KdbRecordTablesTest, MissingFileLeavesTheTables) {
    OrvTest::scratch_files files;
    db::kdb_record_tables tables{{13, {{1, 2}}}};
    EXPECT_FALSE(db::read_kdb_record_tables(Orv::utf8_to_utf16(files.path("missing.kdb")), tables));
    EXPECT_EQ(tables.at(13).size(), 1u);
}

}  // namespace
