#pragma once
// Growable byte arrays passed between decoders, loggers and the host link,
// arrays of them with split operations, and first-in first-out queues of them.
//
// CByteArray is a plain std::vector<std::uint8_t>: growing it zero-fills.
// Indices are signed (Index); -1 means "not found".

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using CByteArray = std::vector<std::uint8_t>;
using CDWordArray = std::vector<std::uint32_t>;
using CPtrArray = std::vector<void*>;
using CMapPtrToPtr = std::map<void*, void*>;

// ---- free helpers ---------------------------------------------------------
// Deep copies: every copied value is a new block of `size` bytes allocated
// with new std::uint8_t[]; the caller owns it (delete[] as std::uint8_t*).
// A null source value stays null. Values already in `dst` under a copied key
// are overwritten, not freed. Result 0 when size is 0 (nothing copied), else 1.
int CopyPtrMapDeep(CMapPtrToPtr& dst, const CMapPtrToPtr& src, std::size_t valueSize);
int CopyPtrArrayDeep(CPtrArray& dst, const CPtrArray& src, std::size_t elementSize);
// dst becomes a copy of src; always 1.
int CopyDWordArray(CDWordArray& dst, const CDWordArray& src);
// dst = src; returns the size.
std::size_t CopyByteArray(CByteArray& dst, const CByteArray& src);
// dst becomes the bytes; null data: 0 and dst unchanged. Returns length.
std::size_t SetByteArray(CByteArray& dst, const void* data, std::size_t length);
// Appends; null data or length 0 leaves dst. Returns the (new) size.
std::size_t AppendToByteArray(CByteArray& dst, const void* data, std::size_t length);
std::size_t AppendToByteArray(CByteArray& dst, const char* text);
void ReverseByteArray(CByteArray& array);
void ReverseByteArray(void* buffer, std::ptrdiff_t length);

// ---- CByteArrayEx -----------------------------------------------------------
class CByteArrayEx : public CByteArray {
public:
    using Index = std::ptrdiff_t;

    CByteArrayEx() = default;
    CByteArrayEx(const void* data, std::size_t length);
    CByteArrayEx(const CByteArray& other);
    // The bytes of the text, without a terminating zero.
    CByteArrayEx(const char* text);
    CByteArrayEx(const std::string& text);
    CByteArrayEx(const CByteArrayEx&) = default;
    CByteArrayEx(CByteArrayEx&&) noexcept = default;
    CByteArrayEx& operator=(const CByteArrayEx& other);
    CByteArrayEx& operator=(CByteArrayEx&&) noexcept = default;
    CByteArrayEx& operator=(const CByteArray& other);

    Index GetSize() const { return static_cast<Index>(size()); }

    // Forward: first index >= start holding the byte. Reverse: last index in
    // the whole array holding it. -1 also for an empty array or a start
    // outside the array.
    Index Find(std::uint8_t byte, Index start = 0, bool reverse = false) const;
    // First index >= start whose byte is in `set`.
    Index FindOneOf(const CByteArray& set, Index start = 0) const;
    // Forward: index of the last byte of the first occurrence at or after
    // start whose end lies at least minSpan bytes after start (-1: any).
    // Reverse: index of the first byte of the last occurrence in the array.
    Index FindSequence(const CByteArray& sequence, Index start = 0, Index minSpan = -1,
                       bool reverse = false) const;

    // The array becomes those bytes (null data: empty).
    void Set(const void* data, std::size_t length);
    // Appends; returns the new size.
    std::size_t Append(const void* data, std::size_t length);

    // Pairs of hexadecimal characters; an unreadable pair gives 0, an odd
    // last character is ignored.
    void FromHexString(const std::string& text);
    // bytesPerLine 0: all bytes as "%02X". Otherwise lines of that many
    // bytes, each "XX " and ended by "\n", optionally led by the offset in
    // decimal and hexadecimal.
    void ToHexString(std::string& out, int bytesPerLine, bool withOffsets) const;
};

// ---- arrays of byte arrays -------------------------------------------------
class CByteArrayExArray : public std::vector<CByteArrayEx> {
public:
    using Index = CByteArrayEx::Index;
    using std::vector<CByteArrayEx>::vector;

    // Each empties this array, returns -1 for an empty source (or set, or
    // sequence), else the number of non-empty pieces stored. Separators are
    // never part of a piece.
    Index Split(const CByteArray& source, std::uint8_t separator);
    Index Split(const CByteArray& source, const CByteArray& separatorSet);
    // Cuts at occurrences of `sequence`; an occurrence ending less than
    // minSpan bytes after the previous one does not cut.
    Index Split(const CByteArray& source, const CByteArray& sequence, Index minSpan);
};

// ---- FIFOs -----------------------------------------------------------------
// Producers add at the tail, consumers remove at the head. Removing from an
// empty FIFO throws std::invalid_argument.
class CByteArrayFifo : public std::list<CByteArrayEx> {
public:
    using POSITION = std::list<CByteArrayEx>::iterator;

    POSITION AddTail(const CByteArray& bytes);
    POSITION AddHead(const CByteArray& bytes);
    CByteArrayEx RemoveHead();
    CByteArrayEx RemoveTail();
    std::size_t GetCount() const { return size(); }
    bool IsEmpty() const { return empty(); }
    void RemoveAll() { clear(); }
};

// The same with each of its own operations locked. The inherited list
// operations (count, emptiness, iteration) are not: hold Lock() around them.
class CByteArrayFifoSync : public CByteArrayFifo {
public:
    CByteArrayFifoSync() = default;
    CByteArrayFifoSync(const CByteArrayFifoSync&) = delete;
    CByteArrayFifoSync& operator=(const CByteArrayFifoSync&) = delete;

    POSITION AddTail(const CByteArray& bytes);
    POSITION AddHead(const CByteArray& bytes);
    CByteArrayEx RemoveHead();
    CByteArrayEx RemoveTail();

    // Recursive, like the critical section it stands for.
    void Lock() { m_cs.lock(); }
    void Unlock() { m_cs.unlock(); }

private:
    std::recursive_mutex m_cs;
};
