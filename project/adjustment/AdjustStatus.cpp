/*
 * Turns status bit sets into display text, and stores a flag word together with the one value that
 * belongs to it. The text builders answer "OK" for zero and otherwise walk fixed tables, whose
 * order sets the order of the words. Solution and observation texts are joined by the same helper.
 * Bits that no table lists add nothing, so a non-zero word can still yield an empty string.
 */
#include "project/adjustment/AdjustStatus.h"

#include <cctype>
#include <charconv>

namespace {

struct BitText {
    std::uint32_t bit;
    const char* text;
};

// Listed by priority: both readers stop at the first match, so 0x30000000 reads as Predicted and
// Old is dropped.
constexpr BitText kBracketed[] = {
    {0x10000000u, "Predicted"}, {0x20000000u, "Old"}, {0x40000000u, "Invalid"}, {0x80000000u, "Reset"}};

// Output order, not bit order: 0x100000 to 0x800000 come first, and 0x80000 sits between 0x100 and
// 0x200.
constexpr BitText kObservationBits[] = {
    {0x100000u, "Old data"},      {0x200000u, "No rotation"},   {0x400000u, "No WLRM"},
    {0x800000u, "Outside WLRM"},  {0x1u, "No check"},           {0x2u, "No data"},
    {0x4u, "Disabled"},           {0x8u, "Standby"},            {0x10u, "Stale"},
    {0x20u, "Blocked"},           {0x40u, "Unlinked"},          {0x80u, "Unknown node"},
    {0x100u, "Bad data"},         {0x80000u, "Disconnected"},   {0x200u, "Snooped"},
    {0x400u, "W-test failure"},   {0x800u, "F-test failure"},   {0x1000u, "No range"},
    {0x2000u, "No correction"},   {0x4000u, "Wrong IODE"},      {0x8000u, "No ephemeris"},
    {0x10000u, "Bad ephemeris"},  {0x20000u, "Unhealthy"},      {0x40000u, "Below mask"},
};

void Append(std::string& text, std::string_view separator, std::string_view part) {
    if (!text.empty()) text += separator;
    text += part;
}

// printf's "%2.2G" in the classic locale.
std::string FormatG(double value) {
    char buffer[64];
    // 5.0 gives "5", padded below to " 5"; 0.00001 gives "1e-05", raised to "1E-05".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 2);
    std::string s(buffer, result.ptr);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (s.size() < 2) s.insert(0, 2 - s.size(), ' ');
    return s;
}

}  // namespace

std::string SolutionStatusText(std::uint32_t flags, int nodeNumber, float threshold, std::string_view separator) {
    if (flags == 0) return "OK";
    // The index is the bit number, so an entry cannot move without changing its meaning: flags
    // 0x24 picks entries 2 and 5, "No observations" and "No convergence below ...".
    const std::string texts[] = {
        "No degrees of freedom",
        "No unknowns",
        "No observations",
        "No solution",
        "LSA singular at node " + std::to_string(nodeNumber),
        "No convergence below " + FormatG(static_cast<double>(threshold)),
        "No reference time",
        "F-test failure",
        "Large shift",
    };
    std::string text;
    for (unsigned k = 0; k < std::size(texts); ++k)
        if (flags & (1u << k)) Append(text, separator, texts[k]);
    return text;
}

std::string ObservationStatusText(std::uint32_t flags, std::string_view separator) {
    if (flags == 0) return "OK";
    std::string text;
    for (const BitText& b : kBracketed) {
        if (flags & b.bit) {
            text = std::string("[") + b.text + "]";
            break;
        }
    }
    for (const BitText& b : kObservationBits)
        if (flags & b.bit) Append(text, separator, b.text);
    return text;
}

std::string ObservationStatusWord(std::uint32_t flags) {
    if (flags == 0) return "OK";
    for (const BitText& b : kBracketed)
        if (flags & b.bit) return b.text;
    return {};
}

std::string DopName(int kind) {
    static constexpr const char* kNames[] = {"GDOP", "PDOP", "HDOP", "TDOP", "VDOP", "user", "RTCM"};
    return kind >= 0 && kind < static_cast<int>(std::size(kNames)) ? kNames[kind] : "N/A";
}

void SetFlagWithValue(sFlagWithValue& target, std::uint32_t flags, float valueA, float valueB) {
    target.flags = flags;
    target.value = 0.0f;
    // Bit 0x10 wins when both are set: flags 0x31 are stored as 0x11 with value A.
    if (flags & 0x10u) {
        target.flags &= ~0x20u;
        target.value = valueA;
    } else if (flags & 0x20u) {
        target.flags &= ~0x10u;
        target.value = valueB;
    }
}
