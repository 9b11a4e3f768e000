#pragma once
// A folder of the test's own below the temporary folder, unique per test run,
// process and test; removed with everything in it (read-only files too) when
// the object goes.

#include "tests/platform/CrossProcess.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace OrvTest {

class TestFolder {
public:
    explicit TestFolder(std::string_view tag)
        : path_(std::filesystem::temp_directory_path() / UniqueName(tag)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TestFolder() {
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
            ::chmod(e.path().c_str(), 0755);
        std::filesystem::remove_all(path_, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace OrvTest
