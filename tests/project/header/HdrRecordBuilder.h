#pragma once
// Header records for the look-up tests: a zero payload of the type's
// dictionary size with int32, float32 and text fields set at given offsets.

#include "project/definitions/SysDef.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"

#include <cstdint>
#include <cstring>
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
