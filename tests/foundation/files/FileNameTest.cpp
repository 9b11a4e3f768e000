/*
 * Checks the helpers that work on file names as text, without creating any file. A table pairs
 * each call with an input and its expected result, and one loop runs every row with backslashes
 * and again with forward slashes, so both styles must give matching answers. Separate tests cover
 * functions that don't fit the table: those that fill several out parameters, those that answer
 * yes or no, and the relative path builder with its own success flag.
 */
#include "foundation/files/FileHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Each row runs once as written (with '\') and once with every '\' turned into '/'.
struct NameCase {
    // Shown by the trace when a row fails, as the loop would otherwise not tell which call it was.
    const char* what;
    // Wraps one helper with its flags fixed, so functions with different parameters fit in one
    // table. Helpers that return a bool are turned into yes or no.
    std::function<std::string(const std::string&)> call;
    const char* input;
    const char* expected;
};

// Takes its argument by value and changes only that copy, so the row's own text stays as written.
std::string Slashed(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

TEST(FileNames, TableWithBothSeparators) {
    // CompactPath shows the limits best: with 15 allowed, the folders fold into dots and the
    // result is exactly 15 characters, 3 for the drive, 3 dots, 1 separator and 8 for file.txt.
    // With 5 allowed the same form comes back, as the file name is not cut. ReplaceExtension
    // follows the case of the text it finds: X.TXT becomes X.LOG, and both entries of a.txt;b.txt
    // become .log. Stripping the extension in ExtractFileName has no effect on a name without a
    // separator.
    const NameCase cases[] = {
        {"ExtractFileName", [](const std::string& p) { return ExtractFileName(p); }, R"(C:\a\b.txt)", "b.txt"},
        {"ExtractFileName strip", [](const std::string& p) { return ExtractFileName(p, true); }, R"(C:\a\b.txt)", "b"},
        {"ExtractFileName no separator", [](const std::string& p) { return ExtractFileName(p, true); }, "b.txt", "b.txt"},
        {"ExtractFileName folder only", [](const std::string& p) { return ExtractFileName(p); }, R"(C:\a\)", ""},
        {"ExtractFolder", [](const std::string& p) { return ExtractFolder(p); }, R"(C:\a\b.txt)", R"(C:\a\)"},
        {"ExtractFolder no separator flag", [](const std::string& p) { return ExtractFolder(p, true); }, R"(C:\a\b.txt)", R"(C:\a)"},
        {"ExtractFolder none", [](const std::string& p) { return ExtractFolder(p); }, "b.txt", ""},
        {"StripExtension", [](const std::string& p) { return StripExtension(p); }, R"(C:\a\b.tar.gz)", R"(C:\a\b.tar)"},
        {"StripExtension dot in folder", [](const std::string& p) { return StripExtension(p); }, R"(C:\a.b\c)", R"(C:\a.b\c)"},
        {"ExtractExtension dot in folder", [](const std::string& p) { return ExtractExtension(p); }, R"(C:\a.b\c)", ""},
        {"ExtractExtension with dot", [](const std::string& p) { return ExtractExtension(p, true); }, R"(C:\a\c.tar.gz)", ".gz"},
        {"ExtractExtension", [](const std::string& p) { return ExtractExtension(p); }, R"(C:\a\c.tar.gz)", "gz"},
        {"HasExtension", [](const std::string& p) { return std::string(HasExtension(p) ? "yes" : "no"); }, R"(C:\a.b\c)", "no"},
        {"SetExtension", [](const std::string& p) { return WithExtension(p, "dat"); }, R"(C:\a\b.txt)", R"(C:\a\b.dat)"},
        {"SetExtension dotted", [](const std::string& p) { return WithExtension(p, ".dat"); }, R"(C:\a\b.txt)", R"(C:\a\b.dat)"},
        {"SetExtension only if none", [](const std::string& p) { return WithExtension(p, "dat", true); }, R"(C:\a\b.txt)", R"(C:\a\b.txt)"},
        {"SetExtension only if none, none", [](const std::string& p) { return WithExtension(p, "dat", true); }, R"(C:\a.b\c)", R"(C:\a.b\c.dat)"},
        {"SetExtension empty strips", [](const std::string& p) { return WithExtension(p, ""); }, R"(C:\a\b.txt)", R"(C:\a\b)"},
        {"ReplaceExtension upper pass", [](const std::string& p) { return ReplaceExtensionCopy(p, "txt", "log"); }, R"(C:\Data\X.TXT)", R"(C:\Data\X.LOG)"},
        {"ReplaceExtension lower pass", [](const std::string& p) { return ReplaceExtensionCopy(p, ".TXT", "LOG"); }, R"(C:\d\a.txt;b.txt)", R"(C:\d\a.log;b.log)"},
        {"FirstWord", [](const std::string& p) { return FirstWord(p); }, R"(C:\a b\c)", R"(C:\a)"},
        {"SanitizeFileName", [](const std::string& p) { return SanitizeFileName(p); }, R"(a\b?c*d/e&f:g>h<i"j|k)", "abcdefghijk"},
        {"SanitizeFileName replace", [](const std::string& p) { return SanitizeFileName(p, true, '_'); }, R"(a\b:c)", "a_b_c"},
        {"SanitizePath", [](const std::string& p) { return SanitizePath(p); }, R"(C:\a:b\c?d)", R"(C:\ab\cd)"},
        {"SanitizePath no drive", [](const std::string& p) { return SanitizePath(p, true, '-'); }, R"(\a:b\c|d)", R"(\a-b\c-d)"},
        {"CompactPath", [](const std::string& p) { return CompactPath(p, 15); }, R"(C:\a\b\c\file.txt)", R"(C:\...\file.txt)"},
        {"CompactPath fits", [](const std::string& p) { return CompactPath(p, 40); }, R"(C:\a\b\c\file.txt)", R"(C:\a\b\c\file.txt)"},
        {"CompactPath cannot fold", [](const std::string& p) { return CompactPath(p, 5); }, R"(C:\a\file.txt)", R"(C:\...\file.txt)"},
        {"CompactPath no separator", [](const std::string& p) { return CompactPath(p, 3); }, "file.txt", "file.txt"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(c.input), c.expected) << "input " << c.input;
        // The expected text is converted too, because helpers that keep separators must return
        // them in the style they were given.
        EXPECT_EQ(c.call(Slashed(c.input)), Slashed(c.expected)) << "input " << Slashed(c.input);
    }
}

TEST(FileNames, SplitPath) {
    std::string drive, folder, name, ext;
    SplitPath(R"(C:\data\sub\file.tar.gz)", &drive, &folder, &name, &ext);
    EXPECT_EQ(drive, "C:");
    EXPECT_EQ(folder, R"(\data\sub\)");
    EXPECT_EQ(name, "file.tar");
    EXPECT_EQ(ext, ".gz");
    // The same strings are used again while still filled, so the empty drive and extension show
    // that absent parts are cleared.
    SplitPath("/opt/orv/drv", &drive, &folder, &name, &ext);
    EXPECT_EQ(drive, "");
    EXPECT_EQ(folder, "/opt/orv/");
    EXPECT_EQ(name, "drv");
    EXPECT_EQ(ext, "");
}

TEST(FileNames, Predicates) {
    EXPECT_TRUE(IsValidFileName("report.txt"));
    EXPECT_FALSE(IsValidFileName("a/b"));
    // Linux allows this character in a file name, but the check refuses it, in line with the set
    // SanitizeFileName removes.
    EXPECT_FALSE(IsValidFileName("a&b"));
    EXPECT_FALSE(IsValidFileName(""));
    EXPECT_TRUE(IsNotDotName("a.txt"));
    EXPECT_FALSE(IsNotDotName(".."));
    // An empty name is refused along with the dot entries, so a true answer also means there is a
    // name.
    EXPECT_FALSE(IsNotDotName(""));
    EXPECT_TRUE(EqualNoCase("DrvA.EXE", "drva.exe"));
    EXPECT_FALSE(EqualNoCase("DrvA", "DrvB"));
    // A common beginning is not enough; the lengths must agree as well.
    EXPECT_FALSE(EqualNoCase("a", "ab"));
}

TEST(FileNames, MakeRelativePath) {
    struct Case {
        const char* from;
        const char* to;
        bool ok;
        const char* expected;
    };
    // A target in the same folder gets a leading ./ and is not left bare. The start may be a
    // folder or a file in it: /data/proj and /data/proj/settings.ini give the same answer.
    // Backslashes are accepted, but the result uses forward slashes. Different drives and relative
    // inputs have no answer.
    const Case cases[] = {
        {"/data/proj", "/data/proj/x.txt", true, "./x.txt"},
        {"/data/proj/settings.ini", "/data/proj/x.txt", true, "./x.txt"},
        {"/data/a", "/data/b/x.txt", true, "../b/x.txt"},
        {R"(C:\data\a)", R"(C:\data\b\x.txt)", true, "../b/x.txt"},
        {R"(C:\data)", R"(D:\data\x.txt)", false, ""},
        {"rel/a", "other/x.txt", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        // Filled beforehand so that the failing rows prove the output is emptied and not left with
        // old text.
        std::string out = "junk";
        EXPECT_EQ(MakeRelativePath(out, c.from, c.to), c.ok);
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace
