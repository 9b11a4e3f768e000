#pragma once
// The lines of a text file as the legacy layer's list readers split them, for
// the fuzz targets that check those readers line by line.
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace text_fuzz {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

// At '\n', a trailing '\r' dropped; no line after a final '\n'.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace text_fuzz
