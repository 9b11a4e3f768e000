#pragma once
// The grid and height-model files a coordinate system depends on, each with
// whether it was found when it was checked, so that a user can be told
// which files are missing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orv::geo2 {

struct model_file_record {
    enum : std::int32_t { not_checked = 0, found = 1, not_found = 2, file_error = 3 };
    // Which file of its definition: the first and second file of a
    // horizontal grid shift, or the third file / a height-model file.
    enum : std::int32_t { first_grid_file = 1, second_grid_file = 2, height_file = 3 };

    std::string path;
    std::int64_t checked_at = 0;  // seconds since 1970-01-01 UTC
    std::int32_t status = not_checked;
    std::int32_t kind = 0;

    model_file_record() = default;
    // Resolves the path through the search folders and checks it now; a
    // folder counts as found.
    model_file_record(const std::string& relative_path, std::int32_t kind);
};

class model_file_list {
public:
    void clear() { records_.clear(); }
    void add_file(const std::string& path, std::int32_t kind) { add_or_replace(model_file_record(path, kind)); }
    // A record of exactly the same path (byte for byte) is replaced whole.
    void add_or_replace(const model_file_record& record);

    bool find_by_path(const std::string& path, model_file_record& out, std::size_t& index) const;
    bool find_by_kind(std::int32_t kind, model_file_record& out, std::size_t& index) const;
    // The first record's path of the kind; empty when none.
    std::string path_of_kind(std::int32_t kind) const;

    // Records not found or in error.
    std::size_t problem_count() const;
    // "<path> not found. " / "<path> file error. " for each, in order.
    std::string problem_text() const;
    bool has_position_problem() const;
    bool has_height_problem() const;

    const std::vector<model_file_record>& records() const { return records_; }
    std::size_t size() const { return records_.size(); }

private:
    std::vector<model_file_record> records_;
};

}  // namespace Orv::geo2
