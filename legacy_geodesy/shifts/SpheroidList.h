#pragma once
// The ellipsoid catalogue of the legacy layer, the text file "SPHEROID.DAT":
// a header line ("V" and the format version; without it the line is
// skipped and the version is 0), "#" comments and empty lines skipped, then
// one record a line with '*' between fields:
//   version 1 and above:  number*name*semi-major axis*inverse flattening[*EPSG code]
//   version 0:            name*semi-major axis*inverse flattening[*EPSG code]
// (the number being the record's position). Numbers are decimal in the C
// locale; a field that is not a number reads as 0, and an inverse flattening
// above 1000 (an axis by mistake) as 0, a sphere.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Orv::geo2 {
class datum_ellipsoid;
}  // namespace Orv::geo2

inline constexpr const char* kSpheroidFileName = "SPHEROID.DAT";

class CSpheroidInfo {
public:
    CSpheroidInfo() = default;
    CSpheroidInfo(int number, std::string name, double a, double inverseFlattening, int code);
    virtual ~CSpheroidInfo() = default;

    int GetNumber() const { return number_; }
    const std::string& GetName() const { return name_; }
    double GetSemiMajorAxis() const { return a_; }
    double GetSemiMinorAxis() const { return b_; }
    double GetInverseFlattening() const { return inverseFlattening_; }
    double GetUnitFactor() const { return unitFactor_; }
    int GetCode() const { return code_; }

    // a x factor (metres per unit of a) against this entry: relative 1e-10 on
    // the axis, 3e-9 on the inverse flattening (0 matches only 0).
    bool Matches(double a, double inverseFlattening, double factor) const;

private:
    std::int32_t number_ = -1;
    std::string name_;
    double a_ = 0.0;
    double b_ = 0.0;
    double inverseFlattening_ = 0.0;
    double unitFactor_ = 1.0;
    std::int32_t code_ = -1;
};

class CSpheroidList {
public:
    CSpheroidList() = default;
    CSpheroidList(const CSpheroidList&) = delete;
    CSpheroidList& operator=(const CSpheroidList&) = delete;

    // Replaces the entries by the file's records; false when it cannot be
    // opened or a read error occurs (logged; the records before it stay).
    bool Load(const std::string& path);
    // The records of the text.
    bool Load(std::istream& in);
    // "SPHEROID.DAT" as found in the shift search folders, else in the
    // current directory; missing, one warning until it is found again.
    bool Load();
    void RemoveAll() { entries_.clear(); }

    std::size_t GetCount() const { return entries_.size(); }
    const CSpheroidInfo& GetAt(std::size_t index) const { return *entries_.at(index); }

    // The first entry whose number equals the key, or whose code (when above
    // 0) does.
    const CSpheroidInfo* FindById(int key) const;
    // Names trimmed of blanks, compared without regard to case.
    const CSpheroidInfo* FindByName(const std::string& name) const;
    // The first entry that Matches(a, invf, 1).
    const CSpheroidInfo* FindByParameters(double a, double inverseFlattening) const;

private:
    std::vector<std::unique_ptr<CSpheroidInfo>> entries_;
};

// The path of "SPHEROID.DAT" that Load() reads, "" when it is nowhere.
std::string FindSpheroidFile();
bool SpheroidFileExists();
// The name of the spheroid of that number or code in "SPHEROID.DAT", or "".
std::string GetSpheroidName(int key);
// The number of the ellipsoid's entry by its EPSG code, else by its axis and
// flattening; -1 when none.
int SpheroidIdForEllipsoid(const Orv::geo2::datum_ellipsoid& ellipsoid);
