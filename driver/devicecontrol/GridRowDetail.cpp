/*
 * Converts between numbers and text independently of the process locale, and narrows doubles to
 * 32-bit integers with saturation. Formatting switches the calling thread to one shared classic
 * locale for the length of the call, while parsing a double hands that locale to the C library
 * directly. If that locale cannot be created, both work in whatever locale is in force.
 */
#include "driver/devicecontrol/GridRowDetail.h"

#include <locale.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace Orv::DeviceCtrl::detail {

namespace {

locale_t ClassicLocale() {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

// The classic locale for this thread while it lives.
class ClassicScope {
public:
    // uselocale returns the locale it replaces, which the destructor puts back; null means nothing
    // was switched, so nothing is restored.
    ClassicScope() : previous_(ClassicLocale() ? uselocale(ClassicLocale()) : static_cast<locale_t>(nullptr)) {}
    ~ClassicScope() {
        if (previous_ != static_cast<locale_t>(nullptr)) uselocale(previous_);
    }
    ClassicScope(const ClassicScope&) = delete;
    ClassicScope& operator=(const ClassicScope&) = delete;

private:
    locale_t previous_;
};

}  // namespace

std::string FormatClassic(const char* format, ...) {
    ClassicScope classic;
    va_list args;
    va_start(args, format);
    // Each vsnprintf pass consumes its argument list, so the measuring pass runs on a copy.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string out;
    if (length > 0) {
        out.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    return out;
}

std::int32_t ParseInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Clamping at every digit keeps the next multiplication inside 64 bits. The limit is
        // 2147483648, one above INT32_MAX, so that "-2147483648" still reaches INT32_MIN.
        if (magnitude > std::int64_t{INT32_MAX} + 1) magnitude = std::int64_t{INT32_MAX} + 1;
    }
    const std::int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

double ParseDouble(const std::string& text) {
    if (ClassicLocale() == static_cast<locale_t>(nullptr)) return std::atof(text.c_str());
    return strtod_l(text.c_str(), nullptr, ClassicLocale());
}

std::int32_t SaturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    // Casting an out-of-range double is undefined, so the limits are tested before the cast.
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

std::uint32_t SaturateToUInt32(double value) {
    if (std::isnan(value) || value <= 0.0) return 0;
    if (value >= 4294967295.0) return UINT32_MAX;
    return static_cast<std::uint32_t>(value);
}

}  // namespace Orv::DeviceCtrl::detail
