// The catalogue's reader of coordinate-system directory files on arbitrary
// bytes, as a directory file or as a user file (the first input byte picks
// which). Reading never fails but for the header, keeps the folder tree
// within its nesting limit and within what the input names, and what it
// read is written and read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/geo2/EpsgFuzzDataset.h"
#include "fuzz/geo2/FuzzInput.h"
#include "geo2/manager/CrsCatalogue.h"

namespace {

namespace geo2 = Orv::geo2;
constexpr const char* kTarget = "fuzz_crs_catalogue_file";

void check(bool condition, const char* what) { OrvFuzz::check(condition, kTarget, what); }

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Folders, entry links and the deepest level of the tree.
struct tree_size {
    std::size_t folders = 0;
    std::size_t links = 0;
    int depth = 0;
};

tree_size measure(const geo2::CrsFolder* root) {
    tree_size size;
    if (root == nullptr) return size;
    std::vector<std::pair<const geo2::CrsFolder*, int>> pending{{root, 0}};
    while (!pending.empty()) {
        auto [f, level] = pending.back();
        pending.pop_back();
        ++size.folders;
        size.links += f->entries.size();
        if (level > size.depth) size.depth = level;
        for (const auto& c : f->children) pending.emplace_back(c.get(), level + 1);
    }
    return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const OrvFuzz::scratch_file input("orv_fuzz_catalogue_in_");
    static const OrvFuzz::scratch_file user("orv_fuzz_catalogue_user_");
    static const OrvFuzz::scratch_file bx("orv_fuzz_catalogue_bx_");
    const OrvFuzz::picked_text in = OrvFuzz::take_pick_and_text(data, size);
    const int kind = (in.pick & 1) != 0 ? 2 : 1;
    input.write(reinterpret_cast<const std::uint8_t*>(in.text.data()), in.text.size());
    geo2::epsg_database& database = OrvFuzz::fixture_reader(kTarget);

    geo2::CrsCatalogue catalogue(&database, nullptr, kind == 1 ? input.path : std::string(),
                                 kind == 2 ? input.path : user.path, bx.path);
    const int result = kind == 1 ? (catalogue.directory_loaded() ? 0 : -1) : catalogue.load_file(2);
    check(result == 0 || result == -1, "a result other than 0 or -1");
    const tree_size read = measure(catalogue.root());
    if (result == -1) {
        check(read.folders == 0, "a refused file made folders");
        return 0;
    }
    // The root and the vertical datums' folder, plus one for each folder line.
    const std::size_t lines = count(in.text, "\n") + 1;
    check(read.folders <= 2 + count(in.text, "<dir=\""), "more folders than folder lines");
    check(read.links <= lines, "more entries than lines");
    check(read.depth <= geo2::CrsCatalogue::max_folder_depth + 1, "nesting beyond the limit");

    // What was read is written as a user file and read back as one.
    catalogue.set_message("");
    geo2::CrsCatalogue copy(&database, nullptr, std::string(), catalogue.user_path(), bx.path);
    if (catalogue.save_user_file() == 0) {
        check(copy.load_file(2) == 0, "a written user file was refused");
        check(measure(copy.root()).depth <= geo2::CrsCatalogue::max_folder_depth + 1, "written nesting too deep");
    }
    for (std::size_t k = 0; k < 2 && k < static_cast<std::size_t>(catalogue.common_vertical_count()); ++k)
        (void)geo2::CrsCatalogue::is_trivial_crs(catalogue.common_vertical_entry(static_cast<std::int32_t>(k))->wkt);
    return 0;
}
