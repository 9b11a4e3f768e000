/*
 * Answers lookups of datum-shift definitions by code and makes most entries the first time they
 * are asked for. Find scans the entries held and, under source 1, hands a miss to CreateEntry,
 * which tries the prime meridians, then the built-in table, then geo2's model registry. The
 * getters by code go through Find, so a mere query can make the list grow. Entries sit behind
 * unique_ptr, so a pointer handed out survives that growth but not RemoveAll. The source setting
 * is one process-wide value, and GetShiftList empties and refills the shared list when it sees
 * that the value has changed.
 */
#include "legacy_geodesy/shifts/ShiftList.h"

#include "geo2/db/ShiftType.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/PrimeMeridian.h"
#include "geo2/predefined/ModelRegistries.h"
#include "legacy_geodesy_base/shifts/BuiltInShifts.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "legacy_geodesy/shifts/Geo2Link.h"
#include "legacy_geodesy/shifts/SpheroidList.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kSpheroidWgs84 = 23;
constexpr int kSpheroidGrs80 = 24;
constexpr int kHarnType = 3;
constexpr double kEllipsoidTolerance = 0.0001;

// The spheroid number of one side of a geo2 grid shift model.
int SideSpheroid(const Orv::geo2::datum_ellipsoid& ellipsoid, bool sourceSide, int type) {
    // The negated comparison also catches a NaN axis, which "a <= 0" would let through. 0 means
    // the side has no usable ellipsoid, while -1 from the last line means one that the spheroid
    // file does not list.
    if (!(ellipsoid.a() > 0.0) || ellipsoid.f() < 0.0) return 0;
    // HARN grids join a NAD 83 realisation (GRS 80) to nothing further.
    if (type == kHarnType) return sourceSide ? kSpheroidGrs80 : 0;
    // GRS 80 is tested first, so an ellipsoid that passes both tests at this tolerance is numbered
    // 24, not 23.
    if (ellipsoid.is_grs80(4, kEllipsoidTolerance)) return kSpheroidGrs80;
    if (ellipsoid.is_wgs84(4, kEllipsoidTolerance)) return kSpheroidWgs84;
    return SpheroidIdForEllipsoid(ellipsoid);
}

// Common body of the int and 16-bit getters; the two pointers are null when the caller wants just
// code and type. The outputs are written on a miss too, so a caller must go by the return value or
// the code -1, not by whether its variables changed.
template <class T>
bool ShiftInfoFields(CShiftList& list, int code, T& outCode, T& outType, T* outSource, T* outCount) {
    const CShiftInfo* info = list.Find(code);
    outCode = static_cast<T>(info != nullptr ? info->GetCode() : -1);
    outType = static_cast<T>(info != nullptr ? info->GetType() : -1);
    if (outSource != nullptr) *outSource = static_cast<T>(info != nullptr ? info->GetSource() : -1);
    if (outCount != nullptr)
        *outCount = static_cast<T>(info != nullptr ? info->GetParameterCount() : GetShiftTypeParameterCount(-1));
    return info != nullptr;
}

}  // namespace

std::string GetShiftTypeName(int type) {
    switch (type) {
    case 0:
    case 20: return "7-Parameter";
    case 1: return "North Sea";
    case 2: return "NADCON";
    case 3: return "HARN";
    case 4:
    case 5:
    case 8:
    case 9:
    case 19: return "RDNAPTRANS";
    case 6: return "OSTN02";
    case 7: return "OSI/OSNI";
    case 10:
    case 30: return "10-Parameter";
    case 11: return "Molodensky";
    case 12: return "NTv2 Shift";
    case 13:
    case 15: return "Grid Shift";
    case 14: return "GR3D Shift";
    case 16: return "OSTN15";
    case kMeridianShiftType: return "Meridian";
    default: return "";
    }
}

// The count follows the type, not its display name: 4, 5 and 8 give 10, while 9 and 19, also named
// RDNAPTRANS, fall to the default 7. Grid types that need no parameters give 0.
int GetShiftTypeParameterCount(int type) {
    switch (type) {
    case 2:
    case 3:
    case 12:
    case 13:
    case 14:
    case 15: return 0;
    case 4:
    case 5:
    case 8:
    case 10:
    case 30: return 10;
    case 11: return 3;
    case kMeridianShiftType: return 1;
    default: return 7;
    }
}

bool IsHarnOrMeridianType(int type) { return type == kHarnType || type == kMeridianShiftType; }

// HARN (3), projected grid (15) and meridian (8900) types fail this test although they have names
// and counts above.
bool IsKnownShiftType(int type) {
    return (type >= 0 && type <= 14 && type != 3) || type == 16 || type == 19 || type == 20 || type == 30;
}

bool IsProjectedGridShiftType(int type) { return type == 15; }
bool IsMeridianShiftType(int type) { return type == kMeridianShiftType; }
bool IsTimeDependentShiftType(int type) { return type == 20 || type == 30; }
bool IsGreenwichMeridianShift(int type, int code) { return type == kMeridianShiftType && code == 8901; }
bool IsPrimeMeridianCode(int code) { return (code >= 8901 && code <= 8920) || code == 1026; }

namespace {

int& DefinitionSource() {
    // The built-in table with geo2's registry; only tests and tools change it.
    static int source = 1;
    return source;
}

}  // namespace

int ShiftDefinitionSource() { return DefinitionSource(); }

// Changes the setting alone. Entries made under the old source stay in a list until GetShiftList
// next runs or the list's owner reloads it. The returned value lets a caller put the earlier
// source back.
int SetShiftDefinitionSource(int source) {
    const int previous = DefinitionSource();
    DefinitionSource() = source;
    return previous;
}

CShiftInfo::CShiftInfo() { Reset(); }

void CShiftInfo::Reset() {
    code_ = -1;
    type_ = -1;
    source_ = -1;
    parameterCount_ = 0;
    localSpheroid_ = -1;
    globalSpheroid_ = -1;
    gridProjection_ = -1;
    file_.clear();
    description_.clear();
    accuracy_ = 0.0;
}

void CShiftInfo::SetFromBuiltIn(const BuiltInShift& entry) {
    code_ = entry.code;
    type_ = entry.type;
    source_ = entry.source;
    parameterCount_ = entry.parameterCount;
    localSpheroid_ = entry.localSpheroid;
    globalSpheroid_ = entry.globalSpheroid;
    gridProjection_ = entry.gridProjection;
    file_ = entry.file;
    description_ = entry.description;
    accuracy_ = entry.accuracy;
}

void MakeMeridianShiftInfo(CShiftInfo& entry, int code) {
    // The reset comes first, so both early returns leave the code at -1, which is how CreateEntry
    // recognises a failure.
    entry.Reset();
    if (!IsPrimeMeridianCode(code)) return;
    const Orv::geo2::datum_meridian meridian(static_cast<std::int32_t>(code));
    // A code the catalogue does not know has no longitude (geo2 marks it
    // 2 pi): no definition rather than a shift of 360 degrees.
    if (meridian.longitude() == Orv::geo2::undefined_meridian_longitude) return;
    entry.code_ = code;
    entry.type_ = kMeridianShiftType;
    entry.source_ = 1;
    entry.parameterCount_ = 1;
    entry.localSpheroid_ = 0;
    entry.globalSpheroid_ = 0;
    entry.gridProjection_ = 0;
    entry.description_ = meridian.name();
    // The accuracy field carries the longitude here, turned from radians to degrees: 0.5 rad is
    // kept as about 28.6479. Check the type before reading the field as metres.
    entry.accuracy_ = meridian.longitude() * kDegreesPerRadian;
}

// Fills the entry without resetting it on the path for other models: a model without a file, name
// or accuracy leaves those fields as they were. Pass a fresh or reset entry, as CreateEntry does.
void CShiftInfo::SetFromGeo2Model(const Orv::geo2::grid_model_item& model) {
    const int id = model.orv_id();
    if (IsPrimeMeridianCode(id)) {
        MakeMeridianShiftInfo(*this, id);
        return;
    }
    if (const BuiltInShift* builtIn = FindBuiltInShift(id)) {
        SetFromBuiltIn(*builtIn);
        return;
    }
    const std::string fileName = model.file_name();
    code_ = id;
    // The type has to be set before the lines below, since the parameter count and both spheroid
    // numbers depend on it.
    type_ = Orv::geo2::db::shift_type_from_method(model.method_authority().code(), fileName, true);
    source_ = fileName.empty() ? 1 : 2;
    parameterCount_ = GetShiftTypeParameterCount(type_);
    localSpheroid_ = SideSpheroid(model.source_ellipsoid(), true, type_);
    globalSpheroid_ = SideSpheroid(model.target_ellipsoid(), false, type_);
    gridProjection_ = 0;
    if (!fileName.empty()) file_ = FindShiftFileInSearchPaths(fileName, "");
    if (!model.name().empty()) {
        description_ = model.name();
    } else if (!fileName.empty()) {
        // An unnamed model is described by its file name, with the area in brackets when it has
        // one; with neither name nor file the description is left alone.
        description_ = GetFileNameFromPath(fileName, true);
        const std::string area = model.area().name();
        if (!area.empty()) description_ += " (" + area + ")";
    }
    if (model.has_parameter(Orv::geo2::grid_model_item::p_accuracy)) accuracy_ = model.accuracy();
}

// The order of the two spheroids does not matter: an entry joining 24 to 23 matches (23, 24) and
// (24, 23). An entry with 23 on both sides matches too, because each side is checked separately.
bool CShiftInfo::Matches(int spheroidA, int spheroidB, int code) const {
    return (localSpheroid_ == spheroidA || localSpheroid_ == spheroidB) &&
           (globalSpheroid_ == spheroidA || globalSpheroid_ == spheroidB) && code == code_;
}

bool CShiftList::Load() {
    const int source = ShiftDefinitionSource();
    if (source == 0) return LoadFromFile();
    if (source != 1) return false;
    EnsureGeo2Initialized();
    return IsShiftModelRegistryLoaded();
}

CShiftInfo* CShiftList::Find(int code) {
    // The first entry wins when a file repeats a code. A miss is not remembered, so an unknown
    // code goes through CreateEntry again at each request.
    for (const auto& entry : entries_)
        if (entry->GetCode() == code) return entry.get();
    if (ShiftDefinitionSource() != 1) return nullptr;
    return CreateEntry(code);
}

CShiftInfo* CShiftList::CreateEntry(int code) {
    auto entry = std::make_unique<CShiftInfo>();
    if (IsPrimeMeridianCode(code)) {
        MakeMeridianShiftInfo(*entry, code);
        // A meridian code that geo2 does not know ends here and is not looked up in the built-in
        // table or the registry.
        if (entry->GetCode() != code) return nullptr;
    } else if (const BuiltInShift* builtIn = FindBuiltInShift(code)) {
        entry->SetFromBuiltIn(*builtIn);
    } else {
        EnsureGeo2Initialized();
        Orv::geo2::shift_model_registry* registry = nullptr;
        Orv::geo2::shift_model_ptr model;
        try {
            registry = CurrentGeo2Link().ShiftModels();
            // The code is widened with its sign before it becomes unsigned, so -5 asks for 2^64 -
            // 5 rather than for a small id that a model might have.
            if (registry != nullptr)
                model = registry->find_by_id(Orv::geo2::uint128{static_cast<std::uint64_t>(std::int64_t{code}), 0});
            // Covers both a missing registry, which leaves the model null, and an id the registry
            // does not hold.
            if (model == nullptr) return nullptr;
            entry->SetFromGeo2Model(model->to_grid_model_parameters());
        } catch (...) {
            return nullptr;  // geo2 could not describe the model: no definition
        }
    }
    // Reached once the entry is complete, so a failed lookup leaves nothing half-filled in the
    // list.
    entries_.push_back(std::move(entry));
    return entries_.back().get();
}

bool CShiftList::GetCodeAndType(int code, int& outCode, int& outType) {
    return ShiftInfoFields<int>(*this, code, outCode, outType, nullptr, nullptr);
}

bool CShiftList::GetCodeAndType(int code, std::int16_t& outCode, std::int16_t& outType) {
    return ShiftInfoFields<std::int16_t>(*this, code, outCode, outType, nullptr, nullptr);
}

bool CShiftList::GetShiftInfo(int code, int& outCode, int& outType, int& outSource, int& outParameterCount) {
    return ShiftInfoFields<int>(*this, code, outCode, outType, &outSource, &outParameterCount);
}

bool CShiftList::GetShiftInfo(int code, std::int16_t& outCode, std::int16_t& outType, std::int16_t& outSource,
                              std::int16_t& outParameterCount) {
    return ShiftInfoFields<std::int16_t>(*this, code, outCode, outType, &outSource, &outParameterCount);
}

CShiftList& GetShiftList() {
    static CShiftList list;
    static int filledUnder = 1;
    // Under the file source the list holds the file's records, read when
    // the setting changed to it; the registry source fills it on request.
    const int source = ShiftDefinitionSource();
    // The initial value 1 suits the empty list, which the registry source fills on request. The
    // new source is noted before the file is read, so a failed read is not tried again until the
    // setting changes. A change that is undone between two calls goes unnoticed and keeps the
    // entries.
    if (source != filledUnder) {
        filledUnder = source;
        list.RemoveAll();
        if (source == 0) list.LoadFromFile();
    }
    return list;
}

bool ShiftDefinitionsAvailable() {
    switch (ShiftDefinitionSource()) {
    // Unlike Load, this does not itself call EnsureGeo2Initialized.
    case 1: return IsShiftModelRegistryLoaded();
    case 0: return !FindShiftDefinitionFile().empty();
    default: return false;
    }
}
