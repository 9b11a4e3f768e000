/*
 * Checks opening files by UTF-16 name and converting such names to UTF-8. The fixture supplies an
 * empty temporary folder and joins UTF-16 names to it. Files are created through ordinary narrow
 * paths and opened through the wide function, so both must arrive at the same bytes. Malformed
 * names give a null file when opening but an exception when converting.
 */
#include "foundation/files/WidePath.h"

#include "foundation/text/Utf.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class WidePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* run = std::getenv("ORV_TEST_RUN_ID");
        root_ = fs::temp_directory_path() /
                ("orv_widepath_" + std::to_string(::getpid()) + (run ? std::string("_") + run : ""));
        // Process ids are reused, so a folder left by an earlier run may have the same name.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // The name is appended unconverted, so malformed UTF-16 reaches the function under test.
    std::u16string wide(const std::u16string& name) const { return Orv::utf8_to_utf16(root_.string() + "/") + name; }
    fs::path root_;
};

// "Sjøkart Ærø 测量.kdb": Latin-1 letters, CJK and, through the last
// character, a surrogate pair.
TEST_F(WidePathTest, OpensANonAsciiNameAsItIs) {
    const std::u16string name = u"Sj\u00f8kart \u00c6r\u00f8 \u6d4b\u91cf \U0001F30A.kdb";
    std::ofstream(root_.string() + "/" + Orv::utf16_to_utf8(name), std::ios::binary) << "kdb!";

    const Orv::unique_file f = Orv::open_file_wide(wide(name), "rb");
    ASSERT_TRUE(f);
    // Zero-filled and larger than the four bytes read, so the text is terminated for the string
    // comparison.
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, f.get()), 4u);
    EXPECT_STREQ(text, "kdb!");
}

TEST_F(WidePathTest, GivesNullWhenTheNameCannotBeOpened) {
    EXPECT_FALSE(Orv::open_file_wide(wide(u"missing.kdb"), "rb"));
    EXPECT_FALSE(Orv::open_file_wide(u"", "rb"));
    // A lone surrogate is no name, and a NUL would open a shorter one.
    std::ofstream(root_ / "a", std::ios::binary) << "x";
    EXPECT_FALSE(Orv::open_file_wide(wide(std::u16string(u"a") + char16_t(0xD800)), "rb"));
    // The explicit length 3 keeps the NUL and the "b"; without it the string would end at "a",
    // which exists and would open.
    EXPECT_FALSE(Orv::open_file_wide(wide(std::u16string(u"a\0b", 3)), "rb"));
    EXPECT_TRUE(Orv::open_file_wide(wide(u"a"), "rb"));
}

TEST(PathToNarrowTest, ConvertsToUtf8AndRefusesUnpairedSurrogates) {
    EXPECT_EQ(Orv::path_to_narrow(u"C:/Data/\u00e6\u00f8\u00e5/\U0001F30A.kdb"),
              "C:/Data/\xc3\xa6\xc3\xb8\xc3\xa5/\xf0\x9f\x8c\x8a.kdb");
    // A high surrogate at the end, a low one at the start, and a pair in the wrong order.
    for (const std::u16string& bad : {std::u16string(u"x") + char16_t(0xD83C), std::u16string(1, char16_t(0xDF0A)) + u"x",
                                      std::u16string{char16_t(0xDF0A), char16_t(0xD83C)}}) {
        EXPECT_THROW(Orv::path_to_narrow(bad), Orv::utf_encoding_error);
    }
}

}  // namespace
