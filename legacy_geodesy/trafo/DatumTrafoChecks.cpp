// Which standard datums and shift methods the sides of the datum
// transformation use.

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/shifts/NadconGrid.h"
#include "legacy_geodesy/shifts/NadconShift.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"

#include <cstring>

// Answers yes-or-no questions about one side of the transformation, picked by datum index. Each
// check first finds the ellipsoid of the side that carries the index, with the survey side tried
// before the target side, and an index on neither side gives null and so a negative answer. The
// shift code checks then read a code from the setup record that links the side to datum index 0.
// The grid checks look instead at the ellipsoid's own grid or at the current shift object. Nothing
// here changes the transformation.
const CEllipsoid* CDatumTrafo::SideEllipsoid(std::int32_t datum) const {
    if (surveyEllipsoid == nullptr || datum < 0) return nullptr;
    if (datum == surveyIndex) return surveyEllipsoid;
    return datum == targetIndex ? targetEllipsoid : nullptr;
}

std::int32_t CDatumTrafo::SideShiftKind(std::int32_t datum) const {
    if (SideEllipsoid(datum) == nullptr) return -1;
    // Slot k links datum index 0 with index k + 1; index 0 uses the other
    // side's slot.
    int slot = datum - 1;
    // With survey index 0 and target index 3, datum 3 gives slot 2 directly, while datum 0 gives
    // -1 and takes slot 3 - 1 = 2, so both sides read one record. If both indexes are 0, the slot
    // stays -1 and the answer is -1.
    if (slot < 0) slot = (datum == surveyIndex ? targetIndex : surveyIndex) - 1;
    if (slot < 0 || slot >= kSetupShiftSlots) return -1;
    std::int32_t code = 0;
    std::memcpy(&code, currentSetup.shifts[slot] + DatumShiftRecord::kShiftCode, 4);
    return code;
}

namespace {

// Grades are inclusive minimums and one match is enough. The null test must come first, because
// the member pointers are called through e.
bool Either(const CEllipsoid* e, int (CEllipsoid::*first)() const, int firstGrade, int (CEllipsoid::*second)() const,
            int secondGrade) {
    return e != nullptr && ((e->*first)() >= firstGrade || (e->*second)() >= secondGrade);
}

}  // namespace

bool CDatumTrafo::IsShiftKind20or30(std::int32_t datum) const {
    const std::int32_t k = SideShiftKind(datum);
    return k == 20 || k == 30;
}
bool CDatumTrafo::IsShiftKind0or20(std::int32_t datum) const {
    const std::int32_t k = SideShiftKind(datum);
    return k == 0 || k == 20;
}
bool CDatumTrafo::IsShiftKind10or30(std::int32_t datum) const {
    const std::int32_t k = SideShiftKind(datum);
    return k == 10 || k == 30;
}
bool CDatumTrafo::IsShiftKind8900(std::int32_t datum) const { return SideShiftKind(datum) == 8900; }

bool CDatumTrafo::IsMethod1Datum(std::int32_t datum) const {
    return SideShiftKind(datum) == 1 &&
           Either(SideEllipsoid(datum), &CEllipsoid::IsInternational1924, 4, &CEllipsoid::IsWgs84, 3);
}

// The shift code alone does not decide: IsMethod4Datum needs code 4 and also a GRS80 or Bessel
// 1841 match of grade 4 or more.
#define ORV_METHOD_CHECK(Name, kind, Other)                                                                   \
    bool CDatumTrafo::Name(std::int32_t datum) const {                                                        \
        return SideShiftKind(datum) == (kind) &&                                                              \
               Either(SideEllipsoid(datum), &CEllipsoid::IsGrs80, 4, &CEllipsoid::Other, 4);                  \
    }
ORV_METHOD_CHECK(IsMethod4Datum, 4, IsBessel1841)
ORV_METHOD_CHECK(IsMethod5Datum, 5, IsBessel1841)
ORV_METHOD_CHECK(IsMethod8Datum, 8, IsBessel1841)
ORV_METHOD_CHECK(IsMethod9Datum, 9, IsBessel1841)
ORV_METHOD_CHECK(IsMethod6Datum, 6, IsAiry1830)
ORV_METHOD_CHECK(IsMethod16Datum, 16, IsAiry1830)
ORV_METHOD_CHECK(IsMethod7Datum, 7, IsAiryModified1849)
#undef ORV_METHOD_CHECK

bool CDatumTrafo::HasEllipsoidGrid(std::int32_t datum) const {
    const CEllipsoid* e = SideEllipsoid(datum);
    return e != nullptr && e->IsGrs80() > 2 && e->GetDatumGrid() != nullptr && e->GetDatumGrid()->Kind() == 3;
}

bool CDatumTrafo::HasShiftGrid(std::int32_t datum) const {
    if (!Either(SideEllipsoid(datum), &CEllipsoid::IsClarke1866, 4, &CEllipsoid::IsGrs80, 3)) return false;
    // The cast gives null for a missing shift as well as for one of another class, so one test
    // covers both.
    const auto* nadcon = dynamic_cast<const CNadConShift*>(shift);
    return nadcon != nullptr && nadcon->Grid() != nullptr && nadcon->Grid()->Kind() == 2;
}

bool CDatumTrafo::IsWgs84Side(std::int32_t datum, int grade) const {
    const CEllipsoid* e = SideEllipsoid(datum);
    return e != nullptr && e->IsWgs84() >= grade;
}

bool CDatumTrafo::IsGrs80Side(std::int32_t datum, int grade) const {
    const CEllipsoid* e = SideEllipsoid(datum);
    return e != nullptr && e->IsGrs80() >= grade;
}
