/*
 * Checks how status bits turn into text for a solution and for a single observation, along with
 * the DOP names and the choice of a value by flag. The text functions walk the bits in a fixed
 * order and join the matching texts with the caller's separator; zero flags read "OK". The cases
 * are tables, and a failing one prints its flags in hexadecimal.
 */
#include "project/adjustment/AdjustStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AdjustStatus, SolutionTexts) {
    // The node is used just by bit 0x10 and the threshold just by 0x20. The threshold is written
    // with at most two significant digits in a width of two, so 250 gives 2.5E+02 and 7 gets a
    // leading space. A bit without a text gives an empty string, not "OK".
    struct Case {
        std::uint32_t flags;
        int node;
        float threshold;
        const char* separator;
        std::string expected;
    } cases[] = {
        {0, 0, 0, "; ", "OK"},
        {0x11, 12, 0, "; ", "No degrees of freedom; LSA singular at node 12"},
        {0x20, 0, 0.001f, "; ", "No convergence below 0.001"},
        {0x20, 0, 1.5e-5f, "/", "No convergence below 1.5E-05"},
        {0x20, 0, 7.0f, "/", "No convergence below  7"},
        {0x1FF, -3, 250.0f, "|",
         "No degrees of freedom|No unknowns|No observations|No solution|LSA singular at node -3|"
         "No convergence below 2.5E+02|No reference time|F-test failure|Large shift"},
        {0x200, 0, 0, "|", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SolutionStatusText(c.flags, c.node, c.threshold, c.separator), c.expected) << std::hex << c.flags;
}

TEST(AdjustStatus, ObservationTextsAndWords) {
    // The texts of the table in its order, with every named bit set.
    const std::vector<std::pair<std::uint32_t, const char*>> table = {
        {0x100000, "Old data"},     {0x200000, "No rotation"},   {0x400000, "No WLRM"},
        {0x800000, "Outside WLRM"}, {0x1, "No check"},           {0x2, "No data"},
        {0x4, "Disabled"},          {0x8, "Standby"},            {0x10, "Stale"},
        {0x20, "Blocked"},          {0x40, "Unlinked"},          {0x80, "Unknown node"},
        {0x100, "Bad data"},        {0x80000, "Disconnected"},   {0x200, "Snooped"},
        {0x400, "W-test failure"},  {0x800, "F-test failure"},   {0x1000, "No range"},
        {0x2000, "No correction"},  {0x4000, "Wrong IODE"},      {0x8000, "No ephemeris"},
        {0x10000, "Bad ephemeris"}, {0x20000, "Unhealthy"},      {0x40000, "Below mask"},
    };
    // Sets the top four bits together, yet one bracketed word is expected: [Predicted] wins over
    // the others. The texts follow in table order, not bit order, so 0x100000 comes before 0x1.
    std::uint32_t all = 0xF0000000u;
    std::string expected = "[Predicted]";
    for (const auto& [bit, text] : table) {
        all |= bit;
        expected += std::string(",") + text;
    }
    EXPECT_EQ(ObservationStatusText(all, ","), expected);

    // The word is the bracketed state without its brackets. With just table bits set, as in 0x2,
    // it is empty. Invalid wins over Reset when both are set.
    struct Case {
        std::uint32_t flags;
        const char* separator;
        std::string text, word;
    } cases[] = {
        {0, ", ", "OK", "OK"},
        {0x10000000u | 0x20000000u | 0x2u, ", ", "[Predicted], No data", "Predicted"},
        {0x80000000u | 0x80u, " ", "[Reset] Unknown node", "Reset"},
        {0x40000000u | 0x80000000u, " ", "[Invalid]", "Invalid"},
        {0x20000000u, " ", "[Old]", "Old"},
        {0x2u, " ", "No data", ""},
        {0x80000000u, " ", "[Reset]", "Reset"},
        {0x01000000u, " ", "", ""},  // a bit the table does not name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ObservationStatusText(c.flags, c.separator), c.text) << std::hex << c.flags;
        EXPECT_EQ(ObservationStatusWord(c.flags), c.word) << std::hex << c.flags;
    }
}

TEST(AdjustStatus, DopNamesAndFlagValues) {
    const char* names[] = {"GDOP", "PDOP", "HDOP", "TDOP", "VDOP", "user", "RTCM"};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(DopName(k), names[k]);
    EXPECT_EQ(DopName(7), "N/A");
    EXPECT_EQ(DopName(-1), "N/A");

    // Bit 0x10 selects the first value and wins over 0x20, so 0x30 is stored as 0x10 with 1.5.
    // With neither bit, as in 0x41, the flags are stored unchanged and the value is 0.
    struct Case {
        std::uint32_t flags, storedFlags;
        float value;
    } cases[] = {{0x10, 0x10, 1.5f}, {0x30, 0x10, 1.5f}, {0x20, 0x20, 2.5f}, {0x41, 0x41, 0.0f}};
    for (const Case& c : cases) {
        // Starts from all bits set and 9, so anything left over from the old content would show.
        sFlagWithValue target{0xFFFFFFFFu, 9.0f};
        SetFlagWithValue(target, c.flags, 1.5f, 2.5f);
        EXPECT_EQ(target.flags, c.storedFlags) << std::hex << c.flags;
        EXPECT_EQ(target.value, c.value) << std::hex << c.flags;
    }
}

}  // namespace
