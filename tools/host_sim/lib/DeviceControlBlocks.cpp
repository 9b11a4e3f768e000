/*
 * Turns device commands and their grid rows into the bytes a host writes, and notification records
 * back into fields and one line of text. On the way out, SetDeviceCommand stores in a
 * BlockDescription what DeviceCommandBytes builds from a header and the rows of PackDeviceRows. On
 * the way in, FormatDeviceNotification prints what ReadDeviceNotification gathers through a
 * Reader, which throws at the first field that does not fit. PutRow and ReadRow spell out the same
 * row layout field by field, so a change to one needs the same change in the other. Numbers are
 * copied as they lie in memory, in the machine's own byte order.
 */
#include "tools/host_sim/lib/DeviceControlBlocks.h"

#include "tools/host_sim/lib/BlockDescription.h"
#include "tools/host_sim/lib/OutputPrinter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace Orv::HostSim {
namespace {

template <typename T>
void Put(std::vector<std::uint8_t>& out, T value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// The text must hold no zero of its own: Reader::Text stops at the first one, and the fields after
// it would then be read from the wrong place.
void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// The part common to all types takes 35 bytes when its texts are empty, since each text still
// costs its zero. An Int row adds four int32 values and so comes to at least 51 bytes.
void PutRow(std::vector<std::uint8_t>& out, const DeviceRowDescription& r) {
    Put<std::int32_t>(out, r.type);
    Put<std::int32_t>(out, 1);  // form version
    PutText(out, r.name);
    PutText(out, r.id);
    Put<std::uint8_t>(out, r.showUI);
    Put<std::uint8_t>(out, r.readOnly);
    Put<std::uint8_t>(out, 0);       // custom background colour in use
    Put<std::int32_t>(out, 0);       // its colour
    Put<std::uint8_t>(out, 0);       // custom text colour in use
    Put<std::int32_t>(out, 0);
    PutText(out, r.tooltip);
    for (int i = 0; i < 4; ++i) PutText(out, "");  // visibility row, value, option; toolbar
    // Goes with form version 1: ReadRow looks for this value only when the version is above 0, so
    // the two must change together or the typed part shifts by four bytes.
    Put<std::int32_t>(out, 0);       // flag
    Put<std::int32_t>(out, 0);       // typed part starts with an unread 0
    switch (r.type) {
    case 1:
        Put(out, r.intDefault), Put(out, r.intValue), Put(out, r.intMin), Put(out, r.intMax);
        break;
    case 2:
        Put(out, r.doubleDefault), Put(out, r.doubleValue), Put(out, r.doubleMin), Put(out, r.doubleMax);
        Put(out, r.precision);
        break;
    case 3:
        Put(out, r.intDefault), Put(out, r.intValue);
        Put<std::int32_t>(out, static_cast<std::int32_t>(r.options.size()));
        for (const auto& [name, value] : r.options) PutText(out, name), Put(out, value);
        break;
    case 4:
        PutText(out, r.stringDefault), PutText(out, r.stringValue);
        break;
    default:
        break;
    }
}

// Bounded reads of a record; every read fails once past the end.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    template <typename T>
    T Get() {
        T value{};
        if (pos_ + sizeof value > size_) throw std::runtime_error("record ends inside a field");
        // Texts of any length precede the numbers, so a value may start at an unaligned address;
        // copying its bytes works there, while reading through a cast pointer would not be valid.
        std::memcpy(&value, data_ + pos_, sizeof value);
        pos_ += sizeof value;
        return value;
    }
    std::string Text() {
        const void* end = pos_ < size_ ? std::memchr(data_ + pos_, 0, size_ - pos_) : nullptr;
        if (!end) throw std::runtime_error("text without its zero");
        const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - (data_ + pos_));
        std::string text(reinterpret_cast<const char*>(data_ + pos_), length);
        pos_ += text.size() + 1;
        return text;
    }
    std::string Bytes(std::size_t n) {
        // The subtraction cannot wrap, because no read moves pos_ past size_. A test on pos_ + n
        // could overflow for a huge n and let it through.
        if (n > size_ - pos_) throw std::runtime_error("text runs past the record");
        std::string text(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

DeviceRowDescription ReadRow(Reader& in) {
    DeviceRowDescription r;
    r.type = in.Get<std::int32_t>();
    const auto version = in.Get<std::int32_t>();
    r.name = in.Text();
    r.id = in.Text();
    r.showUI = in.Get<std::uint8_t>() != 0;
    r.readOnly = in.Get<std::uint8_t>() != 0;
    in.Get<std::uint8_t>(), in.Get<std::int32_t>(), in.Get<std::uint8_t>(), in.Get<std::int32_t>();
    r.tooltip = in.Text();
    for (int i = 0; i < 4; ++i) in.Text();
    if (version > 0) in.Get<std::int32_t>();
    in.Get<std::int32_t>();
    switch (r.type) {
    case 1:
        r.intDefault = in.Get<std::int32_t>(), r.intValue = in.Get<std::int32_t>();
        r.intMin = in.Get<std::int32_t>(), r.intMax = in.Get<std::int32_t>();
        break;
    case 2:
        r.doubleDefault = in.Get<double>(), r.doubleValue = in.Get<double>();
        r.doubleMin = in.Get<double>(), r.doubleMax = in.Get<double>();
        r.precision = in.Get<std::int32_t>();
        break;
    case 3: {
        r.intDefault = in.Get<std::int32_t>(), r.intValue = in.Get<std::int32_t>();
        const auto n = in.Get<std::int32_t>();
        for (std::int32_t i = 0; i < n; ++i) {
            // Read in a statement of its own, since the order in which a call's arguments are
            // evaluated is not fixed and the name comes before the value in the record.
            std::string name = in.Text();
            r.options.emplace_back(std::move(name), in.Get<std::int32_t>());
        }
        break;
    }
    case 4:
        r.stringDefault = in.Text(), r.stringValue = in.Text();
        break;
    default:
        // The length of an unknown typed part cannot be told, so the start of the next row could
        // not be found either.
        throw std::runtime_error("unknown row type " + std::to_string(r.type));
    }
    return r;
}

// Int and Enum rows both show intValue, an Enum thus its number and not the option's name. Doubles
// use the stream's default six significant digits, not the row's precision: 1234567 prints as
// 1.23457e+06.
std::string RowValue(const DeviceRowDescription& r) {
    std::ostringstream s;
    switch (r.type) {
    case 2: s << r.doubleValue; break;
    case 4: s << r.stringValue; break;
    default: s << r.intValue; break;
    }
    return s.str();
}

}  // namespace

std::vector<std::uint8_t> PackDeviceRows(const std::vector<DeviceRowDescription>& rows, std::int32_t version,
                                         std::optional<std::int32_t> rowCount) {
    // The three header values written into place, not appended one by one.
    std::vector<std::uint8_t> out(12, 0);
    // The override changes only the number in the header. Two rows with a rowCount of 5 give a
    // header that says 5, followed by the two rows.
    const std::int32_t count = rowCount.value_or(static_cast<std::int32_t>(rows.size()));
    std::memcpy(out.data() + 4, &version, 4);
    std::memcpy(out.data() + 8, &count, 4);
    for (const auto& r : rows) PutRow(out, r);
    return out;
}

std::vector<std::uint8_t> DeviceCommandBytes(const DeviceCommandDescription& command) {
    std::vector<std::uint8_t> rows = command.rawRows;
    // Raw rows win over described ones. With neither, the command is the bare 56-byte header with
    // length 0, without even the 12 bytes of an empty row container.
    if (rows.empty() && !command.rows.empty()) rows = PackDeviceRows(command.rows);
    // The 56-byte header and the rows, sized once.
    std::vector<std::uint8_t> out(56 + rows.size(), 0);
    const std::int32_t length = command.rowsLength.value_or(static_cast<std::int32_t>(rows.size()));
    std::memcpy(out.data() + 4, &length, 4);
    std::memcpy(out.data() + 32, &command.kind, 4);
    std::copy(rows.begin(), rows.end(), out.begin() + 56);
    return out;
}

// Replaces record 1 and pads it with zeros to the whole block, as a record size of 0 means the
// byte size. A single Int row with empty texts gives 56 + 12 + 51 = 119 bytes, so the default
// block of 8192 ends in 8073 zeros; a command larger than blockSize enlarges the block instead.
void SetDeviceCommand(BlockDescription& blocks, const DeviceCommandDescription& command, std::uint32_t blockSize) {
    std::vector<std::uint8_t> bytes = DeviceCommandBytes(command);
    BlockSpec& block = blocks.Block(kDeviceCommandBlock);
    block.byteSize = std::max<std::uint32_t>(blockSize, static_cast<std::uint32_t>(bytes.size()));
    block.recordSize = 0;
    bytes.resize(block.byteSize, 0);
    block.records[1] = std::move(bytes);
    block.recordCount = 1;
}

// Does not throw for a malformed record: valid stays false, error says why, and the fields and
// rows read before the failure are kept. Callers must therefore test valid before relying on the
// rest.
DeviceNotificationView ReadDeviceNotification(const std::uint8_t* record, std::size_t size) {
    DeviceNotificationView v;
    try {
        Reader in(record, size);
        in.Get<std::int32_t>();
        v.payloadLength = in.Get<std::int32_t>();
        for (auto& t : v.time) t = in.Get<std::uint16_t>();
        in.Bytes(12);
        v.code = in.Get<std::int32_t>();
        v.connectionState = in.Get<std::int32_t>();
        const auto textLength = in.Get<std::int32_t>();
        const auto detailLength = in.Get<std::int32_t>();
        in.Bytes(12);
        in.Get<std::int32_t>();
        // The fields read so far take exactly 68 bytes, so size - 68 cannot wrap here. The sum is
        // made in 64 bits because two large int32 lengths would overflow, and the first three
        // tests together prove payloadLength is not negative before it is cast.
        if (textLength < 0 || detailLength < 0 || std::int64_t{v.payloadLength} < std::int64_t{textLength} + detailLength ||
            static_cast<std::size_t>(v.payloadLength) > size - 68)
            throw std::runtime_error("lengths do not fit the record");
        v.text = in.Bytes(static_cast<std::size_t>(textLength));
        v.detail = in.Bytes(static_cast<std::size_t>(detailLength));
        // What text and detail leave of the payload belongs to the rows: payload 20 with text 5
        // and detail 3 leaves 12 bytes, just a container header with no rows. Bytes of the record
        // behind the payload are ignored.
        const std::size_t rowsLength = static_cast<std::size_t>(v.payloadLength - textLength - detailLength);
        if (rowsLength > 0) {
            const std::string rows = in.Bytes(rowsLength);
            // A reader over the rows' bytes alone, so that a wrong row count fails at the
            // payload's end and does not run on into the rest of the record.
            Reader r(reinterpret_cast<const std::uint8_t*>(rows.data()), rows.size());
            r.Get<std::int32_t>();
            v.rowsVersion = r.Get<std::int32_t>();
            const auto n = r.Get<std::int32_t>();
            for (std::int32_t i = 0; i < n; ++i) v.rows.push_back(ReadRow(r));
        }
        v.valid = true;
    } catch (const std::exception& e) {
        v.error = e.what();
    }
    return v;
}

std::string FormatDeviceNotification(const std::uint8_t* record, std::size_t size) {
    const DeviceNotificationView v = ReadDeviceNotification(record, size);
    std::ostringstream s;
    char time[64];
    // The third time value is read but not shown. Seven values of at most five digits and six
    // separators make 41 characters, well within the array.
    std::snprintf(time, sizeof time, "%04u-%02u-%02u %02u:%02u:%02u.%03u", v.time[0], v.time[1], v.time[3],
                  v.time[4], v.time[5], v.time[6], v.time[7]);
    s << "notification " << time << " code=" << v.code << " state=" << v.connectionState << " text=\"" << v.text
      << "\" detail=\"" << v.detail << "\" rows=" << v.rows.size();
    for (const auto& r : v.rows) s << " " << r.id << "=" << RowValue(r);
    if (!v.valid) s << " (bad record: " << v.error << ")";
    return s.str();
}

void RegisterDeviceControlFormatters() { RegisterRecordFormatter(kNotificationBlockType, &FormatDeviceNotification); }

}  // namespace Orv::HostSim
