// The project settings file on arbitrary bytes, as an archive and as a file
// on disk: it reads, or it is refused (a short file, a value out of range,
// another version) with the object's values as they were. What reads is
// written, read again and written again: the two writes are the same bytes.
#include "foundation/archive/ByteVectorArchive.h"
#include "fuzz/ScratchFolder.h"
#include "project/settings/ProjectSettings.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::uint8_t> Stored(CProjectSettings& settings) {
    std::vector<std::uint8_t> bytes;
    Orv::ByteVectorArchive archive(bytes);
    settings.SerializeSettings(archive, true, 0);
    return bytes;
}

// A folder of this process for the settings store and the file; no
// settings file is named in the store, so that construction reads none.
const std::string& Folder() {
    static const std::string folder = [] {
        const std::string& path = OrvFuzz::ScratchFolder("orv_fuzz_project_settings");
        ::setenv("ORV_REGISTRY_PATH", (path + "/registry.db").c_str(), 1);
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = Folder();
    const std::vector<std::uint8_t> bytes(data, data + size);
    CProjectSettings settings(0, 0);
    const std::vector<std::uint8_t> defaults = Stored(settings);

    bool read = false;
    try {
        Orv::ByteVectorArchive archive(bytes);
        settings.SerializeSettings(archive, false, 0);
        read = true;
    } catch (const std::exception&) {
    }
    // A refusal leaves every value as it was.
    if (!read) Check(Stored(settings) == defaults);
    const std::vector<std::uint8_t> first = Stored(settings);
    CProjectSettings again(0, 0);
    {
        Orv::ByteVectorArchive archive(first);
        again.SerializeSettings(archive, false, 0);
    }
    Check(Stored(again) == first);

    // The same bytes as a settings file, loaded by path.
    const std::string path = folder + "/Survey.kcn";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    CProjectSettings loaded(0, 0);
    try {
        (void)loaded.Load(path, 0, 0);
    } catch (const std::exception&) {
    }
    (void)loaded.GetLoadState();
    (void)loaded.GetFolder(0x800, true);
    return 0;
}
