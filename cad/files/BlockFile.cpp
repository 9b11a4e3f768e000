/*
 * Reads and writes binary elements in a chosen byte order, with 64-bit file positions, and adds
 * helpers for temporary files and caseless comparison. Swapping is tied to the big-endian order
 * alone, so the code presumes a little-endian host.
 */
#include "cad/files/BlockFile.h"

#include "foundation/files/FilePaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Orv::cad {

namespace {
constexpr const char* kTempVariables[] = {"ZOLTMP", "TMP", "TEMP", "TMPDIR"};
constexpr const char* kSystemTempFolder = "/tmp";
}  // namespace

std::int64_t file_seek64(std::FILE* file, std::int64_t offset, int origin) {
    static_assert(sizeof(off_t) == 8, "64-bit file offsets");
    // Any origin other than 1 or 2 seeks from the start.
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return static_cast<std::int64_t>(::fseeko(file, static_cast<off_t>(offset), whence));
}

std::int64_t file_tell64(std::FILE* file) { return static_cast<std::int64_t>(::ftello(file)); }

std::FILE* file_open_path(const boost::filesystem::path& path, const char* mode) { return open_file(path, mode); }

std::size_t file_read_ordered(void* buffer, std::size_t size, std::size_t count, std::FILE* file, int order) {
    // An unknown order returns 0 before the file position moves.
    if (order != byte_order_big && order != byte_order_little) return 0;
    const std::size_t read = std::fread(buffer, size, count, file);
    // Only complete elements are swapped, so the count comes from fread, not from the request.
    if (order == byte_order_big) swap_bytes(buffer, size, read);
    return read;
}

std::size_t file_write_ordered(const void* data, std::size_t size, std::size_t count, std::FILE* file, int order) {
    if (order == byte_order_little) return std::fwrite(data, size, count, file);
    if (order != byte_order_big) return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Swapping a copy leaves the caller's data unchanged.
    std::vector<unsigned char> copy(bytes, bytes + size * count);
    swap_bytes(copy.data(), size, count);
    return std::fwrite(copy.data(), size, count, file);
}

void swap_bytes(void* data, std::size_t size, std::size_t count) {
    if (size < 2 || size > 64) return;
    auto* p = static_cast<unsigned char*>(data);
    // Reverses each element whole: bytes 04 03 02 01 become 01 02 03 04.
    for (std::size_t i = 0; i < count; ++i, p += size) std::reverse(p, p + size);
}

std::string temp_dir_variable() {
    // The first variable that is set wins, even when empty; make_temp_file_name then uses the
    // system folder.
    for (const char* name : kTempVariables)
        if (std::getenv(name)) return name;
    return {};
}

std::string make_temp_file_name(const std::string& prefix) {
    const std::string variable = temp_dir_variable();
    const char* value = variable.empty() ? nullptr : std::getenv(variable.c_str());
    std::string folder = value && *value ? value : kSystemTempFolder;
    if (folder.back() != '/') folder += '/';
    std::string pattern = folder + prefix + "XXXXXX";
    // mkstemp overwrites the six X characters in place, so it needs a writable, terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp creates the file with O_EXCL and mode 0600.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return {};
    ::close(fd);
    // The empty file stays on disk to reserve the name; removing it is up to the caller.
    return std::string(name.data());
}

int str_icmp_null(const char* a, const char* b) {
    // A null sorts before everything, so two nulls give -1, not 0.
    if (!a) return -1;
    if (!b) return 1;
    // strcasecmp folds case by the C locale only while no other is set;
    // compare ASCII letters directly so the result never depends on it.
    for (;; ++a, ++b) {
        const int ca = (*a >= 'A' && *a <= 'Z') ? *a - 'A' + 'a' : static_cast<unsigned char>(*a);
        const int cb = (*b >= 'A' && *b <= 'Z') ? *b - 'A' + 'a' : static_cast<unsigned char>(*b);
        // A shorter string meets its terminator first: "Ab" against "aBc" gives 0 - 99, which is
        // negative.
        if (ca != cb || ca == 0) return ca - cb;
    }
}

}  // namespace Orv::cad
