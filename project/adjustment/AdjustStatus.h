#pragma once
// Texts describing the outcome of a position computation and the state of
// each observation or result, built from their bit sets, and the names of
// the dilution-of-precision kinds. Numbers are formatted as in the classic
// locale, whatever locale the process runs in.

#include <cstdint>
#include <string>
#include <string_view>

// The texts of the set bits of a computation's status in their fixed order,
// joined by the separator; "OK" for none. Bit 0x10 names the node number,
// bit 0x20 the convergence threshold.
std::string SolutionStatusText(std::uint32_t flags, int nodeNumber, float threshold, std::string_view separator);
// At most one bracketed state first ([Predicted], [Old], [Invalid], [Reset]),
// then the texts of the other set bits; "OK" for none.
std::string ObservationStatusText(std::uint32_t flags, std::string_view separator);
// The word of the first bracketed state that is set; "OK" for none; else empty.
std::string ObservationStatusWord(std::uint32_t flags);
// "GDOP", "PDOP", "HDOP", "TDOP", "VDOP", "user", "RTCM" for 0..6, else "N/A".
std::string DopName(int kind);

// A flag word followed by its value.
struct sFlagWithValue {
    std::uint32_t flags;
    float value;
};
static_assert(sizeof(sFlagWithValue) == 8, "a flag word and its value");

// The flags with value 0; bit 0x10 (which clears 0x20) takes value A, else
// bit 0x20 (which clears 0x10) value B.
void SetFlagWithValue(sFlagWithValue& target, std::uint32_t flags, float valueA, float valueB);
