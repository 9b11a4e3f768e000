#pragma once
// The process's scratch folder for a fuzz target's files: made on first use
// below the temporary folder as "<stem>_XXXXXX", and removed with all it
// holds when the process exits (libFuzzer and the standalone driver both end
// through exit(), which runs the removal; a crash leaves it for the inquiry).
// Objects made after the folder are destroyed before it is removed.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace OrvFuzz {

namespace detail {

inline std::string& ScratchFolderPath() {
    static std::string path;
    return path;
}

inline void RemoveScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolderPath(), ignored);
}

}  // namespace detail

// The same folder for every call of the process; aborts when none can be made.
inline const std::string& ScratchFolder(const std::string& stem) {
    static const bool made = [&] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / (stem + "_XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) std::abort();
        detail::ScratchFolderPath() = pattern;
        std::atexit(detail::RemoveScratchFolder);
        return true;
    }();
    (void)made;
    return detail::ScratchFolderPath();
}

}  // namespace OrvFuzz
