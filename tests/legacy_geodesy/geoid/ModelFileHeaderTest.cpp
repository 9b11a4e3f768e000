// The model's area and grid layout from its file's header, every file option
// as a row over files written by the test; hostile counts refused.
#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "legacy_geodesy/geoid/ModelFileHeaders.h"

#include "tests/legacy_geodesy/support/SearchFolders.h"
#include "tests/project/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file image built field by field.
class Bytes {
public:
    template <typename T>
    Bytes& Put(T value) {
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof raw);
        bytes_.insert(bytes_.end(), raw, raw + sizeof raw);
        return *this;
    }
    // Big-endian.
    template <typename T>
    Bytes& PutSwapped(T value) {
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof raw);
        std::reverse(raw, raw + sizeof raw);
        bytes_.insert(bytes_.end(), raw, raw + sizeof raw);
        return *this;
    }
    Bytes& Floats(std::initializer_list<float> values) {
        for (float v : values) Put(v);
        return *this;
    }
    Bytes& Zeros(std::size_t count) {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }
    const std::vector<unsigned char>& Data() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

Bytes Ngs(double south, double west, double dlat, double dlon, std::int32_t rows, std::int32_t columns,
          std::int32_t kind) {
    Bytes b;
    b.Put(south).Put(west).Put(dlat).Put(dlon).Put(rows).Put(columns).Put(kind);
    return b;
}

Bytes Gtx(double lat0, double lon0, double dlat, double dlon, std::int32_t rows, std::int32_t columns) {
    Bytes b;
    b.Put(lat0).Put(lon0).Put(dlat).Put(dlon).Put(rows).Put(columns);
    return b;
}

Bytes Surfer(std::int16_t nx, std::int16_t ny, double xlo, double xhi, double ylo, double yhi) {
    Bytes b;
    b.Put('D').Put('S').Put('B').Put('B').Put(nx).Put(ny).Put(xlo).Put(xhi).Put(ylo).Put(yhi).Put(0.0).Put(1.0);
    return b;
}

Bytes Ife(std::initializer_list<std::int32_t> values) {
    Bytes b;
    for (std::int32_t v : values) b.Put(v);
    return b;
}

Bytes Nrcan(std::int32_t s, std::int32_t n, std::int32_t w, std::int32_t e, std::uint16_t dlat, std::uint16_t dlon,
            double divisor, std::uint16_t word) {
    Bytes b;
    b.Put(s).Put(n).Put(w).Put(e).Put(dlat).Put(dlon).Put(std::uint16_t{0}).Put(std::uint16_t{0}).Put(divisor).Put(word);
    return b;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The area every description starts from, so that a row sees what was kept.
constexpr double kPreset[6] = {11.0, 12.0, 0.5, 21.0, 22.0, 0.25};

struct Layout {
    int storageOrder, originCorner, valueType, byteOrder;
};

struct HeaderRow {
    const char* what;
    int option;
    const char* name;  // the model file's path below the test folder
    Bytes file;
    int result;
    double area[6];    // min1, max1, step1, min2, max2, step2 after the read
    Layout layout;
    double factorBefore = 1.0;
    double factor = 1.0;
    double mask = -999.0;
};

class ModelFileHeader : public ::testing::Test {
protected:
    CGeoidInfo Read(const HeaderRow& row, int& result) {
        CGeoidInfo info;
        info.fileOption = row.option;
        info.Factor = row.factorBefore;
        double* area[6] = {&info.min1, &info.max1, &info.step1, &info.min2, &info.max2, &info.step2};
        for (int k = 0; k < 6; ++k) *area[k] = kPreset[k];
        const std::string path = folders_.Other("models") + "/" + row.name;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(row.file.Data().data()),
                   static_cast<std::streamsize>(row.file.Data().size()));
        info.GeoidFile = path;
        result = info.ReadFileHeader();
        return info;
    }

    static void Check(const HeaderRow& row, const CGeoidInfo& info, int result) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(result, row.result);
        const double got[6] = {info.min1, info.max1, info.step1, info.min2, info.max2, info.step2};
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], row.area[k], 1e-12) << "area value " << k;
        EXPECT_EQ(info.storageOrder, row.layout.storageOrder);
        EXPECT_EQ(info.originCorner, row.layout.originCorner);
        EXPECT_EQ(info.valueType, row.layout.valueType);
        EXPECT_EQ(info.byteOrder, row.layout.byteOrder);
        EXPECT_DOUBLE_EQ(info.Factor, row.factor);
        EXPECT_DOUBLE_EQ(info.Mask, row.mask);
    }

    LegacyTest::SearchFolders folders_;
};

constexpr Layout kUntouched{0, 0, 0, 0};

TEST_F(ModelFileHeader, EveryFileOption) {
    const double a1[6] = {1.0, 2.0, 0.1, -1.0, 1.0, 0.2};
    const double step24 = 1.0 / 24.0;
    const HeaderRow rows[] = {
        {"10: arc-seconds in the internal order", 10, "a.bin",
         Bytes().Floats({3600, 7200, 360, -3600, 3600, 720}).Zeros(11 * 11 * 4), 1,
         {a1[0], a1[1], a1[2], a1[3], a1[4], a1[5]}, {0, 0, 0, 0}},
        {"11: the same area with both steps last", 11, "b.bin",
         Bytes().Floats({3600, 7200, -3600, 3600, 360, 720}).Zeros(11 * 11 * 4), 1,
         {a1[0], a1[1], a1[2], a1[3], a1[4], a1[5]}, {0, 0, 0, 0}},
        {"10 short: area kept, layout set", 10, "c.bin", Bytes().Floats({3600, 7200}), 1,
         {11, 12, 0.5, 21, 22, 0.25}, {0, 0, 0, 0}},
        {"20: units unchanged, storage order 1", 20, "d.bin",
         Bytes().Floats({100, 200, 50, 1000, 1300, 100}).Zeros(3 * 4 * 4), 1, {100, 200, 50, 1000, 1300, 100},
         {1, 0, 0, 0}},
        {"26: steps last, units unchanged", 26, "e.bin",
         Bytes().Floats({100, 200, 1000, 1300, 50, 100}).Zeros(3 * 4 * 4), 1, {100, 200, 50, 1000, 1300, 100},
         {1, 0, 0, 0}},
        {"25 short: area kept", 25, "f.bin", Bytes(), 1, {11, 12, 0.5, 21, 22, 0.25}, {1, 0, 0, 0}},
        {"12: the sign from the degrees alone", 12, "g.bin",
         Ife({-5, 30, 0, 0, -30, 0, 3, 0, 0, 4, 0, 0, 0, 0, 18000000, 0, 15, 0}).Zeros(13 * 5 * 4), 1,
         {-5.5, 0.5, 0.5, 3.0, 4.0, 0.25}, {0, 0, 2, 0}},
        {"13: rows and columns give the maxima", 13, "h.bin", Ngs(40, -100, 0.5, 0.25, 5, 9, 1).Zeros(45 * 4), 1,
         {40, 42, 0.5, -100, -98, 0.25}, {0, 1, 0, 0}},
        {"13 kind 2: area stored, byte order -1", 13, "i.bin", Ngs(40, -100, 0.5, 0.25, 5, 9, 2).Zeros(45 * 4), 0,
         {40, 42, 0.5, -100, -98, 0.25}, {0, 0, 0, -1}},
        {"16: 34560 bytes a record", 16, "j.bin", Bytes().Put(std::int32_t{34560}), 1,
         {-90, 90, step24, 0, 360, step24}, {0, 0, 0, 0}},
        {"16: 34564 bytes a record fails", 16, "k.bin", Bytes().Put(std::int32_t{34564}), 0,
         {-90, 90, 360.0 / 8641, 0, 360, 360.0 / 8641}, {0, 0, 0, -1}},
        {"16: 86400 bytes a record", 16, "l.bin", Bytes().Put(std::int32_t{86400}), 1,
         {-90, 90, 360.0 / 21600, 0, 360, 360.0 / 21600}, {0, 0, 0, 0}},
        {"17: factor from the divisor", 17, "m.bin",
         Nrcan(180000, 187200, 10800, 18000, 900, 1800, 100.0, 4).Zeros(9 * 5 * 4), 1, {50, 52, 0.25, 3, 5, 0.5},
         {0, 0, 2, 0}, 1.0, 0.01, 99.99},
        {"17: divisor 0 is factor 1", 17, "n.bin",
         Nrcan(180000, 187200, 10800, 18000, 900, 1800, 0.0, 4).Zeros(9 * 5 * 4), 1, {50, 52, 0.25, 3, 5, 0.5},
         {0, 0, 2, 0}, 1.0, 1.0, 9999.0},
        {"17: word 2 fails after the area", 17, "o.bin",
         Nrcan(180000, 187200, 10800, 18000, 900, 1800, 100.0, 2).Zeros(9 * 5 * 4), 0, {50, 52, 0.25, 3, 5, 0.5},
         kUntouched},
        {"19: Surfer", 19, "p.grd", Surfer(5, 3, 3, 5, 50, 52).Zeros(15 * 4), 1, {50, 52, 1, 3, 5, 0.5},
         {0, 1, 0, 0}},
        {"19: nx = 1 stores min2 and max2, then fails", 19, "q.grd", Surfer(1, 3, 3, 5, 50, 52).Zeros(3 * 4), 0,
         {50, 52, 1, 3, 5, 0.25}, kUntouched},
        {"28: little-endian gtx", 28, "r.gtx", Gtx(50, 3, 0.25, 0.5, 5, 3).Zeros(15 * 4), 1,
         {50, 51, 0.25, 3, 4, 0.5}, {0, 1, 0, 0}, 1.0, 1.0, -88.8888},
        {"28: big-endian gtx of 5 rows", 28, "s.gtx",
         [] {
             Bytes b;
             b.PutSwapped(50.0).PutSwapped(3.0).PutSwapped(0.25).PutSwapped(0.5);
             b.PutSwapped(std::int32_t{5}).PutSwapped(std::int32_t{3});
             return b.Zeros(15 * 4);
         }(),
         1, {50, 51, 0.25, 3, 4, 0.5}, {0, 1, 0, -1}, 1.0, 1.0, -88.8888},
        {"28: VERTCON file name", 28, "vertcon_w.gtx", Gtx(50, 3, 0.25, 0.5, 5, 3).Zeros(15 * 4), 1,
         {50, 51, 0.25, 3, 4, 0.5}, {0, 1, 0, 0}, 1.0, -0.001, -88.8888},
        {"28: VERTCON file name in capitals, factor already -0.001", 28, "VERTCON_E.GTX",
         Gtx(50, 3, 0.25, 0.5, 5, 3).Zeros(15 * 4), 1, {50, 51, 0.25, 3, 4, 0.5}, {0, 1, 0, 0}, -0.001, -0.001,
         -88.8888},
        {"28: vcn in the file name", 28, "sub/vcn_c.gtx", Gtx(50, 3, 0.25, 0.5, 5, 3).Zeros(15 * 4), 1,
         {50, 51, 0.25, 3, 4, 0.5}, {0, 1, 0, 0}, 2.0, -0.002, -88.8888},
        {"28: a folder named vcn rescales nothing", 28, "vcn/geoid.gtx", Gtx(50, 3, 0.25, 0.5, 5, 3).Zeros(15 * 4),
         1, {50, 51, 0.25, 3, 4, 0.5}, {0, 1, 0, 0}, 1.0, 1.0, -88.8888},
        {"28: a folder named VERTCON rescales nothing", 28, "VERTCON/geoid.gtx",
         Gtx(50, 3, 0.25, 0.5, 5, 3).Zeros(15 * 4), 1, {50, 51, 0.25, 3, 4, 0.5}, {0, 1, 0, 0}, 1.0, 1.0,
         -88.8888},
        {"0: nothing read", 0, "t.bin", Bytes(), 1, {11, 12, 0.5, 21, 22, 0.25}, kUntouched},
        {"an option without a header", 27, "u.bin", Gtx(50, 3, 0.25, 0.5, 5, 3).Zeros(60), 0,
         {11, 12, 0.5, 21, 22, 0.25}, kUntouched},
    };
    for (const HeaderRow& row : rows) {
        int result = -1;
        const CGeoidInfo info = Read(row, result);
        Check(row, info, result);
    }
}

// Counts a header gives are refused unless they describe a grid that 32-bit
// counts hold and whose values the file can hold: nothing is stored, and no
// read goes past the file (the sanitizer build watches).
TEST_F(ModelFileHeader, HostileCountsAreRefused) {
    const double kept[6] = {11, 12, 0.5, 21, 22, 0.25};
    const auto refused = [&](const char* what, int option, Bytes file, int byteOrder) {
        HeaderRow row{what, option, "hostile.bin", std::move(file), 0, {}, {0, 0, 0, byteOrder}};
        std::copy(kept, kept + 6, row.area);
        return row;
    };
    const HeaderRow rows[] = {
        refused("gtx zero rows", 28, Gtx(50, 3, 0.25, 0.5, 0, 3).Zeros(64), 0),
        refused("gtx zero columns", 28, Gtx(50, 3, 0.25, 0.5, 3, 0).Zeros(64), 0),
        refused("gtx big-endian zero rows", 28,
                [] {
                    Bytes b;
                    b.PutSwapped(50.0).PutSwapped(3.0).PutSwapped(0.25).PutSwapped(0.5);
                    return b.PutSwapped(std::int32_t{0}).PutSwapped(std::int32_t{3}).Zeros(64);
                }(),
                -1),
        refused("gtx negative rows", 28, Gtx(50, 3, 0.25, 0.5, -5, 3).Zeros(64), -1),
        refused("gtx huge counts", 28, Gtx(50, 3, 0.25, 0.5, 65535, 65535).Zeros(64), 0),
        refused("gtx counts beyond the file", 28, Gtx(50, 3, 0.25, 0.5, 5, 3).Zeros(15 * 4 - 1), 0),
        refused("gtx NaN origin", 28, Gtx(kNaN, 3, 0.25, 0.5, 5, 3).Zeros(60), 0),
        refused("gtx zero step", 28, Gtx(50, 3, 0.0, 0.5, 5, 3).Zeros(60), 0),
        refused("ngs zero rows", 13, Ngs(40, -100, 0.5, 0.25, 0, 9, 1).Zeros(64), -1),
        refused("ngs negative columns", 13, Ngs(40, -100, 0.5, 0.25, 5, -9, 1).Zeros(64), -1),
        refused("ngs product beyond int32", 13, Ngs(40, -100, 0.5, 0.25, 65536, 65536, 1).Zeros(64), -1),
        refused("ngs values beyond the file", 13, Ngs(40, -100, 0.5, 0.25, 5, 9, 1).Zeros(44 * 4), -1),
        refused("ngs infinite step", 13, Ngs(40, -100, std::numeric_limits<double>::infinity(), 0.25, 5, 9, 1).Zeros(45 * 4), -1),
        refused("surfer values beyond the file", 19, Surfer(3000, 3000, 3, 5, 50, 52).Zeros(64), 0),
        refused("surfer NaN limit", 19, Surfer(5, 3, kNaN, 5, 50, 52).Zeros(60), 0),
        refused("surfer inverted", 19, Surfer(5, 3, 5, 3, 50, 52).Zeros(60), 0),
        refused("surfer of no width", 19, Surfer(5, 3, 3, 3, 50, 52).Zeros(60), 0),
        refused("gtx maxima rounded far from the origin", 28, Gtx(50, 4e16, 0.25, 5.0, 2, 2).Zeros(16), 0),
        refused("ife zero step", 12, Ife({50, 0, 0, 52, 0, 0, 3, 0, 0, 5, 0, 0, 0, 0, 0, 0, 30, 0}).Zeros(64), 0),
        refused("ife inverted", 12, Ife({52, 0, 0, 50, 0, 0, 3, 0, 0, 5, 0, 0, 0, 30, 0, 0, 30, 0}).Zeros(64), 0),
        refused("ife short", 12, Ife({50, 0, 0, 52}), 0),
        refused("float header huge count", 20, Bytes().Floats({0, 1e9f, 1e-3f, 0, 1e9f, 1e-3f}).Zeros(64), 0),
        refused("float header zero step", 21, Bytes().Floats({0, 10, 0, 10, 0, 1}).Zeros(4096), 0),
        refused("float header infinite limit", 10,
                Bytes().Floats({0, std::numeric_limits<float>::infinity(), 0, 10, 1, 1}).Zeros(4096), 0),
        refused("nrcan zero step", 17, Nrcan(180000, 187200, 10800, 18000, 0, 1800, 100.0, 4).Zeros(4096), 0),
        refused("nrcan NaN divisor", 17, Nrcan(180000, 187200, 10800, 18000, 900, 1800, kNaN, 4).Zeros(4096), 0),
        refused("nrcan subnormal divisor: an infinite factor", 17,
                Nrcan(180000, 187200, 10800, 18000, 900, 1800, std::numeric_limits<double>::denorm_min(), 4).Zeros(4096), 0),
        refused("nrcan huge divisor: no-data mark of the stored values beyond double range", 17,
                Nrcan(180000, 187200, 10800, 18000, 900, 1800, 1e305, 4).Zeros(4096), 0),
        refused("surfer limits whose steps overflow when multiplied", 19, Surfer(5, 3, -1e300, 1e300, 50, 52).Zeros(60), 0),
        refused("nga short", 16, Bytes().Put(std::int16_t{1}), 0),
        refused("nga record of no value: no step of 360 / 0", 16, Bytes().Put(std::int32_t{3}), -1),
        refused("nga negative record", 16, Bytes().Put(std::int32_t{-34560}), -1),
        refused("ngs short", 13, Bytes().Put(40.0), 0),
        refused("gtx short", 28, Bytes().Put(40.0).Put(3.0), 0),
    };
    for (const HeaderRow& row : rows) {
        int result = -1;
        const CGeoidInfo info = Read(row, result);
        Check(row, info, result);
    }
}

TEST_F(ModelFileHeader, MissingFileAndEmptyName) {
    for (int option : {10, 12, 13, 16, 17, 19, 20, 28}) {
        CGeoidInfo info;
        info.fileOption = option;
        EXPECT_EQ(info.ReadFileHeader(), 0) << option;
        info.GeoidFile = folders_.Other("models") + "/missing.gtx";
        EXPECT_EQ(info.ReadFileHeader(), 0) << option;
        EXPECT_EQ(info.min1, -90.0);
        EXPECT_EQ(info.byteOrder, 0);
    }
}

// A read that fails (a folder opens, but does not read) is logged as an
// error and gives 0, the description as it was.
TEST_F(ModelFileHeader, ReadErrorIsLoggedAndFails) {
    const std::string folder = folders_.Other("models/folder.gtx");
    for (int option : {10, 12, 13, 16, 17, 19, 28}) {
        LogCapture log;
        CGeoidInfo info;
        info.fileOption = option;
        info.GeoidFile = folder;
        EXPECT_EQ(info.ReadFileHeader(), 0) << option;
        EXPECT_EQ(info.min1, -90.0);
        EXPECT_EQ(info.storageOrder, 0);
        ASSERT_EQ(log.lines.size(), 1u) << option;
        EXPECT_EQ(log.lines[0].first, KLog::Error);
        EXPECT_NE(log.lines[0].second.find("folder.gtx"), std::string::npos) << log.lines[0].second;
    }
}

class PlugInModelHeader : public ModelFileHeader {
protected:
    PlugInModelHeader() {
        fs::copy_file(std::string(ORV_TEST_GEOID_PLUGINS) + "/geoid_area.so", folders_.PlugIns() + "/area.so");
    }
};

TEST_F(PlugInModelHeader, TheAreaEntryFillsTheArea) {
    struct Row {
        const char* what;
        int option;
        std::string library;
        const char* entry;
        int result;
        double min1, step2;
        int originCorner;
    } rows[] = {
        {"area entry", 1, folders_.PlugIns() + "/area.so", "ModelArea", 1, 50.0, 0.5, -1},
        {"area entry, option 3", 3, folders_.PlugIns() + "/area.so", "ModelArea", 1, 50.0, 0.5, -1},
        {"no such entry: area kept, still 1", 2, folders_.PlugIns() + "/area.so", "NoArea", 1, -90.0, 0.0, -1},
        {"no entry name", 1, folders_.PlugIns() + "/area.so", "", 0, -90.0, 0.0, 0},
        {"outside the plug-in folder", 1, std::string(ORV_TEST_GEOID_PLUGINS) + "/geoid_area.so", "ModelArea", 0,
         -90.0, 0.0, 0},
        {"no library name", 1, "", "ModelArea", 0, -90.0, 0.0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CGeoidInfo info;
        info.fileOption = r.option;
        info.GeoidFile = r.library;
        info.MinMaxFunction = r.entry;
        EXPECT_EQ(info.ReadFileHeader(), r.result);
        EXPECT_EQ(info.min1, r.min1);
        EXPECT_EQ(info.step2, r.step2);
        EXPECT_EQ(info.originCorner, r.originCorner);
        EXPECT_EQ(info.valueType, r.originCorner);
        if (r.result == 1 && r.min1 == 50.0) {
            EXPECT_EQ(info.max1, 52.0);
            EXPECT_EQ(info.step1, 0.25);
            EXPECT_EQ(info.min2, 3.0);
            EXPECT_EQ(info.max2, 5.5);
        }
    }
}

}  // namespace
