/*
 * Tests the TDR container stream on files assembled here byte by byte, so the expected layout does
 * not rest on the reader's own code. A file is a text header, closed by a line of two percent
 * signs and a form feed, then 32-byte record headers with their data. The usual path is open,
 * read_header, then next_record and skip in turn. The first argument of read_header turns off the
 * scan for an end record, which lets tests reach broken records; the second restores the earlier
 * position. Closing a large file opened for writing can also change its header.
 */
#include "cad/files/TdrStream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Orv::cad::tdr_stream;

namespace {

using bytes = std::string;

// Record headers assembled byte by byte, apart from the reader.
void put(bytes& out, std::uint64_t v, int width, bool big) {
    for (int i = 0; i < width; ++i) {
        // Shifting picks one byte at a time, so the result does not depend on the machine: 0x1234
        // in two bytes gives 12 34 when big is set and 34 12 otherwise.
        const int shift = big ? 8 * (width - 1 - i) : 8 * i;
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
}

// The plain layout is big-endian and 32 bytes long: tag, size, two bytes at 8, the layout byte 0
// at 10, one byte at 11, three zeros, nine kept bytes from 15 to 23, and eight zeros.
bytes plain(std::int32_t tag, std::int32_t size) {
    bytes h;
    put(h, static_cast<std::uint32_t>(tag), 4, true);
    put(h, static_cast<std::uint32_t>(size), 4, true);
    h.append("\x12\x34", 2);  // offset 8
    h.push_back(0);            // plain layout
    h.push_back('\x56');
    h.append(3, '\0');         // 12 to 14
    for (int i = 0; i < 9; ++i) h.push_back(static_cast<char>(0xA0 + i));
    h.append(8, '\0');
    return h;
}

// Also 32 bytes, but the layout byte at 10 is 1, the order byte sits at 12, a two-byte value at
// 13, the 64-bit size at 15, and the nine kept bytes move to 23. The tag and size are stored in
// the order that byte 12 names, so a reader cannot interpret them for certain before it has seen
// that byte.
bytes extended(std::int32_t tag, std::int32_t size, std::int64_t size64, int order) {
    const bool big = order == 0;
    bytes h;
    put(h, static_cast<std::uint32_t>(tag), 4, big);
    put(h, static_cast<std::uint32_t>(size), 4, big);
    put(h, 0x1234, 2, big);
    h.push_back(1);
    h.push_back('\x56');
    h.push_back(static_cast<char>(order));
    put(h, 0xBEEF, 2, big);
    put(h, static_cast<std::uint64_t>(size64), 8, big);
    for (int i = 0; i < 9; ++i) h.push_back(static_cast<char>(0xB0 + i));
    return h;
}

const bytes kHeader = "%% TDR 2.1 Binary\nfirst comment\nsecond comment\n%%\f\n";
const bytes kEnd = plain(999999999, 0);

class TdrStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* run = std::getenv("ORV_TEST_RUN_ID");
        root_ = fs::temp_directory_path() /
                ("orv_tdr_" + std::to_string(::getpid()) + (run ? std::string("_") + run : ""));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string write(const bytes& content, const std::string& name = "c.tdr") {
        const std::string p = (root_ / name).string();
        std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
        return p;
    }
    static bytes slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path root_;
};

TEST_F(TdrStreamTest, DefaultHeaderWithCommentsAndTerminator) {
    tdr_stream s;
    ASSERT_EQ(s.open(write(kHeader + plain(10640, 3) + "abc" + kEnd), "rb"), 0);
    EXPECT_EQ(s.access, Orv::cad::tdr_access_read);
    // With false as the first argument the records are scanned up to the end record, after which
    // the stream must stand at data_start again.
    EXPECT_EQ(s.read_header(false, false), 0);
    EXPECT_EQ(s.status, 0);
    EXPECT_STREQ(s.name, "TDR");
    EXPECT_STREQ(s.version, "2.1");
    EXPECT_TRUE(s.binary);
    // Stored comments keep their newline, and the terminator line is not among them.
    EXPECT_EQ(s.comments, (std::vector<std::string>{"first comment\n", "second comment\n"}));
    EXPECT_EQ(s.data_start, static_cast<std::int64_t>(kHeader.size()));
    EXPECT_EQ(static_cast<std::int64_t>(s.file.tellg()), s.data_start);

    std::int64_t size = -1;
    EXPECT_EQ(s.next_record(&size), 10640);
    EXPECT_EQ(size, 3);
    // This passes the three data bytes; without it next_record would take abc for the start of a
    // header.
    EXPECT_TRUE(s.skip(0));
    EXPECT_EQ(s.next_record(nullptr), 999999999);
    EXPECT_STREQ(s.current_tag_name, "EOF");
    EXPECT_TRUE(s.good());
    // Reading the header again starts over; restore keeps the position.
    const auto here = s.file.tellg();
    EXPECT_EQ(s.read_header(true, true), 0);
    EXPECT_EQ(s.file.tellg(), here);
}

TEST_F(TdrStreamTest, HeaderLineVariants) {
    struct Case {
        bytes line;
        int status;
        const char* version;
        bool binary;
    };
    const Case cases[] = {
        {"%% TDR 4.0 Binary\n", 2, "4.0", true},
        {"%% TDR 3.0 Binary\n", 0, "3.0", true},
        {"%% TDR 2.1 Ascii\n", 0, "2.1", true},
        {"%% TDR 2.1 Binary\n", 0, "2.1", true},
        {"%% KGF 2.1\n", 0, "2.1", true},
        {"%%TDR 2.1 Binary\n", 0, "2.1", true},
        {"%% TDRXXXXXXXXXXXXX 2.1 Binary\n", 2, "2.1", true},
    };
    for (const Case& c : cases) {
        tdr_stream s;
        ASSERT_EQ(s.open(write(c.line + "one\n%%\f\n" + kEnd), "rb"), 0);
        EXPECT_EQ(s.read_header(false, false), c.status) << c.line;
        // Ascii in mixed case, or no format word at all, still counts as binary; the next test
        // shows that ASCII in capitals does not.
        EXPECT_EQ(s.binary, c.binary) << c.line;
        EXPECT_EQ(s.comments.size(), 1u) << c.line;
        // After the tried line come four bytes of comment and four of terminator, which make the
        // 8. This is checked for status 2 as well, so version 4.0 or an overlong name does not
        // stop the rest of the header from being read.
        EXPECT_EQ(s.data_start, static_cast<std::int64_t>(c.line.size() + 8)) << c.line;
        // A name of more than nine characters runs into the version field.
        if (c.status == 0) {
            EXPECT_STREQ(s.version, c.version) << c.line;
        }
    }
}

TEST_F(TdrStreamTest, AsciiContainerHasNoRecordsToRead) {
    tdr_stream s;
    ASSERT_EQ(s.open(write("%% TDR 2.1 ASCII\n%%\f\n" + kEnd), "rb"), 0);
    EXPECT_EQ(s.read_header(true, false), 0);
    EXPECT_FALSE(s.binary);
    const auto before = s.file.tellg();
    std::int64_t size = -1;
    EXPECT_EQ(s.next_record(&size), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(s.file.tellg(), before);
    // The same file fails once the scan is on: the end record is there, but next_record reads no
    // records from a text container.
    EXPECT_EQ(s.read_header(false, false), 3);
}

TEST_F(TdrStreamTest, NoLeadingPercentSigns) {
    const std::string p = write("TDR 2.1 Binary\nnote\n%%\f\n" + kEnd);
    tdr_stream strict(1);
    ASSERT_EQ(strict.open(p, "rb"), 0);
    // Position 5 rather than 0 tells a restored position from a plain rewind.
    strict.file.seekg(5);
    EXPECT_EQ(strict.read_header(false, false), 1);
    EXPECT_EQ(strict.file.tellg(), std::streampos(5));
    EXPECT_TRUE(strict.comments.empty());

    // A lenient stream reads the line as its header line and goes on.
    tdr_stream lenient(0);
    ASSERT_EQ(lenient.open(p, "rb"), 0);
    // The status is still 1, yet the comments and data_start are filled in: 15 bytes of header
    // line, 5 of note and 4 of terminator make 24.
    EXPECT_EQ(lenient.read_header(false, false), 1);
    EXPECT_EQ(lenient.comments, std::vector<std::string>{"note\n"});
    EXPECT_EQ(lenient.data_start, 24);
}

// The scan gives up after 1000 records: 999 followed by an end record pass, since the end is the
// 1000th, while 1000 before it fail.
TEST_F(TdrStreamTest, ScanStopsAtItsStopRecordsOrFails) {
    const auto records = [](int n) {
        bytes b;
        for (int i = 0; i < n; ++i) b += plain(10640, 0);
        return b;
    };
    struct Case {
        const char* what;
        bytes data;
        int status;
    };
    // Besides the end record, three tags in this table can stop the scan, depending on their size:
    // 10572 and 10592 when empty, 10625 at 77 bytes but not at 76. The 77 bytes are not in the
    // file, so that record is accepted on its header alone.
    const Case cases[] = {
        {"end record", plain(10640, 2) + "xy" + kEnd, 0},
        {"end record as the 1000th", records(999) + kEnd, 0},
        {"1000 records without an end", records(1000) + kEnd, 3},
        {"empty MWBEAM", plain(10572, 0), 0},
        {"MWBEAM with data", plain(10572, 4) + "abcd", 3},
        {"empty INTERPRETATION", plain(10592, 0), 0},
        {"DYNAMICPOINTS of 77", plain(10625, 77), 0},
        {"DYNAMICPOINTS of 76", plain(10625, 76) + bytes(76, 'd'), 3},
        {"no records", "", 3},
        {"header cut short", kEnd.substr(0, 20), 3},
        {"data past the end", plain(10640, 1000) + kEnd, 3},
        {"negative plain size", plain(10640, -32) + kEnd, 3},
        {"hostile 64-bit size", extended(10640, -1, INT64_MAX, 1) + kEnd, 3},
    };
    for (const Case& c : cases) {
        tdr_stream s;
        ASSERT_EQ(s.open(write(kHeader + c.data), "rb"), 0);
        EXPECT_EQ(s.read_header(false, false), c.status) << c.what;
        // The scan always returns to the data start.
        EXPECT_TRUE(s.good()) << c.what;
        EXPECT_EQ(static_cast<std::int64_t>(s.file.tellg()), s.data_start) << c.what;
    }
}

TEST_F(TdrStreamTest, RecordHeaderLayouts) {
    tdr_stream s;
    // Tag and size are written out by hand here: 0x2990 is 10640 and 0x10 is 16. The remaining 24
    // bytes come from plain.
    const bytes plain_kgf = bytes("\x00\x00\x29\x90\x00\x00\x00\x10", 8) + plain(0, 0).substr(8);
    const bytes data = plain_kgf + bytes(16, 'k') + extended(10520, -1, 5'000'000'000, 1) +
                       extended(10522, -1, 0x0102030405LL, 0) + extended(10640, 12, 99, 0);
    ASSERT_EQ(s.open(write(kHeader + data), "rb"), 0);
    // The scan is off, because the file has no end record and some of its headers claim data that
    // is not there.
    ASSERT_EQ(s.read_header(true, false), 0);

    std::int64_t size = 0;
    EXPECT_EQ(s.next_record(&size), 10640);
    EXPECT_EQ(size, 16);
    EXPECT_STREQ(s.current_tag_name, "SD_KGF");
    EXPECT_EQ(s.byte_order, 0);
    EXPECT_EQ(s.current.value8, 0x1234);
    EXPECT_EQ(s.current.byte11, 0x56);
    EXPECT_EQ(s.current.value13, 0);
    EXPECT_EQ(s.current.kept[0], 0xA0);
    EXPECT_EQ(s.current.kept[8], 0xA8);
    EXPECT_EQ(s.record_data_position, s.data_start + 32);
    ASSERT_TRUE(s.skip(0));

    EXPECT_EQ(s.next_record(&size), 10520);
    // The 32-bit size is -1, which sends the reader to the 64-bit field; 5000000000 would not fit
    // in 32 bits.
    EXPECT_EQ(size, 5'000'000'000);
    EXPECT_EQ(s.byte_order, 1);
    EXPECT_EQ(s.current.value8, 0x1234);
    EXPECT_EQ(s.current.value13, 0xBEEF);
    EXPECT_EQ(s.current.kept[0], 0xB0);
    EXPECT_EQ(s.current.kept[8], 0xB8);
    // The data of this record is not there: step over it by hand.
    s.file.seekg(s.record_data_position);

    EXPECT_EQ(s.next_record(&size), 10522);
    EXPECT_EQ(size, 0x0102030405LL);
    EXPECT_EQ(s.byte_order, 0);
    EXPECT_EQ(s.current.value8, 0x1234);
    EXPECT_EQ(s.current.value13, 0xBEEF);
    EXPECT_STREQ(s.current_tag_name, "SD_POINT3D");

    // A nonnegative 32-bit size holds even in the extended layout.
    EXPECT_EQ(s.next_record(&size), 10640);
    EXPECT_EQ(size, 12);
    EXPECT_TRUE(s.good());
}

TEST_F(TdrStreamTest, CorruptAndTruncatedRecordHeaders) {
    struct Case {
        const char* what;
        bytes record;
        std::int32_t tag;
    };
    const Case cases[] = {
        {"negative plain size", plain(10640, -16), 10640},
        {"negative 64-bit size", extended(10641, -1, -7, 1), 10641},
        {"cut after the size", plain(10650, 8).substr(0, 9), 10650},
        {"cut before the size", plain(10660, 8).substr(0, 5), 10660},
    };
    for (const Case& c : cases) {
        tdr_stream s;
        // A full header is followed by an end record, so its failure cannot come from the file
        // ending. A cut one must stay last, or the bytes after it would complete it.
        ASSERT_EQ(s.open(write(kHeader + c.record + kEnd.substr(0, c.record.size() < 32 ? 0 : 32)), "rb"), 0);
        ASSERT_EQ(s.read_header(true, false), 0);
        std::int64_t size = -1;
        // The tag is returned even on failure, so a caller has to look at the stream state as
        // well. The size becomes 0 and does not keep the -1 put there before.
        EXPECT_EQ(s.next_record(&size), c.tag) << c.what;
        EXPECT_FALSE(s.good()) << c.what;
        EXPECT_EQ(size, 0) << c.what;
        EXPECT_FALSE(s.skip(0)) << c.what;
    }
    tdr_stream s;
    ASSERT_EQ(s.open(write(kHeader + kEnd), "rb"), 0);
    ASSERT_EQ(s.read_header(true, false), 0);
    const auto here = s.file.tellg();
    // A negative argument is refused without moving the stream or marking it as failed, unlike a
    // corrupt header.
    EXPECT_FALSE(s.skip(-1));
    EXPECT_EQ(s.file.tellg(), here);
    EXPECT_TRUE(s.good());
}

TEST_F(TdrStreamTest, LongCommentLineIsStoredAsTwo) {
    bytes line(200, ' ');
    for (int i = 0; i < 200; ++i) line[i] = static_cast<char>('a' + i % 26);
    tdr_stream s;
    ASSERT_EQ(s.open(write("%% TDR 2.1 Binary\n" + line + "\n%%\f\n" + kEnd), "rb"), 0);
    EXPECT_EQ(s.read_header(false, false), 0);
    ASSERT_EQ(s.comments.size(), 2u);
    // The first piece holds 126 characters and a newline. The character at index 126 appears in
    // neither piece; the second starts at index 127 with the remaining 73.
    EXPECT_EQ(s.comments[0], line.substr(0, 126) + "\n");
    EXPECT_EQ(s.comments[1], line.substr(127) + "\n");
}

// Transcribed as id=name; the ten preference ids of other programs have no
// name and read as unknown.
const char* const kTagList = R"(
1000=SCALAR 1010=SEG_Y_DATA 1020=BORE_DATA 1040=METAINFO 1050=SOLIDMODEL_DATA 1500=SD_GRD5_DATA
1501=GRD5_METADATA 1600=SD_KGF_DATA 1601=KGF_METADATA 9900=SD_HIERARCHY 9910=SD_NODE 9950=SD_PARENT
9955=SD_SCENEPARENT 9956=SD_SCENEPARENT_ATB 9960=SD_CABLEPARENT 9961=SD_CABLEPARENT_ATB 9965=SD_SHIPPARENT 9966=SD_SHIPPARENT_ATB
9970=SD_LAYCABLEPARENT 9971=SD_FLYCABLEPARENT_ATB 9975=SD_ROVPARENT 9976=SD_ROVPARENT_ATB 9980=SD_CABLESPHPARENT 9981=SD_CABLESPHPARENT_ATB
10000=SD_BASICDTM 10002=SD_BASICDTM_ATB 10005=SD_SONARDTM 10007=SD_SONARDTM_ATB 10010=SD_SPECTRUMDTM 10012=SD_SPECTRUMDTM_ATB
10015=SD_SPHEREDTM 10017=SD_SPHEREDTM_ATB 10020=SD_COMPRESSDTM 10022=SD_COMPRESSDTM_ATB 10025=SD_CABLEROUTE 10027=SD_CABLEROUTE_ATB
10030=SD_CONTOURDTM 10031=SD_CONTOURDTM_ATB 10035=SD_SURFACEPLOT 10036=SD_SURFACEPLOT_ATB 10040=SD_SURFACESERIES 10041=SD_SURFACESERIES_ATB
10045=SD_VRDTM 10046=SD_VRDTM_ATB 10050=SD_TEXTUREDTM 10051=SD_TEXTUREDTM_ATB 10070=SD_BOREHOLE 10071=SD_BOREHOLE_ATB
10075=SD_PFMDTM 10076=SD_PFMDTM_ATB 10080=SD_SURFACE 10081=SD_SURFACE_ATB 10085=SD_DYNAMICSURFACE 10086=SD_DYNAMICSURFACE_ATB
10100=SD_GRID2D 10102=SD_GRID2D_ATB 10105=SD_LABELEDGRID 10110=SD_LABEL 10112=SD_LABEL_ATB 10200=SD_VOLUME
10202=SD_VOLUME_ATB 10210=SD_VOLUMESERIE 10212=SD_VOLUMESERIE_ATB 10300=SD_SEISMIC 10302=SD_SEISMIC_ATB 10400=SD_SOUNDING
10402=SD_SOUNDING_ATB 10403=SD_SOUNDING_EDITS 10410=SD_GEOEDITOR 10411=SD_GEOEDITOR_ATB 10500=SD_PLANE 10502=SD_PLANE_ATB
10505=SD_CUBE 10507=SD_CUBE_ATB 10510=SD_SOLIDMODEL 10511=SD_SOLIDMODEL_ATB 10515=SD_LINES2D 10516=SD_LINES2D_ATB
10520=SD_POINT3D 10521=SD_POINT3D_ATB 10522=SD_POINT3D 10525=SD_LINES3D 10526=SD_LINES3D_ATB 10530=SD_GEOIMAGE
10531=SD_GEOIMAGE_ATB 10535=SD_QUADRATIC 10536=SD_QUADRATIC_ATB 10540=SD_GRID3D 10541=SD_GRID3D_ATB 10545=SD_HTFSOUNDING
10546=SD_HTFSOUNDING_ATB 10547=SD_HTFSOUNDING_EDITS 10550=SD_REALTIMEDTM 10555=SD_VIMAGE 10556=SD_VIMAGE_ATB 10557=SD_ROV
10558=SD_ROV_ATB 10559=SD_CAMERA 10560=SD_CAMERA_ATB 10561=SD_ALIGNPARENT 10562=SD_ALIGNPARENT_ATB 10563=SD_SCALAR
10564=SD_SCALAR_ATB 10570=SD_MWFAN 10571=SD_MWFAN_ATB 10572=SD_MWBEAM 10573=SD_MWBEAM_ATB 10574=SD_PLUGIN
10575=SD_PLUGIN_ATB 10580=SD_ARCWORKSPACE 10581=SD_ARCWORKSPACE_ATB 10585=SD_CHARTIMAGE 10586=SD_CHARTIMAGE_ATB 10590=SD_VERTEX3D
10591=SD_VERTEX_ATB 10592=SD_INTERPRETATION 10593=SD_INTERPRETATION_ATB 10594=SD_INTERACTIVEPROFILE 10595=SD_CROSSPROFILE 10605=SD_PIPELINE
10606=SD_PIPELINE_ATB 10610=SD_VIDEO 10611=SD_VIDEO_ATB 10615=SD_EVENTS 10616=SD_EVENTS_ATB 10620=SD_IMAGECOLLECTION
10621=SD_IMAGECOLLECTION_ATB 10625=SD_DYNAMICPOINTS 10626=SD_DYNAMICPOINTS_ATB 10635=SD_GRD5_SURFACE 10636=SD_GRD5_SURFACE_ATB 10640=SD_KGF
10641=SD_KGF_ATB 10645=SD_GRD5_SCALAR 10646=TDR_TAG_SD_GRD5_SCALAR_ATB 10650=SD_GRD5_IMAGE 10651=SD_GRD5_IMAGE_ATB 10660=SD_KPD
10661=SD_KPD_ATB 10665=SD_LAS 10666=SD_LAS_ATB 10675=SD_PTS 10676=SD_PTS_ATB 14000=SD_COLORMAP
15000=GEOREF 16000=HISTOGRAM 20000=BX_PREFS 20002=BX_SCENE 20006=BX_MOVIE 20008=BX_ANIMATION
20010=BX_CMAP 20012=BX_CMAPTABLE 21000=SHADE_PRAMS 21001=SHADE_ATB_V1 21002=3DEDITOR_INTERFACE 21003=3DEDITOR_PREFS
21004=SHADE_ATB_V2 30000=HTFINFO 30010=HTFSND_HEADER 30011=HTFSND_DATA 30020=HTFPOLYGON_HEADER 30021=HTFPOLYGON_DATA
30022=HTFLOOKUPTABLES  911111111=UNITTEST 999999999=EOF
)";

TEST(TdrTagNames, EveryIdAndTheUnknownText) {
    std::map<int, std::string> expected;
    std::istringstream in(kTagList);
    std::string item;
    while (in >> item) {
        const auto eq = item.find('=');
        expected[std::stoi(item.substr(0, eq))] = item.substr(eq + 1);
    }
    expected[50000] = "ATTRIBUTE TABLE";  // the one name with a blank
    for (int id : {22001, 22002, 22003, 22004, 22005, 22006, 22007, 22008, 22009, 40000}) expected[id] = "";
    // Guards the table itself: an id entered twice would collapse into one map key and lower the
    // count.
    ASSERT_EQ(expected.size(), 176u);

    tdr_stream s;
    for (const auto& [id, text] : expected) {
        char name[50] = {};
        if (text.empty()) {
            // An unknown id returns 3 but still writes a text, so the buffer can be printed either
            // way.
            EXPECT_EQ(s.tag_name(id, name), 3) << id;
            EXPECT_EQ(std::string(name), "UNKNOWN TAG ID: " + std::to_string(id));
        } else {
            EXPECT_EQ(s.tag_name(id, name), id);
            EXPECT_EQ(std::string(name), text) << id;
        }
    }
    // This buffer is not initialised, so the comparisons below need tag_name to write the
    // terminator.
    char name[50];
    EXPECT_EQ(s.tag_name(12345, name), 3);
    EXPECT_STREQ(name, "UNKNOWN TAG ID: 12345");
    // The lowest int is written as a subtraction because 2147483648 does not fit an int before the
    // minus applies. Its text is 27 characters long, within the 50 of the buffer.
    EXPECT_EQ(s.tag_name(-2147483647 - 1, name), 3);
    EXPECT_STREQ(name, "UNKNOWN TAG ID: -2147483648");
    EXPECT_EQ(s.tag_name(10640), 10640);
    EXPECT_STREQ(s.current_tag_name, "SD_KGF");
}

// Closing changes the version to 3.0 once the file is longer than 0x79C00000, or 2042626048,
// bytes; at exactly that length it stays. The header is replaced in place, so the new version must
// be as long as the old: 2.1 and 3.0 match, 2.10 does not.
TEST_F(TdrStreamTest, CloseRewritesTheVersionOfALargeFile) {
    const bytes header = "%% TDR 2.1 Binary\nsurvey 2026\nline 7\n%%\f\n";
    const std::int64_t large = 0x79C00000LL + 1;
    struct Case {
        const char* what;
        const char* mode;
        std::int64_t length;
        bytes header;
        bytes expected;
    };
    const Case cases[] = {
        {"large", "r+", large, header, "%% TDR 3.0 Binary\nsurvey 2026\nline 7\n%%\f\n"},
        {"exactly the limit", "r+", large - 1, header, header},
        {"small", "r+", 4096, header, header},
        // Appending would put the header at the end.
        {"large, appending", "a", large, header, header},
        // Another version length would move the data: left as it is.
        {"large, long version", "r+", large, "%% TDR 2.10 Binary\nx\n%%\f\n", "%% TDR 2.10 Binary\nx\n%%\f\n"},
    };
    for (const Case& c : cases) {
        const std::string p = write(c.header + kEnd);
        // Growing the file appends zeros, which gives it the length without writing two gigabytes
        // where the file system supports sparse files.
        fs::resize_file(p, static_cast<std::uintmax_t>(c.length));
        {
            tdr_stream s;
            ASSERT_EQ(s.open(p, c.mode), 0);
            EXPECT_EQ(s.access, Orv::cad::tdr_access_write);
            // Append mode opens for output alone, so there the header cannot be read first.
            if (std::string(c.mode) == "r+") {
                ASSERT_EQ(s.read_header(true, false), 0);
            }
            EXPECT_EQ(s.close(), 0);
            EXPECT_EQ(s.access, Orv::cad::tdr_access_closed);
            EXPECT_EQ(s.close(), -1);
        }
        std::ifstream in(p, std::ios::binary);
        // Reading 32 bytes past the header shows whether the first record still follows it
        // directly.
        bytes head(c.expected.size() + 32, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, c.expected + kEnd) << c.what;
        EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(p)), c.length) << c.what;
        fs::remove(p);
    }
    tdr_stream unopened;
    EXPECT_EQ(unopened.close(), -1);
}

TEST_F(TdrStreamTest, ModeStrings) {
    using std::ios;
    struct Case {
        const char* mode;
        ios::openmode flags;
        int access;
        bytes after;  // the file's content once closed
    };
    const Case cases[] = {
        {"rb", ios::in | ios::binary, 2, "old"},
        {"Rb", ios::in | ios::binary, 2, "old"},
        {"w", ios::out | ios::trunc | ios::binary, 3, ""},
        {"r+", ios::in | ios::out | ios::binary, 3, "old"},
        {"+r", ios::in | ios::out | ios::binary, 3, "old"},
        {"w+", ios::in | ios::out | ios::binary, 3, ""},
        {"a", ios::out | ios::app | ios::binary, 3, "old"},
    };
    for (const Case& c : cases) {
        const std::string p = write("old");
        tdr_stream s;
        ASSERT_EQ(s.open(p, c.mode), 0) << c.mode;
        // The binary flag is set even where the mode has no b, a capital R works like a small one,
        // and the plus may come first. The access values are 2 for reading alone and 3 where
        // writing is possible.
        EXPECT_EQ(s.open_mode, c.flags) << c.mode;
        EXPECT_EQ(s.access, c.access) << c.mode;
        EXPECT_EQ(s.path, p);
        s.close();
        EXPECT_EQ(slurp(p), c.after) << c.mode;
    }
    const std::string missing = (root_ / "missing.tdr").string();
    tdr_stream s;
    EXPECT_EQ(s.open(missing, "rb"), -1);
    EXPECT_EQ(s.open(missing, "r+"), -1);
    EXPECT_EQ(s.open("", "rb"), -1);
    EXPECT_EQ(s.open(write("old"), ""), -1);
    // The failed r+ must not have created the file.
    EXPECT_FALSE(fs::exists(missing));
    // Append creates the file.
    EXPECT_EQ(s.open(missing, "a"), 0);
    s.file << "new";
    s.close();
    EXPECT_EQ(slurp(missing), "new");
    // The same stream can be opened again after a close, and append keeps what is there, so new
    // and er join to newer.
    EXPECT_EQ(s.open(missing, "ab"), 0);
    s.file << "er";
    s.close();
    EXPECT_EQ(slurp(missing), "newer");
}

}  // namespace
