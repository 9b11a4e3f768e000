// Display texts of times that follow the regional settings (platform/locale).
#include "foundation/time/OrvTime.h"
#include "platform/locale/Locale.h"

namespace {

namespace loc = Orv::Platform;

// Goes through the SYSTEMTIME form that the locale call takes. On failure a fresh empty string is
// returned, so nothing the call may have left in text gets out.
std::string LocaleDate(const CORVTime& time, unsigned flags, const char* picture) {
    std::string text;
    if (!loc::GetDateFormat(flags, CORVTimeToSystemTime(time), picture, text, loc::kLocaleBufferChars)) return {};
    return text;
}

std::string LocaleTime(const CORVTime& time, unsigned flags, const char* picture) {
    std::string text;
    if (!loc::GetTimeFormat(flags, CORVTimeToSystemTime(time), picture, text, loc::kLocaleBufferChars)) return {};
    return text;
}

// A null pointer stands for no picture. The result points into the argument, so that string must
// outlive the call it is passed to.
const char* PictureOrNull(const std::string& picture) { return picture.empty() ? nullptr : picture.c_str(); }

}  // namespace

std::string FormatLocaleDate(const CORVTime& time, const std::string& picture) {
    if (!time.IsValid()) return "Invalid";
    return LocaleDate(time, 0, PictureOrNull(picture));
}

std::string FormatLocaleTime(const CORVTime& time, const std::string& picture) {
    if (!time.IsValid()) return "Invalid";
    return LocaleTime(time, 0, PictureOrNull(picture));
}

std::string FormatLocaleDate(const CORVTime& time, unsigned flags) {
    if (!time.IsValid()) return "Invalid";
    return LocaleDate(time, flags, nullptr);
}

std::string FormatLocaleTime(const CORVTime& time, unsigned flags) {
    if (!time.IsValid()) return "Invalid";
    return LocaleTime(time, flags, nullptr);
}

// The space is added whatever the two halves give: if the date call fails and the time is 10:15,
// the result is a space followed by 10:15.
std::string FormatLocaleDateTime(const CORVTime& time, unsigned dateFlags, unsigned timeFlags) {
    if (!time.IsValid()) return "Invalid";
    return LocaleDate(time, dateFlags, nullptr) + " " + LocaleTime(time, timeFlags, nullptr);
}

std::string LocaleTimeFormat(bool withoutSeconds) {
    std::string picture;
    if (!loc::GetLocaleInfo(loc::LocaleInfo::TimeFormat, picture, loc::kLocaleBufferChars)) return {};
    if (!withoutSeconds) return picture;
    std::string separator;
    if (!loc::GetLocaleInfo(loc::LocaleInfo::TimeSeparator, separator, loc::kLocaleBufferChars)) return {};
    // The two-letter form goes first, because a search for :s would also hit :ss and turn HH:mm:ss
    // into HH:mms instead of HH:mm.
    for (const std::string& seconds : {separator + "ss", separator + "s"}) {
        const std::size_t at = picture.find(seconds);
        if (at != std::string::npos) {
            picture.erase(at, seconds.size());
            return picture;
        }
    }
    // Reached when no seconds follow a separator in the picture; the result is then empty, not the
    // unchanged picture.
    return {};
}

std::string LocaleShortDateFormat() {
    std::string picture;
    if (!loc::GetLocaleInfo(loc::LocaleInfo::ShortDate, picture, loc::kLocaleBufferChars)) return {};
    return picture;
}
