#include "nmea/NmeaFieldList.h"

namespace Orv::Nmea {

bool SplitFieldList(const std::string& sentence, std::vector<std::string>& fields) {
    fields.clear();
    const std::size_t n = sentence.size();
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = sentence.find(',', from);
        if (comma == std::string::npos || comma == n - 1) return true;
        std::size_t close = sentence.find(',', comma + 1);
        if (close == std::string::npos) {
            close = sentence.find_first_of("*\n");
            if (close == std::string::npos) return true;
        }
        if (close < comma || fields.size() >= n) {
            // A close behind the field's start sends the search back to the
            // same fields for ever: the list would outgrow the sentence, so it
            // is refused now rather than after copying the cycle that often.
            fields.clear();
            return false;
        }
        fields.push_back(sentence.substr(comma + 1, close - comma - 1));
        from = close;
    }
}

}  // namespace Orv::Nmea
