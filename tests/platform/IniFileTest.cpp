// The INI reader: names in any case, the default for what is missing, the
// cut to the buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/IniFile.h"
#include "tests/support/TestFolder.h"

using Orv::Platform::ReadIniString;

TEST(IniFileTest, ReadsValuesByTheRules) {
    OrvTest::TestFolder folder("ini_file");
    const std::string path = folder.File("tmodwin.ini");
    // Longer than the 260-byte buffer used below, so reading it must cut the value to 259
    // characters and a terminator.
    const std::string longValue(300, 'v');
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // second stream appends to it.
    std::ofstream(path) << "; engine settings\r\n"
                           "[Colormaps]\r\n"
                           "CurrentColormap = Default \r\n"
                           "Empty=\r\n"
                           "[colormap.default]\n"
                           "ColormapSize=16\n"
                           "0=\"quoted value\"\n"
                           "Long=" << longValue << "\n"
                           "[Other]\n"
                           "CurrentColormap=other\n";
    // A NUL byte inside a value (found by fuzzing): the value ends there.
    std::ofstream(path, std::ios::app) << "[Nul]\nKey=ab" << '\0' << "cd\n";
    // Each case names a lookup and the text it must give; the returned length is checked against
    // the same text.
    struct Case {
        const char* section;
        const char* key;
        const char* fallback;
        std::string want;
    } cases[] = {
        {"Colormaps", "CurrentColormap", "", "Default"},
        {"COLORMAPS", "currentcolormap", "x", "Default"},
        {"Colormap.Default", "colormapsize", "", "16"},
        {"Colormap.Default", "0", "", "quoted value"},
        {"Other", "CurrentColormap", "", "other"},
        {"Colormaps", "Empty", "fallback", ""},     // present but empty: not the default
        {"Colormaps", "Missing", "fallback", "fallback"},
        {"NoSection", "CurrentColormap", "fallback", "fallback"},
        {"Colormaps", "ColormapSize", "d", "d"},    // a key of another section
        {"Colormap.Default", "Long", "", std::string(259, 'v')},
        {"Nul", "Key", "", "ab"},
    };
    for (const auto& c : cases) {
        char out[260];
        // Filling the buffer first makes a missing terminator show, because the string would then
        // run on into the X characters.
        std::memset(out, 'X', sizeof out);
        // The count leaves out the terminator: the 300-character value gives 259, and an empty
        // value gives 0.
        const std::size_t n = ReadIniString(c.section, c.key, c.fallback, out, sizeof out, path);
        EXPECT_EQ(std::string(out), c.want) << c.section << "/" << c.key;
        EXPECT_EQ(n, c.want.size()) << c.section << "/" << c.key;
    }

    // The old text must be overwritten even though there is no file to read.
    char out[260] = "old";
    EXPECT_EQ(ReadIniString("Colormaps", "CurrentColormap", "def", out, sizeof out, folder.File("none.ini")), 3u);
    EXPECT_STREQ(out, "def") << "a missing file gives the default";
    // Four bytes hold three characters and the terminator, so "Default" comes back as "Def" with a
    // count of 3.
    char small[4];
    EXPECT_EQ(ReadIniString("Colormaps", "CurrentColormap", "", small, sizeof small, path), 3u);
    EXPECT_STREQ(small, "Def");
    // A null buffer gives 0 even when the size passed with it is not zero.
    EXPECT_EQ(ReadIniString("Colormaps", "CurrentColormap", "", nullptr, 10, path), 0u);
}
