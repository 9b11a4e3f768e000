// The model catalogue reader on an arbitrary "GEOIDMODELS.xml" (8-bit text)
// and, on what it read, the insertion of a user model: a description or a
// failed read, an insertion that leaves the text alone or adds the block
// before a marker. Never a read past the text, never unbounded recursion.
#include "fuzz/legacy_geodesy/GeoidRunFolder.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "legacy_geodesy/geoid/GeoidVocabulary.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

using geoid_fuzz::Check;

// The product folders below a folder of the run's own, so that the catalogue
// searched first is the one written here.
std::string CataloguePath() {
    static const std::string path = [] {
        return (geoid_fuzz::CreateRunFolder("orv_fuzz_geoid_catalogue_", false) / geoid_fuzz::kCatalogue).string();
    }();
    return path;
}

void CheckLoaded(const CGeoidInfo& info, int id, int result) {
    Check(result == 0 || result == 1);
    if (result == 0) return;
    Check(info.id == id);
    Check(IsValidStatus(info.status) || IsInvalidStatus(info.status));
    if (id < 999) Check(IsUsableStatus(info.status));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = CataloguePath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    CGeoidInfo fromFile;
    fromFile.id = 20;
    CheckLoaded(fromFile, 20, fromFile.LoadFromCatalogue());

    // The reader on the joined lines, as the file gives them.
    std::string joined;
    for (char c : text)
        if (c != '\n') joined += c;
    for (const int id : {0, 20, 150, 999, 1002, 1150, 1999}) {
        CGeoidInfo info;
        info.id = id;
        CheckLoaded(info, id, info.LoadFromCatalogueText(joined));
    }

    for (const int id : {150, 1150}) {
        CGeoidInfo user = fromFile;
        user.id = id;
        std::string inserted = text;
        const int result = user.InsertIntoCatalogueText(inserted);
        Check(result == 0 || result == 1);
        if (result == 0) {
            Check(inserted == text);
        } else {
            const std::string marker = id < 999 ? "<!-- GEOID_LINES = 900" : "<!-- LEVEL_LINES = 1900";
            const std::size_t at = text.find(marker);
            Check(at != std::string::npos);
            Check(inserted.compare(0, at, text, 0, at) == 0);
            Check(inserted.compare(inserted.size() - (text.size() - at), std::string::npos, text, at) == 0);
            Check(inserted.compare(at, 25, "<!-- User created model \"") == 0);
        }
    }
    return 0;
}
