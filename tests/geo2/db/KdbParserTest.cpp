/*
 * Checks how kdb bytes become a record index, how fields are read out of indexed payloads, and
 * which errors a whole-file read reports. The index and field tests go through index_of, which
 * parses from memory, while the error and file tests write a scratch file and call read_file with
 * a UTF-16 path. A record is looked up by key, and the entry found is handed back together with
 * its index to get the payload, a text or an angle. Malformed input comes from overriding a stated
 * length or cutting bytes off the end.
 */
#include "geo2/db/KdbParser.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/bytes/CheckedBuffer.h"
#include "foundation/text/Utf.h"
#include "geo2/grids/GeoError.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/geo2/support/KdbWriter.h"

namespace {

namespace db = Orv::geo2::db;
namespace kdb = OrvTest::kdb;
using kdb::bytes;
using kdb::payload_of;

// Both streams are gone when this returns, yet callers go on to fetch payloads from the index, so
// the index must not depend on the stream it was read from.
db::record_index index_of(const bytes& file) {
    std::istringstream in(std::string(file.begin(), file.end()));
    db::read_stream stream(in, file.size());
    return db::read_record_index(stream);
}

// Key -> number of records indexed under it.
std::map<std::uint32_t, std::size_t> key_counts(const db::record_index& index) {
    // A key with an empty list would appear here with count 0 and fail the comparison, so a
    // rejected record must not leave an entry behind.
    std::map<std::uint32_t, std::size_t> counts;
    for (const auto& [key, list] : index.records()) counts[key] = list.size();
    return counts;
}

kdb::record datum_record(std::int32_t number, const std::string& name = "ED50") {
    return {db::key_geodetic_datum, payload_of(kdb::datum(number, name))};
}

kdb::record unit_record() { return {db::key_linear_unit, payload_of(kdb::linear_unit("Metre", 1.0))}; }

TEST(KdbParserTest, IndexesEveryKeyWithItsPayload) {
    const std::vector<kdb::record> records = kdb::every_key();
    const db::record_index index = index_of(kdb::file_of(records));
    // Equal sizes rule out extra keys, which the loop below would not notice because it looks up
    // only the keys that were written.
    ASSERT_EQ(index.records().size(), records.size());
    for (const kdb::record& r : records) {
        SCOPED_TRACE(r.key);
        const auto first = db::first_record(index, r.key);
        ASSERT_TRUE(first);
        const auto payload = index.payload(*first);
        EXPECT_EQ(bytes(payload.begin(), payload.end()), r.payload);
    }
    EXPECT_FALSE(db::first_record(index, 14));
}

// The keys member is the complete expected index: a record found under a further key fails the
// case just as a missing one does.
struct IndexCase {
    const char* what;
    bytes file;
    std::map<std::uint32_t, std::size_t> keys;
};

// A key-0 record whose payload looks like a key-153 record: the parser must
// step over it by its length, not find records inside it.
bytes hidden_record_payload() { return kdb::record_bytes(unit_record()); }

TEST(KdbParserTest, IndexesTheRecordsOfSection33) {
    const bytes body = kdb::section_body({datum_record(1), unit_record()});
    // stated_length changes only the length written in the record header, and the payload stays
    // short. 4096 is less than the 5000 bytes of section 12 used below, so there the file does
    // hold enough bytes and only the section's end can rule the record out.
    kdb::record overrun = unit_record();
    overrun.stated_length = 4096;
    kdb::record trailerless = unit_record();
    // Dropping the last four bytes removes the trailer of the unit record but leaves its payload
    // whole, so the record must still be indexed.
    bytes trailer_cut = kdb::section_body({datum_record(1), trailerless});
    trailer_cut.resize(trailer_cut.size() - 4);

    // A section is given as id, bytes and an optional stated length. Datum 2 is placed where it
    // must not be read, in section 34 or in a second section 33; reading it would raise the count
    // for key 13 from 1 to 2.
    const IndexCase cases[] = {
        {"section 33 after sections of other ids",
         kdb::file_bytes({{12, bytes(37, 0xEE), {}}, {0, {}, {}}, {34, kdb::section_body({datum_record(2)}), {}},
                          {33, body, {}}}),
         {{13, 1}, {153, 1}}},
        {"sections after section 33 are not read",
         kdb::file_bytes({{33, body, {}}, {33, kdb::section_body({datum_record(2)}), {}}}),
         {{13, 1}, {153, 1}}},
        {"key 0 skipped by its payload and trailer",
         kdb::file_of({{0, hidden_record_payload()}, datum_record(1), {0, {}}, unit_record()}),
         {{13, 1}, {153, 1}}},
        {"trailing fragment of 8 bytes", [&] {
             bytes b = body;
             b.insert(b.end(), {9, 0, 0, 0, 1, 13, 0, 0});
             return kdb::file_bytes({{33, b, {}}});
         }(),
         {{13, 1}, {153, 1}}},
        {"record running past the section is not indexed", kdb::file_of({datum_record(1), overrun}), {{13, 1}}},
        {"overrun into the following section is not indexed",
         kdb::file_bytes({{33, kdb::section_body({datum_record(1), overrun}), {}}, {12, bytes(5000, 0), {}}}),
         {{13, 1}}},
        {"payload inside, trailer cut off", kdb::file_bytes({{33, trailer_cut, {}}}), {{13, 1}, {153, 1}}},
        {"hostile length 0xFFFFFFFF", [&] {
             // In 32-bit arithmetic, adding 0xFFFFFFFF to an offset wraps round to the offset
             // minus one, which would seem to lie inside the section. The record must be left out
             // all the same.
             kdb::record r = datum_record(2);
             r.stated_length = 0xFFFFFFFFu;
             return kdb::file_of({datum_record(1), r});
         }(),
         {{13, 1}}},
        {"no key 13", kdb::file_of({unit_record()}), {{153, 1}}},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(key_counts(index_of(c.file)), c.keys);
    }
}

TEST(KdbParserTest, KeepsRecordsOfOneKeyInFileOrder) {
    // The unit record stands between the two datums, so the order must hold even when records of
    // one key are not adjacent.
    const db::record_index index = index_of(kdb::file_of({datum_record(1, "First"), unit_record(), datum_record(2, "Second")}));
    const auto& list = index.records().at(db::key_geodetic_datum);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_LT(list[0].position, list[1].position);
    EXPECT_EQ(db::payload_as<db::kdb_geodetic_datum>(index, list[0]).number, 1);
    EXPECT_EQ(db::payload_text(index, list[1], offsetof(db::kdb_geodetic_datum, name), 19), "Second");
    EXPECT_EQ(db::first_record(index, db::key_geodetic_datum)->position, list[0].position);
}

struct ErrorCase {
    const char* what;
    bytes file;
    std::string message;
};

// The file errors, read through files as the project reads them.
TEST(KdbParserTest, RefusesFilesWithoutAUsableSection33) {
    const bytes body = kdb::section_body({datum_record(1)});
    // An unusable section 33 fails in two ways. If the walk over the sections never reaches one,
    // or it is empty, the message is about the missing record; if it is reached but states more
    // bytes than the file has left, even one more, the array read fails instead.
    const ErrorCase cases[] = {
        {"count larger than the sections present", kdb::file_bytes({{12, bytes(8, 0), {}}}, 3),
         "kdb parser - no P2/94 record available"},
        {"no section 33", kdb::file_bytes({{12, body, {}}, {34, body, {}}}), "kdb parser - no P2/94 record available"},
        {"count 0 before a section 33", kdb::file_bytes({{33, body, {}}}, 0), "kdb parser - no P2/94 record available"},
        {"empty section 33", kdb::file_bytes({{33, {}, {}}}), "kdb parser - no P2/94 record available"},
        {"other section longer than the file", kdb::file_bytes({{12, bytes(4, 0), 1000}, {33, body, {}}}),
         "kdb parser - no P2/94 record available"},
        {"header cut short", bytes{1, 0, 0, 0, 33, 0, 0}, "kdb parser - no P2/94 record available"},
        {"empty file", {}, "kdb parser - no P2/94 record available"},
        {"section 33 longer than the file", kdb::file_bytes({{33, body, static_cast<std::uint32_t>(body.size() + 1)}}),
         "binary_read: array extends past the end of the input"},
        {"section 33 of 0xFFFFFFFF bytes", kdb::file_bytes({{33, body, 0xFFFFFFFFu}}),
         "binary_read: array extends past the end of the input"},
    };
    OrvTest::scratch_files files;
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one file name, so each write has to replace the contents of the case
        // before.
        const std::string path = files.write("kdb_error.kdb", c.file);
        try {
            db::kdb_parser::read_file(Orv::utf8_to_utf16(path), false);
            // Reached only when read_file returns normally; without it, a file accepted by mistake
            // would pass the test.
            ADD_FAILURE() << "no error";
        } catch (const Orv::array_read_error& e) {
            EXPECT_EQ(e.what(), c.message);
        } catch (const Orv::geo2::geo_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(KdbParserTest, MissingFileCannotBeOpened) {
    OrvTest::scratch_files files;
    // The last path ends in a high surrogate with no partner, which is not valid UTF-16. It must
    // give the same error as a missing file, not a conversion error of its own.
    for (const std::u16string& path : {Orv::utf8_to_utf16(files.path("missing.kdb")), std::u16string(),
                                       Orv::utf8_to_utf16(files.path("x")) + char16_t(0xD800)}) {
        try {
            db::kdb_parser::read_file(path, true);
            ADD_FAILURE() << "no error";
        } catch (const Orv::geo2::geo_error& e) {
            // Both sides are C strings, so EXPECT_EQ would compare their addresses instead of
            // their text.
            EXPECT_STREQ(e.what(), "kdb parser - could not open file stream");
        }
    }
}

TEST(KdbParserTest, ReadsAFileIntoAParser) {
    OrvTest::scratch_files files;
    // Without key 13 there is nothing to build: an empty manager, no error.
    const auto no_datum = db::kdb_parser::read_file(
        Orv::utf8_to_utf16(files.write("no_datum.kdb", kdb::file_of({unit_record()}))), false);
    ASSERT_TRUE(no_datum);
    EXPECT_EQ(no_datum->manager().datum_count(), 0);

    // The name holds a two-byte UTF-8 letter, so the file opens only if the path survives the
    // conversion to UTF-16 intact.
    const auto full = db::kdb_parser::read_file(
        Orv::utf8_to_utf16(files.write("sj\xc3\xb8kart.kdb", kdb::file_of(kdb::every_key()))), false);
    ASSERT_TRUE(full);
}

// Texts end at their first NUL, and at their field's span or the payload's
// end when they have none; a short payload reads as zero-filled.
TEST(KdbParserTest, ReadsFieldsWithinTheirSpanAndThePayload) {
    auto unterminated = kdb::datum(1, "");
    kdb::set_text(unterminated.name, "European Datum 1950XXXX", false);  // 19 bytes, no NUL, then the ellipsoid
    kdb::set_text(unterminated.ellipsoid, "International 1924");
    const db::record_index index = index_of(kdb::file_of({
        {db::key_geodetic_datum, payload_of(unterminated)},
        {db::key_linear_unit, kdb::truncated(payload_of(kdb::linear_unit("US survey foot", 0.3048006)), 6)},
        {db::key_transverse_mercator, payload_of(kdb::transverse_mercator())},
        {db::key_tangent_plane, kdb::truncated(payload_of(kdb::tangent_plane()), 24)},
    }));
    // The datum number takes bytes 0 to 3, the name 4 to 22 and the ellipsoid starts at 23. The 23
    // characters given for the name are cut to 19, which drops the XXXX, and the read must stop
    // there instead of running on into the ellipsoid.
    const auto datum = *db::first_record(index, db::key_geodetic_datum);
    EXPECT_EQ(db::payload_text(index, datum, 4, 19), "European Datum 1950");
    EXPECT_EQ(db::payload_text(index, datum, 23, 21), "International 1924");

    const auto unit = *db::first_record(index, db::key_linear_unit);
    EXPECT_EQ(db::payload_text(index, unit, 0, 40), "US sur");
    // The payload has 6 bytes, so a field at offset 40 lies wholly outside it and reads as empty.
    EXPECT_EQ(db::payload_text(index, unit, 40, 8), "");
    const auto short_unit = db::payload_as<db::kdb_linear_unit>(index, unit);
    EXPECT_EQ(std::string(short_unit.name), "US sur");
    EXPECT_EQ(short_unit.metres_per_unit, 0.0);

    const auto tm = *db::first_record(index, db::key_transverse_mercator);
    EXPECT_EQ(db::payload_dms_degrees(index, tm, offsetof(db::kdb_transverse_mercator, central_meridian)), 3.0);
    const auto plane = *db::first_record(index, db::key_tangent_plane);
    // The payload is cut to 24 bytes, which leaves the angle at offset 0 complete: 55 degrees 30
    // minutes is 55.5.
    EXPECT_DOUBLE_EQ(db::payload_dms_degrees(index, plane, 0), 55.5);
    // Only 8 bytes of the longitude are present: 2 degrees 15 minutes, no
    // seconds and no hemisphere letter.
    EXPECT_DOUBLE_EQ(db::payload_dms_degrees(index, plane, 16), 2.25);
    EXPECT_EQ(db::payload_dms_degrees(index, plane, 64), 0.0);
}

}  // namespace
