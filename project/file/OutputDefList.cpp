/*
 * Stores output definitions as little-endian byte streams and reads current and earlier layouts
 * back. The list writes its version and count, then lets each element write itself. On reading,
 * the list version decides whether the elements start with a version byte of their own, and that
 * is passed down to each element's reader.
 */
#include "project/file/OutputDefList.h"

#include "project/common/LittleEndian.h"

#include <algorithm>
#include <stdexcept>
#include <string>

using Orv::Project::BinaryFile;
using Orv::Project::LoadLE;
using Orv::Project::StoreLE;

namespace {

constexpr std::uint8_t kElementVersion = 1;
constexpr std::uint8_t kListVersion = 2;
// An element without version byte or fourth value.
constexpr std::uint64_t kSmallestElement = 12;

bool ReadByte(BinaryFile& file, std::uint8_t& value) { return file.Read(&value, 1) == 1; }

}  // namespace

void COutputDef::WriteToFile(BinaryFile& file) const {
    // One version byte and four int32 values make 17 bytes, with the values at offsets 1, 5, 9 and
    // 13.
    std::uint8_t raw[17];
    raw[0] = kElementVersion;
    StoreLE(raw + 1, outputKey);
    StoreLE(raw + 5, outputValue1);
    StoreLE(raw + 9, outputValue2);
    StoreLE(raw + 13, outputValue3);
    file.Write(raw, sizeof raw);
}

bool COutputDef::ReadFromFile(BinaryFile& file, bool hasVersion) {
    std::uint8_t version = 0;
    if (hasVersion && !ReadByte(file, version)) return false;
    if (version > kElementVersion) return true;
    const std::size_t values = version == 0 ? 3 : 4;
    std::uint8_t raw[16];
    // The values are read in one piece before a field is set, so a short file cannot leave an
    // element half updated.
    if (file.Read(raw, values * 4) != values * 4) return false;
    outputKey = LoadLE<std::int32_t>(raw);
    outputValue1 = LoadLE<std::int32_t>(raw + 4);
    outputValue2 = LoadLE<std::int32_t>(raw + 8);
    outputValue3 = values == 4 ? LoadLE<std::int32_t>(raw + 12) : 0;
    return true;
}

bool COutputDef::operator==(const COutputDef& other) const {
    return this == &other || (outputKey == other.outputKey && outputValue1 == other.outputValue1 &&
                              outputValue2 == other.outputValue2 && outputValue3 == other.outputValue3);
}

COutputDef* COutputDefList::FindByKey(std::int32_t key) {
    const auto it =
        std::find_if(elements_.begin(), elements_.end(), [key](const COutputDef& e) { return e.outputKey == key; });
    // The pointer leads into the vector's storage; adding elements or resizing the list can
    // invalidate it.
    return it == elements_.end() ? nullptr : &*it;
}

void COutputDefList::WriteToFile(BinaryFile& file) const {
    std::uint8_t head[5];
    head[0] = kListVersion;
    StoreLE(head + 1, static_cast<std::int32_t>(elements_.size()));
    file.Write(head, sizeof head);
    for (const COutputDef& e : elements_) e.WriteToFile(file);
}

bool COutputDefList::ReadFromFile(BinaryFile& file, bool hasVersion) {
    std::uint8_t listVersion = 0;
    if (hasVersion && !ReadByte(file, listVersion)) return false;
    std::uint8_t raw[4];
    if (file.Read(raw, 4) != 4) return false;
    const auto count = LoadLE<std::int32_t>(raw);
    // The count is the file's word: no room is made for elements the file cannot hold.
    if (count < 0 || static_cast<std::uint64_t>(count) > file.Remaining() / kSmallestElement)
        throw std::invalid_argument("COutputDefList: element count " + std::to_string(count) + " refused");
    // The check above divides by the smallest layout: 30 bytes left allow a count of 2, though two
    // current elements need 34. A file that ends early is therefore still possible in the loop
    // below.
    elements_.resize(static_cast<std::size_t>(count));  // elements that stay keep their values
    for (COutputDef& e : elements_) {
        if (!e.ReadFromFile(file, listVersion >= kListVersion)) return false;
    }
    return true;
}
