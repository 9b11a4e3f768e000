/*
 * Holds a constant table of datum shifts and answers look-ups from it by code. The test for a
 * built-in code goes through the same search as the look-up, so the two cannot disagree.
 */
#include "legacy_geodesy_base/shifts/BuiltInShifts.h"

namespace {

// The code identifies an entry; the type does not, since codes 1, 101 and 201 all have type 1.
// Entries stay in ascending code order because BuiltInShifts exposes the table as it stands.
constexpr BuiltInShift kBuiltInShifts[] = {
    {0, 0, 1, 7, 0, 0, 0, "", "Helmert 7-Parameter Transformation", 0.0},
    {1, 1, 1, 7, 7, 23, 0, "", "WGS84 to ED50 via ED87 (Interpolation)", 1.28},
    {51, 4, 1, 10, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2000)", 0.01},
    {52, 5, 1, 10, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2004)", 0.01},
    {53, 6, 1, 7, 1, 24, 0, "", "ETRS89 to OSGB36 Grid (OSTN02)", 0.1},
    {54, 7, 1, 7, 30, 24, 0, "", "ETRS89 to Irish Grid (OSi/OSNI)", 0.4},
    {55, 16, 1, 7, 1, 24, 0, "", "ETRS89 to OSGB36 Grid (OSTN15)", 0.1},
    {58, 8, 1, 10, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2008)", 0.01},
    {59, 9, 1, 7, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2018)", 0.01},
    {60, 20, 1, 7, 0, 0, 0, "", "Time-dependent Helmert Transformation", 0.0},
    {61, 11, 1, 3, 0, 0, 0, "", "Abridged Molodensky Transformation", 0.0},
    {100, 10, 1, 10, 0, 0, 0, "", "Molodensky 10-Parameter Transformation", 0.0},
    {101, 1, 1, 7, 7, 23, 0, "", "WGS84 to ED50 via ED87 (South of 62N)", 1.28},
    {157, 15, 2, 0, 7, 0, 6, "BD72LB72", "BD72/LB72 correctiegrid (Belgium)", 0.01},
    {158, 15, 2, 0, 2, 0, 14, "RDNAPTRANS", "RDNAPTRANS correctiegrid", 0.01},
    {159, 19, 1, 7, 2, 24, 0, "", "ETRS89 to Pseudo-RD (2018)", 0.01},
    {201, 1, 1, 7, 7, 23, 0, "", "WGS84 to ED50 via ED87 (OGP S&P 10)", 4.6},
};

}  // namespace

std::span<const BuiltInShift> BuiltInShifts() { return kBuiltInShifts; }

const BuiltInShift* FindBuiltInShift(std::int32_t code) {
    // A linear search that does not rely on the order. The returned pointer refers to static
    // storage, so it stays valid and must not be freed.
    for (const BuiltInShift& entry : kBuiltInShifts)
        if (entry.code == code) return &entry;
    return nullptr;
}

bool IsBuiltInShiftCode(std::int32_t code) { return FindBuiltInShift(code) != nullptr; }
