#pragma once
// Runs a check in a child process of its own, for tests that need the
// process-wide singletons not yet created. The child is a new run of the
// test program (the "threadsafe" death-test style), so nothing an earlier
// test made is inherited. The check returns its problems as text; the child
// prints them and exits with 1, or exits with 0 when there are none.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace Orv::geo2::test {

class problems {
public:
    void check(bool ok, const std::string& what) {
        if (!ok) out_ << what << '\n';
    }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
};

// Exits the child normally, so that the singletons' owners are destroyed.
[[noreturn]] inline void finish_child(const std::string& found) {
    if (!found.empty()) {
        std::fputs(found.c_str(), stderr);
        std::fflush(stderr);
        std::exit(1);
    }
    std::exit(0);
}

template <typename Check>
void expect_in_fresh_process(Check check) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(finish_child(check()), ::testing::ExitedWithCode(0), "");
}

}  // namespace Orv::geo2::test
