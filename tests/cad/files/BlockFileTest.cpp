/*
 * Tests the block-file helpers: byte swapping, reads and writes in a chosen byte order, 64-bit
 * seeking, temporary file names and a string comparison that accepts null. The disk tests work in
 * a scratch folder that the fixture makes before and removes after each test. The temporary-file
 * tests change process-wide environment variables, so their fixture saves these first and puts
 * them back at the end.
 */
#include "cad/files/BlockFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Orv::cad;

namespace {

// The process id, and the run id when one is set, keep test processes that run at once out of each
// other's folders. Within one process the same word gives the same folder and wipes it.
fs::path scratch_folder(const std::string& what) {
    const char* run = std::getenv("ORV_TEST_RUN_ID");
    fs::path p = fs::temp_directory_path() /
                 ("orv_blockfile_" + what + "_" + std::to_string(::getpid()) + (run ? std::string("_") + run : ""));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

struct file_closer {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using owned_file = std::unique_ptr<std::FILE, file_closer>;

// Each item of the given size is reversed by itself: with size 2 and count 2, 1 2 3 4 becomes 2 1
// 4 3. Sizes 1 and 0 leave the buffer as it was.
TEST(BlockFile, SwapBytes) {
    struct Case {
        std::size_t size, count;
        std::array<unsigned char, 4> expected;
    };
    const Case cases[] = {
        {4, 1, {4, 3, 2, 1}},
        {2, 2, {2, 1, 4, 3}},
        {1, 4, {1, 2, 3, 4}},
        {0, 4, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::array<unsigned char, 4> b{1, 2, 3, 4};
        swap_bytes(b.data(), c.size, c.count);
        EXPECT_EQ(b, c.expected) << "size " << c.size;
    }
    std::array<unsigned char, 64> wide{};
    for (int i = 0; i < 64; ++i) wide[i] = static_cast<unsigned char>(i);
    swap_bytes(wide.data(), 64, 1);
    EXPECT_EQ(wide[0], 63);
    EXPECT_EQ(wide[63], 0);
}

class BlockFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override { root_ = scratch_folder("disk"); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

// The bytes 00 00 01 00 are 256 with the high byte first, which is order 0, and 65536 with the low
// byte first, order 1. The other orders tried read nothing and leave the preset 0xDEADBEEF in
// place.
TEST_F(BlockFileOnDisk, ReadOrdered) {
    const fs::path p = root_ / "v.bin";
    // The length is given because the text holds zero bytes. The temporary stream closes at the
    // end of the statement, so the file is complete before it is reopened.
    std::ofstream(p, std::ios::binary).write("\0\0\1\0", 4);
    struct Case {
        int order;
        std::size_t read;
        std::uint32_t value;
    };
    const Case cases[] = {{0, 1, 256}, {1, 1, 65536}, {2, 0, 0xDEADBEEF}, {-1, 0, 0xDEADBEEF}};
    for (const Case& c : cases) {
        const owned_file f(file_open_path(p.string(), "rb"));
        ASSERT_TRUE(f);
        std::uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(file_read_ordered(&v, 4, 1, f.get(), c.order), c.read) << c.order;
        EXPECT_EQ(v, c.value) << c.order;
        // Nothing is consumed for an unknown order.
        EXPECT_EQ(file_tell64(f.get()), static_cast<std::int64_t>(4 * c.read));
    }
    EXPECT_EQ(file_open_path((root_ / "missing").string(), "rb"), nullptr);
}

TEST_F(BlockFileOnDisk, WriteOrderedLeavesTheCallersDataAndWritesTheStoredOrder) {
    const std::uint16_t data[2] = {0x0102, 0x0304};
    struct Case {
        int order;
        std::size_t written;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {{0, 2, {1, 2, 3, 4}}, {1, 2, {2, 1, 4, 3}}, {7, 0, {}}};
    for (const Case& c : cases) {
        const fs::path p = root_ / ("w" + std::to_string(c.order));
        {
            // The inner block closes the file, and so flushes it, before its bytes are read back.
            const owned_file f(file_open_path(p.string(), "wb"));
            ASSERT_TRUE(f);
            EXPECT_EQ(file_write_ordered(data, 2, 2, f.get(), c.order), c.written);
        }
        // One of the two orders differs from the machine's own, so a swap must happen somewhere,
        // but not in the caller's array.
        EXPECT_EQ(data[0], 0x0102);
        EXPECT_EQ(data[1], 0x0304);
        std::ifstream in(p, std::ios::binary);
        const std::vector<unsigned char> got((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(got, c.bytes) << c.order;
    }
}

TEST_F(BlockFileOnDisk, SeekAndTellPastFourGibibytes) {
    const fs::path p = root_ / "sparse.bin";
    const owned_file f(file_open_path(p.string(), "w+b"));
    ASSERT_TRUE(f);
    // This is 5368709123, which does not fit in 32 bits. Seeking there and writing one byte leaves
    // a hole, so little space is used where the file system supports sparse files.
    const std::int64_t far = (std::int64_t{5} << 30) + 3;
    ASSERT_EQ(file_seek64(f.get(), far, 0), 0);
    ASSERT_EQ(std::fputc('z', f.get()), 'z');
    EXPECT_EQ(file_tell64(f.get()), far + 1);
    // The last argument picks the base of the offset: 0 the start, 1 the current position, 2 the
    // end. A target before the start is refused with -1, as the last line of the test shows.
    ASSERT_EQ(file_seek64(f.get(), -1, 1), 0);
    EXPECT_EQ(file_tell64(f.get()), far);
    ASSERT_EQ(file_seek64(f.get(), 0, 2), 0);
    EXPECT_EQ(file_tell64(f.get()), far + 1);
    ASSERT_EQ(file_seek64(f.get(), -1, 2), 0);
    EXPECT_EQ(std::fgetc(f.get()), 'z');
    EXPECT_EQ(file_seek64(f.get(), -1, 0), -1);
}

// Sets the four folder variables for one test and puts them back.
class TempVariables : public ::testing::Test {
protected:
    static constexpr const char* kNames[] = {"ZOLTMP", "TMP", "TEMP", "TMPDIR"};
    void SetUp() override {
        for (const char* n : kNames) {
            const char* v = std::getenv(n);
            // Unset and empty are kept apart, because an empty variable still counts in the lookup
            // under test. The text is copied, as later changes to the environment may invalidate
            // the pointer from getenv.
            saved_[n] = v ? std::optional<std::string>(v) : std::nullopt;
            ::unsetenv(n);
        }
        // Made after the variables are cleared, as temp_directory_path consults TMP, TEMP and
        // TMPDIR itself.
        root_ = scratch_folder("temp");
    }
    void TearDown() override {
        for (const auto& [n, v] : saved_) {
            if (v)
                ::setenv(n.c_str(), v->c_str(), 1);
            else
                ::unsetenv(n.c_str());
        }
        // Some cases create their file in /tmp, which removing root_ would not reach.
        for (const std::string& f : made_) ::unlink(f.c_str());
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void set(const std::map<std::string, std::string>& values) {
        for (const char* n : kNames) ::unsetenv(n);
        for (const auto& [n, v] : values) ::setenv(n.c_str(), v.c_str(), 1);
    }
    std::string make(const std::string& prefix) {
        std::string name = make_temp_file_name(prefix);
        if (!name.empty()) made_.push_back(name);
        return name;
    }
    std::map<std::string, std::optional<std::string>> saved_;
    std::vector<std::string> made_;
    fs::path root_;
};

TEST_F(TempVariables, TheFirstSetVariableNamesTheFolder) {
    const std::string r = root_.string();
    struct Case {
        std::map<std::string, std::string> env;
        std::string variable;
        std::string folder;
    };
    const Case cases[] = {
        {{}, "", "/tmp"},
        {{{"TMP", ""}, {"TEMP", r + "/nowhere"}}, "TMP", "/tmp"},
        {{{"ZOLTMP", r}, {"TMP", "/nowhere"}, {"TEMP", "/nowhere"}, {"TMPDIR", "/nowhere"}}, "ZOLTMP", r},
        {{{"ZOLTMP", ""}, {"TMP", r}}, "ZOLTMP", "/tmp"},
        {{{"TEMP", r + "/"}, {"TMPDIR", "/nowhere"}}, "TEMP", r},
        {{{"TMPDIR", r}}, "TMPDIR", r},
    };
    for (const Case& c : cases) {
        set(c.env);
        // A variable that is set but empty still ends the search: with TMP empty and TEMP given,
        // TMP is reported and the folder falls back to /tmp.
        EXPECT_EQ(temp_dir_variable(), c.variable);
        const std::string name = make("orvtdr");
        ASSERT_FALSE(name.empty()) << c.variable;
        EXPECT_EQ(fs::path(name).parent_path(), fs::path(c.folder)) << c.variable;
    }
}

TEST_F(TempVariables, MakesANewOwnerOnlyFileOnEachCall) {
    set({{"TMP", root_.string()}});
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        const std::string name = make("kgf_");
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(names.insert(name).second) << name;
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(fs::path(name).parent_path(), root_);
        EXPECT_EQ(fs::path(name).filename().string().rfind("kgf_", 0), 0u);
    }
    set({{"TMP", (root_ / "no_such_folder").string()}});
    // A folder that does not exist gives an empty name and no fallback to /tmp.
    EXPECT_EQ(make("kgf_"), "");
}

TEST(BlockFile, StrIcmpNull) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {nullptr, nullptr, -1}, {nullptr, "abc", -1}, {"abc", nullptr, 1}, {"ABC", "abc", 0},
        {"abc", "ABD", -1},     {"b", "A", 1},        {"ab", "ABC", -1},   {"", "", 0},
    };
    for (const Case& c : cases) {
        const int r = str_icmp_null(c.a, c.b);
        // The result is reduced to its sign, the part the table fixes. Null sorts before text, but
        // two nulls give -1 and not 0, so a caller cannot read 0 as covering that pair.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
    }
}

}  // namespace
