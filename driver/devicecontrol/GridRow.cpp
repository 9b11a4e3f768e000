#include "driver/devicecontrol/GridRow.h"

#include <cmath>
#include <typeinfo>

#include "driver/devicecontrol/GridRowDetail.h"
#include "driver/devicecontrol/KMarkup.h"

using namespace Orv::DeviceCtrl::detail;

namespace {

// The container has entered the row's element; leaving and entering again
// searches from its first child, so the order of the children is free.
bool FindChild(CKMarkup& doc, const std::string& name) {
    doc.OutOfElem();
    doc.IntoElem();
    return doc.FindElem(name);
}

std::string Decimal(std::int32_t value) { return std::to_string(value); }

template <typename T>
void Clamp(T& v, T min, T max) {
    if (!(v < max)) v = max;
    if (!(v > min)) v = min;
}

// The typed part starts with an int32 that is written as 0 and not read.
bool SkipTypedMarker(PackedReader& in) { return in.Skip(4); }

std::size_t Consumed(const PackedReader& in, const std::uint8_t* start) {
    return in.Failed() ? 0 : static_cast<std::size_t>(in.Position() - start);
}

}  // namespace

const char* KGridRowBase::TypeName(std::int32_t type) {
    switch (type) {
        case TypeInt: return "Int";
        case TypeDouble: return "Double";
        case TypeEnum: return "Enum";
        case TypeString: return "String";
        default: return "????";
    }
}

// ---- base -------------------------------------------------------------------

bool KGridRowBase::LoadXml(CKMarkup& doc) {
    if (!FindChild(doc, "Name")) return false;
    Name = doc.GetData();
    if (!FindChild(doc, "ID")) return false;
    Id = doc.GetData();
    if (FindChild(doc, "ViewProperties")) {
        const std::string showUI = doc.GetAttrib("ShowUI");
        if (!showUI.empty()) ShowUI = ParseInt(showUI) != 0;
        ReadOnly = ParseInt(doc.GetAttrib("ReadOnly")) == 1;
        UseCustomBckColor = ParseInt(doc.GetAttrib("UseCustomBckColor")) == 1;
        CustomBckColor = ParseInt(doc.GetAttrib("CustomBckColor"));
        UseCustomTextColor = ParseInt(doc.GetAttrib("UseCustomTextColor")) == 1;
        CustomTextColor = ParseInt(doc.GetAttrib("CustomTextColor"));
        Tooltip = doc.GetAttrib("Tooltip");
        VisibilityRow = doc.GetAttrib("VisibilityRow");
        VisibilityValue = doc.GetAttrib("VisibilityValue");
        VisibilityOption = doc.GetAttrib("VisibilityOption");
        Toolbar = doc.GetAttrib("Toolbar");
        const std::string flag = doc.GetAttrib("Flag");
        if (!flag.empty()) Flag = ParseInt(flag);
    }
    return true;
}

bool KGridRowBase::SaveXml(CKMarkup& doc) const {
    bool ok = doc.AddElem("Type", TypeName(Type));
    ok = doc.AddElem("Name", Name) && ok;
    ok = doc.AddElem("ID", Id) && ok;
    ok = doc.AddElem("ViewProperties") && ok;
    ok = doc.SetAttrib("ShowUI", ShowUI ? 1 : 0) && ok;
    ok = doc.SetAttrib("ReadOnly", ReadOnly ? 1 : 0) && ok;
    ok = doc.SetAttrib("UseCustomBckColor", UseCustomBckColor ? 1 : 0) && ok;
    ok = doc.SetAttrib("CustomBckColor", CustomBckColor) && ok;
    ok = doc.SetAttrib("UseCustomTextColor", UseCustomTextColor ? 1 : 0) && ok;
    ok = doc.SetAttrib("CustomTextColor", CustomTextColor) && ok;
    ok = doc.SetAttrib("Tooltip", Tooltip) && ok;
    ok = doc.SetAttrib("VisibilityRow", VisibilityRow) && ok;
    ok = doc.SetAttrib("VisibilityValue", VisibilityValue) && ok;
    ok = doc.SetAttrib("VisibilityOption", VisibilityOption) && ok;
    ok = doc.SetAttrib("Toolbar", Toolbar) && ok;
    ok = doc.SetAttrib("Flag", Flag) && ok;
    return ok;
}

std::size_t KGridRowBase::ReadPacked(const std::uint8_t* bytes, std::size_t length) {
    PackedReader in(bytes, length);
    std::int32_t version = 0;
    in.Int32(version);
    in.Text(Name);
    in.Text(Id);
    in.Bool(ShowUI);
    in.Bool(ReadOnly);
    in.Bool(UseCustomBckColor);
    in.Int32(CustomBckColor);
    in.Bool(UseCustomTextColor);
    in.Int32(CustomTextColor);
    in.Text(Tooltip);
    in.Text(VisibilityRow);
    in.Text(VisibilityValue);
    in.Text(VisibilityOption);
    in.Text(Toolbar);
    if (version > 0) in.Int32(Flag);
    return Consumed(in, bytes);
}

std::size_t KGridRowBase::WritePacked(CByteArray& bytes) const {
    const std::size_t start = bytes.size();
    AppendInt32(bytes, kPackedVersion);
    AppendText(bytes, Name);
    AppendText(bytes, Id);
    bytes.push_back(ShowUI ? 1 : 0);
    bytes.push_back(ReadOnly ? 1 : 0);
    bytes.push_back(UseCustomBckColor ? 1 : 0);
    AppendInt32(bytes, CustomBckColor);
    bytes.push_back(UseCustomTextColor ? 1 : 0);
    AppendInt32(bytes, CustomTextColor);
    AppendText(bytes, Tooltip);
    AppendText(bytes, VisibilityRow);
    AppendText(bytes, VisibilityValue);
    AppendText(bytes, VisibilityOption);
    AppendText(bytes, Toolbar);
    AppendInt32(bytes, Flag);
    return bytes.size() - start;
}

std::string KGridRowBase::GetValueText() const { return "???"; }
std::string KGridRowBase::GetValueCode() const { return "???"; }
bool KGridRowBase::SetValueText(const std::string&) { return false; }
void KGridRowBase::ResetToDefault() {}
void KGridRowBase::SetValueFromText(const std::string&) {}
void KGridRowBase::SetValue(std::uint32_t) {}
void KGridRowBase::SetValue(double) {}
void KGridRowBase::SetValue(std::int32_t) {}

bool KGridRowBase::Equals(const KGridRowBase& o) const {
    return Id == o.Id && Name == o.Name && Type == o.Type && ShowUI == o.ShowUI && ReadOnly == o.ReadOnly &&
           UseCustomBckColor == o.UseCustomBckColor && CustomBckColor == o.CustomBckColor &&
           UseCustomTextColor == o.UseCustomTextColor && CustomTextColor == o.CustomTextColor &&
           Tooltip == o.Tooltip && Tag == o.Tag && VisibilityRow == o.VisibilityRow &&
           VisibilityValue == o.VisibilityValue && VisibilityOption == o.VisibilityOption && Toolbar == o.Toolbar &&
           Flag == o.Flag;
}

bool KGridRowBase::CopyFrom(const KGridRowBase& other) {
    if (typeid(*this) != typeid(other)) return false;
    CopyBaseFrom(other);
    return true;
}

// ---- typed rows: shared shape -------------------------------------------------

#define ORV_GRID_ROW_COPY(Class)                                              \
    bool Class::CopyFrom(const KGridRowBase& other) {                         \
        const auto* o = dynamic_cast<const Class*>(&other);                   \
        if (o == nullptr || typeid(*o) != typeid(*this)) return false;        \
        *this = *o;                                                           \
        return true;                                                          \
    }                                                                         \
    bool Class::CopyValueFrom(const KGridRowBase& other) {                    \
        const auto* o = dynamic_cast<const Class*>(&other);                   \
        if (o == nullptr) return false;                                       \
        Value = o->Value;                                                     \
        return true;                                                          \
    }

ORV_GRID_ROW_COPY(KGridRowInt)
ORV_GRID_ROW_COPY(KGridRowDouble)
ORV_GRID_ROW_COPY(KGridRowEnum)
ORV_GRID_ROW_COPY(KGridRowString)
#undef ORV_GRID_ROW_COPY

// ---- KGridRowInt ----------------------------------------------------------------

bool KGridRowInt::LoadXml(CKMarkup& doc) {
    if (!KGridRowBase::LoadXml(doc) || !FindChild(doc, "Properties")) return false;
    Default = ParseInt(doc.GetAttrib("Default"));
    Value = ParseInt(doc.GetAttrib("Value"));
    Min = ParseInt(doc.GetAttrib("Min"));
    Max = ParseInt(doc.GetAttrib("Max"));
    return true;
}

bool KGridRowInt::SaveXml(CKMarkup& doc) const {
    bool ok = KGridRowBase::SaveXml(doc);
    ok = doc.AddElem("Properties") && ok;
    ok = doc.SetAttrib("Default", Default) && ok;
    ok = doc.SetAttrib("Value", Value) && ok;
    ok = doc.SetAttrib("Min", Min) && ok;
    ok = doc.SetAttrib("Max", Max) && ok;
    return ok;
}

std::size_t KGridRowInt::ReadPacked(const std::uint8_t* bytes, std::size_t length) {
    const std::size_t base = KGridRowBase::ReadPacked(bytes, length);
    if (base == 0) return 0;
    PackedReader in(bytes + base, length - base);
    SkipTypedMarker(in);
    in.Int32(Default);
    in.Int32(Value);
    in.Int32(Min);
    in.Int32(Max);
    return in.Failed() ? 0 : base + Consumed(in, bytes + base);
}

std::size_t KGridRowInt::WritePacked(CByteArray& bytes) const {
    const std::size_t start = bytes.size();
    KGridRowBase::WritePacked(bytes);
    AppendInt32(bytes, 0);
    AppendInt32(bytes, Default);
    AppendInt32(bytes, Value);
    AppendInt32(bytes, Min);
    AppendInt32(bytes, Max);
    return bytes.size() - start;
}

std::string KGridRowInt::GetValueText() const { return Decimal(Value); }

bool KGridRowInt::SetValueText(const std::string& text) {
    std::int32_t v = ParseInt(text);
    Clamp(v, Min, Max);
    const bool changed = v != Value;
    Value = v;
    return changed;
}

void KGridRowInt::SetValueFromText(const std::string& text) { Value = ParseInt(text); }
void KGridRowInt::SetValue(double value) { Value = SaturateToInt32(value); }

bool KGridRowInt::Equals(const KGridRowBase& other) const {
    const auto* o = dynamic_cast<const KGridRowInt*>(&other);
    return o && KGridRowBase::Equals(other) && Value == o->Value && Default == o->Default && Min == o->Min &&
           Max == o->Max;
}

// ---- KGridRowDouble ---------------------------------------------------------------

bool KGridRowDouble::LoadXml(CKMarkup& doc) {
    if (!KGridRowBase::LoadXml(doc) || !FindChild(doc, "Properties")) return false;
    Default = ParseDouble(doc.GetAttrib("Default"));
    Value = ParseDouble(doc.GetAttrib("Value"));
    Min = ParseDouble(doc.GetAttrib("Min"));
    Max = ParseDouble(doc.GetAttrib("Max"));
    Precision = ParseInt(doc.GetAttrib("Precision"));
    return true;
}

bool KGridRowDouble::SaveXml(CKMarkup& doc) const {
    bool ok = KGridRowBase::SaveXml(doc);
    ok = doc.AddElem("Properties") && ok;
    ok = doc.SetAttrib("Default", Default) && ok;
    ok = doc.SetAttrib("Value", Value) && ok;
    ok = doc.SetAttrib("Min", Min) && ok;
    ok = doc.SetAttrib("Max", Max) && ok;
    ok = doc.SetAttrib("Precision", Precision) && ok;
    return ok;
}

std::size_t KGridRowDouble::ReadPacked(const std::uint8_t* bytes, std::size_t length) {
    const std::size_t base = KGridRowBase::ReadPacked(bytes, length);
    if (base == 0) return 0;
    PackedReader in(bytes + base, length - base);
    SkipTypedMarker(in);
    in.Double(Default);
    in.Double(Value);
    in.Double(Min);
    in.Double(Max);
    in.Int32(Precision);
    return in.Failed() ? 0 : base + Consumed(in, bytes + base);
}

std::size_t KGridRowDouble::WritePacked(CByteArray& bytes) const {
    const std::size_t start = bytes.size();
    KGridRowBase::WritePacked(bytes);
    AppendInt32(bytes, 0);
    AppendDouble(bytes, Default);
    AppendDouble(bytes, Value);
    AppendDouble(bytes, Min);
    AppendDouble(bytes, Max);
    AppendInt32(bytes, Precision);
    return bytes.size() - start;
}

std::string KGridRowDouble::GetValueText() const {
    // The precision comes from the host or a file: only sane widths.
    const int decimals = Precision < 0 ? 0 : (Precision > 17 ? 17 : Precision);
    return FormatClassic("%.*f", decimals, Value);
}

bool KGridRowDouble::SetValueText(const std::string& text) {
    double v = ParseDouble(text);
    Clamp(v, Min, Max);
    const bool changed = v != Value;
    Value = v;
    return changed;
}

void KGridRowDouble::SetValueFromText(const std::string& text) { Value = ParseDouble(text); }

bool KGridRowDouble::Equals(const KGridRowBase& other) const {
    const auto* o = dynamic_cast<const KGridRowDouble*>(&other);
    return o && KGridRowBase::Equals(other) && Value == o->Value && Default == o->Default && Min == o->Min &&
           Max == o->Max && Precision == o->Precision;
}

// ---- KGridRowEnum -----------------------------------------------------------------

bool KGridRowEnum::LoadXml(CKMarkup& doc) {
    if (!KGridRowBase::LoadXml(doc) || !FindChild(doc, "Properties")) return false;
    Default = ParseInt(doc.GetAttrib("Default"));
    Value = ParseInt(doc.GetAttrib("Value"));
    if (FindChild(doc, "EnumOptions") && doc.IntoElem()) {
        while (doc.FindElem("Option")) AddOption(ParseInt(doc.GetAttrib("Value")), doc.GetAttrib("Name"));
        doc.OutOfElem();
    }
    return true;
}

bool KGridRowEnum::SaveXml(CKMarkup& doc) const {
    bool ok = KGridRowBase::SaveXml(doc);
    ok = doc.AddElem("Properties") && ok;
    ok = doc.SetAttrib("Default", Default) && ok;
    ok = doc.SetAttrib("Value", Value) && ok;
    ok = doc.AddElem("EnumOptions") && ok;
    if (!doc.IntoElem()) return false;
    for (std::size_t i = 0; i < OptionValues.size() && i < OptionNames.size(); ++i) {
        ok = doc.AddElem("Option") && ok;
        ok = doc.SetAttrib("Name", OptionNames[i]) && ok;
        ok = doc.SetAttrib("Value", OptionValues[i]) && ok;
    }
    doc.OutOfElem();
    return ok;
}

std::size_t KGridRowEnum::ReadPacked(const std::uint8_t* bytes, std::size_t length) {
    const std::size_t base = KGridRowBase::ReadPacked(bytes, length);
    if (base == 0) return 0;
    PackedReader in(bytes + base, length - base);
    SkipTypedMarker(in);
    in.Int32(Default);
    in.Int32(Value);
    std::int32_t count = 0;
    in.Int32(count);
    OptionValues.clear();
    OptionNames.clear();
    // Each option takes at least its zero and its value.
    if (in.Failed() || count < 0 || static_cast<std::size_t>(count) > in.Remaining() / 5) return 0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        std::int32_t value = 0;
        if (!in.Text(name) || !in.Int32(value)) return 0;
        AddOption(value, name);
    }
    return base + Consumed(in, bytes + base);
}

std::size_t KGridRowEnum::WritePacked(CByteArray& bytes) const {
    const std::size_t start = bytes.size();
    KGridRowBase::WritePacked(bytes);
    AppendInt32(bytes, 0);
    AppendInt32(bytes, Default);
    AppendInt32(bytes, Value);
    const std::size_t count = OptionValues.size() < OptionNames.size() ? OptionValues.size() : OptionNames.size();
    AppendInt32(bytes, static_cast<std::int32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        AppendText(bytes, OptionNames[i]);
        AppendInt32(bytes, OptionValues[i]);
    }
    return bytes.size() - start;
}

std::string KGridRowEnum::GetValueText() const {
    for (std::size_t i = 0; i < OptionValues.size() && i < OptionNames.size(); ++i)
        if (OptionValues[i] == Value) return OptionNames[i];
    return {};
}

std::string KGridRowEnum::GetValueCode() const { return Decimal(Value); }

bool KGridRowEnum::SetValueText(const std::string& text) {
    if (OptionValues.empty() || OptionNames.empty()) return false;
    std::int32_t v = OptionValues.front();
    for (std::size_t i = 0; i < OptionValues.size() && i < OptionNames.size(); ++i) {
        if (OptionNames[i] == text) {
            v = OptionValues[i];
            break;
        }
    }
    const bool changed = v != Value;
    Value = v;
    return changed;
}

void KGridRowEnum::SetValueFromText(const std::string& text) { Value = ParseInt(text); }
// The magnitude, as an unsigned number, kept in the signed field.
void KGridRowEnum::SetValue(double value) { Value = static_cast<std::int32_t>(SaturateToUInt32(std::fabs(value))); }

bool KGridRowEnum::Equals(const KGridRowBase& other) const {
    const auto* o = dynamic_cast<const KGridRowEnum*>(&other);
    return o && KGridRowBase::Equals(other) && Default == o->Default && Value == o->Value &&
           OptionValues == o->OptionValues && OptionNames == o->OptionNames;
}

// ---- KGridRowString ---------------------------------------------------------------

bool KGridRowString::LoadXml(CKMarkup& doc) {
    if (!KGridRowBase::LoadXml(doc) || !FindChild(doc, "Properties")) return false;
    Default = doc.GetAttrib("Default");
    Value = doc.GetAttrib("Value");
    return true;
}

bool KGridRowString::SaveXml(CKMarkup& doc) const {
    bool ok = KGridRowBase::SaveXml(doc);
    ok = doc.AddElem("Properties") && ok;
    ok = doc.SetAttrib("Default", Default) && ok;
    ok = doc.SetAttrib("Value", Value) && ok;
    return ok;
}

std::size_t KGridRowString::ReadPacked(const std::uint8_t* bytes, std::size_t length) {
    const std::size_t base = KGridRowBase::ReadPacked(bytes, length);
    if (base == 0) return 0;
    PackedReader in(bytes + base, length - base);
    SkipTypedMarker(in);
    in.Text(Default);
    in.Text(Value);
    return in.Failed() ? 0 : base + Consumed(in, bytes + base);
}

std::size_t KGridRowString::WritePacked(CByteArray& bytes) const {
    const std::size_t start = bytes.size();
    KGridRowBase::WritePacked(bytes);
    AppendInt32(bytes, 0);
    AppendText(bytes, Default);
    AppendText(bytes, Value);
    return bytes.size() - start;
}

bool KGridRowString::SetValueText(const std::string& text) {
    const bool changed = text != Value;
    Value = text;
    return changed;
}

bool KGridRowString::Equals(const KGridRowBase& other) const {
    const auto* o = dynamic_cast<const KGridRowString*>(&other);
    return o && KGridRowBase::Equals(other) && Default == o->Default && Value == o->Value;
}

void KGridRowString::SetValue(std::uint32_t value) { Value = FormatClassic("%d", static_cast<int>(value)); }
void KGridRowString::SetValue(double value) { Value = FormatClassic("%.6f", value); }
void KGridRowString::SetValue(std::int32_t value) { Value = FormatClassic("%d", value); }
