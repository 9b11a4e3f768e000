#pragma once
// A decimal-comma locale for tests that prove numbers keep their '.': a
// German locale built with localedef into a folder of the test's own (no
// system locale needs to be installed) and made the process's LC_NUMERIC
// while the object lives.
//
//   OrvTest::CommaLocale comma;
//   if (!comma.Enter()) return;   // skipped, or failed under CI

#include "tests/support/MissingFixture.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

extern char** environ;

namespace OrvTest {

class CommaLocale {
public:
    CommaLocale() = default;
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    ~CommaLocale() { Leave(); }

    // True when the comma locale is in force; otherwise the test has been
    // skipped (or failed under CI) and should return.
    bool Enter() {
        namespace fs = std::filesystem;
        folder_ = fs::temp_directory_path() / ("orv_locale_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        if (!Build()) {
            SkipOrFailUnderCi("localedef or the de_DE locale source (Debian locales) is missing");
            return false;
        }
        setenv("LOCPATH", folder_.c_str(), 1);
        entered_ = true;
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
            Fail("the built de_DE.UTF-8 locale could not be set");
            return false;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        if (std::string(text) != "1,5") {
            Fail(std::string("the comma locale is not in force: ") + text);
            return false;
        }
        return true;
    }

private:
    // A fatal failure, so that a SetUp calling Enter stops the test.
    static void Fail(const std::string& why) { FAIL() << why; }

    bool Build() const {
        std::string program = "localedef", input = "-i", de = "de_DE", charset = "-f", utf8 = "UTF-8";
        std::string target = (folder_ / "de_DE.UTF-8").string();
        char* argv[] = {program.data(), input.data(), de.data(), charset.data(), utf8.data(), target.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
        int status = 0;
        waitpid(pid, &status, 0);
        return std::filesystem::exists(folder_ / "de_DE.UTF-8");
    }

    void Leave() {
        if (entered_) {
            std::setlocale(LC_NUMERIC, "C");
            unsetenv("LOCPATH");
            entered_ = false;
        }
        if (!folder_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(folder_, ec);
            folder_.clear();
        }
    }

    std::filesystem::path folder_;
    bool entered_ = false;
};

}  // namespace OrvTest
