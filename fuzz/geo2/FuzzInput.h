#pragma once
// What the geo2 fuzz targets share: values taken from the front of the
// input, and one scratch file per process for the bytes a reader opens.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace OrvFuzz {

// The next sizeof(T) bytes (fewer at the end, the rest zero).
template <class T>
T take(const std::uint8_t*& data, std::size_t& size) {
    T v{};
    const std::size_t n = size < sizeof v ? size : sizeof v;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
}

// The input's first byte, choosing among a target's variants, and the rest
// of it as text.
struct picked_text {
    std::uint8_t pick;
    std::string text;
};

inline picked_text take_pick_and_text(const std::uint8_t* data, std::size_t size) {
    const auto pick = take<std::uint8_t>(data, size);
    return {pick, std::string(reinterpret_cast<const char*>(data), size)};
}

// Ends the run, naming the target and what failed, with the input text
// when one is known.
[[noreturn]] inline void fail(const char* target, const char* what, const std::string* input = nullptr) {
    if (input) {
        std::fprintf(stderr, "%s: %s failed on %zu bytes:\n", target, what, input->size());
        std::fwrite(input->data(), 1, input->size(), stderr);
        std::fputc('\n', stderr);
    } else {
        std::fprintf(stderr, "%s: %s failed\n", target, what);
    }
    std::abort();
}

// Removed at exit.
struct scratch_file {
    std::string path;
    explicit scratch_file(const std::string& stem) : path("/tmp/" + stem + std::to_string(getpid()) + ".bin") {}
    ~scratch_file() { std::remove(path.c_str()); }
    const std::string& write(const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return path;
    }
};

// Ends the run, naming the target and the property, when a property fails.
inline void check(bool condition, const char* target, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

}  // namespace OrvFuzz
