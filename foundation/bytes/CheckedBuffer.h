#pragma once
// Checked little-endian reads from an in-memory byte range. A read that
// needs more bytes than remain throws and leaves the read position where it
// was, so a reader of outside data can stop cleanly at the first short field.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace Orv {

class end_of_buffer_read_error : public std::runtime_error {
public:
    end_of_buffer_read_error() : std::runtime_error("read_checked_buffer: read past end of buffer") {}

protected:
    explicit end_of_buffer_read_error(const std::string& message) : std::runtime_error(message) {}
};

// A counted array whose values run past the end of the input.
class array_read_error : public end_of_buffer_read_error {
public:
    array_read_error() : end_of_buffer_read_error("binary_read: array extends past the end of the input") {}
};

class read_checked_buffer {
public:
    read_checked_buffer(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
    explicit read_checked_buffer(std::span<const std::uint8_t> bytes)
        : read_checked_buffer(bytes.data(), bytes.size()) {}

    std::size_t position() const { return position_; }
    std::size_t size() const { return size_; }
    std::size_t remaining() const { return size_ - position_; }

    std::uint8_t read_u8() { return static_cast<std::uint8_t>(take(1)[0]); }
    std::uint32_t read_u32() {
        const std::uint8_t* p = take(4);
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    // A fixed-size value stored in the host's (little-endian) layout.
    template <class T>
    T read() {
        static_assert(std::is_trivially_copyable_v<T>);
        static_assert(std::endian::native == std::endian::little, "stored values are little-endian");
        T value;
        std::memcpy(&value, take(sizeof(T)), sizeof(T));
        return value;
    }
    // The next n bytes, in place.
    std::span<const std::uint8_t> read_bytes(std::uint64_t n) {
        const std::uint8_t* p = take(n);
        return {p, static_cast<std::size_t>(n)};
    }
    void skip(std::uint64_t n) { take(n); }

private:
    const std::uint8_t* take(std::uint64_t n) {
        if (n > remaining()) throw end_of_buffer_read_error();
        const std::uint8_t* p = data_ + position_;
        position_ += static_cast<std::size_t>(n);
        return p;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// A u32 count and that many values. The count is checked against the bytes
// left before anything is allocated, so a hostile count costs nothing; it
// stays consumed when its values do not fit.
template <class T>
std::vector<T> binary_read(read_checked_buffer& in) {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(std::endian::native == std::endian::little, "stored values are little-endian");
    const std::uint32_t count = in.read_u32();
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * sizeof(T);
    if (bytes > in.remaining()) throw array_read_error();
    std::vector<T> values(count);
    if (count != 0) std::memcpy(values.data(), in.read_bytes(bytes).data(), static_cast<std::size_t>(bytes));
    return values;
}

}  // namespace Orv
