#pragma once
// The common base of the definition lists: an ordered list of fixed-size
// records that the list allocates and owns. Records keep the order in which
// they were read or added; look-ups hand out the list's own records, which
// stay valid until they are removed. Copies are deep.

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

template <typename Record>
class CDefRecordList {
public:
    // Iterates the records as references, head to tail.
    template <typename Base, typename Ref>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Record;
        using difference_type = std::ptrdiff_t;
        using pointer = Record*;
        using reference = Ref;
        Iterator() = default;
        explicit Iterator(Base it) : it_(it) {}
        Ref operator*() const { return **it_; }
        Record* operator->() const { return it_->get(); }
        Iterator& operator++() {
            ++it_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++it_;
            return old;
        }
        bool operator==(const Iterator& other) const { return it_ == other.it_; }

    private:
        Base it_{};
    };
    using Storage = std::vector<std::unique_ptr<Record>>;
    using iterator = Iterator<typename Storage::iterator, Record&>;
    using const_iterator = Iterator<typename Storage::const_iterator, const Record&>;

    CDefRecordList() = default;
    CDefRecordList(const CDefRecordList& other) { AppendCopies(other); }
    CDefRecordList& operator=(const CDefRecordList& other) {
        if (this != &other) {
            Storage copies = CopiesOf(other);
            records_ = std::move(copies);
        }
        return *this;
    }
    CDefRecordList(CDefRecordList&&) noexcept = default;
    CDefRecordList& operator=(CDefRecordList&&) noexcept = default;
    ~CDefRecordList() = default;

    std::size_t GetCount() const { return records_.size(); }
    bool IsEmpty() const { return records_.empty(); }
    Record* GetAt(std::size_t index) const { return index < records_.size() ? records_[index].get() : nullptr; }
    Record* GetHead() const { return GetAt(0); }
    Record* GetTail() const { return records_.empty() ? nullptr : records_.back().get(); }

    // Appends a copy of the record and returns the list's own copy.
    Record* AddTail(const Record& record) {
        records_.push_back(std::make_unique<Record>(record));
        return records_.back().get();
    }
    // Deletes every record.
    void RemoveAll() { records_.clear(); }

    iterator begin() { return iterator(records_.begin()); }
    iterator end() { return iterator(records_.end()); }
    const_iterator begin() const { return const_iterator(records_.begin()); }
    const_iterator end() const { return const_iterator(records_.end()); }

protected:
    static Storage CopiesOf(const CDefRecordList& other) {
        Storage copies;
        copies.reserve(other.records_.size());
        for (const auto& r : other.records_) copies.push_back(std::make_unique<Record>(*r));
        return copies;
    }
    void AppendCopies(const CDefRecordList& other) {
        Storage copies = CopiesOf(other);
        for (auto& r : copies) records_.push_back(std::move(r));
    }
    // Replaces the records by the given ones (used by the filters, which
    // may be asked to fill the list they read from).
    void Replace(Storage records) { records_ = std::move(records); }

    Storage records_;
};
