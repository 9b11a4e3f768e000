#pragma once
// The product's four search folders, the plug-in folder and the current
// directory pointed at folders of the test's own while the object lives
// (environment and working folder put back afterwards).

#include "tests/support/TestFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace LegacyTest {

class SearchFolders {
public:
    SearchFolders() : root_("legacy_search") {
        namespace fs = std::filesystem;
        Set("ORV_COMMON_DOCUMENTS", Make("docs"));
        Set("ORV_COMMON_PROGRAM_FILES", Make("common"));
        Set("ORV_PLUGIN_FOLDER", Make("plugins"));
        previousFolder_ = fs::current_path();
        fs::current_path(Make("cwd"));
        current_ = fs::current_path().string();
    }
    ~SearchFolders() {
        std::error_code ec;
        std::filesystem::current_path(previousFolder_, ec);
        for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    SearchFolders(const SearchFolders&) = delete;
    SearchFolders& operator=(const SearchFolders&) = delete;

    // The four search folders in their order, and the others.
    std::string SharedGeo() const { return Root("docs") + "/ORV/Shared/Geo"; }
    std::string Resources() const { return Root("common") + "/ORV/GeodeticResources"; }
    std::string ProgramGeo() const { return Root("common") + "/ORV/Geo"; }
    std::string Current() const { return current_; }
    std::string PlugIns() const { return Root("plugins"); }
    std::vector<std::string> InOrder() const { return {SharedGeo(), Resources(), ProgramGeo(), Current()}; }
    // A folder of the test's own beside them (a project, say).
    std::string Other(const std::string& name) const { return Make(name); }

    // Writes a small file at the path, making its folders.
    static std::string Touch(const std::string& path, const std::string& content = "x") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    std::string Root(const std::string& name) const { return (root_.Path() / name).string(); }
    std::string Make(const std::string& name) const {
        std::filesystem::create_directories(root_.Path() / name);
        return Root(name);
    }
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        previous_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }

    OrvTest::TestFolder root_;
    std::filesystem::path previousFolder_;
    std::string current_;
    std::vector<std::pair<std::string, std::optional<std::string>>> previous_;
};

}  // namespace LegacyTest
