/*
 * Turns stored datum-shift records into ready CDatumShift objects. The functions build on each
 * other: MakeDatumShiftForSetup picks the records and codes of a datum number out of the set-up,
 * MakeDatumShiftAtEpoch has ApplyEpoch bring local copies of them to the epoch, and MakeDatumShift
 * chooses the class and runs the set-up calls. Grids are loaded into the new shift or, for type 3,
 * into the caller's ellipsoids. ApplyEpochForSetup yields the same epoch-corrected records without
 * making a shift.
 */
#include "legacy_geodesy/shifts/DatumShiftFactory.h"

#include "legacy_geodesy/DatumShiftReversal.h"
#include "legacy_geodesy/GeodeticSetup.h"
#include "legacy_geodesy/RecordBytes.h"
#include "legacy_geodesy_base/datum/DatumMatch.h"
#include "legacy_geodesy/shifts/BritishIrishShifts.h"
#include "legacy_geodesy/shifts/DatumShift.h"
#include "legacy_geodesy/shifts/GeographicShifts.h"
#include "legacy_geodesy/shifts/NadconShift.h"
#include "legacy_geodesy/shifts/Ntv2Shift.h"

#include <cmath>
#include <cstring>

namespace {

using RecordBytes::ReadField;
using RecordBytes::WriteField;

constexpr int kNadconDatumKind = 3;

// The shift slot of datum number n: the shift from datum n to datum 1.
int SlotOfDatum(const GeodeticSetup* setup, int number) {
    // Datum 2 uses slot 0 and datum 3 slot 1; datum 1, the common target, comes out as -1.
    const int slot = number - 2;
    return setup != nullptr && slot >= 0 && slot < kSetupShiftSlots ? slot : -1;
}

}  // namespace

int ApplyEpoch(std::uint8_t* parametersCopy, std::uint8_t* originCopy, const std::uint8_t* parameters,
               const std::uint8_t* origin, const std::uint8_t* rates, const std::uint8_t* epochs) {
    // Copied before the epochs are looked at, so that a return without rates still leaves the
    // plain parameters in the copy. With equal pointers the copy is skipped and the rates are
    // added in place.
    if (parametersCopy != nullptr && parameters != nullptr && parametersCopy != parameters)
        std::memcpy(parametersCopy, parameters, DatumShiftRecord::kSize);
    if (originCopy != nullptr && origin != nullptr && originCopy != origin)
        std::memcpy(originCopy, origin, DatumShiftOrigin::kSize);
    if (epochs == nullptr) return 0;

    namespace E = DatumEpochRecord;
    const std::int32_t mode = ReadField<std::int32_t>(epochs, E::kEpochMode);
    if (mode != 1 && mode != 2) return mode;
    const double t0 = ReadField<double>(epochs, E::kEpochs);
    const double t1 = ReadField<double>(epochs, E::kEpochs + 8);
    const double t2 = ReadField<double>(epochs, E::kEpochs + 16);
    // Written so that a NaN epoch is refused with the early ones.
    if (!(t0 >= kEarliestEpoch)) return kEpochUnusable;
    double t = 0.0;
    if (mode == 1) {
        // Exactly 1900 passes as the reference epoch t0 but not as an observation epoch.
        if (!(t1 > kEarliestEpoch)) return kEpochUnusable;
        t = t1;
    } else if (t2 > kEarliestEpoch) {
        // A zero or NaN t2 fails the comparison above and t1 is tried. With t0 = 1997, t1 = 2010
        // and t2 = 0, t is 2010 and years is 13.
        t = t2;
    } else if (t1 > kEarliestEpoch) {
        t = t1;
    } else {
        return kEpochUnusable;
    }
    const double years = t - t0;
    // An infinite epoch would carry infinities into every parameter.
    if (years == 0.0 || !std::isfinite(years) || rates == nullptr || parametersCopy == nullptr) return kEpochUnusable;

    // dX, dY, dZ, RX, RY, RZ and ppm are seven doubles from the translations on.
    namespace R = DatumShiftRecord;
    for (int i = 0; i < 7; ++i) {
        // The rate record has the layout of the parameter record, so one offset serves both. A
        // rate of 0.02 over 13 years adds 0.26 to its parameter.
        const std::size_t at = R::kTranslation + 8 * static_cast<std::size_t>(i);
        WriteField(parametersCopy, at, ReadField<double>(parametersCopy, at) + ReadField<double>(rates, at) * years);
    }
    return mode;
}

std::unique_ptr<CDatumShift> MakeDatumShift(int shiftCode, int typeCode, const std::uint8_t* parameters,
                                            const std::uint8_t* origin, const DatumEntry& fromEntry,
                                            const DatumEntry& toEntry, CEllipsoid* fromEllipsoid,
                                            CEllipsoid* toEllipsoid, const GeodeticSetup* setup) {
    std::unique_ptr<CDatumShift> shift;
    // The type code only selects the class and is not handed to the object. An unknown code
    // returns before any grid is loaded or set-up call made.
    switch (typeCode) {
    case 0:
    case 4:
    case 5:
    case 8:
    case 10:
    case 20:
    case 30:
    case 8900: shift = std::make_unique<CDatumShift>(); break;
    case 1: shift = std::make_unique<CED50WGS84Sea>(); break;
    case 2: {
        // The shift's own grid, loaded for whichever side's spheroid the
        // definition names.
        auto nadcon = std::make_unique<CNadConShift>();
        LoadNadconGrid(shiftCode, fromEntry, nadcon.get());
        LoadNadconGrid(shiftCode, toEntry, nadcon.get());
        shift = std::move(nadcon);
        break;
    }
    case 3:
        // No grid of its own: each side's datum carries its correction.
        shift = std::make_unique<CNadConShift>();
        // The load changes the caller's ellipsoid, so other users of the same object see the
        // change too.
        if (fromEllipsoid != nullptr) LoadNadconGrid(shiftCode, fromEntry, fromEllipsoid);
        if (toEllipsoid != nullptr) LoadNadconGrid(shiftCode, toEntry, toEllipsoid);
        break;
    case 9: shift = std::make_unique<CRDNAPTRANS>(); break;
    case 12: {
        auto ntv2 = std::make_unique<CNTv2Shift>();
        LoadNtv2Grid(shiftCode, ntv2.get());
        shift = std::move(ntv2);
        break;
    }
    case 6:
    case 16: shift = std::make_unique<COSTNShift>(); break;
    case 7: shift = std::make_unique<COSIOSNIShift>(); break;
    case 11: shift = std::make_unique<CMolodensky>(); break;
    case 19: shift = std::make_unique<CFixedHeightShift>(); break;
    default: return nullptr;
    }

    // The order matters: SetParameters clears the rotation origin, so the origin record has to
    // follow it, and Prepare runs last so that an override finds the ellipsoids, domain and
    // parameters in place.
    shift->SetEllipsoids(fromEllipsoid, toEllipsoid);
    if (fromEntry.modelKind == kNadconDatumKind || toEntry.modelKind == kNadconDatumKind) shift->SetDomain(1);
    shift->AcceptDatumCode(shiftCode);
    shift->SetParameters(parameters);
    shift->SetOriginFromRecord(origin);
    shift->InitFromSetup(setup);
    shift->Prepare();
    return shift;
}

std::unique_ptr<CDatumShift> MakeDatumShiftAtEpoch(int shiftCode, int typeCode, const std::uint8_t* parameters,
                                                   const std::uint8_t* origin, const std::uint8_t* rates,
                                                   const std::uint8_t* epochs, const DatumEntry& fromEntry,
                                                   const DatumEntry& toEntry, CEllipsoid* fromEllipsoid,
                                                   CEllipsoid* toEllipsoid, const GeodeticSetup* setup) {
    std::uint8_t parametersCopy[DatumShiftRecord::kSize] = {};
    std::uint8_t originCopy[DatumShiftOrigin::kSize] = {};
    // The result is ignored: with unusable epochs the shift is made from the parameters as stored.
    ApplyEpoch(parametersCopy, originCopy, parameters, origin, rates, epochs);
    // The copies exist even when no record was given, so a missing record is passed on as null and
    // not as a record of zeros.
    return MakeDatumShift(shiftCode, typeCode, parameters ? parametersCopy : nullptr, origin ? originCopy : nullptr,
                          fromEntry, toEntry, fromEllipsoid, toEllipsoid, setup);
}

std::unique_ptr<CDatumShift> MakeDatumShiftForSetup(const GeodeticSetup* setup, int first, int second,
                                                    CEllipsoid* fromEllipsoid, CEllipsoid* toEllipsoid) {
    const int slot = SlotOfDatum(setup, first);
    // The second datum needs no slot, so datum 1 is accepted there: first = 3 and second = 1 use
    // slot 1, datums[2] and datums[0].
    if (slot < 0 || second < 1 || second > kSetupDatumEntries) return nullptr;
    const std::uint8_t* parameters = setup->shifts[slot];
    // By position, the set-up's `epochs` supplies the rate record and `epochExtensions` the epoch
    // record; the names alone suggest otherwise.
    return MakeDatumShiftAtEpoch(ReadField<std::int32_t>(parameters, DatumShiftRecord::kShiftCode),
                                 ReadField<std::int32_t>(parameters, DatumShiftRecord::kShiftType), parameters,
                                 setup->shiftOrigins[slot], setup->epochs[slot], setup->epochExtensions[slot],
                                 setup->datums[first - 1], setup->datums[second - 1], fromEllipsoid, toEllipsoid,
                                 setup);
}

int ApplyEpochForSetup(std::uint8_t* parametersCopy, std::uint8_t* originCopy, const GeodeticSetup* setup,
                       int number) {
    const int slot = SlotOfDatum(setup, number);
    if (slot < 0) {
        if (parametersCopy != nullptr) std::memset(parametersCopy, 0, DatumShiftRecord::kSize);
        if (originCopy != nullptr) std::memset(originCopy, 0, DatumShiftOrigin::kSize);
        return 0;
    }
    return ApplyEpoch(parametersCopy, originCopy, setup->shifts[slot], setup->shiftOrigins[slot],
                      setup->epochs[slot], setup->epochExtensions[slot]);
}
