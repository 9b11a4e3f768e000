#pragma once
// PROJ-written WKT 1 of a few CRSs (a compound one among them), made once
// through projinfo, for the WKT benchmarks.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/support/ProjWkt.h"

namespace OrvBench {

inline const std::vector<std::string>& wkt_samples() {
    static const std::vector<std::string> samples = [] {
        std::vector<std::string> out;
        for (const char* code : {"EPSG:4326", "EPSG:27700", "EPSG:7405", "EPSG:32631", "EPSG:2056"}) {
            std::string text = OrvTest::ProjWkt1Of(code, true).gdal;
            if (!text.empty()) out.push_back(std::move(text));
        }
        return out;
    }();
    return samples;
}

// False, with the run marked as an error, when projinfo gave nothing.
inline bool have_wkt_samples(benchmark::State& state) {
    if (!wkt_samples().empty()) return true;
    state.SkipWithError("no WKT from projinfo (package proj-bin)");
    return false;
}

}  // namespace OrvBench
