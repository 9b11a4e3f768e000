/*
 * Turns the raw records of a geodetic set-up into display strings, fills selection lists from them
 * and delivers single label and value rows for parameter dialogs. Small helpers do the shared
 * work: a fixed-width field is cut at its zero byte, trimmed, given a qualifier in brackets if
 * wanted, and replaced by a product text when nothing is left. The parameter rows read the
 * transformation object's current set-up, and the shift and rate tables share one row dispatcher
 * that differs only in the records and the extension reader handed to it. List items carry their
 * meaning in the item data, not in their position, so lookups and reselection go through that
 * data.
 */
#include "legacy_geodesy/trafo/GeodeticSetupTexts.h"

#include "legacy_geodesy/DatumShiftReversal.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeodeticSetup.h"
#include "legacy_geodesy/RecordBytes.h"
#include "legacy_geodesy/geoid/GeoidList.h"
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"
#include "legacy_geodesy/shifts/DatumShift.h"
#include "legacy_geodesy/shifts/ShiftFiles.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "legacy_geodesy/trafo/LayerDefaults.h"
#include "platform/resources/ProductResources.h"
#include "platform/ui/ComboBoxControl.h"
#include "project/common/FixedText.h"

#include <charconv>
#include <cstddef>
#include <iterator>
#include <optional>
#include <system_error>

namespace {

// Product string numbers.
constexpr unsigned kNoHeightModelText = 42177;
constexpr unsigned kUnitFactorLabel = 42178;
constexpr unsigned kDatumRoleLabel = 42179;
constexpr unsigned kInverseFlatteningLabel = 42180;
constexpr unsigned kDatumNameLabel = 42181;
constexpr unsigned kDatumModelLabel = 42182;
constexpr unsigned kSemiMajorAxisLabel = 42183;
constexpr unsigned kSemiMinorAxisLabel = 42184;
constexpr unsigned kEllipsoidNameLabel = 42185;
constexpr unsigned kTargetDatumText = 42213;
constexpr unsigned kCoordinateFrameText = 42215;
constexpr unsigned kShiftNameLabel = 42216;
constexpr unsigned kDatumShiftText = 42218;
constexpr unsigned kShiftModelLabel = 42220;
constexpr unsigned kPositionVectorText = 42221;
constexpr unsigned kRotationOriginLabel = 42222;
constexpr unsigned kRotationConventionLabel = 42223;
constexpr unsigned kScaleLabel = 42224;
// The string numbers of the next three arrays interleave by axis: 42226, 42227 and 42228 are
// rotation, origin and translation of the first axis, and index 1 of each array is three higher.
// The row functions index them with the row minus the first row of the group.
constexpr unsigned kRotationLabels[3] = {42226, 42229, 42232};
constexpr unsigned kOriginLabels[3] = {42227, 42230, 42233};
constexpr unsigned kTranslationLabels[3] = {42228, 42231, 42234};
constexpr unsigned kSurveyDatumText = 42236;
constexpr unsigned kAboutOriginText = 42623;
constexpr unsigned kNoDatumModelText = 42710;
constexpr unsigned kNotUsedText = 42719;
constexpr unsigned kNotDefinedText = 42721;
constexpr unsigned kNoneText = 42806;
constexpr unsigned kEpochLabels[3] = {42850, 42851, 42852};
constexpr unsigned kPrimeMeridianLabel = 42854;

// Bound for every datum index taken from a caller. Datum numbers inside shift records are checked
// against kSetupDatumEntries instead.
constexpr int kUsedDatumEntries = 5;
constexpr int kDatumGridKind = 3;
constexpr int kProjectedGridType = 15;
// Byte offsets in the projection record: the name fills bytes 16 to 75, then two 16-bit codes
// follow at 76 and 78, which ends the record at 80 bytes.
constexpr std::size_t kProjectionNameField = 16;
constexpr std::size_t kProjectionNameSize = 60;
constexpr std::size_t kProjectionCode1 = 76;
constexpr std::size_t kProjectionCode2 = 78;

struct TypeText {
    int type;
    unsigned id;
};

// Searched by type from the front, so the order of the rows has no effect, and a type without a
// row, such as 28, gives an empty text.
constexpr TypeText kProjectionTypeTexts[] = {
    {0, 42446},     {1, 42472},     {2, 42473},     {3, 42470},     {4, 42471},     {5, 42451},
    {6, 42452},     {7, 42458},     {8, 42447},     {9, 42460},     {10, 42468},    {11, 42459},
    {12, 42469},    {13, 42450},    {14, 42462},    {15, 42461},    {16, 42448},    {17, 42466},
    {18, 42463},    {19, 42464},    {20, 42455},    {21, 42456},    {22, 42457},    {23, 42453},
    {24, 42449},    {25, 42465},    {26, 42467},    {27, 42844},    {999, 42474},   {1000, 42454},
    {1001, 42841},  {1002, 42842},  {1003, 42843},
};

// The order of the projection type list.
constexpr int kProjectionTypeOrder[] = {1, 2, 3, 4, 23, 7, 13, 9, 8, 5, 20, 6, 21, 22, 19, 17, 18, 10, 14, 11, 15, 16, 12};

std::string Text(unsigned id) { return KRES_GetString(id); }

// Strips blanks and tabs only. A text made of nothing else becomes empty, which lets OrText treat
// a blank-filled name like a missing one.
std::string TrimmedRight(const std::string& text) {
    const std::size_t last = text.find_last_not_of(" \t");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : TrimmedRight(text.substr(first));
}

// A fixed-width text field: up to its first zero byte, never past the field.
std::string FieldText(const void* field, std::size_t size) { return std::string(Orv::Project::BoundedText(field, size)); }

// The name with a qualifier: only its part before the first '(' is kept
// then; without one the whole name, trimmed.
std::string Qualify(const std::string& name, const std::string& qualifier, int style) {
    // A qualifier of blanks counts as none and leaves a bracket in the name alone. Otherwise the
    // new qualifier takes the place of the old one: "Name (old)" with "grid" and style 1 becomes
    // "Name (grid)". Without a '(' find returns npos and substr keeps the whole name.
    if (TrimmedRight(qualifier).empty()) return TrimmedRight(name);
    return FormatQualified(name.substr(0, name.find('(')), qualifier, style);
}

// Tests for emptiness only, so a text of blanks would pass as present; the name has to be trimmed
// before it gets here.
std::string OrText(const std::string& text, unsigned id) { return text.empty() ? Text(id) : text; }

// The C locale's "%.*lf", with "%+" when `sign`.
std::string Fixed(double value, int decimals, bool sign = false) {
    // Large enough for any finite double at the precisions used here: a sign, 309 integer digits,
    // the point and 14 decimals make 325 characters. Raise it if many more decimals are ever asked
    // for.
    char text[400];
    // to_chars ignores the locale, so the decimal separator stays a point whatever the program has
    // set.
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc{}) return {};
    std::string out(text, written.ptr);
    // A negative value already has its '-', so only the others get a sign: 1.5 with 6 decimals
    // becomes "+1.500000", and 0 becomes "+0.000000".
    if (sign && out.front() != '-') out.insert(out.begin(), '+');
    return out;
}

std::int32_t Int(const std::uint8_t* record, std::size_t at) { return RecordBytes::ReadField<std::int32_t>(record, at); }
double Real(const std::uint8_t* record, std::size_t at) { return RecordBytes::ReadField<double>(record, at); }

const DatumEntry* EntryOfNumber(const GeodeticSetup& setup, std::int32_t number) {
    // Datum numbers in records count from 1, so number 2 is datums[1]. Number 0 or one out of
    // range gives null, which passes through DatumEntryName and ShiftName as an empty string and
    // ends as the "none" text in RecordShiftName.
    return number >= 1 && number <= kSetupDatumEntries ? &setup.datums[number - 1] : nullptr;
}

// A "Datum Shift" or "Datum Epoch" record named by its two datums.
std::string RecordShiftName(const GeodeticSetup& setup, const std::uint8_t* record) {
    return OrText(ShiftName(record, EntryOfNumber(setup, Int(record, DatumShiftRecord::kDatumA)),
                            EntryOfNumber(setup, Int(record, DatumShiftRecord::kDatumB)), 0, false),
                  kNoneText);
}

// The gate for every use of an entry's modelCode: with any other kind the code is not looked up,
// and the name is shown without a qualifier.
bool HasDatumModel(const DatumEntry& entry) {
    return entry.modelKind == kDatumGridKind || entry.modelKind == kMeridianShiftType;
}

void AddItem(IComboBoxControl& box, const std::string& text, std::intptr_t data) {
    // The box reports where the string went, and the data must go to that very item. A negative
    // index means nothing was added, so there is no item to set data on.
    const int index = box.AddString(text);
    if (index >= 0) box.SetItemData(index, data);
}

void InsertItem(IComboBoxControl& box, int at, const std::string& text, std::intptr_t data) {
    const int index = box.InsertString(at, text);
    if (index >= 0) box.SetItemData(index, data);
}

// Remembers the selection by item data, since deleting and inserting items moves the positions. It
// has to be called before the list is changed. An empty optional stands for no selection or none
// to keep, which a plain number could not express because negative data are in use.
std::optional<std::intptr_t> SelectedData(const IComboBoxControl& box, bool keep) {
    const int selected = keep ? box.GetCurSel() : -1;
    if (selected < 0) return std::nullopt;
    return box.GetItemData(selected);
}

void Reselect(IComboBoxControl& box, const std::optional<std::intptr_t>& data) {
    // An item replaced under the same data is found again with its new text. If no item has the
    // data any more, SetCurSel receives -1.
    if (data) box.SetCurSel(FindListItem(&box, *data));
}

// One parameter row: the label's text (and number) and the trimmed value;
// the value's length.
int Row(unsigned labelId, const std::string& text, std::string& label, std::string& value, unsigned* outLabelId) {
    // The result is the length of the trimmed value, so 0 can mean a valid row with an empty value
    // as well as no row at all. The label number tells them apart: NoRow reports kNoneText.
    label = Text(labelId);
    if (outLabelId != nullptr) *outLabelId = labelId;
    value = Trimmed(text);
    return static_cast<int>(value.size());
}

int NoRow(std::string& label, std::string& value, unsigned* outLabelId) {
    return Row(kNoneText, {}, label, value, outLabelId);
}

// Rows 0 to 10 of a slot, on its 88-byte "Datum Shift" or "Datum Epoch" record.
int ShiftRecordRow(const GeodeticSetup& setup, const std::uint8_t* record, int row, std::string& label,
                   std::string& value, unsigned* labelId) {
    using namespace DatumShiftRecord;
    // The three components of a vector lie 8 bytes apart as doubles. Row 3, for example, reads
    // kTranslation + 8 under label 42231, and row 6 reads kRotation + 8 under label 42229.
    switch (row) {
    case 0: return Row(kDatumShiftText, Text(kDatumShiftText), label, value, labelId);
    case 1: return Row(kShiftNameLabel, RecordShiftName(setup, record), label, value, labelId);
    case 2:
    case 3:
    case 4:
        return Row(kTranslationLabels[row - 2], Fixed(Real(record, kTranslation + 8 * (row - 2)), 6, true), label,
                   value, labelId);
    case 5:
    case 6:
    case 7:
        return Row(kRotationLabels[row - 5], Fixed(Real(record, kRotation + 8 * (row - 5)), 8, true) + " \"", label,
                   value, labelId);
    case 8: return Row(kScaleLabel, Fixed(Real(record, kScale), 10, true) + " ppm", label, value, labelId);
    case 9: {
        const std::int32_t frame = Int(record, kFrameFlag);
        // A flag other than 0 or 1 leaves the value empty, and the row then returns 0 while its
        // label is still set.
        const std::string text = frame == 1 ? Text(kCoordinateFrameText) : frame == 0 ? Text(kPositionVectorText) : "";
        return Row(kRotationConventionLabel, text, label, value, labelId);
    }
    case 10:
        return Row(kShiftModelLabel, OrText(ShiftDefinitionName(Int(record, kShiftCode)), kNotDefinedText), label,
                   value, labelId);
    default: return NoRow(label, value, labelId);
    }
}

// Rows 11 to 14 of a slot, on its 40-byte "Datum Shift" record: the
// rotation origin.
int OriginRow(const std::uint8_t* origin, int row, std::string& label, std::string& value, unsigned* labelId) {
    // Relies on SlotRow letting through only rows 11 to 14: row - 12 is used unchecked as an index
    // into three labels and three doubles.
    if (row == 11) {
        const std::int32_t mode = Int(origin, DatumShiftOrigin::kOriginMode);
        const std::string text = mode == 0 ? Text(kNotUsedText) : mode == 1 ? Text(kAboutOriginText) : "";
        return Row(kRotationOriginLabel, text, label, value, labelId);
    }
    return Row(kOriginLabels[row - 12], Fixed(Real(origin, DatumShiftOrigin::kOrigin + 8 * (row - 12)), 6, true),
               label, value, labelId);
}

// The same on its 40-byte "Datum Epoch" record: the epochs.
int EpochRow(const std::uint8_t* epoch, int row, std::string& label, std::string& value, unsigned* labelId) {
    if (row == 11) {
        const std::int32_t mode = Int(epoch, DatumEpochRecord::kEpochMode);
        // Modes 1 and 2 show as their value the same product texts that label rows 13 and 14
        // below, so a changed text appears in both places.
        const std::string text = mode == 0   ? Text(kNotUsedText)
                                 : mode == 1 ? Text(kEpochLabels[1])
                                 : mode == 2 ? Text(kEpochLabels[2])
                                             : "";
        return Row(kEpochLabels[0], text, label, value, labelId);
    }
    return Row(kEpochLabels[row - 12], Fixed(Real(epoch, DatumEpochRecord::kEpochs + 8 * (row - 12)), 4), label, value,
               labelId);
}

using ExtensionRow = int (*)(const std::uint8_t*, int, std::string&, std::string&, unsigned*);

// Rows 0 to 14 of slot number 1 to 3 (slot 0 to 2) on the slot's 88-byte
// record and its 40-byte extension; none with one datum.
int SlotRow(const CDatumTrafo& trafo, const std::uint8_t (*records)[DatumShiftRecord::kSize],
            const std::uint8_t (*extensions)[DatumShiftOrigin::kSize], ExtensionRow extensionRow, int slotNumber,
            int row, std::string& label, std::string& value, unsigned* labelId) {
    // These checks are the only guard for the array accesses below and in the row functions, so
    // they must come first. Slot numbers count from 1 here, whereas ShiftSlotName and
    // DatumModelText take slots from 0.
    if (trafo.GetSideState() != 2 || slotNumber < 1 || slotNumber > 3 || row < 0 || row > 14)
        return NoRow(label, value, labelId);
    const int slot = slotNumber - 1;
    if (row <= 10) return ShiftRecordRow(trafo.CurrentSetup(), records[slot], row, label, value, labelId);
    // Origins and epochs have extensions of the same size, so the type system does not catch a
    // mix-up: the caller must hand over the reader that belongs to its records.
    return extensionRow(extensions[slot], row, label, value, labelId);
}

// The model of a datum entry (one datum, or no slot asked for) or of the
// shift in the slot, by the namers given.
template <class EntryText, class ShiftText>
std::string DatumModelText(const CDatumTrafo& trafo, int index, int slot, EntryText entryText, ShiftText shiftText) {
    std::string name;
    if (index >= 0 && index < kUsedDatumEntries) {
        const GeodeticSetup& setup = trafo.CurrentSetup();
        const DatumEntry& entry = setup.datums[index];
        // A slot matters only with side state 2. Index 0 and slot 1 then name shifts[1]; with
        // another side state the same call names the model of datums[0]. The index has to be valid
        // in both cases, even where only the slot is read.
        if (slot < 0 || trafo.GetSideState() != 2) {
            if (HasDatumModel(entry)) name = entryText(entry);
        } else if (slot < kSetupShiftSlots) {
            // A shift whose namer returns nothing reads "not defined", while an entry without a
            // model, a bad index or a slot past the end falls through to the "no datum model" text
            // below.
            name = OrText(shiftText(setup.shifts[slot]), kNotDefinedText);
        }
    }
    return OrText(name, kNoDatumModelText);
}

}  // namespace

std::string FormatQualified(const std::string& text, const std::string& qualifier, int style) {
    // Trimming before joining keeps exactly one blank in front of the bracket, also when Qualify
    // has cut the name just before its '('.
    const std::string name = TrimmedRight(text);
    const std::string extra = TrimmedRight(qualifier);
    if (extra.empty()) return name;
    switch (style) {
    case 2: return name + " <" + extra + ">";
    case 3: return name + " [" + extra + "]";
    default: return name + " (" + extra + ")";
    }
}

std::string DatumEntryName(const DatumEntry* entry, int options, bool modelName) {
    if (entry == nullptr) return {};
    // The field need not end in a zero byte, so its size goes along and limits the read.
    const std::string name = FieldText(entry->datumName, sizeof entry->datumName);
    if ((options & kNameWithModel) == 0 || !HasDatumModel(*entry)) return TrimmedRight(name);
    return Qualify(name, ShiftTypeDisplayName(entry->modelCode, entry->modelKind, modelName), 1);
}

std::string EllipsoidEntryName(const DatumEntry* entry, int options, bool modelName) {
    if (entry == nullptr) return {};
    const std::string name = FieldText(entry->ellipsoidName, sizeof entry->ellipsoidName);
    if ((options & kNameWithModel) == 0 || !HasDatumModel(*entry)) return TrimmedRight(name);
    return Qualify(name, ShiftTypeDisplayName(entry->modelCode, entry->modelKind, modelName), 1);
}

std::string ShiftName(const std::uint8_t* shift, const DatumEntry* datumA, const DatumEntry* datumB, int options,
                      bool modelName) {
    if (shift == nullptr) return {};
    // The options are passed on, so bit 0 qualifies each datum name and bit 1 the whole. With both
    // set the result has the form "A (model) to B (model) <method>"; the angle brackets keep the
    // method distinct from the datum qualifiers.
    const std::string from = DatumEntryName(datumA, options, modelName);
    const std::string to = DatumEntryName(datumB, options, modelName);
    // One nameless datum is enough to give up the whole name, so no half text such as "A to "
    // reaches a dialog; callers put in their own fallback.
    if (from.empty() || to.empty()) return {};
    const std::string name = from + " to " + to;
    const std::int32_t kind = Int(shift, DatumShiftRecord::kShiftType);
    if ((options & kNameWithMethod) == 0 || !IsKnownShiftType(kind)) return name;
    // The two datum names stay whole: a '(' in them is not a qualifier's.
    return FormatQualified(name, ShiftTypeDisplayName(Int(shift, DatumShiftRecord::kShiftCode), kind, modelName), 2);
}

std::string ProjectionRecordName(const std::uint8_t* projection, int options, bool modelName) {
    if (projection == nullptr) return {};
    const std::string name = FieldText(projection + kProjectionNameField, kProjectionNameSize);
    // The second code decides whether the first one names a grid at all, so it is read and tested
    // first.
    const std::int16_t code2 = RecordBytes::ReadField<std::int16_t>(projection, kProjectionCode2);
    if ((options & kNameWithModel) == 0 || code2 != kProjectedGridType) return TrimmedRight(name);
    const std::int16_t code1 = RecordBytes::ReadField<std::int16_t>(projection, kProjectionCode1);
    return Qualify(name, ShiftTypeDisplayName(code1, code2, modelName), 1);
}

std::string ProjectionTypeName(int type, int correctionCode, int correctionCode2, int options, bool modelName) {
    const std::string name = ProjectionTypeText(type);
    if ((options & kNameWithModel) == 0 || correctionCode2 != kProjectedGridType) return name;
    return Qualify(name, ShiftTypeDisplayName(correctionCode, correctionCode2, modelName), 1);
}

std::string ProjectionTypeText(int type) {
    for (const TypeText& entry : kProjectionTypeTexts)
        if (entry.type == type) return Text(entry.id);
    return {};
}

std::string DatumName(const GeodeticSetup* setup, int index) {
    if (setup == nullptr) return {};
    // A null set-up gives an empty string, but a bad index gives the fallback text, the same one
    // an unnamed entry gets. A caller cannot tell those last two apart from the result.
    if (index < 0 || index >= kUsedDatumEntries) return Text(kSurveyDatumText);
    return OrText(DatumEntryName(&setup->datums[index], kNameWithModel, false), kSurveyDatumText);
}

std::string EllipsoidName(const GeodeticSetup* setup, int index) {
    if (setup == nullptr) return {};
    if (index < 0 || index >= kUsedDatumEntries) return Text(kNoneText);
    return OrText(EllipsoidEntryName(&setup->datums[index], 0, false), kNoneText);
}

std::string ShiftSlotName(const GeodeticSetup* setup, int slot) {
    if (setup == nullptr) return {};
    if (slot < 0 || slot >= kSetupShiftSlots) return Text(kNoneText);
    return RecordShiftName(*setup, setup->shifts[slot]);
}

std::string ProjectionName(const GeodeticSetup* setup, const std::string& qualifier) {
    if (setup == nullptr) return {};
    if (setup->projectionType == 0) return Text(kNoneText);
    // Options of 0 keep the correction grid out of the name; a bracket can come only from the
    // caller's qualifier or from the product text itself.
    const std::string name =
        ProjectionTypeName(setup->projectionType, setup->correctionCode, setup->correctionCode2, 0, false);
    return Qualify(name, qualifier, 1);
}

std::string ProjectionSetupName(const GeodeticSetup* setup, const std::string& qualifier) {
    if (setup == nullptr) return {};
    const std::string name = FieldText(setup->projectionName, sizeof setup->projectionName);
    // The type decides, not the name: with type 0 a name still standing in the field is ignored.
    if (setup->projectionType == 0 || TrimmedRight(name).empty()) return Text(kNoneText);
    return Qualify(name, qualifier, 1);
}

std::string ChartDatumModelName(const GeodeticSetup* setup) {
    if (setup == nullptr) return {};
    const VerticalReference& reference = setup->verticalReference1;
    // The level model wins over the geoid model. Level codes count from 1000, which itself means
    // no level model, so 1001 is the first that qualifies; geoid codes qualify from 1.
    if (reference.levelModelCode > 1000) return GetGeoidModelDatumName(reference.levelModelCode);
    if (reference.geoidModelCode > 0) return GetGeoidModelDatumName(reference.geoidModelCode);
    return Text(kNoHeightModelText);
}

std::string GeoidModelName(const GeodeticSetup* setup) {
    return GetGeoidModelDatumName(setup != nullptr ? setup->verticalReference1.geoidModelCode : 0);
}

std::string LevelModelName(const GeodeticSetup* setup) {
    return GetGeoidModelDatumName(setup != nullptr ? setup->verticalReference1.levelModelCode : 1000);
}

std::string ModelName(int id, bool datumName) {
    // The combined code is split first and then follows the same precedence as
    // ChartDatumModelName. ModelNameById looks its number up unsplit, so the two are not
    // interchangeable for a combined code.
    const std::int32_t level = GetLevelModelCode(id);
    if (level > 1000) return GetModelName(level, datumName ? 1 : 0);
    const std::int32_t geoid = GetGeoidModelCode(id);
    if (geoid > 0) return GetModelName(geoid, datumName ? 1 : 0);
    return Text(kNoHeightModelText);
}

std::string ModelNameById(int id, bool datumName) { return GetModelName(id, datumName ? 1 : 0); }

bool FillDatumList(IComboBoxControl* box, const GeodeticSetup* setup) {
    if (box == nullptr) return false;
    box->ResetContent();
    if (setup == nullptr) {
        // Without a set-up the list still offers one item, with data 0 like the first entry, and
        // the call succeeds; FillProjectionList returns false in that case.
        AddItem(*box, Text(kSurveyDatumText), 0);
        return true;
    }
    for (int index = 0; index < kUsedDatumEntries; ++index) {
        const DatumEntry& entry = setup->datums[index];
        // An unused entry is skipped and does not end the list. With entries 0 and 2 in use the
        // items stand at positions 0 and 1 but carry data 0 and 2, so the selected entry must be
        // read from the item data.
        if (entry.datumNumber == 0) continue;
        const std::string name = DatumEntryName(&entry, kNameWithModel, false);
        if (!name.empty()) AddItem(*box, name, index);
    }
    return box->GetCount() > 0;
}

bool FillProjectionList(IComboBoxControl* box, const GeodeticSetup* setup) {
    if (box == nullptr) return false;
    box->ResetContent();
    if (setup == nullptr) return false;
    // Item data are the grid kinds of the conversions: 1 the grid as used,
    // 9 the map grid inside a local grid.
    bool localGrid = false;
    // The local grid goes in first because it decides the data of the map projection: alone the
    // projection is the grid as used and gets 1, below a local grid it gets 9.
    if (setup->localGridType != 0) {
        const std::string name =
            setup->projectionType == 0 ? std::string() : FieldText(setup->projectionName, sizeof setup->projectionName);
        AddItem(*box, TrimmedRight(name), 1);
        localGrid = true;
    }
    if (setup->projectionType != 0)
        AddItem(*box,
                ProjectionTypeName(setup->projectionType, setup->correctionCode, setup->correctionCode2, 0, false),
                localGrid ? 9 : 1);
    if (box->GetCount() > 0) box->SetCurSel(0);
    return box->GetCount() > 0;
}

bool FillProjectionTypeList(IComboBoxControl* box) {
    if (box == nullptr) return false;
    box->ResetContent();
    for (int type : kProjectionTypeOrder) {
        // A type without a text is left out, which would move the later items up against the order
        // that ProjectionTypeAtPosition uses. The item data stays right in that case too.
        const std::string text = ProjectionTypeText(type);
        if (!text.empty()) AddItem(*box, text, type);
    }
    return box->GetCount() > 0;
}

int ProjectionTypeAtPosition(int position) {
    constexpr int count = static_cast<int>(std::size(kProjectionTypeOrder));
    // Positions count from 1: position 5 gives type 23, and position 0 or 24 gives -1.
    return position >= 1 && position <= count ? kProjectionTypeOrder[position - 1] : -1;
}

bool FillLocalGridList(IComboBoxControl* box) {
    if (box == nullptr) return false;
    box->ResetContent();
    for (int type : {0, 1001, 1002}) AddItem(*box, ProjectionTypeText(type), type);
    return box->GetCount() > 0;
}

bool FillModelFileList(IComboBoxControl* box, const std::string& folder, const std::vector<std::string>& extensions,
                       bool fullPath) {
    return FillModelFileComboBox(box, folder, extensions, fullPath ? 1 : 0);
}

bool FillHeightModelList(IComboBoxControl* box, int selectedId, int datumName) {
    return FillHeightModelComboBox(box, 0, selectedId, 1, datumName);
}

bool FillGeoidModelList(IComboBoxControl* box, int selectedId, int datumName) {
    return FillGeoidModelComboBox(box, 0, selectedId, 1, datumName);
}

bool FillLevelModelList(IComboBoxControl* box, int selectedId, int datumName) {
    // Passes 1000 where the height and geoid lists pass 0, matching the way level codes count from
    // 1000.
    return FillLevelModelComboBox(box, 1000, selectedId, 1, datumName);
}

bool FillGeoidModelListWithNone(IComboBoxControl* box, const std::string& text, int selectedId, int datumName) {
    if (box == nullptr) return false;
    // The result is not needed, since the next call puts in an item with data 0 even if the filler
    // added none. The selection comes last so that it finds that item, and it overrides whatever
    // selectedId selected.
    FillGeoidModelComboBox(box, 0, selectedId, 1, datumName);
    ReplaceListItem(box, text, 0, false);
    box->SetCurSel(FindListItem(box, 0));
    return box->GetCount() > 0;
}

bool ReplaceListItem(IComboBoxControl* box, const std::string& text, std::intptr_t data, bool keepSelection) {
    if (box == nullptr) return false;
    // Has to be read before the deletion below, which can remove the selected item.
    const std::optional<std::intptr_t> selected = SelectedData(*box, keepSelection);
    if (data < 0) data = 0;
    const int at = FindListItem(box, data);
    if (at >= 0) box->DeleteString(at);
    // The position found before the deletion is now the gap left by the old item, so the text
    // returns to its place. When nothing was found it is -1, which makes the box append the item.
    InsertItem(*box, at, OrText(text, kSurveyDatumText), data);
    Reselect(*box, selected);
    return box->GetCount() > 0;
}

bool ReplaceListItemNegated(IComboBoxControl* box, const std::string& text, std::intptr_t data,
                            bool keepSelection) {
    if (box == nullptr) return false;
    const std::optional<std::intptr_t> selected = SelectedData(*box, keepSelection);
    // The minus sign keeps these items apart from those with ordinary data in the same list: data
    // 3 is stored as -3, and data -7 becomes -1.
    const std::intptr_t negated = data < 0 ? -1 : -data;
    const int old = FindListItem(box, negated);
    if (old >= 0) box->DeleteString(old);
    // Looked up only after the deletion, which can move the item: with the old one at 0 and the
    // data 0 item at 1, the latter is at 0 by now.
    const int none = FindListItem(box, 0);
    InsertItem(*box, none >= 0 ? none : 0, OrText(text, kTargetDatumText), negated);
    Reselect(*box, selected);
    return box->GetCount() > 0;
}

int FindListItem(const IComboBoxControl* box, std::intptr_t data) {
    if (box == nullptr) return -1;
    for (int index = 0; index < box->GetCount(); ++index)
        if (box->GetItemData(index) == data) return index;
    return -1;
}

int CountDatumEntries(const GeodeticSetup* setup) {
    // Stops at the first unused entry: datum numbers 1, 0, 3 count as 1, although FillDatumList
    // would list two of them.
    int count = 0;
    if (setup == nullptr) return count;
    while (count < kUsedDatumEntries && setup->datums[count].datumNumber != 0) ++count;
    return count;
}

int CountLeadingValues(const std::int32_t* values) {
    int count = 0;
    // The array must hold five values unless a zero comes earlier, as the loop has no other way to
    // know its end.
    if (values == nullptr) return count;
    while (count < kUsedDatumEntries && values[count] != 0) ++count;
    return count;
}

int CountShiftSlots(const GeodeticSetup* setup) { return setup != nullptr ? CountShiftRecords(setup->shifts) : 0; }

int CountShiftRecords(const std::uint8_t (*records)[DatumShiftRecord::kSize]) {
    int count = 0;
    if (records == nullptr) return count;
    // The bound is tested before the record is read, so a full table ends the loop without
    // touching a record past it. A slot with only one datum number set counts as unused and ends
    // the count.
    while (count < kSetupShiftSlots && Int(records[count], DatumShiftRecord::kDatumA) != 0 &&
           Int(records[count], DatumShiftRecord::kDatumB) != 0)
        ++count;
    return count;
}

bool ReleaseDefaults() { return ReleaseLayerDefaults(0); }

bool ClearSetup(GeodeticSetup* setup) {
    if (setup == nullptr) return false;
    ZeroGeodeticSetup(*setup);
    // The result is dropped on purpose of the return value: true here says that the set-up was
    // zeroed, even when the defaults stay because a transformation object still lives.
    ReleaseDefaults();
    return true;
}

int CDatumTrafo::GetDatumParameterCount() const { return GetSideState() != 0 ? 6 : 0; }

int CDatumTrafo::GetDatumParameterText(int index, int row, std::string& label, std::string& value,
                                       unsigned* labelId) const {
    if (index < 0 || index >= kUsedDatumEntries) return NoRow(label, value, labelId);
    const DatumEntry& entry = currentSetup.datums[index];
    switch (row) {
    case 0: {
        // Only the first two entries have a role; entries 2 to 4 get the label with an empty value
        // and a result of 0.
        const std::string role = index == 0 ? Text(kSurveyDatumText) : index == 1 ? Text(kTargetDatumText) : "";
        return Row(kDatumRoleLabel, role, label, value, labelId);
    }
    case 1: return Row(kDatumNameLabel, DatumName(&currentSetup, index), label, value, labelId);
    case 2: return Row(kEllipsoidNameLabel, OrText(EllipsoidEntryName(&entry, 0, false), kNoneText), label, value, labelId);
    case 3: return Row(kSemiMajorAxisLabel, Fixed(entry.semiMajorAxis, 3), label, value, labelId);
    case 4:
        // The minor axis is computed from the major axis and the inverse flattening on each call,
        // so it follows a change of either.
        return Row(kSemiMinorAxisLabel, Fixed(SemiMinorAxis(entry.semiMajorAxis, entry.inverseFlattening), 3), label,
                   value, labelId);
    case 5: return Row(kInverseFlatteningLabel, Fixed(entry.inverseFlattening, 7), label, value, labelId);
    case 6: return Row(kUnitFactorLabel, Fixed(entry.unitFactor, 14), label, value, labelId);
    case 7: {
        // Code 0 of a datum without a model is no definition of its own.
        const std::string name = HasDatumModel(entry) ? ShiftDefinitionName(entry.modelCode) : std::string();
        // One row serves both model kinds: a meridian shift changes the label, while the value
        // comes from the same modelCode lookup.
        return Row(entry.modelKind == kMeridianShiftType ? kPrimeMeridianLabel : kDatumModelLabel,
                   OrText(name, kNotDefinedText), label, value, labelId);
    }
    default: return NoRow(label, value, labelId);
    }
}

int CDatumTrafo::GetShiftParameterCount() const {
    if (GetSideState() != 2) return 0;
    return shift != nullptr && shift->Domain() == 1 ? 10 : 9;
}

int CDatumTrafo::GetShiftParameterText(int slotNumber, int row, std::string& label, std::string& value,
                                       unsigned* labelId) const {
    return SlotRow(*this, currentSetup.shifts, currentSetup.shiftOrigins, OriginRow, slotNumber, row, label, value,
                   labelId);
}

int CDatumTrafo::GetShiftRateParameterText(int slotNumber, int row, std::string& label, std::string& value,
                                           unsigned* labelId) const {
    return SlotRow(*this, currentSetup.epochs, currentSetup.epochExtensions, EpochRow, slotNumber, row, label, value,
                   labelId);
}

int CDatumTrafo::GetProjectionParameterCount() const {
    // The count depends on the type alone except for type 10, where a non-zero projection[5] adds
    // a seventh parameter. Type 0 and types above 22 give 0.
    switch (currentSetup.projectionType) {
    case 6:
    case 9:
    case 12:
    case 13:
    case 15:
    case 16:
    case 19:
    case 21:
    case 22: return 8;
    case 5:
    case 20: return 7;
    case 10: return currentSetup.projection[5] != 0.0 ? 7 : 6;  // a polar aspect's standard parallel
    default: return currentSetup.projectionType >= 1 && currentSetup.projectionType <= 22 ? 6 : 0;
    }
}

std::string CDatumTrafo::GetDatumModelName(int index, int slot) const {
    // Names the definition through its code, where GetDatumModelKindName below names the kind.
    // Both leave the choice between entry and slot, the bounds and the fallbacks to
    // DatumModelText, so the two texts always speak of the same record.
    return DatumModelText(*this, index, slot, [](const DatumEntry& entry) { return ShiftDefinitionName(entry.modelCode); },
                          [](const std::uint8_t* shift) {
                              return ShiftDefinitionName(Int(shift, DatumShiftRecord::kShiftCode));
                          });
}

std::string CDatumTrafo::GetDatumModelKindName(int index, int slot) const {
    return DatumModelText(*this, index, slot, [](const DatumEntry& entry) { return GetShiftTypeName(entry.modelKind); },
                          [](const std::uint8_t* shift) {
                              return GetShiftTypeName(Int(shift, DatumShiftRecord::kShiftType));
                          });
}
