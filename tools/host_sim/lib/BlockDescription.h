#pragma once
// Command-buffer blocks described as data (and as text), for the host to write.
//
// A description lists blocks by number (from 1), each with a type, a byte
// size, a record size and the records to write. Blocks between the listed
// numbers are added empty (type 0, no bytes). Writing a record raises the
// block's record count to at least its number unless a count is given.
//
// Text form, one directive a line ('#' starts a comment):
//   skeleton [<output buffer name>]
//       the fixed command-buffer layout: blocks 1 to 36, block 1 the 40-byte
//       command record, 2 the 776-byte settings record, 3 the 16-byte output
//       buffer name (default "<prefix>_O"), 9 a 3080-byte record, 18 one
//       int32 -1, 33 a one-byte block, the others empty
//   block <number> type=<t> size=<bytes> [record=<bytes>] [ring]
//       a block (record 0 or none: the byte size)
//   record <block> <record> <field>...
//       writes fields into a record; a field is @<offset>:<kind>=<value>
//       with kind i8 u8 i16 u16 i32 u32 i64 f32 f64 (numbers), text (a
//       zero-terminated text; "quoted" for spaces) or hex (pairs of digits)
//   count <block> <n>
//       the block's record count
// Errors throw std::runtime_error naming the line.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CIpcBuffer;

namespace Orv::HostSim {

struct BlockSpec {
    int number = 0;
    std::int32_t type = 0;
    std::uint32_t byteSize = 0;
    std::uint32_t recordSize = 0;  // 0: the byte size
    bool ring = false;
    std::map<int, std::vector<std::uint8_t>> records;  // by number from 1
    std::optional<std::int32_t> recordCount;

    std::uint32_t EffectiveRecordSize() const { return recordSize == 0 ? byteSize : recordSize; }
    // The record's bytes, made (zero, the record size) when missing.
    std::vector<std::uint8_t>& Record(int recordNumber);
};

class BlockDescription {
public:
    // The block of that number, made (empty) when missing.
    BlockSpec& Block(int number);
    const std::map<int, BlockSpec>& Blocks() const { return blocks_; }
    // Adds the fixed layout (see the text form).
    void AddSkeleton(const std::string& outputBufferName);
    // Applies the directives of a text (see above); `prefix` names the default
    // output buffer of "skeleton".
    void Parse(const std::string& text, const std::string& prefix);

    // Writes the blocks into the buffer under its lock: missing blocks are
    // added in number order; blocks that exist keep their layout and take the
    // records. Throws std::runtime_error when the lock or a record fails.
    void WriteTo(CIpcBuffer& buffer) const;

private:
    std::map<int, BlockSpec> blocks_;
};

// "<prefix>_O": fits the 16 bytes of block 3.
std::string DefaultOutputBufferName(const std::string& prefix);

}  // namespace Orv::HostSim
