#pragma once
// A folder of the fuzz target's own under the temporary folder, removed
// with everything in it when the target ends.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace OrvFuzz {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& stem) {
        std::string pattern = (std::filesystem::temp_directory_path() / (stem + "_XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace OrvFuzz
