/*
 * Reads a line-based description into blocks_ and writes it to a command buffer. Parse splits each
 * line with Words and runs its directive at once, so order matters: a block has to exist before
 * its record and count lines. Number, Put and PutField turn field text into bytes and check both
 * value range and record end, and failures throw with the line number. WriteTo then adds the
 * blocks the buffer does not have yet and fills records and counts under the buffer's lock.
 */
#include "tools/host_sim/lib/BlockDescription.h"

#include "driver/ipc/IpcBuffer.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace Orv::HostSim {
namespace {

// Splits a line into words; "double quotes" keep spaces, \" and \\ escape.
std::vector<std::string> Words(const std::string& line, int lineNumber) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size()) {
                word += line[++i];
            } else if (c == '"') {
                // A closing quote does not end the word, so @0:text="a b" stays one field.
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        // Outside quotes a # ends the line, even in the middle of a word.
        if (c == '#') break;
        if (std::isspace(static_cast<unsigned char>(c))) {
            // inWord decides, not the word's length, so that "" gives an empty word.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"')
            quoted = true;
        else
            word += c;
    }
    if (quoted) throw std::runtime_error("line " + std::to_string(lineNumber) + ": unterminated quote");
    if (inWord) words.push_back(word);
    return words;
}

[[noreturn]] void Fail(int line, const std::string& what) {
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

template <typename T>
T Number(const std::string& text, int line) {
    T value{};
    const char* end = text.data() + text.size();
    std::from_chars_result r{};
    if constexpr (std::is_integral_v<T>) {
        int base = 10;
        const char* begin = text.data();
        bool negative = false;
        // Sign and 0x are taken off by hand because from_chars accepts no prefix: -0x10 is read as
        // 16 in base 16 and then negated to -16.
        if (begin != end && *begin == '-') {
            negative = true;
            ++begin;
        }
        if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
            begin += 2;
            base = 16;
        }
        // Parsed in a wide signed type so that T's limits can be tested before the cast: 300 for a
        // u8 is reported as out of range and not wrapped to 44.
        long long wide = 0;
        r = std::from_chars(begin, end, wide, base);
        if (negative) wide = -wide;
        if (r.ec == std::errc() && r.ptr == end &&
            (wide < static_cast<long long>(std::numeric_limits<T>::min()) ||
             (wide > 0 && static_cast<unsigned long long>(wide) > static_cast<unsigned long long>(std::numeric_limits<T>::max()))))
            Fail(line, "'" + text + "' is out of range");
        value = static_cast<T>(wide);
    } else {
        r = std::from_chars(text.data(), end, value);
    }
    // The parse must reach the end of the text, so trailing characters as in 12a are refused.
    if (text.empty() || r.ec != std::errc() || r.ptr != end) Fail(line, "'" + text + "' is not a number");
    return value;
}

template <typename T>
void Put(std::vector<std::uint8_t>& record, std::size_t offset, T value, int line) {
    // The offset is tested first so that the subtraction cannot wrap. In a 16-byte record an i32
    // at 12 fits, while at 13 only 3 bytes are left and it fails.
    if (offset > record.size() || sizeof(T) > record.size() - offset)
        Fail(line, "the field at " + std::to_string(offset) + " passes the record's end");
    std::memcpy(record.data() + offset, &value, sizeof value);
}

void PutField(std::vector<std::uint8_t>& record, const std::string& field, int line) {
    // @<offset>:<kind>=<value>
    const std::size_t colon = field.find(':'), equals = field.find('=');
    // Only the first colon and the first equals sign separate, so a text value may contain both.
    if (field.empty() || field[0] != '@' || colon == std::string::npos || equals == std::string::npos || equals < colon)
        Fail(line, "a field is @<offset>:<kind>=<value>, not '" + field + "'");
    const std::size_t offset = Number<std::uint32_t>(field.substr(1, colon - 1), line);
    const std::string kind = field.substr(colon + 1, equals - colon - 1);
    const std::string value = field.substr(equals + 1);
    if (kind == "i8") Put(record, offset, Number<std::int8_t>(value, line), line);
    else if (kind == "u8") Put(record, offset, Number<std::uint8_t>(value, line), line);
    else if (kind == "i16") Put(record, offset, Number<std::int16_t>(value, line), line);
    else if (kind == "u16") Put(record, offset, Number<std::uint16_t>(value, line), line);
    else if (kind == "i32") Put(record, offset, Number<std::int32_t>(value, line), line);
    else if (kind == "u32") Put(record, offset, Number<std::uint32_t>(value, line), line);
    else if (kind == "i64") Put(record, offset, Number<std::int64_t>(value, line), line);
    else if (kind == "f32") Put(record, offset, Number<float>(value, line), line);
    else if (kind == "f64") Put(record, offset, Number<double>(value, line), line);
    else if (kind == "text") {
        // The terminator counts too: 15 characters need 16 bytes.
        if (offset > record.size() || value.size() + 1 > record.size() - offset)
            Fail(line, "the text at " + std::to_string(offset) + " passes the record's end");
        std::memcpy(record.data() + offset, value.c_str(), value.size() + 1);
    } else if (kind == "hex") {
        if (value.size() % 2 != 0) Fail(line, "hex needs pairs of digits");
        // Each pair becomes one byte, in the order written: 0aff at offset 4 puts 0x0a at 4 and
        // 0xff at 5.
        for (std::size_t i = 0; i < value.size(); i += 2)
            Put(record, offset + i / 2, static_cast<std::uint8_t>(Number<std::uint32_t>("0x" + value.substr(i, 2), line)),
                line);
    } else {
        Fail(line, "unknown field kind '" + kind + "'");
    }
}

int BlockNumber(const std::string& text, int line) {
    const int n = Number<int>(text, line);
    // The upper bound also limits WriteTo, which adds an empty block for each gap below the
    // highest number.
    if (n < 1 || n > 100000) Fail(line, "block numbers run from 1");
    return n;
}

}  // namespace

std::string DefaultOutputBufferName(const std::string& prefix) { return prefix + "_O"; }

std::vector<std::uint8_t>& BlockSpec::Record(int recordNumber) {
    auto& bytes = records[recordNumber];
    // A record made before the size changed is fitted to the present size: added bytes are 0,
    // surplus ones are cut and the rest is kept.
    if (bytes.size() != EffectiveRecordSize()) bytes.resize(EffectiveRecordSize(), 0);
    return bytes;
}

BlockSpec& BlockDescription::Block(int number) {
    // Creates the block when it is missing, which is why Parse checks blocks_.count before calling
    // this for record and count lines.
    BlockSpec& b = blocks_[number];
    b.number = number;
    return b;
}

void BlockDescription::AddSkeleton(const std::string& outputBufferName) {
    // With its terminator the name has to fit the 16 bytes of block 3.
    if (outputBufferName.size() > 15)
        throw std::runtime_error("the output buffer name \"" + outputBufferName + "\" is longer than 15 characters");
    for (int n = 1; n <= 36; ++n) {
        BlockSpec& b = Block(n);
        b.type = n;
    }
    auto sized = [&](int n, std::uint32_t size) {
        BlockSpec& b = Block(n);
        b.byteSize = size;
        b.recordSize = size;
        // Makes one zeroed record, so that WriteTo has something to write and, without an explicit
        // count, brings the count to at least 1.
        b.Record(1);
    };
    sized(1, 40);
    sized(2, 776);
    sized(3, 16);
    std::memcpy(Block(3).Record(1).data(), outputBufferName.c_str(), outputBufferName.size() + 1);
    sized(9, 3080);
    sized(18, 4);
    const std::int32_t minusOne = -1;
    std::memcpy(Block(18).Record(1).data(), &minusOne, sizeof minusOne);
    Block(33).byteSize = 1;
    Block(33).recordSize = 1;
}

void BlockDescription::Parse(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so messages match the lines of the text.
        ++number;
        const std::vector<std::string> w = Words(line, number);
        if (w.empty()) continue;
        if (w[0] == "skeleton") {
            if (w.size() > 2) Fail(number, "skeleton takes at most an output buffer name");
            try {
                AddSkeleton(w.size() == 2 ? w[1] : DefaultOutputBufferName(prefix));
            } catch (const std::runtime_error& e) {
                Fail(number, e.what());
            }
        } else if (w[0] == "block") {
            if (w.size() < 2) Fail(number, "block <number> type=<t> size=<bytes> [record=<bytes>] [ring]");
            BlockSpec& b = Block(BlockNumber(w[1], number));
            // A block line resets records, ring and record size, but type, byte size and count
            // stay unless given: after skeleton, "block 5 size=64" still has type 5.
            b.records.clear();
            b.ring = false;
            b.recordSize = 0;
            for (std::size_t i = 2; i < w.size(); ++i) {
                const std::string& a = w[i];
                if (a == "ring") b.ring = true;
                else if (a.rfind("type=", 0) == 0) b.type = Number<std::int32_t>(a.substr(5), number);
                else if (a.rfind("size=", 0) == 0) b.byteSize = Number<std::uint32_t>(a.substr(5), number);
                else if (a.rfind("record=", 0) == 0) b.recordSize = Number<std::uint32_t>(a.substr(7), number);
                else Fail(number, "unknown block attribute '" + a + "'");
            }
            if (b.ring && (b.EffectiveRecordSize() == 0 || b.byteSize < b.EffectiveRecordSize()))
                Fail(number, "a ring block needs room for one record");
        } else if (w[0] == "record") {
            if (w.size() < 4) Fail(number, "record <block> <record> <field>...");
            const int blockNumber = BlockNumber(w[1], number);
            if (!blocks_.count(blockNumber)) Fail(number, "block " + w[1] + " is not described");
            BlockSpec& b = Block(blockNumber);
            const int r = Number<int>(w[2], number);
            // Multiplied in 64 bits so that a large record number cannot wrap. In a 64-byte block
            // of 16-byte records, record 4 ends at 64 and fits, while record 5 would end at 80.
            if (r < 1 || static_cast<std::uint64_t>(r) * b.EffectiveRecordSize() > b.byteSize)
                Fail(number, "record " + w[2] + " does not lie in block " + w[1]);
            std::vector<std::uint8_t>& bytes = b.Record(r);
            // Fields are applied left to right onto what the record already holds, so a later one
            // overwrites an earlier one.
            for (std::size_t i = 3; i < w.size(); ++i) PutField(bytes, w[i], number);
        } else if (w[0] == "count") {
            if (w.size() != 3) Fail(number, "count <block> <n>");
            const int blockNumber = BlockNumber(w[1], number);
            if (!blocks_.count(blockNumber)) Fail(number, "block " + w[1] + " is not described");
            Block(blockNumber).recordCount = Number<std::int32_t>(w[2], number);
        } else {
            Fail(number, "unknown directive '" + w[0] + "'");
        }
    }
}

void BlockDescription::WriteTo(CIpcBuffer& buffer) const {
    // Thrown before the try, so a lock that was not obtained is not released.
    if (!buffer.Lock()) throw std::runtime_error("the command buffer " + buffer.GetName() + " could not be locked");
    try {
        MultiIPCBuffer& b = buffer.Buffer();
        const int last = blocks_.empty() ? 0 : blocks_.rbegin()->first;
        // Blocks the buffer already has keep their layout. Numbers not described get an empty
        // block, so that block n sits at index n-1: with 1 and 4 described, 2 and 3 are filled in.
        for (int n = b.GetBlockCount() + 1; n <= last; ++n) {
            const auto it = blocks_.find(n);
            if (it == blocks_.end()) {
                b.AddBlock(0, 0, 0);
            } else if (it->second.ring) {
                b.AddRingBlock(it->second.type, it->second.byteSize, it->second.recordSize);
            } else {
                b.AddBlock(it->second.type, it->second.byteSize, it->second.EffectiveRecordSize());
            }
        }
        for (const auto& [n, spec] : blocks_) {
            int highest = 0;
            for (const auto& [r, bytes] : spec.records) {
                if (!buffer.WriteRecord(n, r, bytes.data(), bytes.size()))
                    throw std::runtime_error("record " + std::to_string(r) + " of block " + std::to_string(n) +
                                             " does not lie in the block");
                highest = std::max(highest, r);
            }
            // An explicit count wins, even when lower than the records written. Otherwise the
            // count is only raised, to the highest record number: records 1 and 3 give 3 when it
            // was lower.
            if (spec.recordCount)
                b.SetRecordCount(n - 1, *spec.recordCount);
            else if (highest > b.GetRecordCount(n - 1))
                b.SetRecordCount(n - 1, highest);
        }
    } catch (...) {
        // Releases the lock on failure as well; blocks and records written so far stay in the
        // buffer.
        buffer.Unlock();
        throw;
    }
    buffer.Unlock();
}

}  // namespace Orv::HostSim
