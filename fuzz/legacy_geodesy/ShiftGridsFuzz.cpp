// The NADCON pair and the NTv2 grid on files cut from arbitrary bytes: the
// first byte chooses the cut and whether the ".los" file borrows the ".las"
// header. Each grid is either usable with every row inside both files, or
// of kind -1 and shifting nothing; shifts are finite or refused with the
// point unchanged. Never a read past a file, an overflowing count, an
// allocation beyond the files' size, or an exception out of the layer.
#include "legacy_geodesy/shifts/NadconShift.h"
#include "legacy_geodesy/shifts/Ntv2Shift.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "tests/legacy_geodesy/support/FakeGeo2.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <unistd.h>

namespace {

constexpr int kNadconCode = 5101;
constexpr int kNtv2Code = 5102;
constexpr double kClarkeA = 6378206.4, kClarkeInvF = 294.9786982138982;
constexpr double kDeg = std::numbers::pi / 180.0;

void Check(bool condition) {
    if (!condition) std::abort();
}

std::shared_ptr<Orv::geo2::wkt::shift_model_info> Model(std::int64_t id, std::int32_t method, const char* file) {
    auto model = std::make_shared<Orv::geo2::wkt::shift_model_info>();
    model->orv_id = Orv::geo2::uint128{static_cast<std::uint64_t>(id), 0};
    model->method_code = method;
    model->grid_file = file;
    model->source_ellipsoid = Orv::geo2::datum_ellipsoid::clarke_1866();
    model->target_ellipsoid = Orv::geo2::datum_ellipsoid::grs_1980();
    return model;
}

// The search folders point at a folder of this process, holding the
// spheroid file; two shift definitions name the files written per input.
std::string Root() {
    static const std::string root = [] {
        const std::filesystem::path base =
            std::filesystem::temp_directory_path() / ("orv_fuzz_shift_grids_" + std::to_string(::getpid()));
        ::setenv("ORV_COMMON_DOCUMENTS", base.c_str(), 1);
        const std::filesystem::path geo = base / "ORV" / "Shared" / "Geo";
        std::filesystem::create_directories(geo / "NadCon");
        std::filesystem::create_directories(geo / "Shift");
        std::ofstream(geo / "Shift" / "SPHEROID.DAT") << "V1\n3*Clarke 1866*6378206.4*294.9786982138982*7008\n"
                                                         "24*GRS 1980*6378137.0*298.257222101*7019\n";
        static const std::filesystem::path removed = base;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        return geo.string();
    }();
    return root;
}

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
}

template <class Grid>
void Probe(const Grid& grid, double latDeg, double lonDeg) {
    for (const bool forward : {true, false}) {
        double lat = latDeg * kDeg, lon = lonDeg * kDeg;
        const bool shifted = forward ? grid.Forward(lat, lon) : grid.Backward(lat, lon);
        if (shifted)
            Check(std::isfinite(lat) && std::isfinite(lon));
        else
            Check((lat == latDeg * kDeg || std::isnan(latDeg)) && (lon == lonDeg * kDeg || std::isnan(lonDeg)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string root = Root();
    static LegacyTest::FakeGeo2 geo2(true, {Model(kNadconCode, 9613, "fuzz.las"), Model(kNtv2Code, 9615, "fuzz.gsb")});
    const std::uint8_t control = data[0];
    const std::uint8_t* rest = data + 1;
    const std::size_t restSize = size - 1;
    const std::size_t lasSize = restSize == 0 ? 0 : (static_cast<std::size_t>(control >> 1) * restSize) / 127;
    const std::string las = root + "/NadCon/fuzz.las", los = root + "/NadCon/fuzz.los";
    Write(las, rest, lasSize);
    if ((control & 1) != 0 && lasSize >= sizeof(NadconHeader)) {
        std::string other(reinterpret_cast<const char*>(rest), sizeof(NadconHeader));
        other.append(reinterpret_cast<const char*>(rest + lasSize), restSize - lasSize);
        Write(los, reinterpret_cast<const std::uint8_t*>(other.data()), other.size());
    } else {
        Write(los, rest + lasSize, restSize - lasSize);
    }

    CNadConShift shift;
    Check(LoadNadconGrid(kNadconCode, kClarkeA, kClarkeInvF, &shift, nullptr));
    const NadconGrid* grid = shift.Grid();
    Check(grid != nullptr);
    if (grid->Kind() != -1) {
        Check(grid->Kind() == 2);
        const NadconHeader& h = grid->Header();
        Check(h.columns >= 2 && h.rows >= 2);
        const std::uint64_t needed = (std::uint64_t(h.columns) + 1) * 4 * (std::uint64_t(h.rows) + 1);
        Check(std::filesystem::file_size(las) >= needed && std::filesystem::file_size(los) >= needed);
        const double w = grid->MinLon(), e = grid->MaxLon(), s = grid->MinLat(), n = grid->MaxLat();
        const double points[][2] = {{s, w}, {n, e}, {(s + n) / 2, (w + e) / 2}, {s - grid->TolLat() / 2, w},
                                    {n, e + 360.0}, {s - 1.0, w}};
        for (const auto& p : points) Probe(*grid, p[0], p[1]);
    }
    Probe(*grid, std::nan(""), 0.0);

    // The same bytes as an NTv2 file, read by geo2 behind the layer.
    Write(root + "/Shift/fuzz.gsb", rest, restSize);
    CNTv2Shift ntv2;
    Check(LoadNtv2Grid(kNtv2Code, &ntv2));
    const Ntv2Grid* gsb = ntv2.Grid();
    Check(gsb != nullptr && (gsb->Kind() == 12 || gsb->Kind() == -1));
    const double probes[][2] = {{0.0, 0.0}, {47.0, 2.0}, {-40.0, 170.0}, {89.9, -179.9}};
    for (const auto& p : probes) Probe(*gsb, p[0], p[1]);
    GetShiftList().RemoveAll();
    return 0;
}
