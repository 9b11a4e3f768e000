/*
 * Checks reading of version records from three sources: the running test program, a hand-built
 * block and a text file without a record. CFileVersion looks values up through a list of
 * translations, while VersionResourceReader offers open, read, free and reload steps that report 1
 * or 0. The expected values for the program come from the BuildVersion constants, so a new build
 * number needs no change here.
 */
#include "foundation/files/FileVersion.h"

#include "foundation/system/SystemInfo.h"
#include "foundation/version/BuildVersion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Translations = std::vector<std::string>;

// Makes a record with a single string table, so a lookup can succeed only under the translation
// given.
VersionBlock BlockUnder(const std::string& translation) {
    VersionBlock block;
    block.tables.push_back({translation, {{"ProductName", "Other Product"}, {"FileVersion", "1.2.3.4"}}});
    block.hasFixedInfo = true;
    // Each 32-bit value packs two numbers, the first in the upper 16 bits: 8 and 1 give 524289, 2
    // and 3 give 131075. Unpacked in order they read 8, 1, 2, 3.
    block.productVersionMS = 8u << 16 | 1u;
    block.productVersionLS = 2u << 16 | 3u;
    return block;
}

TEST(FileVersionTest, TheRunningProgramCarriesTheBuildVersion) {
    using namespace Orv::BuildVersion;
    CFileVersion version;
    ASSERT_TRUE(version.HasRecord());
    EXPECT_EQ(version.GetProductName(), kProductName);
    EXPECT_EQ(version.GetProductVersion(), kProductVersion);
    EXPECT_EQ(version.GetFileVersion(), kFileVersion);
    EXPECT_EQ(version.GetCompanyName(), kCompanyName);
    EXPECT_EQ(version.GetOriginalFilename(), GetExeFileName(true));
    EXPECT_EQ(version.GetInternalName(), GetExeFileName(false));
    EXPECT_EQ(version.GetSpecialBuild(), "");
    EXPECT_EQ(version.GetTranslations(), (Translations{"040904B0", "040904E4"}));

    // Starting at -1 keeps a version part that is really 0 from passing without having been
    // written.
    std::int32_t a = -1, b = -1, c = -1, d = -1;
    ASSERT_TRUE(version.GetProductVersionNumbers(a, b, c, d));
    EXPECT_EQ(a, kMajor);
    EXPECT_EQ(b, kMinor);
    EXPECT_EQ(c, kPatch);
    EXPECT_EQ(d, kBuild);

    // The program's own file, named, gives the same record.
    CFileVersion named(GetExePath(), "040904B0");
    EXPECT_EQ(named.GetProductName(), kProductName);
}

TEST(FileVersionTest, TheTranslationThatWorksIsKept) {
    // The block has no table for the first translation in the list, so a lookup must go on to the
    // second. The first value found then narrows the list to the translation that supplied it.
    CFileVersion version(BlockUnder("040904E4"), {"040904B0", "040904E4"});
    // An absent key leaves the list as it was.
    EXPECT_EQ(version.GetComments(), "");
    EXPECT_EQ(version.GetTranslations(), (Translations{"040904B0", "040904E4"}));
    EXPECT_EQ(version.GetProductName(), "Other Product");
    EXPECT_EQ(version.GetTranslations(), Translations{"040904E4"});
    EXPECT_EQ(version.GetFileVersion(), "1.2.3.4");

    std::int32_t a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(version.GetProductVersionNumbers(a, b, c, d));
    EXPECT_EQ((std::vector<std::int32_t>{a, b, c, d}), (std::vector<std::int32_t>{8, 1, 2, 3}));

    // Translations and keys compare without regard to case.
    CFileVersion lower(BlockUnder("040904e4"), {"040904E4"});
    EXPECT_EQ(lower.GetValue("productname"), "Other Product");
}

TEST(FileVersionTest, FilesWithoutARecordGiveNothing) {
    const auto path = std::filesystem::temp_directory_path() / ("orv-fileversion-" + std::to_string(::getpid()));
    std::ofstream(path) << "no version here";
    CFileVersion version(path.string(), "040904B0");
    EXPECT_FALSE(version.HasRecord());
    EXPECT_EQ(version.GetProductName(), "");
    // Nonzero start values show that a failed call sets all four numbers to 0 and does not leave
    // them as they were.
    std::int32_t a = 5, b = 5, c = 5, d = 5;
    EXPECT_FALSE(version.GetProductVersionNumbers(a, b, c, d));
    EXPECT_EQ(a + b + c + d, 0);

    // Starts with the program's own record, so the empty product name after the failed load proves
    // that the old record was dropped. A later load on the same object must work again.
    CFileVersion program;
    EXPECT_FALSE(program.Load(path.string()));
    EXPECT_EQ(program.GetProductName(), "");
    EXPECT_TRUE(program.Load(GetExePath()));
    EXPECT_NE(program.GetProductName(), "");

    VersionResourceReader reader;
    // The file exists but has no record, so opening fails; only an empty or missing path falls
    // back to the program.
    EXPECT_EQ(reader.Open(path.string()), 0);
    std::string text = "x";
    EXPECT_EQ(reader.GetValue("ProductName", text), 0);
    EXPECT_EQ(text, "");
    std::filesystem::remove(path);
}

TEST(FileVersionTest, TheReaderFallsBackToTheRunningProgram) {
    VersionResourceReader reader;
    std::string text = "x";
    EXPECT_EQ(reader.GetValue("FileVersion", text), 0);  // nothing loaded
    EXPECT_EQ(text, "");

    // An empty path stands for the running program, and Path() then reports the file actually
    // used.
    ASSERT_EQ(reader.Open(""), 1);
    EXPECT_EQ(reader.Path(), GetExePath());
    EXPECT_EQ(reader.GetValue("FileVersion", text), 1);
    EXPECT_EQ(text, Orv::BuildVersion::kFileVersion);
    // Comments is absent from the program's record, so a loaded reader can still answer 0 for a
    // single key.
    EXPECT_EQ(reader.GetValue("Comments", text), 0);

    ASSERT_EQ(reader.Open("/no/such/file.exe"), 1);  // a file that is not there: the program
    EXPECT_EQ(reader.GetValue("ProductVersion", text), 1);
    EXPECT_EQ(text, Orv::BuildVersion::kProductVersion);

    // After Free nothing is loaded, yet Reload succeeds without being given a path again.
    reader.Free();
    EXPECT_EQ(reader.IsLoaded(), 0);
    EXPECT_EQ(reader.Reload(), 1);
    EXPECT_EQ(reader.IsLoaded(), 1);
}

}  // namespace
