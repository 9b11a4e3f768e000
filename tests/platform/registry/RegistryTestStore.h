#pragma once
// A registry store of the test's own: a fresh file in a temporary folder,
// named in ORV_REGISTRY_PATH while the object lives (the previous value is put
// back afterwards), so that tests run side by side under ctest -j.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace OrvTest {

class RegistryTestStore {
public:
    RegistryTestStore() {
        std::string name = "orv-registry-";
        if (const char* run = std::getenv("ORV_TEST_RUN_ID"); run && *run) name += std::string(run) + "-";
        name += std::to_string(::getpid());
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
            name += "-";
            name += info->test_suite_name();
            name += "-";
            name += info->name();
        }
        for (char& c : name)
            if (c == '/') c = '_';
        folder_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        if (const char* old = std::getenv("ORV_REGISTRY_PATH")) previous_ = old;
        ::setenv("ORV_REGISTRY_PATH", Path().c_str(), 1);
        ::unsetenv("ORV_REGISTRY_READONLY");
    }
    ~RegistryTestStore() {
        ::unsetenv("ORV_REGISTRY_READONLY");
        if (previous_)
            ::setenv("ORV_REGISTRY_PATH", previous_->c_str(), 1);
        else
            ::unsetenv("ORV_REGISTRY_PATH");
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    RegistryTestStore(const RegistryTestStore&) = delete;
    RegistryTestStore& operator=(const RegistryTestStore&) = delete;

    std::string Path() const { return (folder_ / "registry.sqlite3").string(); }
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::optional<std::string> previous_;
};

}  // namespace OrvTest
