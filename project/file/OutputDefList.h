#pragma once
// Output definitions: four int32 values each, kept in an array and written
// in a compact versioned stream of their own at the file's current position.
//
//   element (version 1): uint8 1, outputKey, outputValue1, outputValue2, outputValue3
//   element (version 0): the first three values only, no version byte
//   list (version 2):    uint8 2, int32 count, count elements with version bytes
//   list (version 0, 1): no version bytes on the elements (element version 0);
//                        streams older than list versions have no list byte either

#include "project/file/BinaryFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class COutputDef {
public:
    std::int32_t outputKey = 0;
    std::int32_t outputValue1 = 0;
    std::int32_t outputValue2 = 0;
    std::int32_t outputValue3 = 0;

    // Element version 1 and the four values.
    void WriteToFile(Orv::Project::BinaryFile& file) const;
    // Version 0 (also without hasVersion) reads three values and sets the
    // fourth to 0, version 1 reads four; a higher version reads nothing more
    // and keeps the values. False, values kept, when the file ends first.
    bool ReadFromFile(Orv::Project::BinaryFile& file, bool hasVersion);
    void Clear() { *this = COutputDef(); }
    bool operator==(const COutputDef& other) const;
};

class COutputDefList {
public:
    std::size_t GetSize() const { return elements_.size(); }
    // Grows with zero elements or drops the tail.
    void SetSize(std::size_t size) { elements_.resize(size); }
    COutputDef& operator[](std::size_t i) { return elements_.at(i); }
    const COutputDef& operator[](std::size_t i) const { return elements_.at(i); }
    void Add(const COutputDef& element) { elements_.push_back(element); }
    void RemoveAll() { elements_ = {}; }

    // The first element of the key, else null.
    COutputDef* FindByKey(std::int32_t key);

    bool operator==(const COutputDefList& other) const { return this == &other || elements_ == other.elements_; }

    // List version 2, elements of version 1.
    void WriteToFile(Orv::Project::BinaryFile& file) const;
    // A negative count, or one the bytes left cannot hold (12 an element),
    // throws std::invalid_argument before anything is allocated. Elements
    // after the end of the file keep their zero values; false then.
    bool ReadFromFile(Orv::Project::BinaryFile& file, bool hasVersion);

private:
    std::vector<COutputDef> elements_;
};
