// The geoid model converting arbitrary source grids: the first byte chooses
// the source format (10 to 26 and 28), the second the unit and the
// calculation, the rest is the file. A grid of no more nodes than the file
// can hold (binary formats) or the text maximum, or a logged load failure;
// never a read past the file or a wait on a message box.
#include "foundation/logging/KLog.h"
#include "fuzz/legacy_geodesy/GeoidRunFolder.h"
#include "legacy_geodesy/geoid/GeoidGrid.h"
#include "legacy_geodesy/geoid/GeoidModel.h"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

constexpr int kCodes[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28};
constexpr const char* kKeywords[] = {"lldlld", "lllldd", "ife",    "ngs",    "llh",    "ausgeoid",
                                     "nga",    "nrcan",  "ign",    "dsbb",   "eednnd", "eenndd",
                                     "enh",    "OSTN02", "OSGM02", "xxdyyd", "xxyydd", "gtx"};
constexpr int kFormats = sizeof kCodes / sizeof kCodes[0];
constexpr std::int64_t kMaxTextNodes = std::int64_t{1} << 24;

using geoid_fuzz::Check;

bool IsBinary(int code) { return code == 12 || code == 13 || code == 16 || code == 17 || code == 19 || code == 28; }

// The run's own folders, a catalogue of one model per format and unit, and
// the run folder as the working folder (the OSTN02 shifts are written there).
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        namespace fs = std::filesystem;
        const fs::path root = geoid_fuzz::CreateRunFolder("orv_fuzz_geoid_source_grids_", true);
        KLog::SetInteractive(false);
        std::string models;
        static constexpr const char* kUnits[] = {"degrees", "seconds"};
        for (int k = 0; k < kFormats; ++k)
            for (int u = 0; u < 2; ++u)
                models += "<GeoidModel id=\"" + std::to_string(100 + 2 * k + u) +
                          "\" status=\"enabled\"><GeoidName>f</GeoidName><CalcOption>bilinear</CalcOption>"
                          "<DataOption>" + kKeywords[k] + "</DataOption><DataUnit>" + kUnits[u] +
                          "</DataUnit><DataType>" + (IsBinary(kCodes[k]) ? "binary" : "text") +
                          "</DataType></GeoidModel>\n";
        geoid_fuzz::WriteCatalogue(root, models);
        fs::current_path(root);
        return root;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::filesystem::path& folder = Folder();
    const int format = data[0] % kFormats;
    const int code = kCodes[format];
    const int unit = data[1] & 1;
    // The ign values are read whole for an "mnt" file, line by line otherwise.
    const std::string path = (folder / ((data[1] & 2) ? "source.mnt" : "source.dat")).string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
    }
    CGeoidModel model;
    model.SetReport(true);
    model.Init(100 + 2 * format + unit, 0, (data[1] & 4) ? 11 : 10, nullptr, 1.0, 0.0, 0);
    const int loaded = model.LoadModelData(-1, -1, path.c_str(), 0.0, 0.0, nullptr);
    Check(loaded == 0 || loaded == 1);
    if (loaded) {
        const CGeoidGrid& g = *model.GridData();
        Check(g.nodeCount > 0 && g.Values() != nullptr);
        const std::int64_t limit = IsBinary(code) ? static_cast<std::int64_t>(size - 2) / 4 : kMaxTextNodes;
        Check(g.nodeCount <= limit);
        Check(!g.IsOpen());
    }
    return 0;
}
