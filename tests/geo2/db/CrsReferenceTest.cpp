#include "geo2/db/CrsReference.h"

#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/archive/Archive.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/db/KdbRecordTables.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/manager/CrsCatalogue.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/TransverseMercator.h"
#include "geo2/wkt/WktWriter.h"
#include "tests/geo2/support/KdbWriter.h"
#include "tests/platform/CrossProcess.h"
#include "tests/support/TestFolder.h"

namespace {

namespace db = Orv::geo2::db;
namespace kdb = OrvTest::kdb;
namespace fs = std::filesystem;
using kdb::payload_of;

constexpr std::uint32_t kObject = 7;
const std::string kEmbedded =
    R"(GEOGCS["Embedded",DATUM["Embedded datum",SPHEROID["GRS 1980",6378137,298.257222101]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

void put_u32(kdb::bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The archive of an embedded object: the content type, a version word, the
// text's length (stated falsely when given) and the text.
kdb::bytes blob(const std::string& text, const std::string& content_type = db::embedded_wkt_content_type,
                std::uint32_t version = 1, std::optional<std::uint32_t> stated = {}) {
    kdb::bytes out;
    put_u32(out, static_cast<std::uint32_t>(content_type.size()));
    out.insert(out.end(), content_type.begin(), content_type.end());
    put_u32(out, version);
    put_u32(out, stated.value_or(static_cast<std::uint32_t>(text.size())));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

kdb::record id_record(std::uint32_t id) {
    kdb::bytes payload;
    put_u32(payload, id);
    return {db::key_embedded_object_id, payload};
}
kdb::record index_record(std::uint32_t id, std::uint32_t chunks) {
    return {db::key_embedded_object_index, payload_of(kdb::object_index(id, chunks))};
}
kdb::record chunk_record(std::uint32_t id, std::uint32_t number, const kdb::bytes& data) {
    return {db::key_embedded_object_chunk,
            payload_of(kdb::object_chunk(id, number, std::string(data.begin(), data.end())))};
}
kdb::record datum_record(const db::kdb_geodetic_datum& d) { return {db::key_geodetic_datum, payload_of(d)}; }

// The three records of one object whose blob fits one chunk.
std::vector<kdb::record> object(const kdb::bytes& data) {
    return {id_record(kObject), index_record(kObject, 1), chunk_record(kObject, 0, data)};
}

std::vector<kdb::record> operator+(std::vector<kdb::record> a, const std::vector<kdb::record>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string normalised(const std::string& text) {
    return Orv::geo2::CrsCatalogue::instance().normalise_and_register(text, 0);
}

// From the call on, the process is killed (SIGSYS) at its first attempt to
// open a file; false when the filter cannot be installed.
bool kill_at_first_open() {
#if defined(__x86_64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    std::vector<long> opening{__NR_openat, __NR_open_by_handle_at};
#ifdef __NR_open
    opening.push_back(__NR_open);
#endif
#ifdef __NR_creat
    opening.push_back(__NR_creat);
#endif
#ifdef __NR_openat2
    opening.push_back(__NR_openat2);
#endif
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const long nr : opening) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

class CrsReference : public ::testing::Test {
protected:
    CrsReference() : folder_("crs_reference") {}

    std::u16string write(const std::string& name, const kdb::bytes& bytes) const {
        const fs::path path = folder_.Path() / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
        return path.u16string();
    }

    OrvTest::TestFolder folder_;
};

// Which text the conversion gives: the embedded one, the one written from
// the records, or none.
enum class answer { embedded, records, none };

TEST_F(CrsReference, EmbeddedObjectsAndTheFallBackToTheRecords) {
    const std::vector<kdb::record> datum{datum_record(kdb::datum(1, "WGS 84"))};
    const kdb::bytes good = blob(kEmbedded);
    // The blob split in two, chunk 1 first in the file.
    const kdb::bytes head(good.begin(), good.begin() + 20);
    const kdb::bytes tail(good.begin() + 20, good.end());
    auto long_chunk = kdb::object_chunk(kObject, 0, std::string(good.begin(), good.end()));
    long_chunk.data_length = 2049;
    kdb::bytes six_bytes;
    put_u32(six_bytes, kObject);
    // An empty blob or one that ends early: the archive's own message.
    const std::string outside =
        Orv::IArchiveException(Orv::kArchiveErrorCode, Orv::kArchiveOutsideBlockText).message();
    six_bytes.resize(6);

    const struct {
        const char* what;
        std::vector<kdb::record> records;
        std::string extracted;
        answer converted;
    } cases[] = {
        {"embedded WKT beside datum records", datum + object(good), kEmbedded, answer::embedded},
        {"embedded WKT alone", object(good), kEmbedded, answer::embedded},
        {"another content type", datum + object(blob(kEmbedded, "application/vnd.orv.wkt2")), "", answer::records},
        {"version word 0", datum + object(blob(kEmbedded, db::embedded_wkt_content_type, 0)), "", answer::records},
        {"WKT length 0", datum + object(blob("")), "", answer::records},
        {"chunk count 2 with only chunk 0",
         datum + std::vector<kdb::record>{id_record(kObject), index_record(kObject, 2), chunk_record(kObject, 0, good)},
         "", answer::records},
        {"chunks in chunk order, not file order",
         datum + std::vector<kdb::record>{id_record(kObject), index_record(kObject, 2), chunk_record(kObject, 1, tail),
                                          chunk_record(kObject, 0, head)},
         kEmbedded, answer::embedded},
        {"two index entries of one object",
         datum + std::vector<kdb::record>{id_record(kObject), index_record(kObject, 1), index_record(kObject, 1),
                                          chunk_record(kObject, 0, good)},
         kEmbedded, answer::embedded},
        {"an index entry of another object",
         datum + std::vector<kdb::record>{id_record(kObject), index_record(kObject + 1, 1),
                                          chunk_record(kObject + 1, 0, good)},
         outside, answer::records},
        {"a 6-byte key-272 record only",
         datum + std::vector<kdb::record>{{db::key_embedded_object_id, six_bytes}, index_record(kObject, 1),
                                          chunk_record(kObject, 0, good)},
         "", answer::records},
        {"a 6-byte key-272 record before a usable one",
         datum + std::vector<kdb::record>{{db::key_embedded_object_id, six_bytes}} + object(good), "",
         answer::records},
        {"embedded text without a bracket", datum + object(blob("no brackets here")), "no brackets here",
         answer::records},
        {"a blob that ends early", datum + object(blob(kEmbedded, db::embedded_wkt_content_type, 1, 4000)),
         outside, answer::records},
        {"a chunk stating more than 2048 bytes",
         datum + std::vector<kdb::record>{id_record(kObject), index_record(kObject, 1),
                                          {db::key_embedded_object_chunk, payload_of(long_chunk)}},
         "", answer::records},
        {"neither an object nor a datum", {{db::key_linear_unit, payload_of(kdb::linear_unit("metre", 1.0))}}, "",
         answer::none},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string path = write("c" + std::to_string(n++) + ".kdb", kdb::file_of(c.records));
        db::kdb_record_tables tables;
        ASSERT_TRUE(db::read_kdb_record_tables(path, tables));
        EXPECT_EQ(db::extract_embedded_wkt(tables), c.extracted);
        EXPECT_EQ(db::read_embedded_wkt(path), c.extracted);

        const std::string from_records = db::kdb_file_to_wkt(path);
        std::string expected;
        if (c.converted == answer::embedded) expected = normalised(kEmbedded);
        if (c.converted == answer::records) {
            ASSERT_NE(from_records.find("WGS 84"), std::string::npos) << from_records;
            expected = normalised(from_records);
        }
        if (c.converted == answer::none) { EXPECT_EQ(from_records, ""); }
        EXPECT_EQ(Orv::geo2::crs_reference_to_wkt(path, 0), expected);
    }
}

// What is not a readable file gives no text and raises nothing: a missing
// file, a folder, a name longer than the file system takes, a link loop.
TEST_F(CrsReference, PathsWithoutAFileGiveNothing) {
    const fs::path loop_a = folder_.Path() / "loop_a.kdb";
    const fs::path loop_b = folder_.Path() / "loop_b.kdb";
    fs::create_symlink(loop_b, loop_a);
    fs::create_symlink(loop_a, loop_b);
    std::error_code ec;
    (void)fs::status(loop_a, ec);
    ASSERT_TRUE(ec) << "a link loop has a status that cannot be read";
    const struct {
        const char* what;
        std::u16string path;
    } cases[] = {
        {"missing", (folder_.Path() / "missing.kdb").u16string()},
        {"a folder", folder_.Path().u16string()},
        {"a name too long", (folder_.Path() / std::string(300, 'n')).u16string()},
        {"a link loop", loop_a.u16string()},
        {"empty", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Orv::geo2::crs_reference_to_wkt(c.path, 0), "");
        EXPECT_EQ(db::read_embedded_wkt(c.path), "");
        EXPECT_EQ(db::kdb_file_to_wkt(c.path), "");
    }
}

// A missing path is answered from its status alone: in a child killed at
// its first attempt to open a file, the missing path gives "", and an
// existing one shows that the conversion's reads would be seen.
TEST_F(CrsReference, AMissingPathIsAnsweredWithoutOpeningIt) {
    const fs::path dangling = folder_.Path() / "dangling.kdb";
    fs::create_symlink(folder_.Path() / "gone.kdb", dangling);
    const struct {
        const char* what;
        std::u16string path;
        int exit;
    } cases[] = {
        {"missing", (folder_.Path() / "missing.kdb").u16string(), 0},
        {"a link to nothing", dangling.u16string(), 0},
        {"existing", write("existing.kdb", kdb::file_of({datum_record(kdb::datum(1, "WGS 84"))})), 128 + SIGSYS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t child = OrvTest::ForkChild([&c] {
            if (!kill_at_first_open()) return 3;
            return Orv::geo2::crs_reference_to_wkt(c.path, 0).empty() ? 0 : 1;
        });
        EXPECT_EQ(OrvTest::WaitChild(child), c.exit);
    }
}

// The record copies: every payload counts for the n-th, only the usable
// ones (neither empty nor too long) are listed.
TEST(KdbRecordCopies, FixedSizeCopiesOfTheTables) {
    db::kdb_record_tables tables;
    tables[db::key_embedded_object_id] = {{1, 0, 0, 0}, {}, {2, 0, 0, 0, 0}, {3}};
    const auto ids = db::copy_records<db::embedded_object_id>(tables, db::key_embedded_object_id);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].object_id, 1u);
    EXPECT_EQ(ids[1].object_id, 3u) << "a short payload is zero-filled";

    db::embedded_object_id id{99};
    EXPECT_TRUE(db::copy_record(tables, db::key_embedded_object_id, 3, id));
    EXPECT_EQ(id.object_id, 3u);
    for (const std::size_t n : {1u, 2u, 4u}) EXPECT_FALSE(db::copy_record(tables, db::key_embedded_object_id, n, id)) << n;
    EXPECT_FALSE(db::copy_record(tables, db::key_embedded_object_index, 0, id)) << "absent key";
    EXPECT_TRUE(db::copy_records<db::embedded_object_chunk>(tables, db::key_embedded_object_chunk).empty());

    tables[db::key_embedded_object_chunk] = {kdb::bytes(2060, 0xAB), kdb::bytes(2061, 0)};
    db::embedded_object_chunk chunk{};
    EXPECT_TRUE(db::copy_record(tables, db::key_embedded_object_chunk, 0, chunk));
    EXPECT_EQ(chunk.data[2047], 0xAB);
    EXPECT_FALSE(db::copy_record(tables, db::key_embedded_object_chunk, 1, chunk));
    EXPECT_EQ(db::copy_records<db::embedded_object_chunk>(tables, db::key_embedded_object_chunk).size(), 1u);
}

// A kdb file gives the text that the writer gives for the same manager
// built by hand.
TEST_F(CrsReference, KdbFileWrittenAsTheHandBuiltManager) {
    using namespace Orv::geo2;
    // The records name ellipsoids by their numbers alone: no authority.
    const datum_ellipsoid international("International 1924", 6378388.0, 297.0);
    const datum_ellipsoid wgs84_ellipsoid("WGS 84", 6378137.0, 298.257223563);
    auto ed50 = kdb::datum(1, "ED50", "International 1924");
    ed50.semi_major_axis = international.a();
    ed50.inverse_flattening = international.inverse_flattening();

    coordinate_manager one_datum;
    one_datum.add_datum_as_current(geodetic_datum("WGS 84", wgs84_ellipsoid, datum_meridian()));
    coordinate_manager with_wgs84;
    with_wgs84.add_datum_as_current(geodetic_datum("ED50", international, datum_meridian()));
    with_wgs84.add_datum(geodetic_datum("WGS 84", wgs84_ellipsoid, datum_meridian()));
    const transformation_matrix helmert(-87.0, -98.0, -121.0, unit_of_measure::meter());
    with_wgs84.add_transformation_definition("ED50", "WGS 84", &helmert, 0);

    struct {
        const char* what;
        std::vector<kdb::record> records;
        coordinate_manager* by_hand;
    } cases[] = {
        {"WGS 84 alone", {datum_record(kdb::datum(1, "WGS 84"))}, &one_datum},
        {"ED50 with its Helmert to WGS 84",
         {datum_record(ed50), datum_record(kdb::datum(2, "WGS 84")),
          {db::key_datum_transformation, payload_of(kdb::datum_transformation())}},
         &with_wgs84},
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string path = write("m" + std::to_string(n++) + ".kdb", kdb::file_of(c.records));
        c.by_hand->prepare();
        wkt::wkt_writer writer(1);
        const std::string expected = writer.manager_wkt(*c.by_hand, false);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(db::kdb_file_to_wkt(path), expected);
        EXPECT_EQ(crs_reference_to_wkt(path, 0), normalised(expected));
    }
}

}  // namespace
