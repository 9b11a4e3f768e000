#pragma once
// The datum-shift definitions of the legacy layer, chosen by the shift code
// of a project's datum records: the shift type (the datum shift factory's
// numbering), its parameter count, the spheroids it joins, its grid file,
// display name and accuracy. Definitions come from the built-in table
// (BuiltInShifts.h), the EPSG prime meridians and geo2's shift model
// registry, and are made on first request; or, under the other source
// setting, all from the shift definition file "SHIFTS.DAT".

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Orv::geo2 {
class grid_model_item;
}  // namespace Orv::geo2

struct BuiltInShift;

inline constexpr const char* kShiftDefinitionFileName = "SHIFTS.DAT";

// Shift type names and parameter counts ("" and 7 for a type not listed).
std::string GetShiftTypeName(int type);
int GetShiftTypeParameterCount(int type);
bool IsHarnOrMeridianType(int type);      // 3 or 8900
bool IsKnownShiftType(int type);          // 0, 1, 2, 4 to 14, 16, 19, 20, 30
bool IsProjectedGridShiftType(int type);  // 15
bool IsMeridianShiftType(int type);       // 8900
bool IsTimeDependentShiftType(int type);  // 20 or 30
bool IsGreenwichMeridianShift(int type, int code);
bool IsPrimeMeridianCode(int code);  // 8901 to 8920, or 1026

inline constexpr int kMeridianShiftType = 8900;

// Where the shift definitions come from: 1 the built-in table with geo2's
// registry (the source in force), 0 the shift definition file "SHIFTS.DAT";
// any other value gives none. Read at each list operation.
int ShiftDefinitionSource();
// Puts another source in (tests and tools that read a definition file);
// gives the previous one.
int SetShiftDefinitionSource(int source);

class CShiftInfo {
public:
    // The empty values: codes, source and spheroids -1, no parameters.
    CShiftInfo();
    CShiftInfo(const CShiftInfo&) = default;
    CShiftInfo& operator=(const CShiftInfo&) = default;
    virtual ~CShiftInfo() = default;

    void Reset();
    // The definition of a built-in entry.
    void SetFromBuiltIn(const BuiltInShift& entry);
    // From a geo2 grid shift model: a built-in or prime meridian id takes that
    // definition; any other the model's method, ellipsoids, file (as found in
    // the search folders), name and accuracy.
    void SetFromGeo2Model(const Orv::geo2::grid_model_item& model);
    // Both spheroids among a and b, and the code equal.
    bool Matches(int spheroidA, int spheroidB, int code) const;
    // From one record line of the shift definition file, starting from the
    // empty values: fields split at ',' and kept untrimmed,
    //   version 1 and above: code,source,type,local,global or grid projection,file,description,accuracy
    //   version 0:           code,source,local,global or grid projection,file,description,accuracy
    // "A" is source 1 and "F" source 2, any other text 0; the fifth field is
    // the grid projection of a type-15 record, else the global spheroid. A
    // missing field reads as 0 or empty, a number as its leading decimal
    // digits (none: 0). A prime meridian's accuracy holds its longitude as
    // DDD.MMSS and is kept in degrees. A negative version reads no field.
    // Always true.
    bool Parse(const std::string& line, int version);

    int GetCode() const { return code_; }
    int GetType() const { return type_; }
    int GetSource() const { return source_; }
    int GetParameterCount() const { return parameterCount_; }
    int GetLocalSpheroid() const { return localSpheroid_; }
    int GetGlobalSpheroid() const { return globalSpheroid_; }
    int GetGridProjection() const { return gridProjection_; }
    const std::string& GetFile() const { return file_; }
    const std::string& GetDescription() const { return description_; }
    // Metres; for a prime meridian its longitude in degrees.
    double GetAccuracy() const { return accuracy_; }

private:
    friend void MakeMeridianShiftInfo(CShiftInfo& entry, int code);

    std::int32_t code_;
    std::int32_t type_;
    std::int32_t source_;
    std::int32_t parameterCount_;
    std::int32_t localSpheroid_;
    std::int32_t globalSpheroid_;
    std::int32_t gridProjection_;
    std::string file_;
    std::string description_;
    double accuracy_;
};

// Resets the entry and, for a prime meridian code that geo2's catalogue
// knows, gives it the meridian's definition (type 8900, the name, the
// longitude in degrees as accuracy).
void MakeMeridianShiftInfo(CShiftInfo& entry, int code);

class CShiftList {
public:
    CShiftList() = default;
    CShiftList(const CShiftList&) = delete;
    CShiftList& operator=(const CShiftList&) = delete;

    // Source 1: starts geo2; true when its shift model registry holds
    // entries, and the list fills only through Find. Source 0: LoadFromFile.
    // Any other source: false, the list unchanged.
    bool Load();
    // The first entry with the code; none: CreateEntry with source 1, null
    // with any other.
    CShiftInfo* Find(int code);
    // Replaces the entries by the records of "SHIFTS.DAT" (found as
    // FindShiftDefinitionFile finds it), in file order: "#" comment lines,
    // then a header line ("V" and the format version, else version 0; never
    // a record), then one record a line, empty and "#" lines skipped. True
    // when read to the end, also without a record; false when the file is
    // missing or a read error occurs (logged; the records before it stay).
    bool LoadFromFile();
    bool LoadFromFile(const std::string& path);
    bool LoadFromFile(std::istream& in);
    // A new entry for a prime meridian (one geo2 knows) or built-in code,
    // else from geo2's shift model of that id; appended and returned. Null,
    // nothing added, for an unknown code.
    CShiftInfo* CreateEntry(int code);
    // The fields of Find; -1 (and 7 parameters) and false when it finds nothing.
    bool GetCodeAndType(int code, int& outCode, int& outType);
    bool GetCodeAndType(int code, std::int16_t& outCode, std::int16_t& outType);
    bool GetShiftInfo(int code, int& outCode, int& outType, int& outSource, int& outParameterCount);
    bool GetShiftInfo(int code, std::int16_t& outCode, std::int16_t& outType, std::int16_t& outSource,
                      std::int16_t& outParameterCount);
    void RemoveAll() { entries_.clear(); }

    std::size_t GetCount() const { return entries_.size(); }
    const CShiftInfo& GetAt(std::size_t index) const { return *entries_.at(index); }

private:
    std::vector<std::unique_ptr<CShiftInfo>> entries_;
};

// The process-wide list that the shift file checks, the prime meridians and
// the projection factory read (not thread-safe, like the list itself). When
// the source setting has changed since the last call the list is emptied,
// and under the file source filled from "SHIFTS.DAT": entries found before
// stay valid until the setting changes.
CShiftList& GetShiftList();

// Whether the source in force has definitions: source 1, geo2's shift model
// registry holds entries; source 0, "SHIFTS.DAT" exists; else false.
bool ShiftDefinitionsAvailable();
// The path of "SHIFTS.DAT": the shift search folders, then the current
// directory; "" when it is nowhere.
std::string FindShiftDefinitionFile();
