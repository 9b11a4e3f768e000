#pragma once
// Stand-in for the records that a font-family enumeration hands to its
// callback: the logical font with its face name, the enumeration record with
// the full name, and the text metrics (unused by our callbacks). There is no
// font enumeration on this platform; the records let the callbacks be called
// and tested.

#include <cstdint>

namespace Orv::Platform {

inline constexpr int kLfFaceSize = 32;
inline constexpr int kLfFullFaceSize = 64;

// Font types reported with each family.
inline constexpr std::uint32_t kRasterFontType = 0x0001;
inline constexpr std::uint32_t kDeviceFontType = 0x0002;
inline constexpr std::uint32_t kTrueTypeFontType = 0x0004;

struct LogFont {
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    char faceName[kLfFaceSize] = {};
};

struct EnumLogFontEx {
    LogFont logFont;
    char fullName[kLfFullFaceSize] = {};
    char style[kLfFaceSize] = {};
    char script[kLfFaceSize] = {};
};

struct TextMetric {
    std::int32_t height = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
};

}  // namespace Orv::Platform
