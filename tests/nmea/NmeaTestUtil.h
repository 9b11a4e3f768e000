#pragma once
// Sentence builders for the tests, independent of the code under test.

#include <cstdint>
#include <cstdio>
#include <string>

namespace NmeaTest {

// Exclusive-or of the bytes after the leading '$', taken unsigned.
inline unsigned Xor(const std::string& body) {
    unsigned x = 0;
    for (std::size_t i = 1; i < body.size(); ++i) x ^= static_cast<unsigned char>(body[i]);
    return x;
}

inline std::string Hex2(unsigned value, bool lower = false) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, lower ? "%02x" : "%02X", value & 0xFFu);
    return buffer;
}

// body ("$GPGGA,...") + "*hh" + CR LF.
inline std::string Framed(const std::string& body) { return body + "*" + Hex2(Xor(body)) + "\r\n"; }

// body + CR LF, without a checksum.
inline std::string Bare(const std::string& body) { return body + "\r\n"; }

}  // namespace NmeaTest
