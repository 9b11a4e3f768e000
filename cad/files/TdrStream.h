#pragma once
// The tagged data container that holds kgf drawings: a text header (name,
// version, encoding word), comment lines, a terminator line, then binary
// records, each a 32-byte header with a tag id and a data size. The stream
// reads the header, walks record headers, skips data and names tag ids.
// Files above 0x79C00000 bytes get the version "3.0" when closed.

#include <array>
#include <cstdint>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

namespace Orv::cad {

constexpr std::int32_t tdr_tag_end = 999999999;
constexpr std::int32_t tdr_tag_mwbeam = 10572;
constexpr std::int32_t tdr_tag_interpretation = 10592;
constexpr std::int32_t tdr_tag_dynamic_points = 10625;

// read_header results.
constexpr int tdr_status_good = 0;
constexpr int tdr_status_no_leading_percent = 1;
constexpr int tdr_status_version = 2;
constexpr int tdr_status_no_end_record = 3;

// Open states.
constexpr int tdr_access_closed = 0;
constexpr int tdr_access_read = 2;
constexpr int tdr_access_write = 3;

// One 32-byte record header as read; the 16-bit values, byte 11 and the
// nine kept bytes are carried, never interpreted.
struct tdr_record {
    std::int32_t tag_id = 0;
    std::int32_t size = 0;
    std::uint16_t value8 = 0;
    std::uint8_t byte11 = 0;
    std::uint8_t byte_order = 0;
    std::uint16_t value13 = 0;
    std::int64_t size64 = 0;
    std::array<std::uint8_t, 9> kept{};

    // The 32-bit size when it is 0 or more, else the 64-bit size.
    std::int64_t effective_size() const { return size >= 0 ? size : size64; }
};

class tdr_stream {
public:
    // strict: a file that does not begin with "%%" is refused.
    explicit tdr_stream(int strict = 1);
    ~tdr_stream();
    tdr_stream(const tdr_stream&) = delete;
    tdr_stream& operator=(const tdr_stream&) = delete;

    // 0 on success, -1 on failure. A mode with reading needs an existing file.
    int open(const std::string& path, std::ios::openmode mode);
    // fopen's letters "r", "w", "+" and "a" (either case), anywhere in mode.
    int open(const std::string& path, const char* mode);

    // Status 0 to 3 (tdr_status_*), also kept in status.
    int read_header(bool skip_scan, bool restore);
    // The next record's tag id; size_out gets its effective size. A header
    // cut short leaves the stream failed with the values read so far; a
    // negative effective size is a corrupt header and fails the stream.
    int next_record(std::int64_t* size_out);
    // Moves forward by count bytes, 0 meaning the current record's data; a
    // negative count, or one past the largest offset, is refused.
    bool skip(std::int64_t count);
    // Copies the id's name into name (the current record's tag name when
    // null) and returns the id; an unknown id gives "UNKNOWN TAG ID: <id>"
    // and 3.
    int tag_name(int id, char* name = nullptr);
    // -1 when nothing is open, else 0.
    int close();

    // False once a read has failed or reached the end of the file.
    bool good() const { return file.good(); }

    tdr_record current;
    char name[10] = "TDR";
    char version[10] = "2.1";
    bool binary = true;
    char current_tag_name[50] = {};
    std::vector<std::string> comments;  // each with its newline
    std::string path;
    std::int64_t data_start = 0;
    std::int64_t record_data_position = 0;
    int status = 0;
    int access = tdr_access_closed;
    std::ios::openmode open_mode{};
    int byte_order = 0;
    std::fstream file;
    int strict;

private:
    bool read_header_line(std::string& line);
    bool ascii_ = false;
};

}  // namespace Orv::cad
