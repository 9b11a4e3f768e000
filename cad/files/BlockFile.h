#pragma once
// Plain file access for the tagged graphics files: 64-bit seek and tell,
// element reads and writes that convert between a file's byte order and the
// host's, and temporary files.

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Orv::cad {

// Byte order codes of stored values: host (little-endian) order is copied,
// the opposite order is reversed per element; any other code does nothing.
constexpr int byte_order_big = 0;
constexpr int byte_order_little = 1;

// origin: 0 set, 1 current, 2 end. 0 on success.
std::int64_t file_seek64(std::FILE* file, std::int64_t offset, int origin);
std::int64_t file_tell64(std::FILE* file);

std::FILE* file_open_path(const boost::filesystem::path& path, const char* mode);

// Both return the number of whole elements moved.
std::size_t file_read_ordered(void* buffer, std::size_t size, std::size_t count, std::FILE* file, int order);
// The caller's data is never changed; order 0 writes a reversed copy.
std::size_t file_write_ordered(const void* data, std::size_t size, std::size_t count, std::FILE* file, int order);

// Reverses each of count elements of size bytes in place (2 to 64 bytes;
// nothing below 2).
void swap_bytes(void* data, std::size_t size, std::size_t count);

// The name of the first of "ZOLTMP", "TMP", "TEMP", "TMPDIR" that is set,
// even to an empty value; empty when none is.
std::string temp_dir_variable();

// Creates a new, empty file readable and writable by its owner only, in the
// folder that the first set variable names (the system's temporary folder
// when that value is empty or none is set), with a name beginning with
// prefix, and returns its path. Creating it closes the window in which
// another process could plant a file or link under a name chosen but not yet
// used. Empty when it cannot be created.
std::string make_temp_file_name(const std::string& prefix);

// Null sorts first (also against null); otherwise strcasecmp in the C locale.
int str_icmp_null(const char* a, const char* b);

}  // namespace Orv::cad
