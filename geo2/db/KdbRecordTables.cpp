/*
 * Finds section 33 in a kdb file and copies its keyed records, uninterpreted, into a map. The
 * reader measures the file first and then moves strictly forward: find_section_33 steps from
 * section header to section header, and read_records continues from where it stopped. The two
 * share one file_reader, so they must run in that order. Each length taken from the file is
 * compared with the bytes left before it is used to skip or allocate.
 */
#include "geo2/db/KdbRecordTables.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "foundation/files/WidePath.h"
#include "geo2/db/KdbParser.h"

namespace Orv::geo2::db {

namespace {

// A file read with its position kept, so that every length can be checked
// against what is left before anything is read or allocated.
class file_reader {
public:
    explicit file_reader(std::FILE* file) : file_(file) {
        if (fseeko(file_, 0, SEEK_END) == 0) {
            const off_t end = ftello(file_);
            size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        }
        // Measuring leaves the file at its end. If measuring failed, size_ stays 0 and every read
        // of at least one byte is refused.
        fseeko(file_, 0, SEEK_SET);
    }

    std::uint64_t position() const { return position_; }
    std::uint64_t size() const { return size_; }

    bool read(void* out, std::size_t n) {
        // The min keeps the unsigned subtraction from wrapping should position_ ever exceed size_.
        if (n > size_ - std::min(position_, size_) || std::fread(out, 1, n, file_) != n) return false;
        position_ += n;
        return true;
    }
    bool read_u32(std::uint32_t& value) {
        unsigned char b[4];
        if (!read(b, 4)) return false;
        // Built byte by byte, so the result does not depend on the host's byte order: 01 02 00 00
        // gives 513.
        value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        return true;
    }
    bool skip(std::uint64_t n) {
        if (n > size_ - std::min(position_, size_)) return false;
        if (fseeko(file_, static_cast<off_t>(n), SEEK_CUR) != 0) return false;
        position_ += n;
        return true;
    }

private:
    std::FILE* file_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

// The body of section 33: its start and its stated length.
bool find_section_33(file_reader& in, std::uint64_t& length) {
    std::uint32_t count = 0;
    if (!in.read_u32(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        std::uint32_t section_length = 0;
        if (!in.read_u32(id) || !in.read_u32(section_length)) return false;
        if (id == kdb_section_id) {
            length = section_length;
            return true;
        }
        // The stated length leaves out the 8 header bytes already read, so this lands on the next
        // section's id.
        if (!in.skip(section_length)) return false;
    }
    return false;
}

void read_records(file_reader& in, std::uint64_t length, kdb_record_tables& tables) {
    const std::uint64_t end = std::min(in.position() + length, in.size());
    // The first test guards the subtraction. A payload may end exactly at the section's end with
    // its trailer beyond it; the position then passes end and the loop stops.
    while (in.position() <= end && end - in.position() >= kdb_record_header_size) {
        std::uint32_t payload_length = 0;
        std::uint8_t flag = 0;
        std::uint32_t key = 0;
        if (!in.read_u32(payload_length) || !in.read(&flag, 1) || !in.read_u32(key)) return;
        if (payload_length > end - in.position()) return;
        // Key 0 marks a record that is not kept; its payload and 4-byte trailer are stepped over
        // together.
        if (key == 0) {
            if (!in.skip(std::uint64_t{payload_length} + 4)) return;
            continue;
        }
        std::vector<std::uint8_t> payload(payload_length);
        if (payload_length != 0 && !in.read(payload.data(), payload_length)) return;
        // Stored before the trailer is read, so a file cut right after a payload still yields that
        // record.
        tables[key].push_back(std::move(payload));
        std::uint32_t trailer = 0;
        if (!in.read_u32(trailer)) return;
    }
}

}  // namespace

bool read_kdb_record_tables(const std::u16string& path, kdb_record_tables& tables) {
    const unique_file file = open_file_wide(path, "rb");
    if (!file) return false;
    file_reader in(file.get());
    std::uint64_t length = 0;
    if (!find_section_33(in, length)) return false;
    // Cleared only now, so a missing file or section leaves the caller's tables as they were.
    tables.clear();
    // A failed allocation answers false, with the records read until then still in the tables.
    try {
        read_records(in, length, tables);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace Orv::geo2::db
