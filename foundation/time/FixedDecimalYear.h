#pragma once
// Fixes the date CurrentDecimalYear and CurrentUtcYear (foundation/time/OrvTime.h) report, for the
// whole process, so that tests of what depends on today's date get the same
// answer every day; 0 reads the clock again. Returns the value it replaces
// (0 for the clock).
double SetFixedDecimalYear(double year);
