#pragma once
// Fills a GeodeticSetup from a survey project's header records, completing
// some of the project's records in place on the way (shift codes and kinds,
// datum grids moved onto their ellipsoids, the correction grid of the RD
// projection), checking the model and shift files and reporting what is
// missing. Message mode: 0 silent, 1 failures logged, 2 the second vertical
// reference tested too.

#include <cstdint>

class CHdrList;
class CSysDefList;
struct GeodeticSetup;
struct GeoidModelPair;
struct VerticalReference;

// 1 when loaded; 0 on failure (logged when messageMode is not 0) or for a
// null setup or project. The set-up keeps what was filled before a failure.
int LoadGeodeticSetup(GeodeticSetup* setup, CHdrList* project, const CSysDefList* systems, int messageMode);

// The 88-byte "Datum Shift" record: a positive shift code of kind 0 takes
// the code and kind of its shift definition; nothing without one.
void CompleteShiftRecord(std::uint8_t* shift);
// As above (nothing more when the code has no definition), then the epoch
// record (may be null) takes the shift's code, kind and the two words after.
void CompleteShiftRecord(std::uint8_t* shift, std::uint8_t* epoch);
// A shift of a datum grid (kind 3) or prime meridian (8900) whose definition
// belongs to the spheroid of datum A, else of datum B (72-byte "Datum
// Ellipsoid" records), becomes that datum's model code and kind; the shift's
// code and kind become 0.
void MoveShiftToEllipsoids(std::uint8_t* shift, std::uint8_t* datumA, std::uint8_t* datumB);
void MoveShiftToEllipsoid(std::uint8_t* shift, std::uint8_t* datum);
// The RD projection (type 14) without correction codes takes the grid of the
// shift as its correction.
void CompleteProjectionCorrection(const std::uint8_t* shift, std::uint8_t* projection);

// True when the reference uses a geoid model (2..998), a level model
// (1001..1998) or a vertical offset beyond 0.001.
bool VerticalReferenceNeedsDatum(const VerticalReference& reference);
// The first half of the "Chart Datum" record; false for null.
bool VerticalReferenceNeedsDatum(const GeoidModelPair* chartDatum);
// Vertical reference 1; false for null.
bool VerticalReferenceNeedsDatum(const GeodeticSetup* setup);
