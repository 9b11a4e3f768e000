/*
 * Turns raw bytes into bounded printable text and thins out repeated messages. The two parts share
 * no state; the counter keeps its map between calls and takes no lock, so callers on several
 * threads must serialise them.
 */
#include "foundation/logging/LogText.h"

namespace Orv::Logging {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
// The leading 0x01 byte keeps this shared key apart from ordinary printable kind names.
const std::string kOtherKinds = "\x01other kinds";

// True for 1, 10, 100 and so on: 100 is divided down to 1, 20 stops at 2, and 0 gives false.
bool IsPowerOfTen(std::uint64_t n) {
    while (n >= 10 && n % 10 == 0) n /= 10;
    return n == 1;
}

}  // namespace

std::string EscapeDeviceBytes(std::string_view bytes, std::size_t maxBytes) {
    const std::size_t shown = bytes.size() < maxBytes ? bytes.size() : maxBytes;
    std::string out;
    out.reserve(shown + 16);
    for (std::size_t i = 0; i < shown; ++i) {
        // Unsigned, since a byte such as 0xA6 could otherwise be negative and index kHex out of
        // range.
        const auto c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c >= 0x20 && c <= 0x7E && c != '|') {
                out += static_cast<char>(c);
            } else {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            }
        }
    }
    if (shown < bytes.size()) out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

std::string CRepeatCounter::Next(const std::string& kind, const std::string& text) {
    auto it = counts_.find(kind);
    if (it == counts_.end()) {
        // With 256 kinds stored, a new one goes to the shared key, the 257th and last entry of the
        // map. Count then returns 0 for that kind's own name.
        const std::string& key = counts_.size() < kMaxKinds ? kind : kOtherKinds;
        it = counts_.try_emplace(key, 0).first;
    }
    const std::uint64_t n = ++it->second;
    if (n == 1) return text;
    if (IsPowerOfTen(n)) return text + " (" + std::to_string(n) + " times)";
    return {};
}

std::uint64_t CRepeatCounter::Count(const std::string& kind) const {
    const auto it = counts_.find(kind);
    return it == counts_.end() ? 0 : it->second;
}

}  // namespace Orv::Logging
