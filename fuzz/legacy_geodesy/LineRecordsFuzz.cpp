// The survey-line record parsers (XYZ, KP and SZ) on every line of arbitrary
// text, then the same bytes read as a kgf TIN model. Records or a refusal;
// the SZ name stays inside its 256-character field; no read past the input
// and no exception out of the layer.
#include "fuzz/ScratchFolder.h"
#include "legacy_geodesy/geoid/GeoidLine.h"
#include "legacy_geodesy/geoid/GeoidTIN.h"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const std::string& ModelFile() {
    // The model needs its extension.
    static const std::string path = OrvFuzz::ScratchFolder("orv_fuzz_line_records") + "/model.kgf";
    return path;
}

void CheckPoint(const GeoidLinePoint& p) {
    Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.kp) &&
          std::isfinite(p.width));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    GeoidLinePoints points;
    GeoidSzName name;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Each line on its own allocation, so a read past it is caught.
        const std::string line = text.substr(start, end - start);
        const std::size_t length = strnlen(line.c_str(), line.size());
        char* copy = static_cast<char*>(std::malloc(length + 1));
        Check(copy != nullptr);
        std::memcpy(copy, line.data(), length);
        copy[length] = '\0';
        Check(CGeoidLine::ParseXyzRecord(copy, points));
        CheckPoint(points.current);
        Check(CGeoidLine::ParseKpRecord(copy, points));
        CheckPoint(points.current);
        Check(std::isfinite(points.further));
        CGeoidLine::ParseSzRecord(copy, name, points);
        CheckPoint(points.previous);
        CheckPoint(points.current);
        Check(strnlen(name.name, sizeof name.name) < sizeof name.name);
        std::free(copy);
        start = end + 1;
    }

    {
        std::FILE* file = std::fopen(ModelFile().c_str(), "wb");
        Check(file != nullptr);
        Check(size == 0 || std::fwrite(data, 1, size, file) == size);
        std::fclose(file);
    }
    CGeoidTIN tin(ModelFile());
    const bool read = tin.ReadModel();
    Check(read == (tin.IsOpen() != 0));
    for (const double x : {0.0, 0.5, 50.0, 1e6}) {
        const double h = tin.GetHeight(x, x, 0.0);
        Check(read || h == -999.0);
        const int index = tin.GetTriangleIndex(x, x);
        Check(index >= -1 && index < (read ? tin.TriangleCount() : 1));
    }
    tin.Close();
    Check(!tin.IsOpen());
    return 0;
}
