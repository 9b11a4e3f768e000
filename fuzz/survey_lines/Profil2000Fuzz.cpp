// A Profil2000 file of the input's bytes, handed over line by line into a
// fresh engine project in geoid-model mode, then the importer destroyed (it
// builds the corridor): each line reads or raises std::invalid_argument,
// the counters stay within the lines read and the project within a bound of
// the input's size.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/ScratchFolder.h"
#include "platform/cad_engine/CadEngineTesting.h"
#include "survey_lines/profil2000/Profil2000.h"
#include "survey_lines/project/ModuleFolder.h"
#include "survey_lines/project/TMProjectFile.h"
#include "tests/survey_lines/project/SixSetsAdf.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The process's folder: the program folder with the attribute definitions
// and the registry store.
const std::string& Folder() {
    static const std::string folder = [] {
        const std::string& path = OrvFuzz::ScratchFolder("orv_fuzz_profil2000");
        ::setenv("ORV_REGISTRY_PATH", (path + "/registry.db").c_str(), 1);
        Orv::SurveyLines::SetModuleFolder(path);
        std::ofstream(path + "/LineDatabaseManager.adf", std::ios::binary) << OrvTest::kSixSets;
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = Folder();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Orv::Platform::CadEngine::Testing::Reset();
    const std::string projectPath = folder + "/fuzz.pro";
    std::error_code ec;
    std::filesystem::remove(projectPath, ec);
    {
        CTMProjectFile project(projectPath.c_str(), true, false, true);
        int lines = 0;
        {
            CProfil2000 importer(&project, true);
            importer.m_sourcePath = folder + "/input.txt";
            for (std::size_t at = 0; at <= size;) {
                std::size_t end = input.find('\n', at);
                if (end == std::string_view::npos) end = size;
                std::string line(input.substr(at, end - at));
                if (!line.empty() && line.back() == '\r') line.pop_back();
                ++lines;
                try {
                    importer.ProcessLine(line);
                } catch (const std::invalid_argument&) {
                }
                at = end + 1;
            }
            const int total = importer.headerLines + importer.singlePoints + importer.profileLines +
                              importer.sections + importer.routes;
            Check(importer.headerLines >= 0 && importer.linePoints >= 0 && total <= lines);
            Check(importer.linePoints <= 3 * lines);
        }
        // Points, lines and their vertices, and the corridor's four lines.
        Check(project.GetObjectCount() <= 64 + 16 * static_cast<long long>(lines));
    }
    Orv::Platform::CadEngine::Testing::Reset();
    return 0;
}
