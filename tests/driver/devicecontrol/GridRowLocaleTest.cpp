// Numbers of the rows and their XML are written and read with '.', whatever
// the process locale: a German locale (decimal comma), built with localedef
// into a folder of the test's own, is the proof.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/devicecontrol/GridRowContainer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool BuildGermanLocale(const fs::path& folder) {
    std::string program = "localedef", input = "-i", de = "de_DE", charset = "-f", utf8 = "UTF-8";
    std::string target = (folder / "de_DE.UTF-8").string();
    char* argv[] = {program.data(), input.data(), de.data(), charset.data(), utf8.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return fs::exists(folder / "de_DE.UTF-8");
}

class GridRowLocale : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("orv_locale_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        if (!BuildGermanLocale(folder_)) {
            if (std::getenv("CI")) FAIL() << "localedef or the de_DE locale source (Debian locales) is missing";
            GTEST_SKIP() << "localedef or the de_DE locale source (Debian locales) is missing";
        }
        setenv("LOCPATH", folder_.c_str(), 1);
        ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        ASSERT_STREQ(text, "1,5") << "the comma locale is in force";
    }
    void TearDown() override {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    fs::path folder_;
};

TEST_F(GridRowLocale, NumbersKeepTheDecimalPoint) {
    KGridRowDouble d;
    d.Value = 1.5;
    EXPECT_EQ(d.GetValueText(), "1.50");
    EXPECT_TRUE(d.SetValueText("2.25"));
    EXPECT_EQ(d.Value, 2.25);
    KGridRowString s;
    s.SetValue(2.5);
    EXPECT_EQ(s.Value, "2.500000");

    CGridRowContainer c;
    auto row = std::make_unique<KGridRowDouble>();
    row->Id = "d";
    row->Name = "n";
    row->Value = 1.23456;
    c.AddRow(std::move(row));
    CByteArray bytes;
    ASSERT_TRUE(c.SaveToBytes(bytes));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("Value=\"1.235\""), std::string::npos) << text;
    CGridRowContainer back;
    ASSERT_TRUE(back.LoadFromText(text, 0));
    EXPECT_EQ(static_cast<const KGridRowDouble&>(*back.GetAt(0)).Value, 1.235);
}

}  // namespace
