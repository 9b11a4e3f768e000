// Every text parser on arbitrary bytes, as a counted string and as a
// NUL-terminated one: no read outside the input, no hang, no undefined
// behaviour, whatever the bytes; the decimal readers never give NaN or an
// infinity and never read past the end they are given.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/text/DisplayTexts.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/TextParsing.h"
#include "foundation/text/TextParsers.h"
#include "foundation/time/OrvTime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The C-string readers see the text up to its first NUL.
    const std::string cstr(text.c_str());
    SYSTEMTIME t{};
    double zone = 0, value = 0;
    int h = 0, m = 0, s = 0, f = 0;
    char delimiter = 0;
    ParseIsoTimestamp(text, t, &zone);
    ParseTimeOfDay(text, h, m, s, f);
    ParseLatitudeDM(text, value);
    ParseLongitudeDM(text, value);
    ParseSignedDms(cstr.c_str());
    ParseDateYMD(cstr.c_str());
    ParseDateDMY(cstr.c_str());
    ParseDateMDY(cstr.c_str());
    ParseTimeText(cstr.c_str());
    TimeTextToSeconds(cstr.c_str());
    ParseDottedDate(text);
    HexTextToInt(text);
    HexTextToIntRaw(text);
    IsNumberText(cstr.c_str());
    IsIntegerText(cstr.c_str());
    ExtractFirstNumber(cstr.c_str(), value);
    GuessDelimiter(delimiter, text);
    std::string copy = cstr;
    RoundNumberText(copy, size % 8);
    copy = cstr;
    TrimTrailingZeros(copy, static_cast<int>(size % 5));

    // A counted copy, so that a read past its end is caught.
    const std::unique_ptr<char[]> counted(new char[size ? size : 1]);
    if (size) std::memcpy(counted.get(), data, size);
    const char* first = counted.get();
    const char* last = first + size;
    for (const bool exponent : {true, false}) {
        double number = 0.0;
        const char* end = Orv::read_decimal(first, last, number, exponent);
        if (end && (end <= first || end > last || !std::isfinite(number))) std::abort();
    }
    std::int64_t integer = 0;
    const char* end = Orv::read_decimal_integer(first, last, integer);
    if (end && (end <= first || end > last)) std::abort();
    if (Orv::read_decimal_text(text, value) && !std::isfinite(value)) std::abort();
    if (!std::isfinite(Orv::classic_strtod(cstr.c_str(), nullptr))) std::abort();
    Orv::parse_time_of_day(cstr);
    Orv::parse_dms_text(text);
    return 0;
}
