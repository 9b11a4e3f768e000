#include "geo2/db/CrsReference.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "foundation/archive/Archive.h"
#include "foundation/archive/ByteVectorArchive.h"
#include "foundation/files/WidePath.h"
#include "foundation/text/Utf.h"
#include "geo2/db/KdbParser.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/manager/CrsCatalogue.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2 {

namespace {

// WKT files are small; a larger file is not one.
constexpr std::uintmax_t kMaxWktFileBytes = 1024 * 1024;

std::string trimmed(const std::string& text) {
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && space(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && space(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// KEYWORD[ ... ] with an upper-case keyword, as every WKT object begins.
bool looks_like_wkt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (std::isupper(static_cast<unsigned char>(text[i])) || text[i] == '_' ||
                               std::isdigit(static_cast<unsigned char>(text[i]))))
        ++i;
    return i > 0 && i < text.size() && (text[i] == '[' || text[i] == '(') &&
           (text.back() == ']' || text.back() == ')');
}

// The WKT text a plain file holds; empty for anything else.
std::string wkt_file_text(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || ec) return {};
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxWktFileBytes) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string content = trimmed(std::string(std::istreambuf_iterator<char>(in), {}));
    return looks_like_wkt(content) ? content : std::string();
}

bool holds_bracket(const std::string& text) { return text.find('[') != std::string::npos; }

// The catalogue has no lock of its own; callers of this function may be on
// several threads (the project settings reload on their watcher's).
std::string normalised(const std::string& text, int flag) {
    static std::mutex guard;
    const std::lock_guard<std::mutex> lock(guard);
    return CrsCatalogue::instance().normalise_and_register(text, flag);
}

}  // namespace

std::string crs_reference_to_wkt(const std::u16string& reference, int flag) {
    try {
        // A reference that is WKT text itself.
        const std::string text = trimmed(utf16_to_utf8(reference));
        if (text.empty()) return {};
        if (looks_like_wkt(text)) return normalised(text, flag);

        // The status is asked with an error code: a path whose status
        // cannot be read (a link loop, a name too long) is as good as absent.
        const std::filesystem::path path(path_to_narrow(reference));
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::status(path, ec);
        if (ec || status.type() == std::filesystem::file_type::not_found ||
            status.type() == std::filesystem::file_type::none)
            return {};

        std::string wkt = db::read_embedded_wkt(reference);
        if (!holds_bracket(wkt)) wkt = db::kdb_file_to_wkt(reference);
        if (!holds_bracket(wkt)) wkt = wkt_file_text(path);
        return wkt.empty() ? std::string() : normalised(wkt, flag);
    } catch (const std::exception&) {
        // The manager's preparation or the writer failed on what a file
        // held: no WKT, as for any other unreadable reference.
        return {};
    }
}

}  // namespace Orv::geo2

namespace Orv::geo2::db {

namespace {

// The n-th payload into `size` bytes at `out`, zero-filled first.
bool copy_fixed(const kdb_record_tables& tables, std::uint32_t key, std::size_t n, void* out, std::size_t size) {
    try {
        const auto it = tables.find(key);
        if (it == tables.end() || n >= it->second.size()) return false;
        const std::vector<std::uint8_t>& payload = it->second[n];
        if (payload.empty() || payload.size() > size) return false;
        std::memset(out, 0, size);
        std::memcpy(out, payload.data(), payload.size());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool copy_record(const kdb_record_tables& tables, std::uint32_t key, std::size_t n, embedded_object_id& record) {
    return copy_fixed(tables, key, n, &record, sizeof record);
}

bool copy_record(const kdb_record_tables& tables, std::uint32_t key, std::size_t n, embedded_object_index& record) {
    return copy_fixed(tables, key, n, &record, sizeof record);
}

bool copy_record(const kdb_record_tables& tables, std::uint32_t key, std::size_t n, embedded_object_chunk& record) {
    return copy_fixed(tables, key, n, &record, sizeof record);
}

template <class Record>
std::vector<Record> copy_records(const kdb_record_tables& tables, std::uint32_t key) {
    std::vector<Record> out;
    try {
        const auto it = tables.find(key);
        if (it == tables.end()) return out;
        for (const std::vector<std::uint8_t>& payload : it->second) {
            if (payload.empty() || payload.size() > sizeof(Record)) continue;
            Record record;
            std::memset(&record, 0, sizeof record);
            std::memcpy(&record, payload.data(), payload.size());
            out.push_back(record);
        }
    } catch (const std::exception&) {
        // The list ends where it stands.
    }
    return out;
}

template std::vector<embedded_object_id> copy_records(const kdb_record_tables&, std::uint32_t);
template std::vector<embedded_object_index> copy_records(const kdb_record_tables&, std::uint32_t);
template std::vector<embedded_object_chunk> copy_records(const kdb_record_tables&, std::uint32_t);

std::string extract_embedded_wkt(kdb_record_tables tables) {
    const std::size_t ids = copy_records<embedded_object_id>(tables, key_embedded_object_id).size();
    const std::size_t entries = copy_records<embedded_object_index>(tables, key_embedded_object_index).size();
    const std::vector<embedded_object_chunk> usable =
        copy_records<embedded_object_chunk>(tables, key_embedded_object_chunk);
    const std::size_t chunks = usable.size();
    if (ids == 0 || entries == 0 || chunks == 0) return {};

    embedded_object_id first{};
    if (!copy_record(tables, key_embedded_object_id, 0, first)) return {};
    const std::uint32_t id = first.object_id;

    // The chunk searches go from record 0 up: the first record of a
    // (object, chunk) pair answers, unless a record before it fails to copy.
    std::size_t first_failure = chunks;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> chunk_at;
    std::vector<embedded_object_chunk> chunk_records(chunks);
    for (std::size_t i = 0; i < chunks; ++i) {
        if (!copy_record(tables, key_embedded_object_chunk, i, chunk_records[i])) {
            first_failure = i;
            break;
        }
        chunk_at.emplace(std::make_pair(chunk_records[i].object_id, chunk_records[i].chunk_number), i);
    }

    // Repeated index entries repeat the object in the blob, and the archive
    // reads only its start: beyond all the chunk data of the file nothing
    // more is kept, so that a file of many entries cannot make it huge.
    std::size_t blob_limit = 0;
    for (const embedded_object_chunk& c : usable) blob_limit += std::min<std::size_t>(c.data_length, embedded_chunk_capacity);
    std::vector<std::uint8_t> blob;
    for (std::size_t e = 0; e < entries; ++e) {
        embedded_object_index entry{};
        if (!copy_record(tables, key_embedded_object_index, e, entry)) return {};
        if (entry.object_id != id) continue;
        for (std::uint32_t c = 0; c < entry.chunk_count; ++c) {
            const auto found = chunk_at.find({id, c});
            if (found == chunk_at.end() || found->second >= first_failure) return {};
            const embedded_object_chunk& chunk = chunk_records[found->second];
            // A chunk stating more than it can hold is broken: no guessing
            // which of its bytes belong to the text.
            if (chunk.data_length > embedded_chunk_capacity) return {};
            if (blob.size() < blob_limit) blob.insert(blob.end(), chunk.data, chunk.data + chunk.data_length);
        }
    }

    ByteVectorArchive archive(blob);
    try {
        std::string content_type;
        archive.ReadString(content_type);
        std::uint32_t version = 0;
        archive.ReadUInt32(version);
        if (content_type != embedded_wkt_content_type || version == 0) return {};
        std::uint32_t length = 0;
        archive.ReadUInt32(length);
        if (length == 0) return {};
        if (length > archive.BytesRemaining()) archive.Error(kArchiveErrorCode, kArchiveOutsideBlockText);
        std::string text(length, '\0');
        archive.ReadBytes(text.data(), static_cast<std::int32_t>(length));
        return text;
    } catch (const IArchiveException& e) {
        return e.message();
    }
}

std::string read_embedded_wkt(const std::u16string& path) {
    try {
        kdb_record_tables tables;
        // A file that cannot be read leaves what was read before the failure.
        (void)read_kdb_record_tables(path, tables);
        return extract_embedded_wkt(tables);
    } catch (const std::exception&) {
        return {};
    }
}

std::string kdb_file_to_wkt(const std::u16string& path) {
    coordinate_manager result;
    coordinate_manager held;
    try {
        const std::unique_ptr<kdb_parser> parser = kdb_parser::read_file(path, false);
        held = parser->manager();
    } catch (const std::exception&) {
        return {};
    }
    result = std::move(held);
    result.prepare();
    wkt::wkt_writer writer(1);
    return writer.manager_wkt(result, false);
}

}  // namespace Orv::geo2::db
