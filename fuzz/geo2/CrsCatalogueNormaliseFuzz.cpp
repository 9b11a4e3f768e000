// Foreign WKT through the catalogue's normalisation, and words through its
// search, over a catalogue set up in a temporary folder from the fixture
// dataset. The first input byte holds the normalisation flags (bits 0 and
// 1) and whether the text also goes to add_crs (bit 2); the text runs to
// the first NUL byte, the search query follows it. Nothing may crash or
// throw, an answer given back comes back unchanged, and every file the
// catalogue writes lies in its folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/geo2/EpsgFuzzDataset.h"
#include "fuzz/geo2/FuzzInput.h"
#include "geo2/manager/CrsCatalogue.h"

namespace {

namespace geo2 = Orv::geo2;
constexpr const char* kTarget = "fuzz_crs_catalogue_normalise";

void check(bool condition, const char* what) { OrvFuzz::check(condition, kTarget, what); }

// A folder of its own under /tmp, removed at exit.
struct scratch_folder {
    std::string path;
    scratch_folder() {
        std::string pattern = "/tmp/orv_fuzz_catalogue_normalise_XXXXXX";
        check(::mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        path = pattern;
    }
    ~scratch_folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const scratch_folder& folder() {
    static const scratch_folder f;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const OrvFuzz::picked_text in = OrvFuzz::take_pick_and_text(data, size);
    const std::size_t nul = in.text.find('\0');
    const std::string text = in.text.substr(0, nul);
    const std::string query = nul == std::string::npos ? std::string() : in.text.substr(nul + 1);
    const int flags = in.pick & 3;

    geo2::epsg_database& database = OrvFuzz::fixture_reader(kTarget);
    const std::string& base = folder().path;
    const std::string user = base + "/user_coords.dat";
    const std::string directory = base + "/ogc_names_directory";
    geo2::detail::set_catalogue_write_hook([&base](const std::string& path) {
        check(path.rfind(base + "/", 0) == 0, "a file written outside the catalogue's folder");
        return false;
    });
    std::ofstream(directory, std::ios::binary | std::ios::trunc)
        << "<Brindlemox Coordinate System File Version - Version 2.0>\n";
    std::ofstream(user, std::ios::binary | std::ios::trunc)
        << "<Brindlemox Coordinate System File Version - Version 1.000000>\n";

    geo2::CrsCatalogue catalogue(&database, nullptr, directory, user, base + "/bx_user_coords.dat");
    check(catalogue.ensure_setup() == 0, "the set-up failed");

    const std::string out = catalogue.normalise_wkt(text, flags);
    check(catalogue.normalise_wkt(text, flags) == out, "a remembered answer changed");
    if (!out.empty()) check(catalogue.normalise_wkt(out, flags) == out, "an answer given back changed");
    if ((in.pick & 4) != 0) {
        const std::string added = catalogue.add_crs(text, (flags & 1) != 0);
        check(catalogue.add_crs(text, (flags & 1) != 0) == added, "a remembered add_crs answer changed");
    }

    std::vector<geo2::CrsEntry*> results;
    const int count = catalogue.search(query, results);
    check(count >= 0 && static_cast<std::size_t>(count) == results.size(), "a count other than the results");
    for (std::size_t i = 1; i < results.size(); ++i)
        check(results[i - 1]->score >= results[i]->score, "results out of order");

    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        check(name == "user_coords.dat" || name == "ogc_names_directory", "a stray file in the catalogue's folder");
    }
    geo2::detail::set_catalogue_write_hook(nullptr);
    return 0;
}
