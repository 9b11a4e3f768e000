#pragma once
// The one place where datum shifts are made: the shift type code picks the
// class, the grids it needs are loaded and the set-up steps run in their
// order; the project's yearly rates are first brought to the observation
// epoch.
//
// The records are the project's header payloads (see DatumShiftReversal.h):
// the 88-byte parameter and rate records, the 40-byte rotation-origin record
// and the 40-byte epoch record.

#include <cstdint>
#include <memory>

class CDatumShift;
class CEllipsoid;
struct DatumEntry;
struct GeodeticSetup;

inline constexpr int kEpochUnusable = 4;
inline constexpr double kEarliestEpoch = 1900.0;

// Copies the parameter record (whole) and the origin record into the copies
// and adds rate x (t - t0) to the translations, rotations and ppm of the
// parameter copy, t being t1 (mode 1) or t2, else t1 (mode 2). Returns the
// mode when rates were applied, the mode unchanged when it is neither 1 nor
// 2 (nothing applied), and kEpochUnusable for epochs before 1900 or t equal
// to t0. Without an epoch record nothing is applied and 0 returned; without
// a rate record kEpochUnusable. `origin` and `originCopy` may be null.
int ApplyEpoch(std::uint8_t* parametersCopy, std::uint8_t* originCopy, const std::uint8_t* parameters,
               const std::uint8_t* origin, const std::uint8_t* rates, const std::uint8_t* epochs);

// The shift of the type code, set up: ellipsoids, AcceptDatumCode (shift
// code), the parameters, the rotation origin (when given), InitFromSetup and
// Prepare, whose results are not examined: an object whose grids were not
// found is returned and works as its fallback. A datum of model kind 3 on
// either side makes the shift work on geographic coordinates. Null for a
// type code without a class. The ellipsoids are not owned; those of type 3
// get their datum grids loaded.
std::unique_ptr<CDatumShift> MakeDatumShift(int shiftCode, int typeCode, const std::uint8_t* parameters,
                                            const std::uint8_t* origin, const DatumEntry& fromEntry,
                                            const DatumEntry& toEntry, CEllipsoid* fromEllipsoid,
                                            CEllipsoid* toEllipsoid, const GeodeticSetup* setup);

// The same with the parameters brought to the observation epoch first
// (ApplyEpoch on copies of the records); `rates` and `epochs` may be null.
std::unique_ptr<CDatumShift> MakeDatumShiftAtEpoch(int shiftCode, int typeCode, const std::uint8_t* parameters,
                                                   const std::uint8_t* origin, const std::uint8_t* rates,
                                                   const std::uint8_t* epochs, const DatumEntry& fromEntry,
                                                   const DatumEntry& toEntry, CEllipsoid* fromEllipsoid,
                                                   CEllipsoid* toEllipsoid, const GeodeticSetup* setup);

// The same forms over a geodetic set-up, by datum number (1-based; entry
// n - 1). Datum n's records are those of its shift slot n - 2, the shift
// from datum n to datum 1 as the set-up holds it: `first` names the slot
// and the from entry, `second` the to entry, and the parameter record gives
// the shift and type codes. Null for a null set-up, a first datum without
// a slot (1, or above the slots) or a second outside the entries.
std::unique_ptr<CDatumShift> MakeDatumShiftForSetup(const GeodeticSetup* setup, int first, int second,
                                                    CEllipsoid* fromEllipsoid, CEllipsoid* toEllipsoid);
// ApplyEpoch on the slot of datum `number`; without a slot the copies are
// zeroed and 0 is returned, as for a shift without epochs.
int ApplyEpochForSetup(std::uint8_t* parametersCopy, std::uint8_t* originCopy, const GeodeticSetup* setup,
                       int number);
