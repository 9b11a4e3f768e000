#pragma once
// Display texts of a geodetic set-up for the dialogs that show or edit it:
// names of datums, ellipsoids, shifts, projections and height models, and
// fillers of the selection lists. The parameter rows of a datum and a shift
// are members of CDatumTrafo (DatumTrafo.h). Fallback and label texts are
// product strings by number (platform/resources/ProductResources.h).
//
// Naming option word: bit 0 adds the name of an attached correction model to
// datum, ellipsoid and projection names; bit 1 the method to shift names.
// The model name option picks the definition's own name over its type's
// name for that model (ShiftTypeDisplayName).

#include <cstdint>
#include <string>
#include <vector>

class IComboBoxControl;
struct DatumEntry;
struct GeodeticSetup;

inline constexpr int kNameWithModel = 1;
inline constexpr int kNameWithMethod = 2;

// Both parts trimmed at the right; the text alone for an empty qualifier,
// else "text <qualifier>" (style 2), "text [qualifier]" (style 3) or
// "text (qualifier)" (any other style).
std::string FormatQualified(const std::string& text, const std::string& qualifier, int style);

// "" for a null argument or an empty name. A qualified name keeps only its
// part before the first '('.
std::string DatumEntryName(const DatumEntry* entry, int options, bool modelName);
std::string EllipsoidEntryName(const DatumEntry* entry, int options, bool modelName);
// "<datum A> to <datum B>" for the 88-byte "Datum Shift" record and its two
// datums; with kNameWithMethod and a known shift kind, the method in angle
// brackets.
std::string ShiftName(const std::uint8_t* shift, const DatumEntry* datumA, const DatumEntry* datumB, int options,
                      bool modelName);
// The 80-byte "Projection" record's name; with kNameWithModel and a projected
// correction grid (second code 15), the grid's name.
std::string ProjectionRecordName(const std::uint8_t* projection, int options, bool modelName);
std::string ProjectionTypeName(int type, int correctionCode, int correctionCode2, int options, bool modelName);
// The product text of a projection or local grid type; "" for other types.
std::string ProjectionTypeText(int type);

// Names of a set-up's parts, with product fallbacks for what is missing.
std::string DatumName(const GeodeticSetup* setup, int index);
std::string EllipsoidName(const GeodeticSetup* setup, int index);
std::string ShiftSlotName(const GeodeticSetup* setup, int slot);
std::string ProjectionName(const GeodeticSetup* setup, const std::string& qualifier = {});
std::string ProjectionSetupName(const GeodeticSetup* setup, const std::string& qualifier = {});

// Height models: the datum names of vertical reference 1's models.
std::string ChartDatumModelName(const GeodeticSetup* setup);
// Null set-up: models 0 and 1000.
std::string GeoidModelName(const GeodeticSetup* setup);
std::string LevelModelName(const GeodeticSetup* setup);
// A combined model code: its level part above 1000, else its positive geoid
// part; the datum name with `datumName`, else the short name.
std::string ModelName(int id, bool datumName);
std::string ModelNameById(int id, bool datumName);

// Selection lists; each is true when the list holds an item afterwards
// (false for a null list).
// The datums of the five entries, item data the entry index.
bool FillDatumList(IComboBoxControl* box, const GeodeticSetup* setup);
// The local grid (data 1) and the map projection (data 9 under a local
// grid, else 1): the grid kinds of the conversions. The first is selected.
bool FillProjectionList(IComboBoxControl* box, const GeodeticSetup* setup);
// The projection types in display order, item data the type.
bool FillProjectionTypeList(IComboBoxControl* box);
// The type at a 1-based position of that order; -1 outside 1 to 23.
int ProjectionTypeAtPosition(int position);
bool FillLocalGridList(IComboBoxControl* box);
// The files of the folder ("" the current directory) with each extension,
// listed by the folder's path; the current directory is left alone.
bool FillModelFileList(IComboBoxControl* box, const std::string& folder, const std::vector<std::string>& extensions,
                       bool fullPath);
// The available models; `selectedId` and `datumName` passed on.
bool FillHeightModelList(IComboBoxControl* box, int selectedId, int datumName);
bool FillGeoidModelList(IComboBoxControl* box, int selectedId, int datumName);
bool FillLevelModelList(IComboBoxControl* box, int selectedId, int datumName);
// The geoid models with the text (product text when empty) for model 0,
// selected.
bool FillGeoidModelListWithNone(IComboBoxControl* box, const std::string& text, int selectedId, int datumName);
// The item with that data (a negative one read as 0) replaced in place by
// the text; an item that is not there is added at the end. With
// `keepSelection` the selected item's data is selected again.
bool ReplaceListItem(IComboBoxControl* box, const std::string& text, std::intptr_t data, bool keepSelection);
// The text with data -data (-1 for a negative data) put before the item with
// data 0 (at the top without one), after removing an old item of that data.
bool ReplaceListItemNegated(IComboBoxControl* box, const std::string& text, std::intptr_t data,
                            bool keepSelection);
// The first item with the data, -1 when none has it.
int FindListItem(const IComboBoxControl* box, std::intptr_t data);

// Leading datum entries with a datum number, at most 5.
int CountDatumEntries(const GeodeticSetup* setup);
// Leading non-zero values of five, at most 5.
int CountLeadingValues(const std::int32_t* values);
// Leading shift slots (88-byte "Datum Shift" records) whose two datum
// numbers are both set, at most 4.
int CountShiftSlots(const GeodeticSetup* setup);
int CountShiftRecords(const std::uint8_t (*records)[88]);

// Releases the default ellipsoid and projection and this layer's geo2 start
// when no datum transformation object lives; true when released.
bool ReleaseDefaults();
// Zeroes the set-up, then ReleaseDefaults; false for null.
bool ClearSetup(GeodeticSetup* setup);
