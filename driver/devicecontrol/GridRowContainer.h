#pragma once
// An ordered table of grid rows with a version: lookups by Id (the first row
// wins when several share one), visibility, comparison and merging, the
// packed form that device-control blocks carry and the XML form of files.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/devicecontrol/GridRow.h"
#include "foundation/bytes/ByteArray.h"

class CKMarkup;

class CGridRowContainer {
public:
    // Merge flags.
    enum : unsigned {
        ValuesOnly = 1,   // an existing row takes only the incoming value
        NoNewRows = 2,    // incoming rows with an unknown Id are ignored
        ShownOnly = 4,    // incoming rows that are not shown are ignored
        ChangedOnly = 8,  // an existing row is updated only when it differs
        ClearFirst = 16,  // all own rows are deleted first
    };

    using RowList = std::vector<std::unique_ptr<KGridRowBase>>;

    CGridRowContainer() = default;
    CGridRowContainer(const CGridRowContainer& other);
    CGridRowContainer& operator=(const CGridRowContainer& other);
    CGridRowContainer(CGridRowContainer&&) noexcept = default;
    CGridRowContainer& operator=(CGridRowContainer&&) noexcept = default;
    virtual ~CGridRowContainer() = default;

    // A new row of the type code; null for a code other than 1 to 4.
    static std::unique_ptr<KGridRowBase> CreateRow(std::int32_t type);

    void Clear() { rows_.clear(); }
    // Appends the row (null is ignored); the container owns it.
    void AddRow(std::unique_ptr<KGridRowBase> row);
    const RowList& GetRows() const { return rows_; }
    std::size_t GetCount() const { return rows_.size(); }
    bool IsEmpty() const { return rows_.empty(); }
    KGridRowBase* GetAt(std::size_t index) const { return index < rows_.size() ? rows_[index].get() : nullptr; }

    std::int32_t GetVersion() const { return version_; }
    void SetVersion(std::int32_t version) { version_ = version; }
    std::set<std::string>& VisibilityOptions() { return visibilityOptions_; }
    const std::set<std::string>& VisibilityOptions() const { return visibilityOptions_; }

    KGridRowBase* FindRow(const std::string& id) const;
    KGridRowBase* FindRow(const KGridRowBase& row) const { return FindRow(row.Id); }
    bool RemoveRow(const std::string& id);
    // The index-th (from 0) of the rows whose ShowUI is true.
    KGridRowBase* GetShownRowAt(std::size_t index) const;
    void SetShowUI(const std::string& id, bool show);
    void SetShowUIAll(bool show);
    void ResetToDefaults(bool shownOnly);

    // A row with a VisibilityRow follows that row's value code (visible when
    // that row is missing); otherwise ShowUI, and the VisibilityOption when
    // one is named must be among the container's options.
    bool IsRowVisible(const KGridRowBase& row) const;
    std::size_t CountVisibleRows() const;

    // Merges the source rows into this table; the result holds clones of the
    // rows added or changed.
    CGridRowContainer Merge(const CGridRowContainer& source, unsigned flags);
    // Clones of the other table's rows that differ from the own row of the
    // same Id; with skipReadOnly, rows read-only on both sides are skipped.
    CGridRowContainer Diff(const CGridRowContainer& other, bool skipReadOnly) const;
    bool IsEqualTo(const CGridRowContainer& other) const { return Diff(other, false).IsEmpty(); }
    bool HasDifferences(const CGridRowContainer& other) const { return !IsEqualTo(other); }

    // The array becomes the packed form; false (nothing written) without rows.
    bool WritePacked(CByteArray& bytes) const;
    // Replaces the rows by those read from at most `length` bytes; false for
    // a bad type code or a row that does not fit, keeping the rows before it.
    bool ReadPacked(const std::uint8_t* bytes, std::size_t length);

    bool SaveXml(CKMarkup& doc) const;
    // The document is inside the root element. True when the document held
    // at least one row; the version is not taken over.
    bool LoadXml(CKMarkup& doc, unsigned flags);

    // The XML text without a terminating zero.
    bool SaveToBytes(CByteArray& bytes) const;
    bool SaveToFile(const std::string& fileName) const;
    // False for empty input and when the document does not parse or has no
    // root; then nothing changes.
    bool LoadFromBytes(const CByteArray& bytes, unsigned flags);
    bool LoadFromText(const std::string& text, unsigned flags);
    bool LoadFromFile(const std::string& fileName, unsigned flags);

private:
    RowList rows_;
    std::int32_t version_ = 0;
    std::set<std::string> visibilityOptions_;
};
