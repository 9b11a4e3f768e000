// Text forms and parsing of CORVTime through Boost.Date_Time, kept out of the
// header so that the time type stays light to include.
#include "foundation/time/OrvTime.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

#include <boost/date_time/posix_time/posix_time.hpp>

namespace {

namespace bpt = boost::posix_time;
namespace bg = boost::gregorian;

// The library time of a CORVTime: 1970-01-01 plus whole milliseconds.
bpt::ptime ToLibraryTime(const CORVTime& time) {
    const double unixSeconds = time.IsValid() ? time.GetUnixSeconds() : 0.0;
    // Part milliseconds are cut toward zero: 12.3456 s becomes 12345 ms, -0.0015 s becomes -1 ms.
    // The range test below is a negated less-than so that NaN fails it too and the integer cast
    // gets a value that fits.
    const double ms = std::trunc(unixSeconds * 1000.0);
    // Beyond the library's calendar (1400..9999) the conversion fails anyway.
    if (!(std::fabs(ms) < 4.0e14)) throw std::out_of_range("time outside the calendar range");
    return bpt::ptime(bg::date(1970, 1, 1)) + bpt::milliseconds(static_cast<std::int64_t>(ms));
}

// Runs form on the library time and turns an exception from it or from the conversion into
// "Invalid", so the text methods below do not pass library errors on.
template <typename F>
std::string Guarded(const CORVTime& time, F form) {
    if (!time.IsValid()) return "Invalid";
    try {
        return form(ToLibraryTime(time));
    } catch (const std::exception&) {
        return "Invalid";
    }
}

}  // namespace

// The shape of the text picks the parser: a space means date and time, a T in at least 15
// characters an ISO form (20240305T123000 has exactly 15), the rest a plain date. Unlike the text
// methods, this lets the library's exceptions through.
CORVTime::CORVTime(const std::string& text) {
    bpt::ptime parsed;
    if (text.find(' ') != std::string::npos) {
        parsed = bpt::time_from_string(text);
    } else if (text.size() >= 15 && text.find('T') != std::string::npos) {
        if (text.find('-') != std::string::npos) {
            parsed = bpt::from_iso_extended_string(text);
        } else {
            parsed = bpt::from_iso_string(text);
        }
    } else {
        parsed = bpt::ptime(bg::from_string(text));
    }
    // Special values such as not-a-date-time have no year, month or day to hand to Set.
    if (parsed.is_special()) throw std::invalid_argument("not a calendar time: " + text);
    const bg::date date = parsed.date();
    // The time of day goes in as seconds: 12:30:00.25 is 45000250000 microseconds, hence 45000.25.
    Set(static_cast<int>(date.year()), static_cast<int>(date.month()), static_cast<int>(date.day()),
        static_cast<double>(parsed.time_of_day().total_microseconds()) / 1000000.0);
}

std::string CORVTime::ToSimpleString() const {
    return Guarded(*this, [](const bpt::ptime& t) { return bpt::to_simple_string(t); });
}

std::string CORVTime::ToIsoString() const {
    return Guarded(*this, [](const bpt::ptime& t) { return bpt::to_iso_string(t); });
}

std::string CORVTime::ToIsoExtendedString() const {
    return Guarded(*this, [](const bpt::ptime& t) { return bpt::to_iso_extended_string(t); });
}

std::string CORVTime::ToTimeOfDaySimpleString() const {
    return Guarded(*this, [](const bpt::ptime& t) { return bpt::to_simple_string(t.time_of_day()); });
}

std::string CORVTime::Format(const std::string& format) const {
    return Guarded(*this, [&format](const bpt::ptime& t) {
        std::ostringstream out;
        // The locale takes ownership of the facet and deletes it, so there is no delete here.
        out.imbue(std::locale(std::locale::classic(), new bpt::time_facet(format.c_str())));
        out << t;
        return out.str();
    });
}
