/*
 * Looks up one key by scanning the file from the start and stopping at the first match. Find
 * returns an empty optional when nothing matched, and ReadIniString then takes the fallback before
 * cutting the result to the caller's buffer. Nothing is cached, so a later call reads the file
 * again.
 */
#include "platform/IniFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>

namespace Orv::Platform {
namespace {

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

std::optional<std::string> Find(const std::string& section, const std::string& key, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string_view wantSection = Trim(section), wantKey = Trim(key);
    bool inSection = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == ';') continue;
        if (text.front() == '[') {
            const auto close = text.find(']');
            // A header without ']' turns matching off, so the keys below it are skipped; text
            // after the ']' is ignored.
            inSection = close != std::string_view::npos && SameName(Trim(text.substr(1, close - 1)), wantSection);
            continue;
        }
        if (!inSection) continue;
        const auto equals = text.find('=');
        if (equals == std::string_view::npos || !SameName(Trim(text.substr(0, equals)), wantKey)) continue;
        std::string_view value = Trim(text.substr(equals + 1));
        // The size check keeps a lone quote, which is both front and back, from being stripped;
        // blanks inside the quotes stay.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

}  // namespace

std::size_t ReadIniString(const std::string& section, const std::string& key, const std::string& fallback,
                          char* out, std::size_t size, const std::string& path) {
    // A size of 0 would make size - 1 below wrap to a huge count and leave no room for the
    // terminator.
    if (!out || size == 0) return 0;
    // An empty value, as in "key=", still counts as found and gives an empty string, not the
    // fallback.
    const std::string value = Find(section, key, path).value_or(fallback);
    // The caller gets a C string: a NUL byte in the file ends the value there,
    // so that the count returned is the string's length.
    const std::size_t n = std::min({value.size(), size - 1, std::strlen(value.c_str())});
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return n;
}

}  // namespace Orv::Platform
