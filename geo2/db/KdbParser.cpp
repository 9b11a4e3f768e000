/*
 * Turns a kdb stream into a filled coordinate manager. The path runs from opening the file,
 * through the section table to section 33, whose bytes are read whole and indexed by record key,
 * to the builders that fill the manager from that index. The stream reader keeps its own position
 * and checks it against the stated size before each read, so the section must be located before
 * its body is read. The payload helpers take a record from the index and tolerate one shorter than
 * its layout.
 */
#include "geo2/db/KdbParser.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "foundation/bytes/CheckedBuffer.h"
#include "foundation/files/WidePath.h"
#include "foundation/records/DefinitionRecords.h"
#include "foundation/text/Utf.h"
#include "geo2/db/KdbBuilders.h"
#include "geo2/db/KdbRecords.h"
#include "geo2/grids/GeoError.h"

namespace Orv::geo2::db {

// The bytes are combined low byte first, so the result does not depend on the host's byte order.
// The subtraction cannot wrap, because position_ only advances after a check that it stays within
// size_.
std::uint32_t read_stream::read_u32() {
    if (size_ - position_ < 4) throw end_of_stream_read_error();
    unsigned char b[4];
    if (!in_.read(reinterpret_cast<char*>(b), 4)) throw end_of_stream_read_error();
    position_ += 4;
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

read_stream::section_header read_stream::read_section_header() {
    if (size_ - position_ < 8) throw end_of_stream_read_error();
    section_header header{};
    header.id = read_u32();
    header.length = read_u32();
    return header;
}

// The size check comes first because a seek past the end of a file can succeed. Comparing with the
// remainder also avoids the overflow that position_ + n could have.
void read_stream::skip(std::uint64_t n) {
    if (n > size_ - position_) throw end_of_stream_read_error();
    if (!in_.seekg(static_cast<std::streamoff>(n), std::ios::cur)) throw end_of_stream_read_error();
    position_ += n;
}

std::vector<std::uint8_t> read_stream::read_bytes(std::uint64_t n) {
    // Checked before the allocation, so a damaged length cannot request more memory than the
    // stream has bytes left.
    if (n > size_ - position_) throw array_read_error();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    // A stream shorter than its stated size holds no whole array either.
    if (n != 0 && !in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n)))
        throw array_read_error();
    position_ += n;
    return bytes;
}

section_location find_section(read_stream& stream) {
    try {
        const std::uint32_t count = stream.read_u32();
        for (std::uint32_t i = 0; i < count; ++i) {
            const read_stream::section_header header = stream.read_section_header();
            // The first match wins. With a 100-byte section ahead of it, the body starts at 4 + 8
            // + 100 + 8 = 120.
            if (header.id == kdb_section_id) return {stream.position(), header.length};
            stream.skip(header.length);
        }
    } catch (const end_of_stream_read_error&) {
    }
    return {};
}

record_index::record_index(std::vector<std::uint8_t> section) : section_(std::move(section)) {
    // Reads the member, since the parameter has been moved from.
    read_checked_buffer in(section_);
    try {
        for (;;) {
            const std::uint32_t length = in.read_u32();
            in.read_u8();  // flag
            const std::uint32_t key = in.read_u32();
            // A payload that runs past the section is not indexed, so no
            // reader of it can go beyond the buffer.
            if (key != 0 && length <= in.remaining()) records_[key].push_back({in.position(), length});
            // Four more bytes follow each payload: a 16-byte payload in the first record starts at
            // 9 and the next header at 29. The sum is 64-bit so that a length near the 32-bit
            // limit cannot wrap to a small skip.
            in.skip(std::uint64_t{length} + 4);
        }
    } catch (const end_of_buffer_read_error&) {
        // The record list ends at the first header or skip that does not fit.
    }
}

std::optional<record_ref> first_record(const record_index& index, std::uint32_t key) {
    const auto it = index.records().find(key);
    if (it == index.records().end() || it->second.empty()) return std::nullopt;
    return it->second.front();
}

// Bytes beyond `size` are dropped; a 24-byte payload copied into 32 leaves the last 8 zero.
void copy_payload(const record_index& index, const record_ref& record, void* out, std::size_t size) {
    const std::span<const std::uint8_t> payload = index.payload(record);
    const std::size_t n = std::min(size, payload.size());
    if (n != 0) std::memcpy(out, payload.data(), n);
    if (n < size) std::memset(static_cast<std::uint8_t*>(out) + n, 0, size - n);
}

std::string payload_text(const record_index& index, const record_ref& record, std::size_t offset,
                         std::size_t span) {
    const std::span<const std::uint8_t> payload = index.payload(record);
    if (offset >= payload.size()) return {};
    // Clamped to the payload without forming offset + span: offset 12 and span 32 in a 20-byte
    // payload end at 20.
    const std::size_t end = offset + std::min(span, payload.size() - offset);
    const auto* first = reinterpret_cast<const char*>(payload.data() + offset);
    const auto* last = reinterpret_cast<const char*>(payload.data() + end);
    return std::string(first, std::find(first, last, '\0'));
}

double payload_dms_degrees(const record_index& index, const record_ref& record, std::size_t offset) {
    const std::span<const std::uint8_t> payload = index.payload(record);
    // Zero-filled as a short payload reads; no letter is no hemisphere sign.
    sDmsAngle angle;
    angle.hemisphere = '\0';
    if (offset < payload.size())
        std::memcpy(&angle, payload.data() + offset, std::min(sizeof angle, payload.size() - offset));
    return DmsToAngle(angle);
}

record_index read_record_index(read_stream& stream) {
    const section_location section = find_section(stream);
    // Zero length stands for both a section not found and an empty one.
    if (section.length == 0) throw geo_error("kdb parser - no P2/94 record available");
    // Relies on find_section having left the stream at the body.
    return record_index(stream.read_bytes(section.length));
}

std::unique_ptr<kdb_parser> kdb_parser::read_file(const std::u16string& path, bool rebuild) {
    std::ifstream in;
    try {
        const std::string narrow = path_to_narrow(path);
        // A NUL inside the path would cut it short when opened as a C string and could name
        // another file.
        if (!narrow.empty() && narrow.find('\0') == std::string::npos) in.open(narrow, std::ios::binary);
    } catch (const utf_encoding_error&) {
    }
    if (!in.is_open()) throw geo_error("kdb parser - could not open file stream");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, which must not reach the unsigned size.
    if (size < 0 || !in) throw geo_error("kdb parser - could not open file stream");
    read_stream stream(in, static_cast<std::uint64_t>(size));
    return read_records(stream, rebuild);
}

std::unique_ptr<kdb_parser> kdb_parser::read_records(read_stream& stream, bool rebuild) {
    const record_index index = read_record_index(stream);
    coordinate_manager manager;
    // Without a geodetic datum record no builder runs, and the parser holds a default manager.
    if (index.contains(key_geodetic_datum)) init(index, &manager, rebuild);
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<kdb_parser>(new kdb_parser(std::move(manager)));
}

}  // namespace Orv::geo2::db
