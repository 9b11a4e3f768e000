// The colour table's load over a "tmodwin.ini" of the input's bytes, and the
// INI reader under it: the load ends normally or with std::invalid_argument
// (a map value outside the palette or an unreadable entry), and every value
// read fits its buffer.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/ScratchFolder.h"
#include "platform/IniFile.h"
#include "survey_lines/project/ModuleFolder.h"
#include "survey_lines/project/TMProjectFile.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const std::string& Folder() {
    static const std::string folder = [] {
        const std::string& path = OrvFuzz::ScratchFolder("orv_fuzz_colour_table");
        Orv::SurveyLines::SetModuleFolder(path);
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string ini = Folder() + "/tmodwin.ini";
    std::ofstream(ini, std::ios::binary | std::ios::trunc).write(input.data(), static_cast<std::streamsize>(size));

    ResetColorTable();
    try {
        LoadColorTable();
    } catch (const std::invalid_argument&) {
    }
    for (int j = 0; j < 64; ++j) Check(GetTableColor(j) <= 0xFFFFFFu);

    for (const std::size_t bufferSize : {std::size_t{1}, std::size_t{8}, std::size_t{260}}) {
        char buffer[260];
        std::memset(buffer, 'X', sizeof buffer);
        const std::size_t n =
            Orv::Platform::ReadIniString("Colormaps", "CurrentColormap", "default", buffer, bufferSize, ini);
        Check(n < bufferSize && buffer[n] == '\0' && std::strlen(buffer) == n);
    }
    return 0;
}
