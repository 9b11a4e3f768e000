#include "geo2/projections/ModelFileList.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "geo2/grids/GridSettings.h"
#include "geo2/grids/SearchFolders.h"

namespace Orv::geo2 {

namespace {

bool is_problem(const model_file_record& r) {
    return r.status == model_file_record::not_found || r.status == model_file_record::file_error;
}

template <class Match>
bool find_first(const std::vector<model_file_record>& records, Match match, model_file_record& out,
                std::size_t& index) {
    const auto it = std::find_if(records.begin(), records.end(), match);
    if (it == records.end()) return false;
    out = *it;
    index = static_cast<std::size_t>(it - records.begin());
    return true;
}

}  // namespace

model_file_record::model_file_record(const std::string& relative_path, std::int32_t file_kind) : kind(file_kind) {
    // A path that is absolute already names its file: the folder the
    // search finds for its last name would be joined to it wrongly.
    const bool absolute = std::filesystem::path(relative_path).is_absolute();
    const std::string folder = absolute ? std::string() : find_in_search_folders(relative_path);
    path = folder.empty() ? relative_path : settings::join(folder, relative_path);
    checked_at = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    std::error_code ec;
    const bool present = !path.empty() && std::filesystem::exists(std::filesystem::path(path), ec) && !ec;
    status = present ? found : not_found;
}

void model_file_list::add_or_replace(const model_file_record& record) {
    for (auto& held : records_)
        if (held.path == record.path) {
            held = record;
            return;
        }
    records_.push_back(record);
}

bool model_file_list::find_by_path(const std::string& path, model_file_record& out, std::size_t& index) const {
    return find_first(records_, [&path](const model_file_record& r) { return r.path == path; }, out, index);
}

bool model_file_list::find_by_kind(std::int32_t kind, model_file_record& out, std::size_t& index) const {
    return find_first(records_, [kind](const model_file_record& r) { return r.kind == kind; }, out, index);
}

std::string model_file_list::path_of_kind(std::int32_t kind) const {
    model_file_record r;
    std::size_t index = 0;
    return find_by_kind(kind, r, index) ? r.path : std::string();
}

std::size_t model_file_list::problem_count() const {
    return static_cast<std::size_t>(std::count_if(records_.begin(), records_.end(), is_problem));
}

std::string model_file_list::problem_text() const {
    std::string text;
    for (const auto& r : records_) {
        if (r.status == model_file_record::not_found) text += r.path + " not found. ";
        if (r.status == model_file_record::file_error) text += r.path + " file error. ";
    }
    return text;
}

bool model_file_list::has_position_problem() const {
    return std::any_of(records_.begin(), records_.end(), [](const model_file_record& r) {
        return is_problem(r) && (r.kind == model_file_record::first_grid_file ||
                                 r.kind == model_file_record::second_grid_file);
    });
}

bool model_file_list::has_height_problem() const {
    return std::any_of(records_.begin(), records_.end(), [](const model_file_record& r) {
        return is_problem(r) && r.kind == model_file_record::height_file;
    });
}

}  // namespace Orv::geo2
