#pragma once
// Fields of the project's fixed binary records, reached by offset so that
// neither a record's alignment nor a structure's padding matters. The
// records are little-endian, as is every host the layer builds for.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace RecordBytes {

static_assert(std::endian::native == std::endian::little, "the records are little-endian");

template <typename T>
T ReadField(const std::uint8_t* record, std::size_t at) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, record + at, sizeof value);
    return value;
}

template <typename T>
void WriteField(std::uint8_t* record, std::size_t at, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(record + at, &value, sizeof value);
}

}  // namespace RecordBytes
