#pragma once
// Grid rows: named, typed device settings as the host shows them in a
// settings grid, with their view properties. They travel between host and
// driver in a packed form and are stored as XML by CGridRowContainer.
//
// The rows' XML operations work inside the row's element of a CKMarkup
// document, which the container has entered.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/bytes/ByteArray.h"

class CKMarkup;

class KGridRowBase {
public:
    // Type codes; also written before each row in the packed form.
    static constexpr std::int32_t TypeInt = 1;
    static constexpr std::int32_t TypeDouble = 2;
    static constexpr std::int32_t TypeEnum = 3;
    static constexpr std::int32_t TypeString = 4;
    // The packed form this class writes.
    static constexpr std::int32_t kPackedVersion = 1;

    // "Int", "Double", "Enum", "String"; "????" for any other code.
    static const char* TypeName(std::int32_t type);

    KGridRowBase() = default;
    KGridRowBase(const KGridRowBase&) = default;
    KGridRowBase& operator=(const KGridRowBase&) = default;
    virtual ~KGridRowBase() = default;

    // False when "Name" or "ID" is missing; the fields read before stay.
    virtual bool LoadXml(CKMarkup& doc);
    virtual bool SaveXml(CKMarkup& doc) const;
    // Reads the row from at most `length` bytes: the number consumed, 0 when
    // a text, a count or a field does not fit (the row is then half read).
    virtual std::size_t ReadPacked(const std::uint8_t* bytes, std::size_t length);
    // Appends the row; the number of bytes appended.
    virtual std::size_t WritePacked(CByteArray& bytes) const;
    virtual std::string GetValueText() const;
    virtual std::string GetValueCode() const;
    // True when the value changed.
    virtual bool SetValueText(const std::string& text);
    virtual void ResetToDefault();
    virtual void SetValueFromText(const std::string& text);
    virtual void SetValue(std::uint32_t value);
    virtual void SetValue(double value);
    virtual void SetValue(std::int32_t value);
    virtual void SetCustomBckColor(std::int32_t value) { CustomBckColor = value; }
    virtual void SetUseCustomBckColor(bool use) { UseCustomBckColor = use; }
    virtual void SetCustomTextColor(std::int32_t value) { CustomTextColor = value; }
    virtual void SetUseCustomTextColor(bool use) { UseCustomTextColor = use; }
    // Every field, Tag included, by exact comparison.
    virtual bool Equals(const KGridRowBase& other) const;
    virtual bool IsDifferent(const KGridRowBase& other) const { return !Equals(other); }
    // A new row of the same class; the base cannot be cloned (null).
    virtual std::unique_ptr<KGridRowBase> Clone() const { return nullptr; }
    // All fields of a row of the same class; false (nothing copied) otherwise.
    virtual bool CopyFrom(const KGridRowBase& other);
    // Only the value of a row of the same class; false otherwise.
    virtual bool CopyValueFrom(const KGridRowBase& other) { return false; }

    std::string Id = "Unknown Id";
    std::string Name;
    std::string Tooltip;
    std::int32_t Type = 0;
    bool ShowUI = true;
    bool ReadOnly = false;
    bool UseCustomTextColor = false;
    bool UseCustomBckColor = false;
    std::int32_t CustomTextColor = 0;
    std::int32_t CustomBckColor = 0;
    std::int32_t Tag = 0;  // never stored
    std::string Toolbar;
    std::string VisibilityRow;
    std::string VisibilityValue;
    std::string VisibilityOption;
    std::int32_t Flag = 0;

protected:
    void CopyBaseFrom(const KGridRowBase& other) { *this = other; }
};

class KGridRowInt : public KGridRowBase {
public:
    KGridRowInt() { Type = TypeInt; }

    bool LoadXml(CKMarkup& doc) override;
    bool SaveXml(CKMarkup& doc) const override;
    std::size_t ReadPacked(const std::uint8_t* bytes, std::size_t length) override;
    std::size_t WritePacked(CByteArray& bytes) const override;
    std::string GetValueText() const override;
    std::string GetValueCode() const override { return GetValueText(); }
    bool SetValueText(const std::string& text) override;
    void ResetToDefault() override { Value = Default; }
    void SetValueFromText(const std::string& text) override;
    void SetValue(std::uint32_t value) override { Value = static_cast<std::int32_t>(value); }
    void SetValue(double value) override;
    void SetValue(std::int32_t value) override { Value = value; }
    bool Equals(const KGridRowBase& other) const override;
    std::unique_ptr<KGridRowBase> Clone() const override { return std::make_unique<KGridRowInt>(*this); }
    bool CopyFrom(const KGridRowBase& other) override;
    bool CopyValueFrom(const KGridRowBase& other) override;

    std::int32_t Min = INT32_MIN;
    std::int32_t Max = INT32_MAX;
    std::int32_t Default = 0;
    std::int32_t Value = 0;
};

class KGridRowDouble : public KGridRowBase {
public:
    KGridRowDouble() { Type = TypeDouble; }

    bool LoadXml(CKMarkup& doc) override;
    bool SaveXml(CKMarkup& doc) const override;
    std::size_t ReadPacked(const std::uint8_t* bytes, std::size_t length) override;
    std::size_t WritePacked(CByteArray& bytes) const override;
    // Value with Precision decimals (taken as 0..17 for the text).
    std::string GetValueText() const override;
    std::string GetValueCode() const override { return GetValueText(); }
    bool SetValueText(const std::string& text) override;
    void ResetToDefault() override { Value = Default; }
    void SetValueFromText(const std::string& text) override;
    void SetValue(std::uint32_t value) override { Value = value; }
    void SetValue(double value) override { Value = value; }
    void SetValue(std::int32_t value) override { Value = value; }
    bool Equals(const KGridRowBase& other) const override;
    std::unique_ptr<KGridRowBase> Clone() const override { return std::make_unique<KGridRowDouble>(*this); }
    bool CopyFrom(const KGridRowBase& other) override;
    bool CopyValueFrom(const KGridRowBase& other) override;

    std::int32_t Precision = 2;
    double Min = -1.7976931348623157e308;
    double Max = 1.7976931348623157e308;
    double Default = 0.0;
    double Value = 0.0;
};

// Default and Value are option values, not indexes.
class KGridRowEnum : public KGridRowBase {
public:
    KGridRowEnum() { Type = TypeEnum; }

    bool LoadXml(CKMarkup& doc) override;
    bool SaveXml(CKMarkup& doc) const override;
    std::size_t ReadPacked(const std::uint8_t* bytes, std::size_t length) override;
    std::size_t WritePacked(CByteArray& bytes) const override;
    // The name of the first option with the value; empty when none.
    std::string GetValueText() const override;
    std::string GetValueCode() const override;
    bool SetValueText(const std::string& text) override;
    void ResetToDefault() override { Value = Default; }
    void SetValueFromText(const std::string& text) override;
    void SetValue(std::uint32_t value) override { Value = static_cast<std::int32_t>(value); }
    void SetValue(double value) override;
    void SetValue(std::int32_t value) override { Value = value; }
    bool Equals(const KGridRowBase& other) const override;
    std::unique_ptr<KGridRowBase> Clone() const override { return std::make_unique<KGridRowEnum>(*this); }
    bool CopyFrom(const KGridRowBase& other) override;
    bool CopyValueFrom(const KGridRowBase& other) override;

    // Keeps the two option arrays in step.
    void AddOption(std::int32_t value, const std::string& name) {
        OptionValues.push_back(value);
        OptionNames.push_back(name);
    }

    std::vector<std::int32_t> OptionValues;
    std::vector<std::string> OptionNames;  // same length and order
    std::int32_t Default = 0;
    std::int32_t Value = 0;
};

class KGridRowString : public KGridRowBase {
public:
    KGridRowString() { Type = TypeString; }

    bool LoadXml(CKMarkup& doc) override;
    bool SaveXml(CKMarkup& doc) const override;
    std::size_t ReadPacked(const std::uint8_t* bytes, std::size_t length) override;
    std::size_t WritePacked(CByteArray& bytes) const override;
    std::string GetValueText() const override { return Value; }
    std::string GetValueCode() const override { return Value; }
    bool SetValueText(const std::string& text) override;
    void ResetToDefault() override { Value = Default; }
    void SetValueFromText(const std::string& text) override { Value = text; }
    void SetValue(std::uint32_t value) override;
    void SetValue(double value) override;
    void SetValue(std::int32_t value) override;
    bool Equals(const KGridRowBase& other) const override;
    std::unique_ptr<KGridRowBase> Clone() const override { return std::make_unique<KGridRowString>(*this); }
    bool CopyFrom(const KGridRowBase& other) override;
    bool CopyValueFrom(const KGridRowBase& other) override;

    std::string Default;
    std::string Value;
};
