// The geoid model on arbitrary model files: the first byte chooses a grid
// model file (codes 10, 13, 17, 19, 20, 25, 28 by the second byte) or a line
// source (formats 30, 32, 33, 34), the rest is the file. Then a few height
// queries. A model or a failed open; never a read past the file, an
// allocation beyond its size or a wait on a message box.
#include "legacy_geodesy/geoid/GeoidGrid.h"
#include "fuzz/legacy_geodesy/GeoidRunFolder.h"
#include "legacy_geodesy/geoid/GeoidModel.h"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

using geoid_fuzz::Check;

// The run's own product folders, with a catalogue naming one line model
// per source format.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path root = geoid_fuzz::CreateRunFolder("orv_fuzz_geoid_model_files_", true);
        std::string models;
        const char* formats[] = {"line", "orv", "simrad", "sz"};
        for (int k = 0; k < 4; ++k)
            models += "<GeoidModel id=\"" + std::to_string(60 + k) +
                      "\" status=\"enabled\"><GeoidName>f</GeoidName><CalcOption>line</CalcOption>"
                      "<DataOption>" + formats[k] + "</DataOption><DataType>text</DataType></GeoidModel>\n";
        geoid_fuzz::WriteCatalogue(root, models);
        return root;
    }();
    return folder;
}

void CheckHeight(double h) { Check(h == -999.0 || std::isfinite(h)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::filesystem::path& folder = Folder();
    const bool grid = (data[0] & 1) == 0;
    static constexpr int kGridCodes[] = {10, 13, 17, 19, 20, 25, 28};
    static constexpr const char* kLineNames[] = {"model.txt", "model.orv", "model.geoid", "model.sz"};
    const int choice = data[1];
    const std::string path =
        (folder / (grid ? std::string("model.grd") : std::string(kLineNames[choice % 4]))).string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
    }
    CGeoidModel model;
    model.SetReport(true);
    if (grid) {
        const int code = kGridCodes[choice % 7];
        model.Init(0, 0, (choice & 0x80) ? 11 : 10, nullptr, 1.0, 0.0, 0);
        const int opened = model.OpenModelFile(-1, -1, path.c_str(), 0.0, 0.0, code);
        Check(opened == 0 || opened == 1);
        if (opened) {
            const CGeoidGrid& g = *model.GridData();
            Check(g.nodeCount > 0);
            // Values are read on demand: the grid must be in the file.
            const std::uint64_t bytes = std::filesystem::file_size(path);
            Check(static_cast<std::uint64_t>(g.nodeCount) <= bytes);
            const double points[][2] = {{g.min1, g.min2},
                                        {g.max1, g.max2},
                                        {(g.min1 + g.max1) / 2, (g.min2 + g.max2) / 2},
                                        {g.min1 + 0.5 * g.step1, g.max2 - 0.25 * g.step2}};
            for (const auto& p : points) CheckHeight(model.GetHeight(p[0], p[1], 0.0));
        } else {
            Check(model.GridData() == nullptr);
            Check(model.GetHeight(0.0, 0.0, 0.0) == -999.0);
        }
    } else {
        model.Init(60 + choice % 4, 0, -1, nullptr, 1.0, 0.0, 0);
        const int loaded = model.LoadModelData(-1, -1, path.c_str(), 1.0, 0.0, nullptr);
        Check(loaded == 0 || loaded == 1);
        for (const auto& p : {std::pair{0.0, 0.0}, std::pair{10.0, 5.0}, std::pair{-1e6, 1e6}})
            CheckHeight(model.GetHeight(p.first, p.second, 0.0));
    }
    return 0;
}
