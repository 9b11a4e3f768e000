// The project information file on arbitrary bytes: it loads (a malformed
// file as failed, every value absent), every value is read, and a value set
// and saved reads back from the file that the save wrote, with the values
// the file had beside it.
#include "fuzz/ScratchFolder.h"
#include "project/info/ProjectInfoFile.h"

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

using Orv::Project::ProjectInfoFile;

void Check(bool condition) {
    if (!condition) std::abort();
}

const std::u16string& Path() {
    static const std::u16string path = [] {
        const std::string narrow = OrvFuzz::ScratchFolder("orv_fuzz_project_info") + "/orv.project";
        return std::u16string(narrow.begin(), narrow.end());
    }();
    return path;
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string& path = Path();
    std::ofstream(Narrow(path), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::optional<std::string> description, crs;
    {
        ProjectInfoFile info(path);
        description = info.GetDescription();
        (void)info.GetUser();
        (void)info.GetSurveyType();
        crs = info.GetCrsWkt();
        (void)info.GetJobNumber();
        info.SetUser("fuzz user");
        if (info.Save() != 1) {
            info.Discard();
            return 0;
        }
    }
    ProjectInfoFile again(path);
    Check(again.GetUser() == std::optional<std::string>("fuzz user"));
    Check(again.GetDescription() == description);
    Check(again.GetCrsWkt() == crs);
    again.Discard();
    return 0;
}
