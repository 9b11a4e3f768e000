#pragma once
// Header records for the header tests: a zero payload of the type's
// dictionary size with int32, float32 and text fields set at given offsets;
// for the upgrade tests old records whose fields all differ and the images
// their successors must have.

#include "foundation/geometry/LatLonFormats.h"
#include "project/definitions/SysDef.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

class HdrRecord {
public:
    explicit HdrRecord(std::int32_t type) : type_(type), bytes_(static_cast<std::size_t>(GetRecordSize(type)), 0) {}
    HdrRecord(std::int32_t type, std::size_t size) : type_(type), bytes_(size, 0) {}

    HdrRecord& Int(std::size_t offset, std::int32_t value) {
        std::memcpy(bytes_.data() + offset, &value, 4);
        return *this;
    }
    HdrRecord& Float(std::size_t offset, float value) {
        std::memcpy(bytes_.data() + offset, &value, 4);
        return *this;
    }
    HdrRecord& Double(std::size_t offset, double value) {
        std::memcpy(bytes_.data() + offset, &value, 8);
        return *this;
    }
    HdrRecord& Raw(std::size_t offset, const void* data, std::size_t count) {
        std::memcpy(bytes_.data() + offset, data, count);
        return *this;
    }
    // A text cut to a field of `field` bytes: at most field - 1 characters
    // and a NUL, the rest of the field zero.
    HdrRecord& FieldText(std::size_t offset, std::size_t field, std::string_view text) {
        std::memset(bytes_.data() + offset, 0, field);
        std::memcpy(bytes_.data() + offset, text.data(), text.size() < field ? text.size() : field - 1);
        return *this;
    }
    // The entry's offset of its first event (-1 none), used by AddTo.
    HdrRecord& EventOffset(std::int32_t offset) {
        eventOffset_ = offset;
        return *this;
    }
    // Copies the text without a NUL; the bytes after it stay as they are.
    HdrRecord& Text(std::size_t offset, std::string_view text) {
        std::memcpy(bytes_.data() + offset, text.data(), text.size());
        return *this;
    }
    HdrRecord& Fill(std::size_t offset, std::size_t count, char c) {
        std::memset(bytes_.data() + offset, c, count);
        return *this;
    }

    // Appends the record; returns the list's own payload.
    std::uint8_t* AddTo(CHdrList& list) const { return AddTo(list, eventOffset_); }
    std::uint8_t* AddTo(CHdrList& list, std::int32_t eventOffset) const {
        return list.AddRecord(type_, static_cast<std::int32_t>(bytes_.size()), bytes_.data(), eventOffset);
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::int32_t type_;
    std::int32_t eventOffset_ = -1;
    std::vector<std::uint8_t> bytes_;
};

// A system definition as header records name it: by type, id and device keys.
inline sSysDef SystemDefinition(std::int32_t type, std::int32_t id, std::int32_t k1, std::int32_t k2,
                                std::int32_t k3 = 0) {
    sSysDef s;
    std::memset(&s, 0, sizeof s);
    s.systemType = type;
    s.systemId = id;
    s.deviceKey1 = k1;
    s.deviceKey2 = k2;
    s.deviceKey3 = k3;
    return s;
}

// ---- upgrade fixtures ----

inline std::int32_t Int32At(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A field carried as it is: `width` bytes from the old payload's `from` to
// the successor's `to`.
struct FieldMove {
    std::size_t from;
    std::size_t width;
    std::size_t to;
};

// An old record of `size` bytes (the old layout's, or shorter for a payload
// from the command buffer) whose carried fields each hold bytes of their own:
// field k starts with k + 1 and counts up, so a field moved to the wrong
// place, cut short or taken from a neighbour shows in the image.
inline HdrRecord OldRecord(std::int32_t type, std::size_t size, std::span<const FieldMove> fields) {
    HdrRecord r(type, size);
    for (std::size_t k = 0; k < fields.size(); ++k) {
        std::vector<std::uint8_t> bytes(fields[k].width);
        for (std::size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<std::uint8_t>(k * 7 + j + 1);
        if (fields[k].from + bytes.size() <= size) r.Raw(fields[k].from, bytes.data(), bytes.size());
    }
    return r;
}

// The successor's expected image: zeros of `size` bytes with the moved
// fields copied from the old record; derived fields are set on the result.
inline HdrRecord ExpectedImage(std::int32_t newType, std::size_t size, const HdrRecord& old,
                               std::span<const FieldMove> fields) {
    HdrRecord r(newType, size);
    for (const FieldMove& f : fields)
        if (f.from + f.width <= old.Bytes().size()) r.Raw(f.to, old.Bytes().data() + f.from, f.width);
    return r;
}

// Every byte of the entry against the image, naming the first that differs.
inline ::testing::AssertionResult HasImage(const sHdrEntry* entry, const HdrRecord& want) {
    if (!entry) return ::testing::AssertionFailure() << "no record";
    const auto& bytes = want.Bytes();
    if (static_cast<std::size_t>(entry->size) != bytes.size())
        return ::testing::AssertionFailure() << "size " << entry->size << ", want " << bytes.size();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (entry->data[i] != bytes[i])
            return ::testing::AssertionFailure() << "byte +" << i << " is " << int(entry->data[i]) << ", want "
                                                 << int(bytes[i]);
    return ::testing::AssertionSuccess();
}

// The types of the list's entries in order.
inline std::vector<std::int32_t> TypesOf(const CHdrList& list) {
    std::vector<std::int32_t> types;
    for (std::size_t i = 0; i < list.GetCount(); ++i) types.push_back(list.GetAt(i)->type);
    return types;
}

// Whole-list equality: types, sizes, event offsets and payloads.
inline bool SameList(const CHdrList& a, const CHdrList& b) {
    if (a.GetCount() != b.GetCount()) return false;
    for (std::size_t i = 0; i < a.GetCount(); ++i) {
        const sHdrEntry& x = *a.GetAt(i);
        const sHdrEntry& y = *b.GetAt(i);
        if (x.type != y.type || x.size != y.size || x.eventOffset != y.eventOffset ||
            std::memcmp(x.data.get(), y.data.get(), static_cast<std::size_t>(x.size)) != 0)
            return false;
    }
    return true;
}

// ---- geodetic set-up records ----

inline HdrRecord& DmsAt(HdrRecord& r, std::size_t offset, std::int32_t degrees, std::int32_t minutes, float seconds,
                        char hemisphere) {
    sDmsAngle a;
    a.degrees = degrees;
    a.minutes = minutes;
    a.seconds = seconds;
    a.hemisphere = hemisphere;
    return r.Raw(offset, &a, sizeof a);
}

// "Datum Ellipsoid" (13): datum number, names, axis, unit factor, 1/f.
inline HdrRecord DatumEllipsoidRecord(std::int32_t number, std::string_view datum, std::string_view ellipsoid,
                                      double a, double inverseFlattening, double unitFactor = 1.0) {
    HdrRecord r(13, 72);
    r.Int(0, number).FieldText(4, 19, datum).FieldText(23, 21, ellipsoid);
    return r.Double(48, a).Double(56, unitFactor).Double(64, inverseFlattening);
}

// "Projection" (16): type, name and the two correction codes.
inline HdrRecord ProjectionRecord(std::int32_t type, std::string_view name, std::int16_t code1 = 0,
                                  std::int16_t code2 = 0) {
    HdrRecord r(16);
    r.Int(0, type).FieldText(16, 60, name);
    return r.Raw(76, &code1, 2).Raw(78, &code2, 2);
}

// "Datum Shift" (206, 88 bytes) and "Datum Epoch" (246, same layout): a
// position-vector Helmert in arc-seconds and ppm.
inline HdrRecord DatumShiftParameters(std::int32_t type, std::int32_t a, std::int32_t b, const double (&t)[3],
                                      const double (&rotation)[3], double ppm, std::int32_t code = 0,
                                      std::int32_t kind = 0) {
    HdrRecord r(type, 88);
    r.Int(0, a).Int(4, b).Int(16, code).Int(20, kind).Int(24, 1);
    for (int i = 0; i < 3; ++i) r.Double(32 + 8 * i, t[i]).Double(56 + 8 * i, rotation[i]);
    return r.Double(80, ppm);
}

// "Datum Shift" (188, 40 bytes) and "Datum Epoch" (247, 40 bytes): two
// datum numbers, a mode and three doubles.
inline HdrRecord DatumShortRecord(std::int32_t type, std::int32_t a, std::int32_t b, std::int32_t mode,
                                  const double (&values)[3]) {
    HdrRecord r(type, 40);
    r.Int(0, a).Int(4, b).Int(8, mode);
    for (int i = 0; i < 3; ++i) r.Double(16 + 8 * i, values[i]);
    return r;
}
