#pragma once
// WKT 1 texts of a fixed list of CRSs as PROJ writes them (projinfo of the
// Debian package proj-bin), for tests and benchmarks of the WKT text tools.
// Empty when projinfo is missing; the caller says so.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace OrvTest {

inline bool ProjinfoAvailable() { return std::system("command -v projinfo >/dev/null 2>&1") == 0; }

// Geographic, geocentric, projected (many methods), vertical and compound.
inline const std::vector<int>& ProjWktCodes() {
    static const std::vector<int> codes{4326, 4258,  4269,  4267,  4230, 4277, 4283, 4167, 4617, 4978, 4807, 32631,
                                        32760, 25832, 27700, 2056, 3857, 3395, 28992, 2154, 31467, 3035, 3031, 3413,
                                        5070, 26910, 2193,  29902, 3067, 3006, 7856,  2100, 32161, 3112, 5714, 7405,
                                        2065, 3078,  21781, 3577,  3109, 2039, 3376,  22275, 6933, 2964};
    return codes;
}

// One text per code that projinfo knows, without its final line break.
inline std::vector<std::string> ProjWkt1Samples() {
    std::vector<std::string> texts;
    if (!ProjinfoAvailable()) return texts;
    for (const int code : ProjWktCodes()) {
        const std::string command = "projinfo -o WKT1_GDAL -q EPSG:" + std::to_string(code) + " 2>/dev/null";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) continue;
        std::string text;
        char chunk[4096];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
        ::pclose(pipe);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (!text.empty()) texts.push_back(std::move(text));
    }
    return texts;
}

}  // namespace OrvTest
