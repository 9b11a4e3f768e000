// The model file headers on arbitrary bytes: ReadFileHeader for every file
// option, then a grid set up from what it read, queried with its values read
// from the file. A header or its failure (result 0); a header that was taken
// never describes more values than the file holds; never a read past the
// file, an overflowing count or an allocation of the grid's size.
#include "fuzz/ScratchFolder.h"
#include "legacy_geodesy/geoid/GeoidGrid.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "legacy_geodesy/geoid/ModelFileHeaders.h"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// One file of the process, rewritten for every input.
const std::string& ModelFile() {
    static const std::string path = OrvFuzz::ScratchFolder("orv_fuzz_model_header") + "/model";
    return path;
}

struct Option {
    int code;
    std::int64_t headerSize;  // where the values begin, as far as the tests here care
    bool countsChecked;       // its counts come from the file
};

const Option kOptions[] = {
    {0, 0, false},   {10, 24, true}, {11, 24, true}, {12, 72, true}, {13, 44, true}, {16, 4, false},
    {17, 34, true},  {19, 56, true}, {20, 24, true}, {21, 24, true}, {25, 24, true}, {26, 24, true},
    {28, 40, true},  {27, 0, false}, {99, 0, false},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = ModelFile();
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        Check(file != nullptr);
        Check(size == 0 || std::fwrite(data, 1, size, file) == size);
        std::fclose(file);
    }

    for (const Option& option : kOptions) {
        CGeoidInfo info;
        info.fileOption = option.code;
        info.GeoidFile = path;
        const int result = info.ReadFileHeader();
        Check(result == 0 || result == 1);
        if (result != 1 || option.code == 0) continue;

        const bool fullHeader = static_cast<std::int64_t>(size) >= option.headerSize;
        if (option.countsChecked && fullHeader) {
            GridArea area{info.min1, info.max1, info.step1, info.min2, info.max2, info.step2};
            Check(AreaFitsFile(area, 4, size - static_cast<std::size_t>(option.headerSize)));
        }

        CGeoidGrid grid(path);
        grid.formatCode = option.code;
        grid.storageOrder = info.storageOrder;
        grid.originCorner = info.originCorner;
        grid.valueType = info.valueType;
        grid.byteOrder = info.byteOrder;
        grid.noDataValue = info.Mask;
        grid.dataOffset = option.headerSize;
        grid.min1 = info.min1;
        grid.max1 = info.max1;
        grid.step1 = info.step1;
        grid.min2 = info.min2;
        grid.max2 = info.max2;
        grid.step2 = info.step2;
        grid.ComputeCounts();
        Check(grid.nodeCount >= 0 && grid.nodes1 >= 0 && grid.nodes2 >= 0);
        Check(std::int64_t{grid.nodes1} * grid.nodes2 == grid.nodeCount);
        if (grid.OpenShared(nullptr, kGeoidOpenBinary) != 1) continue;
        const double xs[] = {info.min1, info.max1, 0.5 * (info.min1 + info.max1), info.min1 - info.step1 * 2.3};
        const double ys[] = {info.min2, info.max2, 0.37 * info.min2 + 0.63 * info.max2, info.max2 + info.step2 * 0.4};
        for (double x : xs)
            for (double y : ys) {
                const double h = grid.GetHeight(x, y, 0.0);
                const double w = grid.GetHeightInterpolated(4, x, y, 0.0);
                Check(h == -999.0 || std::isfinite(h) || !std::isfinite(x) || !std::isfinite(y));
                Check(w == -999.0 || std::isfinite(w) || !std::isfinite(x) || !std::isfinite(y));
            }
        grid.Close();
    }
    return 0;
}
