// Every text parser on arbitrary bytes, as a counted string and as a
// NUL-terminated one: no read outside the input, no hang, no undefined
// behaviour, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/text/DisplayTexts.h"
#include "foundation/text/TextParsers.h"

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
    return 0;
}
