#pragma once
// Checksums of device sentences, written as upper-case hexadecimal.
//
// Checksum types (the `type` argument):
//   2      8-bit sum of the bytes                 "%02X", appended bare
//   3      CRC-16/KERMIT (reflected 0x1021, init 0) "%04X", appended bare
//   4      CRC-32 (reflected 0x04C11DB7, init 0, no final inversion)
//                                                 "%08X", appended as "*XXXXXXXX"
//   other  exclusive-or of the bytes (NMEA)       "%02X", appended as "*XX"
// Bytes are taken unsigned, so the sum and the exclusive-or always print as
// two digits.

#include <cstdint>
#include <string>

// Checksum of text[start..end) as hexadecimal; a start at or past the end
// gives the checksum of nothing.
std::string ComputeChecksum(const std::string& text, int start, int type);
// Appends the checksum of text[start..end) in its suffix form.
void AppendChecksum(std::string& text, int start, int type);
// True when the sentence starts with '$' and the hexadecimal after its last
// '*' equals the exclusive-or of the bytes between the '$' and that '*'.
bool VerifyNmeaChecksum(const std::string& sentence);
// Eight reflected shifts with the CRC-32 polynomial: the CRC-32 table entry
// of a byte value.
std::uint32_t Crc32Step(std::uint32_t value);

namespace Orv {
// AppendChecksum on ANSI text, the result converted to UTF-8.
void append_checksum(std::string& text, int start, int type);
}  // namespace Orv
