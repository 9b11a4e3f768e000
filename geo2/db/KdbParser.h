#pragma once
// Reader of kdb coordinate database files: the section table, section 33
// with its records, and the index of those records by key. The payload
// layouts are in KdbRecords.h.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <utility>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "geo2/manager/CoordinateManager.h"

namespace Orv {

class end_of_stream_read_error : public std::runtime_error {
public:
    end_of_stream_read_error() : std::runtime_error("read_stream: read past end of stream") {}
};

}  // namespace Orv

namespace Orv::geo2::db {

inline constexpr std::uint32_t kdb_section_id = 33;
// u32 payload length, u8 flag, u32 key.
inline constexpr std::size_t kdb_record_header_size = 9;

// A stream of known size read with checks against that size.
class read_stream {
public:
    struct section_header {
        std::uint32_t id;
        std::uint32_t length;
    };

    read_stream(std::istream& in, std::uint64_t size) : in_(in), size_(size) {}

    std::uint64_t position() const { return position_; }
    std::uint64_t size() const { return size_; }

    std::uint32_t read_u32();
    section_header read_section_header();
    void skip(std::uint64_t n);
    // The next n bytes; Orv::array_read_error when they run past the end.
    std::vector<std::uint8_t> read_bytes(std::uint64_t n);

private:
    std::istream& in_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
};

struct section_location {
    std::uint64_t offset = 0;   // of the body
    std::uint32_t length = 0;
};

// Section 33 of the table at the stream's position, the stream left at its
// body; {0, 0} when the table ends or runs out first.
section_location find_section(read_stream& stream);

// One record's payload in the section buffer. Only payloads that lie wholly
// inside the section are indexed.
struct record_ref {
    std::size_t position = 0;
    std::uint32_t length = 0;
};

// The records of section 33 by key, in file order, over the section bytes it owns.
class record_index {
public:
    using record_map = std::map<std::uint32_t, std::vector<record_ref>>;

    record_index() = default;
    explicit record_index(std::vector<std::uint8_t> section);

    const record_map& records() const { return records_; }
    bool contains(std::uint32_t key) const { return records_.count(key) != 0; }
    const std::vector<std::uint8_t>& section() const { return section_; }
    std::span<const std::uint8_t> payload(const record_ref& record) const {
        return {section_.data() + record.position, record.length};
    }

private:
    std::vector<std::uint8_t> section_;
    record_map records_;
};

std::optional<record_ref> first_record(const record_index& index, std::uint32_t key);

// The payload copied into `size` bytes at `out`, zero-filled when shorter.
void copy_payload(const record_index& index, const record_ref& record, void* out, std::size_t size);
template <class Layout>
Layout payload_as(const record_index& index, const record_ref& record) {
    Layout layout;
    copy_payload(index, record, &layout, sizeof layout);
    return layout;
}
// The text field at `offset` up to its first NUL, read within the field's
// span and the payload: a text without NUL ends at its span.
std::string payload_text(const record_index& index, const record_ref& record, std::size_t offset,
                         std::size_t span);
// The degree-minute-second field at `offset`, in degrees.
double payload_dms_degrees(const record_index& index, const record_ref& record, std::size_t offset);

// Section 33 of the stream read and indexed. geo_error "kdb parser - no
// P2/94 record available" without a non-empty section 33;
// Orv::array_read_error when the section runs past the stream's end.
record_index read_record_index(read_stream& stream);

class kdb_parser {
public:
    virtual ~kdb_parser() = default;

    // geo_error "kdb parser - could not open file stream" when the file does not open.
    static std::unique_ptr<kdb_parser> read_file(const std::u16string& path, bool rebuild);
    static std::unique_ptr<kdb_parser> read_records(read_stream& stream, bool rebuild);

    const coordinate_manager& manager() const { return manager_; }
    coordinate_manager& manager() { return manager_; }

private:
    explicit kdb_parser(coordinate_manager manager) : manager_(std::move(manager)) {}

    coordinate_manager manager_;
};

}  // namespace Orv::geo2::db
