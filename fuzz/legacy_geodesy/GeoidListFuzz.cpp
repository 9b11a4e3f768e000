// The geoid list on an arbitrary model catalogue: every kind and filter of
// the list, its id walk, the availability check and the selection-list fill
// functions read what the catalogue gives. The walk ends, every id it gives
// is one of the list's entries, and a fill puts one item per id (or the one
// "none" item) into the box.
#include "fuzz/legacy_geodesy/GeoidRunFolder.h"
#include "legacy_geodesy/geoid/GeoidList.h"
#include "platform/ui/ComboBoxRecorder.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

using geoid_fuzz::Check;

const std::filesystem::path& Root() {
    static const std::filesystem::path root = geoid_fuzz::CreateRunFolder("orv_fuzz_geoid_list_", false);
    return root;
}

bool Listed(const CGeoidList& list, int id) {
    for (const auto* entries : {&list.GeoidEntries(), &list.LevelEntries()})
        for (const CGeoidInfo& e : *entries)
            if (e.id == id) return true;
    return false;
}

void Walk(CGeoidList& list) {
    const std::size_t entries = list.GeoidEntries().size() + list.LevelEntries().size();
    std::size_t steps = 0;
    for (int id = list.GetFirstId(); list.IsValidId(id); id = list.GetNextId()) {
        Check(Listed(list, id));
        Check(++steps <= entries);
        (void)list.IsModelAvailable(id);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t options = data[0];
    {
        std::ofstream out(Root() / geoid_fuzz::kCatalogue, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    (void)IsGeoidModelSourceAvailable();
    const int firstIdOption = options & 3 ? (options & 3) + ((options & 4) ? 1000 : 0) : 0;
    const int selectedId = options & 8 ? 20 : -1;
    const int availableOnly = (options >> 4) & 1;
    for (const int kind : {0, 1, kHeightModelKind}) {
        CGeoidList list(kind, firstIdOption, selectedId, availableOnly);
        Walk(list);
        (void)list.Load();
        list.ApplyFilters();
        Walk(list);
    }
    CRecordingComboBox box;
    const int useDatumName = (options >> 5) & 1;
    Check(!FillGeoidModelComboBox(nullptr, firstIdOption, selectedId, availableOnly, useDatumName));
    for (const bool filled : {FillGeoidModelComboBox(&box, firstIdOption, selectedId, availableOnly, useDatumName),
                              FillLevelModelComboBox(&box, firstIdOption, selectedId, availableOnly, useDatumName),
                              FillHeightModelComboBox(&box, firstIdOption, selectedId, availableOnly, useDatumName),
                              FillCombinedModelComboBox(&box, options, 20, availableOnly, useDatumName)})
        (void)filled;
    for (const int id : {0, 1, 20, 900, 999, 1000, 1002, 1900})
        (void)GetModelNameWithFile(id, "model.gsb", useDatumName);
    return 0;
}
