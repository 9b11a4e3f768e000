// The east/north grid pair on two files cut from arbitrary bytes: the first
// byte chooses the cut and whether the north file borrows the east header.
// The grid is either usable with every node inside both files, or of type -1
// and correcting nothing; corrections are finite or refused with the point
// unchanged. Never a read past either file, never an overflowing count.
#include "legacy_geodesy/shifts/EnGrid.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The search folders point at a folder of this process; the pair is written
// into its shift sub-folder.
const std::string& ShiftFolder() {
    static const std::string folder = [] {
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("orv_fuzz_engrid_" + std::to_string(::getpid()));
        ::setenv("ORV_COMMON_DOCUMENTS", root.c_str(), 1);
        const std::filesystem::path shift = root / "ORV" / "Shared" / "Geo" / "Shift";
        std::filesystem::create_directories(shift);
        static const std::filesystem::path removed = root;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        return shift.string();
    }();
    return folder;
}

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
}

void Probe(const EnGrid& grid, double e, double n) {
    double ae = e, an = n;
    if (grid.Apply(ae, an)) {
        Check(std::isfinite(ae) && std::isfinite(an));
    } else {
        Check((ae == e || (std::isnan(ae) && std::isnan(e))) && (an == n || (std::isnan(an) && std::isnan(n))));
    }
    double ie = e, in = n;
    if (!grid.Inverse(ie, in)) Check((ie == e || std::isnan(e)) && (in == n || std::isnan(n)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string& folder = ShiftFolder();
    const std::uint8_t control = data[0];
    const std::uint8_t* rest = data + 1;
    const std::size_t restSize = size - 1;
    const std::size_t cut = restSize == 0 ? 0 : (static_cast<std::size_t>(control >> 1) * restSize) / 127;
    const std::size_t eastSize = cut < restSize ? cut : restSize;
    Write(folder + "/fuzzE.bin", rest, eastSize);
    if ((control & 1) != 0 && eastSize >= static_cast<std::size_t>(kEnGridHeaderBytes)) {
        // The north file with the east header and the bytes after the cut.
        std::string north(reinterpret_cast<const char*>(rest), kEnGridHeaderBytes);
        north.append(reinterpret_cast<const char*>(rest + eastSize), restSize - eastSize);
        Write(folder + "/fuzzN.bin", reinterpret_cast<const std::uint8_t*>(north.data()), north.size());
    } else {
        Write(folder + "/fuzzN.bin", rest + eastSize, restSize - eastSize);
    }

    const int type = (control & 2) != 0 ? 6 : 13;
    EnGrid grid;
    const bool usable = grid.OpenPair("fuzz", kEnGridNullValue, type);
    Check(usable == (grid.Type() == type));
    if (!usable) {
        Check(grid.Type() == -1);
        Probe(grid, 0.0, 0.0);
        return 0;
    }
    // Every node lies inside both files.
    const std::uint64_t needed = 24 + 4 * static_cast<std::uint64_t>(grid.NodeCount());
    Check(grid.Columns() > 0 && grid.Rows() > 0 && grid.NodeCount() == grid.Columns() * grid.Rows());
    Check(std::filesystem::file_size(folder + "/fuzzE.bin") >= needed);
    Check(std::filesystem::file_size(folder + "/fuzzN.bin") >= needed);

    float header[6];
    std::memcpy(header, rest, sizeof header);
    const double minE = header[0], maxE = header[1], minN = header[3], maxN = header[4];
    const double points[][2] = {{minE, minN},
                                {maxE, maxN},
                                {(minE + maxE) / 2, (minN + maxN) / 2},
                                {minE + (maxE - minE) / 3, maxN},
                                {maxE, minN + (maxN - minN) * 0.7},
                                {minE - 1, minN},
                                {std::nan(""), minN}};
    for (const auto& p : points) Probe(grid, p[0], p[1]);
    return 0;
}
