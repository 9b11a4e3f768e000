#include "geo2/manager/CrsCatalogue.h"

#include "geo2/wkt/WktObject.h"

namespace Orv::geo2 {

CrsCatalogue& CrsCatalogue::instance() {
    static CrsCatalogue catalogue;
    return catalogue;
}

std::string CrsCatalogue::normalise_wkt(const std::string& text, int /*flags*/) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = wkt_cache_.find(text); it != wkt_cache_.end()) return it->second;
    // A text that is already an answer stays as it is.
    for (const auto& [input, output] : wkt_cache_)
        if (!output.empty() && output == text) return text;

    wkt::wkt_object tree;
    std::string result;
    if (tree.parse(text) && !tree.children().empty()) {
        result = text;
    } else {
        message_ = parse_failure_message;
    }
    wkt_cache_.emplace(text, result);
    return result;
}

std::string CrsCatalogue::normalise_and_register(const std::string& text, int flags) {
    return normalise_wkt(text, flags | flag_prefer_stored);
}

std::string CrsCatalogue::message() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return message_;
}

std::size_t CrsCatalogue::cached_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return wkt_cache_.size();
}

}  // namespace Orv::geo2
