/*
 * Walks one level of chunks in a stream, decoding a header only when something asks for it. The
 * accessors go through load(), which moves position_ from the chunk's tag to its data; next() then
 * steps over the data to the following tag, and descend() hands out a second cursor over the
 * children. Cursors copied from one another share the stream but keep their own positions, so each
 * load() first puts the stream back where its cursor stands. An end_ of 0 means the range is
 * unbounded.
 */
#include "cad/kgf/KgfStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <istream>

namespace Orv::kgf {

static_assert(std::endian::native == std::endian::little, "chunk numbers are read as they are stored");

namespace {

// A fixed size that stands for "the rest of the range".
constexpr std::uint32_t kRestOfRange = 0xFFFFFFFFu;

struct fixed_tag {
    tag id;
    std::uint32_t size;
};

// Sorted by the unsigned tag value.
constexpr fixed_tag kFixedTags[] = {
    {make_tag("Colr"), 4}, {make_tag("Data"), kRestOfRange}, {make_tag("Fill"), 4}, {make_tag("Font"), 6},
    {make_tag("Idnr"), 4}, {make_tag("Scmn"), 8},            {make_tag("Size"), 4}, {make_tag("Styl"), 1},
};
// find_fixed() does a binary search, which needs this order; an entry added out of place fails the
// build.
static_assert(std::is_sorted(std::begin(kFixedTags), std::end(kFixedTags),
                             [](const fixed_tag& a, const fixed_tag& b) { return a.id < b.id; }));

// Null means the tag is followed by stored flags and a size.
const fixed_tag* find_fixed(tag id) {
    const auto it = std::lower_bound(std::begin(kFixedTags), std::end(kFixedTags), id,
                                     [](const fixed_tag& e, tag v) { return e.id < v; });
    return it != std::end(kFixedTags) && it->id == id ? it : nullptr;
}

constexpr unsigned char kSignatureTail[] = {'K', 'G', 'F', 0x0D, 0x0A, 0x1A, 0x0A};

// A file stream drops its buffer at every seek: a stream that already
// stands at the place keeps it.
void seek_to(std::istream& stream, std::int64_t position) {
    if (static_cast<std::int64_t>(stream.tellg()) != position) stream.seekg(position);
}

}  // namespace

file_iterator::file_iterator(std::istream& stream, std::int64_t start, std::int64_t length, bool signature)
    : stream_(&stream), position_(start), start_(start) {
    stream.clear();
    stream.seekg(0, std::ios::end);
    const std::int64_t stream_end = static_cast<std::int64_t>(stream.tellg());
    stream.clear();
    stream.seekg(start);
    if (signature) {
        unsigned char bytes[signature_size] = {};
        stream.read(reinterpret_cast<char*>(bytes), signature_size);
        if (!stream || (bytes[0] & 0x80u) == 0 || std::memcmp(bytes + 1, kSignatureTail, sizeof kSignatureTail) != 0) {
            throw not_kgf_error();
        }
        // The high bit of the first byte belongs to the signature and the low seven bits hold the
        // version: 0x81 gives version 1.
        version_ = bytes[0] & 0x7Fu;
        position_ = start + static_cast<std::int64_t>(signature_size);
    }
    // A length beyond the stream would let chunks pass the range test whose
    // data the stream does not hold: the range ends at the stream's end.
    if (length > 0 && (stream_end < 0 || length <= stream_end - start)) {
        end_ = start + length;
    } else {
        end_ = stream_end < 0 ? 0 : stream_end;
    }
    stream.seekg(position_);
}

file_iterator::file_iterator(std::istream& stream, std::int64_t start, std::int64_t length)
    : file_iterator(stream, start, length, true) {}

file_iterator::file_iterator(std::istream& stream, std::int64_t start, std::int64_t length, no_signature_t)
    : file_iterator(stream, start, length, false) {}

file_iterator& file_iterator::operator=(const file_iterator& other) {
    if (other.stream_ != stream_) throw std::runtime_error("cross-file iterator assign");
    position_ = other.position_;
    end_ = other.end_;
    header_ = other.header_;
    loaded_ = other.loaded_;
    version_ = other.version_;
    return *this;
}

void file_iterator::cut_short(std::int64_t tag_position) {
    position_ = tag_position;
    // A failed read leaves the fail bit set, and seekg does nothing until it is cleared.
    stream_->clear();
    stream_->seekg(tag_position);
    throw unexpected_eof_error();
}

// With the tag at 100, a sized chunk has its data at 110, an Idnr at 104. A Data chunk there in a
// range ending at 150 gets size 46. loaded_ is set last, so a fault leaves the chunk unloaded.
void file_iterator::load() {
    seek_to(*stream_, position_);
    if (loaded_) return;
    const std::int64_t tag_position = position_;
    std::uint32_t id = 0;
    stream_->read(reinterpret_cast<char*>(&id), sizeof id);
    if (!*stream_) cut_short(tag_position);
    position_ += 4;
    chunk_header h;
    h.id = id;
    if (const fixed_tag* fixed = find_fixed(id)) {
        if (fixed->size == kRestOfRange) {
            if (end_ == 0) throw structure_error();
            if (end_ < position_) cut_short(tag_position);
            h.size = static_cast<std::uint64_t>(end_ - position_);
        } else {
            h.size = fixed->size;
        }
    } else {
        unsigned char rest[6];
        stream_->read(reinterpret_cast<char*>(rest), sizeof rest);
        if (!*stream_) cut_short(tag_position);
        position_ += 6;
        h.flags = static_cast<std::uint16_t>(rest[0] | rest[1] << 8);
        std::uint32_t size = 0;
        std::memcpy(&size, rest + 2, sizeof size);
        h.size = size;
    }
    // position_ > end_ is tested first, so the subtraction cannot go negative and turn into a huge
    // unsigned value.
    if (end_ != 0 && (position_ > end_ || h.size > static_cast<std::uint64_t>(end_ - position_))) {
        cut_short(tag_position);
    }
    header_ = h;
    loaded_ = true;
}

const chunk_header& file_iterator::header() {
    load();
    return header_;
}

std::uint64_t file_iterator::size() { return header().size; }

void file_iterator::next() {
    load();
    position_ += static_cast<std::int64_t>(header_.size);
    seek_to(*stream_, position_);
    loaded_ = false;
}

file_iterator file_iterator::descend() {
    load();
    if (!kgf_record_has_children(header_.flags)) throw descend_error();
    // The copy is made after load(), so it starts at the data, where the first child's tag lies.
    // This cursor does not move, and its next() skips the whole chunk however far the children
    // were read.
    file_iterator children(*this);
    children.end_ = position_ + static_cast<std::int64_t>(header_.size);
    children.loaded_ = false;
    return children;
}

file_iterator file_iterator::end() const {
    file_iterator at_end(*this);
    at_end.position_ = end_;
    return at_end;
}

std::int64_t file_iterator::seek_within(std::int64_t offset, std::int64_t count) {
    load();
    if (end_ != 0 && position_ + offset + count >= end_) throw unexpected_eof_error();
    // load() has just put the stream at the chunk's data, so the offset counts from there and
    // repeated calls do not add up.
    stream_->seekg(offset, std::ios::cur);
    return count;
}

}  // namespace Orv::kgf
