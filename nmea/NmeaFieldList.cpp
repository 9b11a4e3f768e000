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
        fields.push_back(close > comma ? sentence.substr(comma + 1, close - comma - 1) : std::string());
        if (fields.size() > n) {
            fields.clear();
            return false;
        }
        from = close;
    }
}

}  // namespace Orv::Nmea
