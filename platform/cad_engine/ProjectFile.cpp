// The ".pro" file: "ORVCADPR", the twelve header values, then the project's
// parts in a fixed order. Little-endian int32 and IEEE doubles; a text is its
// uint32 length and its bytes; a list is its uint32 count and its entries.
// Reading checks each count against what the remaining bytes can hold before
// anything is allocated, and checks the engine's own invariants (layer names,
// point numbers, layers of records, keys in order, the header) so that a read
// project is one the engine could have made, and writing it gives its file
// back byte for byte.

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <unordered_set>

#include "foundation/archive/ByteVectorArchive.h"
#include "platform/cad_engine/ProjectModel.h"

namespace Orv::Platform::CadEngine {

static_assert(std::endian::native == std::endian::little, "project files are written in host order");

namespace {

using Orv::ByteVectorArchive;
using Orv::IArchiveException;

// Eight bytes with no length in front; with the twelve int32 header values (48 bytes) after it,
// the project's parts start at byte 56.
constexpr std::string_view kMagic = "ORVCADPR";

// The values go through the byte archive (little-endian, a text as its
// uint32 length and its bytes); these wrappers add the counts checked against
// the bytes that remain and, for the parser, a failure flag in place of the
// archive's exception.
class Writer {
public:
    Writer() : archive_(bytes_) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void I32(std::int32_t v) { archive_.WriteInt32(v); }
    void U32(std::uint32_t v) { archive_.WriteUInt32(v); }
    void U8(std::uint8_t v) { archive_.WriteUInt8(v); }
    void F64(double v) { archive_.WriteDouble(v); }
    void Text(const std::string& s) { archive_.WriteString(s); }
    template <std::size_t N>
    void I32s(const std::array<std::int32_t, N>& a) {
        for (auto v : a) I32(v);
    }
    template <std::size_t N>
    void F64s(const std::array<double, N>& a) {
        for (auto v : a) F64(v);
    }
    template <std::size_t N>
    void Texts(const std::array<std::string, N>& a) {
        for (const auto& v : a) Text(v);
    }
    void Bytes(std::string_view s) { archive_.WriteBytes(s.data(), static_cast<std::int32_t>(s.size())); }
    std::string Take() { return std::string(bytes_.begin(), bytes_.end()); }

private:
    // Declared before archive_, which is built on it: members are constructed in the order of
    // their declaration.
    std::vector<std::uint8_t> bytes_;
    ByteVectorArchive archive_;
};

// Parses from its own copy of the bytes. A failure sticks and later reads give zeros, so a caller
// may read a whole run of fields and test ok or Check once afterwards, before it relies on any of
// them.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes.begin(), bytes.end()), archive_(bytes_) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool ok() const { return ok_; }
    std::size_t Remaining() const { return static_cast<std::size_t>(archive_.BytesRemaining()); }
    bool AtEnd() const { return Remaining() == 0; }

    std::int32_t I32() { return Read<std::int32_t>(&ByteVectorArchive::ReadInt32); }
    std::uint32_t U32() { return Read<std::uint32_t>(&ByteVectorArchive::ReadUInt32); }
    std::uint8_t U8() { return Read<std::uint8_t>(&ByteVectorArchive::ReadUInt8); }
    double F64() { return Read<double>(&ByteVectorArchive::ReadDouble); }
    std::string Text(std::size_t max = SIZE_MAX) {
        std::string s = Read<std::string>(&ByteVectorArchive::ReadString);
        // An over-long text fails the whole parse rather than being cut, as a cut text would not
        // write back to the same bytes.
        if (s.size() > max) return Fail(), std::string();
        return s;
    }
    // A count of entries of at least minBytes each.
    std::uint32_t Count(std::size_t minBytes) {
        const std::uint32_t n = U32();
        // Dividing avoids the overflow that n * minBytes could have. With 100 bytes left and 9 per
        // entry, 11 entries pass and 12 fail; on failure the count is 0, so the caller's loop does
        // not run.
        if (!ok_ || (minBytes > 0 && n > Remaining() / minBytes)) return Fail(), 0;
        return n;
    }
    template <std::size_t N>
    void I32s(std::array<std::int32_t, N>& a) {
        for (auto& v : a) v = I32();
    }
    template <std::size_t N>
    void F64s(std::array<double, N>& a) {
        for (auto& v : a) v = F64();
    }
    template <std::size_t N>
    void Texts(std::array<std::string, N>& a, std::size_t max) {
        for (auto& v : a) v = Text(max);
    }
    bool Expect(std::string_view s) {
        if (!ok_ || Remaining() < s.size()) return Fail(), false;
        std::string read(s.size(), '\0');
        archive_.ReadBytes(read.data(), static_cast<std::int32_t>(read.size()));
        if (read != s) return Fail(), false;
        return true;
    }
    void Fail() { ok_ = false; }
    // Gives the state of the whole parse, not of this condition alone: after an earlier failed
    // read it is false even for a true condition. That is why a single Check after several reads
    // also catches a short file.
    bool Check(bool condition) {
        if (!condition) ok_ = false;
        return ok_;
    }

private:
    // After the first failure nothing more is read: every value is then 0.
    template <typename T>
    T Read(void (ByteVectorArchive::*read)(T&)) {
        T v{};
        if (!ok_) return v;
        try {
            (archive_.*read)(v);
        } catch (const IArchiveException&) {
            ok_ = false;
            // A read that threw may have filled part of v.
            v = T{};
        }
        return v;
    }
    const std::vector<std::uint8_t> bytes_;
    ByteVectorArchive archive_;
    bool ok_ = true;
};

// The maps iterate in ascending key order, so equal attributes give equal bytes and ReadAttributes
// can insist on that order.
void WriteAttributes(Writer& w, const std::map<std::string, RecordAttributes>& attributes) {
    w.U32(static_cast<std::uint32_t>(attributes.size()));
    for (const auto& [set, values] : attributes) {
        w.Text(set);
        w.U8(values.raw ? 1 : 0);
        if (values.raw) {
            w.Text(values.buffer);
            continue;
        }
        w.U32(static_cast<std::uint32_t>(values.values.size()));
        for (const auto& [name, v] : values.values) {
            w.Text(name);
            w.U8(static_cast<std::uint8_t>(v.kind));
            switch (v.kind) {
                case AttributeKind::kDouble: w.F64(v.real); break;
                case AttributeKind::kInt: w.I32(v.integer); break;
                case AttributeKind::kString: w.Text(v.text); break;
            }
        }
    }
}

bool ReadAttributes(Reader& r, std::map<std::string, RecordAttributes>& attributes) {
    // The smallest set takes 9 bytes: 4 for the length of its name, 1 for the raw flag and 4 for
    // either the buffer's length or the count of values.
    const std::uint32_t sets = r.Count(9);
    for (std::uint32_t i = 0; i < sets && r.ok(); ++i) {
        std::string set = r.Text();
        RecordAttributes values;
        const std::uint8_t raw = r.U8();
        if (!r.Check(raw <= 1 && !set.empty())) return false;
        values.raw = raw == 1;
        if (values.raw) {
            values.buffer = r.Text();
        } else {
            // Also 9: 4 for the length of the name, 1 for the kind and at least 4 for the value,
            // as an int or an empty text takes; a double takes 8.
            const std::uint32_t n = r.Count(9);
            for (std::uint32_t k = 0; k < n && r.ok(); ++k) {
                std::string name = r.Text();
                AttributeValue v;
                const std::uint8_t kind = r.U8();
                if (!r.Check(kind <= 2 && !name.empty())) return false;
                v.kind = static_cast<AttributeKind>(kind);
                switch (v.kind) {
                    case AttributeKind::kDouble: v.real = r.F64(); break;
                    case AttributeKind::kInt: v.integer = r.I32(); break;
                    case AttributeKind::kString: v.text = r.Text(); break;
                }
                // Strictly greater than the last name, which refuses duplicates as well as
                // disorder and makes the hint at the end of the map right.
                if (!r.Check(values.values.empty() || values.values.rbegin()->first < name)) return false;
                values.values.emplace_hint(values.values.end(), std::move(name), std::move(v));
            }
        }
        if (!r.Check(attributes.empty() || attributes.rbegin()->first < set)) return false;
        attributes.emplace_hint(attributes.end(), std::move(set), std::move(values));
    }
    return r.ok();
}

// Writes the fields common to all records, then those of its type, then the attributes. Fields
// belonging to another type are left out and come back as defaults. ReadRecord must take the same
// fields in the same order; a change to one needs the same change in the other.
void WriteRecord(Writer& w, const Record& rec) {
    w.I32(rec.type);
    w.I32(rec.layer);
    w.I32(rec.view);
    w.I32s(rec.values);
    w.Text(rec.name);
    switch (rec.type) {
        case kPoint:
            w.I32(rec.pointNumber);
            w.F64(rec.x), w.F64(rec.y), w.F64(rec.z);
            w.U8(rec.hasLabel ? 1 : 0);
            if (rec.hasLabel) w.F64s(rec.labelReals), w.I32s(rec.labelInts);
            break;
        case kSet:
            w.F64(rec.begStation);
            w.U32(static_cast<std::uint32_t>(rec.vertices.size()));
            for (auto v : rec.vertices) w.I32(v);
            break;
        case kPline:
            w.F64s(rec.plineHeader);
            w.U32(static_cast<std::uint32_t>(rec.controlPoints.size()));
            for (const auto& cp : rec.controlPoints) w.F64(cp[0]), w.F64(cp[1]);
            break;
        case kText:
            w.F64(rec.x), w.F64(rec.y), w.F64(rec.z);
            w.F64s(rec.textReals);
            w.I32s(rec.textInts);
            w.Text(rec.text);
            break;
        case kBlock:
            w.Text(rec.blockName);
            w.I32s(rec.blockInts);
            w.F64s(rec.blockReals);
            break;
        default: w.Text(rec.payload); break;
    }
    WriteAttributes(w, rec.attributes);
}

// layers is the number of layers already parsed, so the layer list has to come before the records
// in the file. rec may be half filled when the result is false.
bool ReadRecord(Reader& r, Record& rec, std::size_t layers) {
    rec.type = r.I32();
    rec.layer = r.I32();
    rec.view = r.I32();
    r.I32s(rec.values);
    rec.name = r.Text();
    // The type is settled before the switch, which leaves only TABLE and ATTRIBUTE for its default
    // branch.
    if (!r.Check(IsRecordType(rec.type) && rec.layer >= 0 && static_cast<std::size_t>(rec.layer) < layers &&
                 rec.view >= 0 && rec.view < kViews))
        return false;
    switch (rec.type) {
        case kPoint: {
            rec.pointNumber = r.I32();
            rec.x = r.F64(), rec.y = r.F64(), rec.z = r.F64();
            const std::uint8_t label = r.U8();
            // Point numbers start at 1; HighestPointNumber uses 0 for a project without points.
            if (!r.Check(label <= 1 && rec.pointNumber > 0)) return false;
            rec.hasLabel = label == 1;
            if (rec.hasLabel) r.F64s(rec.labelReals), r.I32s(rec.labelInts);
            break;
        }
        case kSet: {
            rec.begStation = r.F64();
            const std::uint32_t n = r.Count(4);
            // Count has bounded n by the bytes that remain, at 4 per vertex, so a corrupt count
            // cannot ask for more than the file could fill.
            rec.vertices.reserve(n);
            for (std::uint32_t i = 0; i < n && r.ok(); ++i) rec.vertices.push_back(r.I32());
            break;
        }
        case kPline: {
            r.F64s(rec.plineHeader);
            const std::uint32_t n = r.Count(16);
            rec.controlPoints.reserve(n);
            for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
                const double x = r.F64();
                rec.controlPoints.push_back({x, r.F64()});
            }
            break;
        }
        case kText:
            rec.x = r.F64(), rec.y = r.F64(), rec.z = r.F64();
            r.F64s(rec.textReals);
            r.I32s(rec.textInts);
            rec.text = r.Text();
            break;
        case kBlock:
            rec.blockName = r.Text();
            r.I32s(rec.blockInts);
            r.F64s(rec.blockReals);
            break;
        default: rec.payload = r.Text(); break;
    }
    return r.ok() && ReadAttributes(r, rec.attributes);
}

}  // namespace

bool IsRecordType(std::int32_t type) {
    switch (type) {
        case kPoint:
        case kPline:
        case kText:
        case kSet:
        case kTable:
        case kAttribute:
        case kBlock: return true;
        default: return false;
    }
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, by adding 32 ('A' 65 becomes 'a' 97), whatever the locale; bytes
        // above 127 must match exactly.
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Starts with one layer so that the default currentLayer and isolateLayer, both 0, name a layer
// that exists.
Project::Project() {
    Layer zero;
    zero.name = "0";
    zero.ints[kColour] = 14;
    zero.ints[kColour2] = 14;
    zero.ints[kVisible] = 1;
    layers.push_back(zero);
}

// Empty slots and records of other types are passed over; without a point the result is 0. It
// walks all slots on each call.
std::int32_t Project::HighestPointNumber() const {
    std::int32_t highest = 0;
    for (const auto& slot : slots)
        if (slot && slot->type == kPoint) highest = std::max(highest, slot->pointNumber);
    return highest;
}

// Worked out afresh from the project on each call. A new project gives 1, 702, 0, 0, then 0 slots,
// 1 layer, 0 images and highest point 0, then 9999999, 9999999, 500 and 0. The slot count includes
// empty slots.
std::array<std::int32_t, 12> HeaderValues(const Project& p) {
    return {kFormatVersion,
            kDbaseVersion,
            p.settings.appVersion[0],
            p.settings.appVersion[1],
            static_cast<std::int32_t>(p.slots.size()),
            static_cast<std::int32_t>(p.layers.size()),
            static_cast<std::int32_t>(p.images.size()),
            p.HighestPointNumber(),
            p.settings.maxObjects[0],
            p.settings.maxObjects[1],
            p.settings.maxObjects[2],
            0};
}

// ParseProject reads the same parts in this order. appVersion and maxObjects go out twice, in the
// header and again among the settings, and the parser compares the two.
std::string SerializeProject(const Project& p) {
    Writer w;
    w.Bytes(kMagic);
    w.I32s(HeaderValues(p));
    const Settings& s = p.settings;

    w.U32(static_cast<std::uint32_t>(p.layers.size()));
    for (const auto& layer : p.layers) {
        w.Text(layer.name);
        w.F64s(layer.reals);
        w.I32s(layer.ints);
    }
    w.I32(p.currentLayer);
    w.I32(p.isolateOn);
    w.I32(p.isolateLayer);

    w.F64s(s.unitReals), w.I32s(s.unitInts), w.Texts(s.unitTexts);
    w.I32s(s.maxObjects);
    w.F64s(s.linkReals), w.I32s(s.linkInts), w.Texts(s.linkTexts);
    w.F64s(s.contourReals), w.I32s(s.contourInts), w.Texts(s.contourTexts);
    w.F64(s.displayReal), w.I32s(s.displayInts);
    // The number of grids is fixed by the type, so no count is written.
    for (const auto& g : s.grids) w.F64s(g.reals), w.I32(g.on), w.I32s(g.ints);
    w.I32s(s.appVersion);
    w.U32(static_cast<std::uint32_t>(s.userSettings.size()));
    for (const auto& [k, v] : s.userSettings) w.I32(k), w.I32(v);

    w.U32(static_cast<std::uint32_t>(p.images.size()));
    for (const auto& image : p.images) w.F64s(image.reals), w.I32s(image.ints), w.Text(image.name);

    w.U32(static_cast<std::uint32_t>(p.slots.size()));
    for (const auto& slot : p.slots) {
        // An empty slot still takes its flag byte, because a record's number is its position:
        // dropping slot 2 of 3 would turn record 3 into record 2.
        w.U8(slot ? 1 : 0);
        if (slot) WriteRecord(w, *slot);
    }
    return w.Take();
}

bool ParseProjectHeader(std::string_view bytes, std::array<std::int32_t, 12>& header) {
    // Reader copies what it is given, so at most the 56 bytes in question are passed; a shorter
    // input fails in the reads.
    Reader r(bytes.substr(0, std::min(bytes.size(), kMagic.size() + 48)));
    if (!r.Expect(kMagic)) return false;
    std::array<std::int32_t, 12> values{};
    r.I32s(values);
    // Of the values only the format version is judged here; ParseProject compares all twelve with
    // the project it has read.
    if (!r.ok() || values[0] != kFormatVersion) return false;
    header = values;
    return true;
}

bool ParseProject(std::string_view bytes, Project& out) {
    std::array<std::int32_t, 12> header{};
    if (!ParseProjectHeader(bytes, header)) return false;
    Reader r(bytes.substr(kMagic.size() + 48));
    Project p;
    Settings& s = p.settings;

    // For each layer 4 bytes for the length of the name, then 2 doubles and 9 int32.
    const std::uint32_t layerCount = r.Count(4 + 16 + 36);
    if (!r.Check(layerCount >= 1)) return false;
    // The constructor has put in layer "0", which would clash with a "0" from the file and shift
    // the indices by one.
    p.layers.clear();
    for (std::uint32_t i = 0; i < layerCount && r.ok(); ++i) {
        Layer layer;
        layer.name = r.Text(kLayerNameMax);
        r.F64s(layer.reals);
        r.I32s(layer.ints);
        if (!r.Check(!layer.name.empty())) return false;
        // Each new name is held against those before it, so "Road" after "ROAD" refuses the file.
        for (const auto& other : p.layers)
            if (!r.Check(!SameIgnoringCase(other.name, layer.name))) return false;
        p.layers.push_back(std::move(layer));
    }
    p.currentLayer = r.I32();
    p.isolateOn = r.I32();
    p.isolateLayer = r.I32();
    if (!r.Check(p.currentLayer >= 0 && static_cast<std::uint32_t>(p.currentLayer) < layerCount &&
                 p.isolateLayer >= 0 && static_cast<std::uint32_t>(p.isolateLayer) < layerCount))
        return false;

    r.F64s(s.unitReals), r.I32s(s.unitInts), r.Texts(s.unitTexts, kUnitTextMax);
    r.I32s(s.maxObjects);
    r.F64s(s.linkReals), r.I32s(s.linkInts), r.Texts(s.linkTexts, kSettingsTextMax);
    r.F64s(s.contourReals), r.I32s(s.contourInts), r.Texts(s.contourTexts, kSettingsTextMax);
    s.displayReal = r.F64(), r.I32s(s.displayInts);
    for (auto& g : s.grids) r.F64s(g.reals), g.on = r.I32(), r.I32s(g.ints);
    r.I32s(s.appVersion);
    const std::uint32_t userCount = r.Count(8);
    for (std::uint32_t i = 0; i < userCount && r.ok(); ++i) {
        const std::int32_t k = r.I32();
        // SerializeProject writes the keys ascending from a map, so any other order, a repeated
        // key included, is refused.
        if (!r.Check(s.userSettings.empty() || s.userSettings.rbegin()->first < k)) return false;
        s.userSettings.emplace_hint(s.userSettings.end(), k, r.I32());
    }

    // At least 44 bytes an image: 4 doubles, 2 int32 and the length of the name.
    const std::uint32_t imageCount = r.Count(32 + 8 + 4);
    for (std::uint32_t i = 0; i < imageCount && r.ok(); ++i) {
        Image image;
        r.F64s(image.reals), r.I32s(image.ints);
        image.name = r.Text(kImageNameMax);
        p.images.push_back(std::move(image));
    }

    // An empty slot is a single byte, so that is all the count can be checked against.
    const std::uint32_t slotCount = r.Count(1);
    p.slots.reserve(slotCount);
    std::unordered_set<std::int32_t> pointNumbers;
    for (std::uint32_t i = 0; i < slotCount && r.ok(); ++i) {
        const std::uint8_t used = r.U8();
        if (!r.Check(used <= 1)) return false;
        if (!used) {
            p.slots.emplace_back();
            continue;
        }
        Record rec;
        if (!ReadRecord(r, rec, p.layers.size())) return false;
        // insert reports false for a number already seen, so two points with one number refuse the
        // file.
        if (rec.type == kPoint && !r.Check(pointNumbers.insert(rec.pointNumber).second)) return false;
        p.slots.emplace_back(std::move(rec));
    }
    // Leftover bytes count as corruption, since writing the project again would lose them.
    if (!r.ok() || !r.AtEnd()) return false;
    // The header describes the project; one that does not is corrupt.
    if (HeaderValues(p) != header) return false;
    // Moved out only after the last test, so a failure at any stage above leaves the caller's
    // project as it was.
    out = std::move(p);
    return true;
}

}  // namespace Orv::Platform::CadEngine
