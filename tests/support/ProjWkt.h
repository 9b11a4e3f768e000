#pragma once
// WKT 1 texts of a fixed list of CRSs as PROJ writes them (projinfo of the
// Debian package proj-bin, asked through ProjinfoCache.h), for tests and
// benchmarks of the WKT text tools. Empty when projinfo is missing; the
// caller says so.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ProjinfoCache.h"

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
    std::vector<ProjinfoRequest> requests;
    for (const int code : ProjWktCodes()) requests.push_back({"-o WKT1_GDAL -q EPSG:" + std::to_string(code), ""});
    for (std::string& text : ProjinfoOutputs(requests)) {
        TrimLineBreaks(text);
        if (!text.empty()) texts.push_back(std::move(text));
    }
    return texts;
}

// A fixed-seed sample of the EPSG CRSs of projinfo's database, as "EPSG:n".
inline std::vector<std::string> ProjEpsgCrsSample(std::size_t count, unsigned seed) {
    std::vector<std::string> codes;
    std::istringstream lines(CommandOutput("projinfo --list-crs 2>/dev/null"));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("EPSG:", 0) == 0) codes.push_back(line.substr(0, line.find(' ')));
    std::mt19937 random(seed);
    std::shuffle(codes.begin(), codes.end(), random);
    if (codes.size() > count) codes.resize(count);
    return codes;
}

// The WKT1_GDAL and WKT1_ESRI texts of one CRS, one-line or as projinfo lays
// them out; empty where projinfo cannot write that form.
struct ProjWkt1Texts {
    std::string gdal;
    std::string esri;
};

// The two texts of what `projinfo -o WKT1_GDAL,WKT1_ESRI` wrote.
inline ProjWkt1Texts ProjWkt1Sections(const std::string& output) {
    // Each text follows its header and ends at the first empty line.
    const auto section = [&output](const std::string& header) {
        const std::size_t at = output.find(header + "\n");
        if (at == std::string::npos) return std::string();
        const std::size_t start = at + header.size() + 1;
        const std::size_t end = output.find("\n\n", start - 1);
        if (end < start) return std::string();  // the header, then an empty line
        std::string text = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        TrimLineBreaks(text);
        return text;
    };
    return {section("WKT1:GDAL string:"), section("WKT1:ESRI string:")};
}

// The texts of each CRS ("EPSG:n"), in order.
inline std::vector<ProjWkt1Texts> ProjWkt1OfEach(const std::vector<std::string>& crss, bool single_line) {
    std::vector<ProjinfoRequest> requests;
    for (const std::string& crs : crss)
        requests.push_back({"-o WKT1_GDAL,WKT1_ESRI " + std::string(single_line ? "--single-line " : "") + crs, ""});
    std::vector<ProjWkt1Texts> texts;
    for (const std::string& output : ProjinfoOutputs(requests)) texts.push_back(ProjWkt1Sections(output));
    return texts;
}

// The steps of a PROJ string of a CRS (projinfo -o PROJ) that project: its
// datum, grid and height terms left out, and with in_metres its unit terms
// too, so that the steps give metres whatever the CRS's unit.
inline std::string ProjProjectionSteps(const std::string& proj, bool in_metres = false) {
    std::istringstream words(proj);
    std::string steps;
    for (std::string w; words >> w;) {
        bool left_out = false;
        for (const char* t : {"+type=", "+towgs84=", "+no_defs", "+nadgrids=", "+geoidgrids=", "+geoid_crs=", "+vunits="})
            left_out = left_out || w.rfind(t, 0) == 0;
        if (in_metres) left_out = left_out || w.rfind("+units=", 0) == 0 || w.rfind("+to_meter=", 0) == 0;
        if (!left_out) steps += (steps.empty() ? "" : " ") + w;
    }
    return steps;
}

inline ProjWkt1Texts ProjWkt1Of(const std::string& crs, bool single_line) {
    return ProjWkt1OfEach({crs}, single_line).front();
}

}  // namespace OrvTest
