/*
 * Pins down the text BuildCommandLine makes from a map of names or enum keys, and the map
 * ParseCommandLine reads back from such text. Fixed cases cover the format, the exceptions and odd
 * input; a random round trip then feeds the output of one function to the other. The tests share
 * no state, so they can run in any order.
 */
#include "foundation/system/CommandLine.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace {

TEST(CommandLineTest, BuildListsByNameWithOneBlankBetween) {
    std::string out = "old";
    // The old content must be replaced, not appended to, and "mode" is given first but comes out
    // second because names are sorted.
    BuildCommandLine(out, CmdLineParams{{"mode", "a"}, {"database", "b"}});
    EXPECT_EQ(out, "--database=\"b\" --mode=\"a\"");
    BuildCommandLine(out, CmdLineParams{});
    EXPECT_EQ(out, "");
    // A value that ends in blanks keeps them: they lie inside the quotes.
    BuildCommandLine(out, CmdLineParams{{"x", "a b  "}});
    EXPECT_EQ(out, "--x=\"a b  \"");

    // The enum keys are given in reverse to show that the output is ordered by their names here
    // too.
    BuildCommandLine(out, CmdLineKeyParams{{kCmdLineProjectSettings, "p"},
                                           {kCmdLineMode, "m"},
                                           {kCmdLineExportFormat, "e"},
                                           {kCmdLineDatabase, "d"}});
    EXPECT_EQ(out, "--database=\"d\" --export-format=\"e\" --mode=\"m\" --project-settings=\"p\"");
}

TEST(CommandLineTest, QuotesAndUnknownKeysThrow) {
    // In the first map the valid pair "a" sorts ahead of the bad one, yet the string must end up
    // empty rather than hold a partial line.
    for (const CmdLineParams& params : {CmdLineParams{{"a", "1"}, {"b", "x\"y"}}, CmdLineParams{{"a\"", "1"}}}) {
        std::string out = "old";
        try {
            BuildCommandLine(out, params);
            ADD_FAILURE() << "no throw";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "One of the arguments names and/or values contains a quote (\")");
        }
        EXPECT_EQ(out, "");
    }
    for (const int key : {4, -1, 1000}) {
        std::string out;
        try {
            BuildCommandLine(out, CmdLineKeyParams{{static_cast<eCmdLineParamKey>(key), "v"}});
            ADD_FAILURE() << key;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Supplied argument is not part of eCmdLineParamKey") << key;
        }
    }
    EXPECT_EQ(GetCmdLineParamKey("export-format"), kCmdLineExportFormat);
    EXPECT_EQ(GetCmdLineParamKey("mode"), kCmdLineMode);
    // Names match exactly: case, a trailing blank and the empty string all count as differences.
    for (const char* name : {"Mode", "mode ", "", "other"})
        EXPECT_THROW(GetCmdLineParamKey(name), std::invalid_argument) << name;
}

TEST(CommandLineTest, ParseEdgeCases) {
    struct Case {
        const char* text;
        CmdLineParams expected;
    };
    // An unquoted value runs up to the next "--", so "--mode=a --database=x" gives "a " with its
    // blank. A name runs up to the next "=", so "--a --b=1" gives the single name "a --b". For a
    // repeated name the last value wins.
    const Case cases[] = {
        {"--mode=\"a b\" --database=x", {{"mode", "a b"}, {"database", "x"}}},
        {"--mode=a --database=x", {{"mode", "a "}, {"database", "x"}}},
        {"no parameters here", {}},
        {"", {}},
        {"-", {}},
        {"--a --b=1", {{"a --b", "1"}}},
        {"--a=1 --b", {{"a", "1 "}}},
        {"--a", {}},
        {"--a=\"unterminated", {{"a", "unterminated"}}},
        {"--a=\"\" --b=", {{"a", ""}, {"b", ""}}},
        {"--a=\"1\" --a=\"2\"", {{"a", "2"}}},
        {"--a=\"x -- y = z\"", {{"a", "x -- y = z"}}},
        {"prog.exe --=\"v\"", {{"", "v"}}},
    };
    for (const Case& c : cases) {
        // The stale entry must vanish even when the text holds no parameters.
        CmdLineParams out{{"stale", "1"}};
        ParseCommandLine(out, c.text);
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(CommandLineTest, ParseIntoKeysSkipsOthersAndKeepsEntries) {
    // Unlike the overload for names, this one does not clear the map: it overwrites the keys it
    // finds and passes over unknown names without throwing.
    CmdLineKeyParams out{{kCmdLineExportFormat, "kept"}, {kCmdLineMode, "replaced"}};
    ParseCommandLine(out, "--other=\"1\" --mode=\"m\" --Database=\"no\" --project-settings=\"p s\"");
    EXPECT_EQ(out, (CmdLineKeyParams{{kCmdLineMode, "m"}, {kCmdLineProjectSettings, "p s"}, {kCmdLineExportFormat, "kept"}}));
}

// The round trip holds for names without "=", a double quote or "--", and
// values without a double quote (a value may hold "--", "=" and blanks).
TEST(CommandLineTest, ParseOfBuildGivesTheMapBack) {
    // The fixed seed repeats the same sequence in each run, so a failing round can be reproduced.
    std::mt19937 random(4711);
    const std::string alphabet = "ab-= \"\t.xZ9";
    const auto text = [&](std::size_t maxLength) {
        std::string s(random() % (maxLength + 1), ' ');
        for (char& c : s) c = alphabet[random() % alphabet.size()];
        return s;
    };
    int checked = 0;
    for (int round = 0; round < 2000; ++round) {
        CmdLineParams params;
        for (int n = static_cast<int>(random() % 5); n > 0; --n) {
            std::string name = text(6);
            std::string value = text(8);
            if (name.find_first_of("=\"") != std::string::npos || name.find("--") != std::string::npos ||
                value.find('"') != std::string::npos)
                continue;
            params[name] = value;
        }
        std::string line;
        BuildCommandLine(line, params);
        CmdLineParams back;
        ParseCommandLine(back, line);
        EXPECT_EQ(back, params) << line;
        checked += params.empty() ? 0 : 1;
    }
    // Empty maps pass trivially, so this guards against a filter that rejects nearly everything.
    EXPECT_GT(checked, 500);
}

}  // namespace
