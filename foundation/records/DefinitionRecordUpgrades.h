#pragma once
// Conversions of the older stored layouts of the system definition record
// into the current 776-byte record (version 2). The records are handled as
// their stored bytes; the record type itself belongs to the project database.

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kSystemRecordSize = 776;
inline constexpr std::size_t kSystemRecordSize148 = 148;
inline constexpr std::size_t kSystemRecordSize512 = 512;

// The oldest layout: the 18 int32 at 0..68 move to 8..76, the 76-byte name
// at 72 to 80 (its last byte forced to NUL); everything else 0.
void ConvertSystemRecord148(const std::uint8_t (&old)[kSystemRecordSize148], std::uint8_t (&out)[kSystemRecordSize]);
// As the 148-byte layout for its first 148 bytes, then the 261-byte text at
// 148 to 156 (last byte NUL), the int32 at 416, 420, 424, 428 to 680, 684,
// 688, 692 and the byte at 432 to 696; everything else 0.
void ConvertSystemRecord512(const std::uint8_t (&old)[kSystemRecordSize512], std::uint8_t (&out)[kSystemRecordSize]);
