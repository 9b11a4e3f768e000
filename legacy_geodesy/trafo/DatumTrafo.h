#pragma once
// The datum transformation object: a survey project's geodetic set-up and
// the two sides built from it, each with its ellipsoid, projection (possibly
// a local grid) and scratch point records, linked by one datum shift that
// leads from the target datum to the survey datum.
//
// Datum selectors: an index (0 to 4) names a side; -1 the GNSS datum, -2 the
// WGS 84 datum, -3 the GRS 80 datum.

#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/GeodeticSetup.h"
#include "legacy_geodesy/datum/DatumTrafo.h"

#include <cstdint>

class CDatumShift;
class CEllipsoid;
class CHdrList;
class CProjection;
class CSysDefList;

class CDatumTrafo : public IDatumTrafo {
public:
    CDatumTrafo();
    CDatumTrafo(const GeodeticSetup* setup, int surveyIndex, int targetIndex);
    CDatumTrafo(CHdrList* project, const CSysDefList* systems, int surveyIndex, int targetIndex, int messageMode);
    CDatumTrafo(const CDatumTrafo&) = delete;
    // Takes the other's current set-up and indices, keeps its own loaded
    // set-up, and builds as Rebuild does.
    CDatumTrafo& operator=(const CDatumTrafo& other);
    ~CDatumTrafo() override;

    // Same current set-up, byte for byte, and the same indices; a null
    // other is unequal.
    bool operator==(const CDatumTrafo& other) const;
    bool operator==(const CDatumTrafo* other) const { return other != nullptr && *this == *other; }

    void Clear();
    void Reset();
    void Release();
    void ReleaseAndReset();

    void Load(CHdrList* project, const CSysDefList* systems, int surveyIndex, int targetIndex, int messageMode);
    void LoadNoLink(CHdrList* project, const CSysDefList* systems, int surveyIndex, int targetIndex,
                    int messageMode);
    void SetSetup(const GeodeticSetup* setup, int surveyIndex, int targetIndex);
    // The current indices swapped.
    void SetSetup(const GeodeticSetup* setup);
    void Rebuild();
    void SetSetupAndDatums(const GeodeticSetup* setup, int surveyIndex, int targetIndex);
    void SelectDatums(int surveyIndex, int targetIndex);
    void BuildSides(bool reverse);
    void LinkPoints();
    void SetCurrentSetup(const GeodeticSetup* setup);
    bool EqualsCurrentSetup(const GeodeticSetup* setup) const;

    CEllipsoid* MakeEllipsoid(const GeodeticSetup& setup, int index);
    CProjection* MakeProjection(const GeodeticSetup& setup, const CEllipsoid* ellipsoid);
    CDatumShift* MakeShift(const GeodeticSetup& setup, int slot, CEllipsoid* target, CEllipsoid* survey);

    int ResolveDatum(int selector) const;
    // 0 no sides, 1 both sides on one datum, 2 two datums.
    int GetSideState() const;

    void UseLocalGrid(bool on);
    void UseSurveyLocalGrid(bool on);
    void UseTargetLocalGrid(bool on);
    void SetGeographicMode(bool on);
    void SetGnssLink(bool on);

    bool IsSetUp() const override { return GetSideState() != 0; }

    double GetGridConvergence(std::int32_t system, bool radians) const override;
    int ConvertGridToGeographic(DatumTrafoPoint& point, int direction) override;
    int UpdateGridConvergence(const DatumTrafoPoint& point, std::int32_t system) override;

    const GeodeticSetup& CurrentSetup() const { return currentSetup; }
    const GeodeticSetup& LoadedSetup() const { return loadedSetup; }
    int SurveyIndex() const { return surveyIndex; }
    int TargetIndex() const { return targetIndex; }
    int Wgs84Index() const { return wgs84Index; }
    int Grs80Index() const { return grs80Index; }
    std::uint32_t Flags() const { return flags; }
    const CEllipsoid* SurveyEllipsoid() const { return surveyEllipsoid; }
    const CEllipsoid* TargetEllipsoid() const { return targetEllipsoid; }
    CDatumShift* Shift() const { return shift; }
    const CProjection* SurveyProjection() const { return surveyProjection; }
    const CProjection* TargetProjection() const { return targetProjection; }
    const CProjection* SurveyLocalGrid() const { return surveyLocalGrid; }
    const CProjection* TargetLocalGrid() const { return targetLocalGrid; }
    const CCartesianPoint& SurveyCartesian() const { return surveyCartesian; }
    const CCartesianPoint& TargetCartesian() const { return targetCartesian; }
    const CGeographicPoint& SurveyGeographic() const { return surveyGeographic; }
    const CGeographicPoint& TargetGeographic() const { return targetGeographic; }
    const CProjectedPoint& SurveyProjected() const { return surveyProjected; }
    const CProjectedPoint& TargetProjected() const { return targetProjected; }

protected:
    GeodeticSetup currentSetup;
    std::int32_t targetIndex = 0;
    std::int32_t surveyIndex = 0;
    GeodeticSetup loadedSetup;
    std::int32_t wgs84Index = -1;
    std::int32_t grs80Index = -1;
    std::uint32_t flags = 0;  // bit 0: grid positions are geographic ones
    CEllipsoid* targetEllipsoid = nullptr;  // owned
    CEllipsoid* surveyEllipsoid = nullptr;  // owned; null: no sides
    CDatumShift* shift = nullptr;           // owned
    const CProjection* targetProjection = nullptr;  // owned unless a local grid is set
    const CProjection* surveyProjection = nullptr;
    const CProjection* targetLocalGrid = nullptr;   // owned when set
    const CProjection* surveyLocalGrid = nullptr;
    CCartesianPoint targetCartesian, surveyCartesian;
    CProjectedPoint targetProjected, surveyProjected;
    CGeographicPoint targetGeographic, surveyGeographic;
    double targetConvergence = 0.0, surveyConvergence = 0.0;
    double targetScale = 1.0, targetScale2 = 1.0;
    double surveyScale = 1.0, surveyScale2 = 1.0;
    double referencePoint[3] = {0.0, 0.0, 0.0};
};

// True for a set-up whose entry index (0 to 4) has a semi-major axis above 1
// and a positive inverse flattening.
bool IsUsableDatumEntry(const GeodeticSetup* setup, int index);
// Reverses the slot's shift, origin, rate and epoch records in place.
void ReverseShiftSlot(GeodeticSetup* setup, int slot);
void ScaleValues(double factor, int count, double* values);
