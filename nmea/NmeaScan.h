#pragma once
// The conversions behind every field read of the sentence classes. Each one
// reads from [p, end) the way the matching scanf conversion does ("%d",
// "%02d", "%lf", "%X", "%1c", a literal), always in the C locale whatever the
// process locale is, and never past end. On success it stores the value,
// advances p past what it consumed and returns true; on failure it leaves p
// and the output untouched.

#include <cstdint>

namespace Orv::Nmea::Scan {

// Numbers in sentences are decimal: where scanf would also take a
// hexadecimal form, "inf" or "nan", these refuse them like any text that
// holds no number.

// "%d" (width 0) or "%0<width>d": white space skipped, then an optional sign
// and decimal digits, at most width characters of sign and digits. Values
// beyond the int32 range saturate.
bool Int(const char*& p, const char* end, std::int32_t& out, int width = 0);

// "%lf": white space skipped, then a decimal number with an optional sign,
// point and exponent (Orv::read_decimal). A number beyond the range of a
// double is taken as unreadable.
bool Double(const char*& p, const char* end, double& out);

// "%X": white space skipped, then an optional sign, an optional "0x" prefix and
// hexadecimal digits in either case. Values beyond 32 bits saturate.
bool Hex(const char*& p, const char* end, std::uint32_t& out);

// "%1c": the next character, white space included.
bool Char(const char*& p, const char* end, char& out);

// A literal character of a format: it must be the next character.
bool Literal(const char*& p, const char* end, char c);

}  // namespace Orv::Nmea::Scan
