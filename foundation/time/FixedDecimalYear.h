#pragma once
// Fixes the date CurrentDecimalYear (foundation/time/OrvTime.h) reports, for the
// whole process, so that tests of what depends on today's date get the same
// answer every day; 0 reads the clock again. Returns the value it replaces
// (0 for the clock).
double SetFixedDecimalYear(double year);
