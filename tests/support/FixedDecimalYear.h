#pragma once
// Holds the date that CurrentDecimalYear reports while it lives and gives the
// clock back afterwards, so that what reads today's date answers the same on
// every day the suite runs.
//
//   const OrvTest::FixedDecimalYear today(2025.5);

#include "foundation/time/FixedDecimalYear.h"

namespace OrvTest {

class FixedDecimalYear {
public:
    explicit FixedDecimalYear(double year) : previous_(SetFixedDecimalYear(year)) {}
    ~FixedDecimalYear() { SetFixedDecimalYear(previous_); }
    FixedDecimalYear(const FixedDecimalYear&) = delete;
    FixedDecimalYear& operator=(const FixedDecimalYear&) = delete;

private:
    double previous_;
};

}  // namespace OrvTest
