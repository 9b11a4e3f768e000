#include "geo2/predefined/DefinitionFiles.h"

#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "geo2/grids/GridSettings.h"

namespace Orv::geo2 {

namespace {

constexpr const char* kPredefinedFile = "predefined_info.wkt";

template <typename Record>
std::vector<std::shared_ptr<Record>> read_model_files(const std::vector<std::string>& folders) {
    const std::vector<std::filesystem::path> kept =
        wkt::existing_directories(std::vector<std::filesystem::path>(folders.begin(), folders.end()));
    std::set<std::string> names;
    std::vector<std::shared_ptr<Record>> records;
    for (const std::filesystem::path& folder : kept) {
        for (const std::filesystem::path& file : wkt_files_in(folder)) {
            // Recorded before parsing: a copy that fails still hides the later ones.
            if (!names.insert(file.filename().string()).second) continue;
            auto record = std::make_shared<Record>();
            if (!record->read(read_text_file(file))) continue;
            record->source_path = file.string();
            records.push_back(std::move(record));
        }
    }
    return records;
}

}  // namespace

geoid_model_list::list_type read_geoid_model_files(const std::vector<std::string>& folders) {
    return read_model_files<wkt::geoid_model_info>(folders);
}

shift_model_list::list_type read_shift_model_files(const std::vector<std::string>& folders) {
    return read_model_files<wkt::shift_model_info>(folders);
}

std::vector<std::filesystem::path> wkt_files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::filesystem::directory_iterator it(folder);
    const std::filesystem::directory_iterator end;
    for (wkt::next_file_with_extension(it, ".wkt"); it != end;) {
        files.push_back(it->path());
        ++it;
        wkt::next_file_with_extension(it, ".wkt");
    }
    return files;
}

std::string read_text_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

predefined_list::list_type read_predefined_info_file() {
    predefined_list::list_type records;
    try {
        const std::string path = settings::find_file(kPredefinedFile, settings::setup);
        if (path.empty()) return records;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            // The file is written on Windows and read there in text mode.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line.front() == '#') continue;
            auto record = std::make_unique<wkt::predefined_info>();
            if (record->parse_line(line)) records.push_back(std::move(record));
        }
    } catch (...) {
        // A file that fails half-way gives the definitions read so far.
    }
    return records;
}

}  // namespace Orv::geo2
