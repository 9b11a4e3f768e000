#pragma once
// A test whose oracle or fixture this machine lacks (a package, a data file,
// multicast on the loopback interface) skips with the reason; under CI (the
// environment variable CI set and not empty) it fails with the reason
// instead, so that a missing package never lets a suite pass unseen.
//
//   if (!available) return OrvTest::SkipOrFailUnderCi("no harmonics-*.tcd (package xtide-data)");
//
// It ends the calling function only, as GTEST_SKIP and FAIL do: call it from
// the test body or SetUp and return right after.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace OrvTest {

inline bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

inline void SkipOrFailUnderCi(const std::string& why) {
    if (UnderCi()) FAIL() << why << " (CI is set: a missing oracle or fixture fails the test)";
    GTEST_SKIP() << why;
}

}  // namespace OrvTest
