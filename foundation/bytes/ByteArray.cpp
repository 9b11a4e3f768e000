/*
 * Copies, searches, cuts and queues runs of bytes held in vectors. The free helpers do the plain
 * vector work, and the array class builds on them, asking for spare capacity to be dropped
 * whenever its whole value is replaced. Searches return signed indices, and splitting by a
 * sequence feeds each match back into the search as the next starting point. The queues are linked
 * lists that move an element out on removal; their locked variant wraps the same four operations
 * in one recursive mutex.
 */
#include "foundation/bytes/ByteArray.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

using Index = CByteArrayEx::Index;

// Non-empty bytes [from, to) of `src` appended to `out` as a new piece.
void add_piece(CByteArrayExArray& out, const CByteArray& src, std::size_t from, std::size_t to)
{
    // Adjacent separators, or one at either end of the source, give from == to and store nothing:
    // cutting "a,,b" at ',' leaves "a" and "b".
    if (to > from)
        out.emplace_back(CByteArrayEx(src.data() + from, to - from));
}

}  // namespace

// ---- free helpers ---------------------------------------------------------
int CopyPtrMapDeep(CMapPtrToPtr& dst, const CMapPtrToPtr& src, std::size_t valueSize)
{
    if (valueSize == 0) return 0;
    for (const auto& [key, value] : src) {
        std::uint8_t* block = nullptr;
        if (value != nullptr) {
            block = new std::uint8_t[valueSize];
            std::memcpy(block, value, valueSize);
        }
        // Keys already in dst but absent from src stay, so this merges rather than replaces. The
        // key pointers are copied as they are; just the blocks behind the values are duplicated.
        dst[key] = block;
    }
    return 1;
}

int CopyPtrArrayDeep(CPtrArray& dst, const CPtrArray& src, std::size_t elementSize)
{
    if (elementSize == 0) return 0;
    // Unlike the map version, this drops every pointer dst held before. Starting from nulls lets
    // the loop skip null elements. dst and src must be different arrays, since this line would
    // null the source.
    dst.assign(src.size(), nullptr);
    for (std::size_t i = 0; i < src.size(); ++i) {
        if (src[i] == nullptr) continue;
        auto* block = new std::uint8_t[elementSize];
        std::memcpy(block, src[i], elementSize);
        dst[i] = block;
    }
    return 1;
}

int CopyDWordArray(CDWordArray& dst, const CDWordArray& src)
{
    dst = src;
    return 1;
}

std::size_t CopyByteArray(CByteArray& dst, const CByteArray& src)
{
    dst = src;
    return dst.size();
}

std::size_t SetByteArray(CByteArray& dst, const void* data, std::size_t length)
{
    if (data == nullptr) return 0;
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Non-null data with length 0 empties dst. The range must not lie inside dst, which assign
    // does not allow.
    dst.assign(p, p + length);
    return length;
}

std::size_t AppendToByteArray(CByteArray& dst, const void* data, std::size_t length)
{
    if (data == nullptr || length == 0) return dst.size();
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The source range must lie outside dst, because growing may move the storage being read.
    dst.insert(dst.end(), p, p + length);
    return dst.size();
}

std::size_t AppendToByteArray(CByteArray& dst, const char* text)
{
    // strlen leaves out the terminating zero, so two appended texts join without a gap.
    return text == nullptr ? dst.size() : AppendToByteArray(dst, text, std::strlen(text));
}

void ReverseByteArray(CByteArray& array) { std::reverse(array.begin(), array.end()); }

void ReverseByteArray(void* buffer, std::ptrdiff_t length)
{
    // The signed length lets a negative count be turned away here, before it is used as a pointer
    // offset.
    if (buffer == nullptr || length <= 0) return;
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::reverse(p, p + length);
}

// ---- CByteArrayEx -----------------------------------------------------------
CByteArrayEx::CByteArrayEx(const void* data, std::size_t length) { Set(data, length); }

// Trimming is a request to the library, so capacity may still exceed the size afterwards.
CByteArrayEx::CByteArrayEx(const CByteArray& other) : CByteArray(other) { shrink_to_fit(); }

CByteArrayEx::CByteArrayEx(const char* text)
{
    if (text != nullptr) Set(text, std::strlen(text));
}

CByteArrayEx::CByteArrayEx(const std::string& text) { Set(text.data(), text.size()); }

// The cast picks the CByteArray overload, so both copy assignments trim alike; without it this
// operator would call itself.
CByteArrayEx& CByteArrayEx::operator=(const CByteArrayEx& other)
{
    return *this = static_cast<const CByteArray&>(other);
}

CByteArrayEx& CByteArrayEx::operator=(const CByteArray& other)
{
    if (this != &other) {
        CByteArray::operator=(other);
        shrink_to_fit();
    }
    return *this;
}

CByteArrayEx::Index CByteArrayEx::Find(std::uint8_t byte, Index start, bool reverse) const
{
    const Index n = GetSize();
    if (n == 0 || start < 0 || start >= n) return -1;
    // In reverse, start must still lie inside the array but does not bound the scan: in 05 07 05,
    // a reverse search for 05 from 1 gives 2.
    if (reverse) {
        for (Index i = n - 1; i >= 0; --i)
            if ((*this)[static_cast<std::size_t>(i)] == byte) return i;
        return -1;
    }
    for (Index i = start; i < n; ++i)
        if ((*this)[static_cast<std::size_t>(i)] == byte) return i;
    return -1;
}

CByteArrayEx::Index CByteArrayEx::FindOneOf(const CByteArray& set, Index start) const
{
    const Index n = GetSize();
    if (n == 0 || set.empty() || start < 0 || start >= n) return -1;
    // The set is scanned anew for each byte, so its order and duplicates do not matter, while its
    // length multiplies the cost.
    for (Index i = start; i < n; ++i)
        if (std::find(set.begin(), set.end(), (*this)[static_cast<std::size_t>(i)]) != set.end()) return i;
    return -1;
}

// The two directions report different ends of a match. In 01 02 03 02 03, searching for 02 03 from
// 0 gives 2 forward and 3 in reverse. With minSpan 3 the first match, ending at 2, is passed over
// and the result is 4.
CByteArrayEx::Index CByteArrayEx::FindSequence(const CByteArray& sequence, Index start, Index minSpan,
                                               bool reverse) const
{
    const Index n = GetSize();
    const Index len = static_cast<Index>(sequence.size());
    if (n == 0 || len == 0 || start < 0 || start >= n) return -1;
    // Reads len bytes from j without a bound of its own; both loops keep j + len <= n. A sequence
    // longer than the array enters neither loop.
    auto matches_at = [&](Index j) {
        return std::equal(sequence.begin(), sequence.end(), begin() + j);
    };
    if (reverse) {
        for (Index i = n - 1; i >= len - 1; --i)
            if (matches_at(i - len + 1)) return i - len + 1;
        return -1;
    }
    for (Index j = start; j + len <= n; ++j) {
        if (!matches_at(j)) continue;
        const Index last = j + len - 1;
        if (minSpan == -1 || last - start >= minSpan) return last;
    }
    return -1;
}

// Trimming also follows clear(), so an emptied array can give its memory back. The data must not
// point into this array.
void CByteArrayEx::Set(const void* data, std::size_t length)
{
    if (data == nullptr || length == 0) {
        clear();
    } else {
        const auto* p = static_cast<const std::uint8_t*>(data);
        assign(p, p + length);
    }
    shrink_to_fit();
}

// No trimming here: capacity gained by one append stays available for the next.
std::size_t CByteArrayEx::Append(const void* data, std::size_t length)
{
    return AppendToByteArray(*this, data, length);
}

void CByteArrayEx::FromHexString(const std::string& text)
{
    // The division rounds down, so "0A1F3" makes two bytes, 0A and 1F. The zero fill is what an
    // unreadable pair keeps.
    assign(text.size() / 2, 0);
    shrink_to_fit();
    for (std::size_t i = 0; i < size(); ++i) {
        const char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
        unsigned int v = 0;
        // Either letter case is read, and one leading digit is enough: "4G" gives 4, not 0.
        if (std::sscanf(pair, "%2X", &v) == 1) (*this)[i] = static_cast<std::uint8_t>(v);
    }
}

void CByteArrayEx::ToHexString(std::string& out, int bytesPerLine, bool withOffsets) const
{
    out.clear();
    if (empty()) return;
    char buf[64];
    if (bytesPerLine <= 0) {
        out.reserve(size() * 2);
        for (std::uint8_t b : *this) {
            std::snprintf(buf, sizeof buf, "%02X", b);
            out += buf;
        }
        return;
    }
    // At most 20 digits for a 64-bit offset.
    const int width = std::clamp(static_cast<int>(std::floor(std::log10(static_cast<double>(size())))) + 1, 1, 20);
    const std::size_t per = static_cast<std::size_t>(bytesPerLine);
    for (std::size_t line = 0; line < size(); line += per) {
        if (withOffsets) {
            // Both offsets use the digit count of the array size. For 300 bytes the width is 3, so
            // the line at offset 16 starts with " 16 010: ".
            std::snprintf(buf, sizeof buf, "%*zu %0*zX: ", width, line, width, line);
            out += buf;
        }
        const std::size_t end = std::min(size(), line + per);
        for (std::size_t i = line; i < end; ++i) {
            std::snprintf(buf, sizeof buf, "%02X ", (*this)[i]);
            out += buf;
        }
        out += '\n';
    }
}

// ---- CByteArrayExArray ---------------------------------------------------------
CByteArrayExArray::Index CByteArrayExArray::Split(const CByteArray& source, std::uint8_t separator)
{
    // Braces make a set of one byte; parentheses would make that many zero bytes.
    return Split(source, CByteArray{separator});
}

CByteArrayExArray::Index CByteArrayExArray::Split(const CByteArray& source, const CByteArray& separatorSet)
{
    // Emptied before source is read, so source must not be an element of this array.
    clear();
    if (source.empty() || separatorSet.empty()) return -1;
    std::size_t from = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (std::find(separatorSet.begin(), separatorSet.end(), source[i]) != separatorSet.end()) {
            add_piece(*this, source, from, i);
            from = i + 1;
        }
    }
    // The bytes after the last separator; with no separator found, this is the whole source. A
    // source of nothing but separators ends with 0 pieces, not -1.
    add_piece(*this, source, from, source.size());
    return static_cast<Index>(size());
}

CByteArrayExArray::Index CByteArrayExArray::Split(const CByteArray& source, const CByteArray& sequence,
                                                  Index minSpan)
{
    clear();
    if (source.empty() || sequence.empty()) return -1;
    // Putting the sequence at both ends lets one loop handle first, middle and last pieces.
    // "ab,,cd" cut at ",," becomes ",,ab,,cd,,": the matches end at 1, 5 and 9, giving [2,4) "ab"
    // and [6,8) "cd".
    CByteArrayEx copy(sequence);
    copy.insert(copy.end(), source.begin(), source.end());
    copy.insert(copy.end(), sequence.begin(), sequence.end());
    const Index len = static_cast<Index>(sequence.size());
    const Index total = copy.GetSize();

    Index prevEnd = copy.FindSequence(sequence, 0, -1);
    while (prevEnd >= 0 && prevEnd + 1 < total) {
        // The span runs from the first byte after the previous separator to the last byte of this
        // one. In that example the middle separator spans 5 - 2 = 3, so minSpan 4 skips it and
        // leaves "ab,,cd" whole.
        const Index next = copy.FindSequence(sequence, prevEnd + 1, minSpan);
        if (next < 0) {
            // The closing separator lies too near to count as one: the bytes
            // before it are still a piece rather than being dropped.
            add_piece(*this, copy, static_cast<std::size_t>(prevEnd + 1), static_cast<std::size_t>(total - len));
            break;
        }
        add_piece(*this, copy, static_cast<std::size_t>(prevEnd + 1), static_cast<std::size_t>(next - len + 1));
        prevEnd = next;
    }
    return static_cast<Index>(size());
}

// ---- FIFOs -------------------------------------------------------------------
CByteArrayFifo::POSITION CByteArrayFifo::AddTail(const CByteArray& bytes)
{
    // Stores a copy of the bytes. The returned list iterator stays valid until this very element
    // is removed, whatever happens to its neighbours.
    emplace_back(bytes);
    return std::prev(end());
}

CByteArrayFifo::POSITION CByteArrayFifo::AddHead(const CByteArray& bytes)
{
    emplace_front(bytes);
    return begin();
}

CByteArrayEx CByteArrayFifo::RemoveHead()
{
    if (empty()) throw std::invalid_argument("CByteArrayFifo::RemoveHead on an empty FIFO");
    // Moved out before the pop destroys the element, so the bytes change owner without being
    // copied.
    CByteArrayEx head = std::move(front());
    pop_front();
    return head;
}

CByteArrayEx CByteArrayFifo::RemoveTail()
{
    if (empty()) throw std::invalid_argument("CByteArrayFifo::RemoveTail on an empty FIFO");
    CByteArrayEx tail = std::move(back());
    pop_back();
    return tail;
}

// These hide the base methods rather than override them, so a call through a CByteArrayFifo
// reference takes no lock. The returned iterator outlives the lock taken here; hold Lock() across
// the call and its use.
CByteArrayFifo::POSITION CByteArrayFifoSync::AddTail(const CByteArray& bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    return CByteArrayFifo::AddTail(bytes);
}

CByteArrayFifo::POSITION CByteArrayFifoSync::AddHead(const CByteArray& bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    return CByteArrayFifo::AddHead(bytes);
}

// A separate emptiness test and this call are two steps: hold Lock() around both when several
// consumers compete. The recursive mutex permits that nesting, and the guard also releases it when
// the base method throws.
CByteArrayEx CByteArrayFifoSync::RemoveHead()
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    return CByteArrayFifo::RemoveHead();
}

CByteArrayEx CByteArrayFifoSync::RemoveTail()
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    return CByteArrayFifo::RemoveTail();
}
