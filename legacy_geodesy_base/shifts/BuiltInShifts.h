#pragma once
// The built-in datum-shift definitions of the legacy layer: plain data with a
// look-up by code. It sits below geo2, whose kdb builders name these codes;
// the full shift definitions (ShiftList.h) take their built-in entries from
// this one table.

#include <cstdint>
#include <span>

struct BuiltInShift {
    std::int32_t code;
    std::int32_t type;
    std::int32_t source;  // 1 parameters, 2 grid file
    std::int32_t parameterCount;
    std::int32_t localSpheroid;   // numbers of the spheroid list
    std::int32_t globalSpheroid;  // 23 WGS 84, 24 GRS 80, 0 not applicable
    std::int32_t gridProjection;  // map projection type of a projected grid, else 0
    const char* file;
    const char* description;
    double accuracy;  // metres
};

// In code order.
std::span<const BuiltInShift> BuiltInShifts();
// The definition of a built-in code, or null.
const BuiltInShift* FindBuiltInShift(std::int32_t code);
// 0, 1, 51 to 55, 58 to 61, 100, 101, 157 to 159 and 201.
bool IsBuiltInShiftCode(std::int32_t code);
