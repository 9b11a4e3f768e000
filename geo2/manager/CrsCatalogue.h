#pragma once
// The process-wide catalogue of coordinate reference systems. This is its
// least form: a WKT text is checked and remembered, not yet rewritten or
// matched against stored systems.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace Orv::geo2 {

class CrsCatalogue {
public:
    // Bits of the normalisation flags.
    static constexpr int flag_save = 1;
    static constexpr int flag_prefer_stored = 2;

    static constexpr const char* parse_failure_message =
        "Could not parse WKT string. It may be an invalid WKT string. ";

    // Made on the first call.
    static CrsCatalogue& instance();

    CrsCatalogue() = default;
    CrsCatalogue(const CrsCatalogue&) = delete;
    CrsCatalogue& operator=(const CrsCatalogue&) = delete;

    // The catalogue's WKT for the text, "" when the text is unusable (the
    // failure left in message()). Answers are remembered per input text.
    std::string normalise_wkt(const std::string& text, int flags);
    // normalise_wkt preferring a stored definition; the caller's save
    // choice goes in bit 0.
    std::string normalise_and_register(const std::string& text, int flags);

    // The text of the last failure; never cleared.
    std::string message() const;
    // Number of remembered input texts.
    std::size_t cached_count() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> wkt_cache_;
    std::string message_;
};

}  // namespace Orv::geo2
