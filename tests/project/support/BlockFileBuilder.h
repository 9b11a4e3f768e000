#pragma once
// Builds project block files for tests, including corrupt ones: the count,
// each block's declared size and the bytes actually present are set apart.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class BlockFileBuilder {
public:
    // Count written at offset 0; by default the number of blocks added.
    BlockFileBuilder& Count(std::int32_t count) {
        count_ = count;
        explicitCount_ = true;
        return *this;
    }
    BlockFileBuilder& Block(std::int32_t id, const std::vector<std::uint8_t>& payload) {
        return BlockWithSize(id, static_cast<std::int32_t>(payload.size()), payload);
    }
    BlockFileBuilder& Block(std::int32_t id, std::size_t payloadSize, std::uint8_t fill = 0) {
        return Block(id, std::vector<std::uint8_t>(payloadSize, fill));
    }
    // A header declaring `declaredSize` followed by `payload` as it is.
    BlockFileBuilder& BlockWithSize(std::int32_t id, std::int32_t declaredSize, const std::vector<std::uint8_t>& payload) {
        Int32(id);
        Int32(declaredSize);
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        ++blocks_;
        return *this;
    }
    BlockFileBuilder& Raw(const std::vector<std::uint8_t>& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Drops the last n bytes (a truncated file).
    BlockFileBuilder& Truncate(std::size_t n) {
        bytes_.resize(n < bytes_.size() ? bytes_.size() - n : 0);
        return *this;
    }

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> out(4);
        const std::int32_t count = explicitCount_ ? count_ : blocks_;
        std::memcpy(out.data(), &count, 4);
        out.insert(out.end(), bytes_.begin(), bytes_.end());
        return out;
    }

    // Offset in Bytes() of the header of block i (counting from 0), for
    // blocks whose payloads are all present.
    static std::size_t HeaderOffset(const std::vector<std::uint8_t>& file, int i) {
        std::size_t at = 4;
        for (int k = 0; k < i; ++k) {
            std::int32_t size;
            std::memcpy(&size, file.data() + at + 4, 4);
            at += 8 + static_cast<std::uint32_t>(size);
        }
        return at;
    }

private:
    void Int32(std::int32_t v) {
        std::uint8_t raw[4];
        std::memcpy(raw, &v, 4);
        bytes_.insert(bytes_.end(), raw, raw + 4);
    }

    std::vector<std::uint8_t> bytes_;
    std::int32_t count_ = 0;
    std::int32_t blocks_ = 0;
    bool explicitCount_ = false;
};

// Little-endian value helpers for building payloads.
template <typename T>
inline void PutLE(std::vector<std::uint8_t>& bytes, std::size_t offset, T value) {
    if (bytes.size() < offset + sizeof(T)) bytes.resize(offset + sizeof(T));
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

template <typename T>
inline void AppendLE(std::vector<std::uint8_t>& bytes, T value) {
    PutLE(bytes, bytes.size(), value);
}

template <typename T>
inline T GetLE(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// The byte strings one after the other.
inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
