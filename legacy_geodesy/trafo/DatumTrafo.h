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
#include "legacy_geodesy_base/datum/DatumTrafo.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CDatumShift;
struct PositionItem;
struct PositionResultRecord;
struct PointDefinition;
struct ShortPointDefinition;
struct CovarianceSource;
struct PolarObservation;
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

    // Parameter rows of the set-up for display (GeodeticSetupTexts.cpp):
    // each fills the label, with its product string number when asked, and
    // the value text, trimmed, and gives the value's length; 0, the label
    // "none" and an empty value for a row that does not exist. Numbers in
    // the C locale.
    // 6 with sides built, else 0.
    int GetDatumParameterCount() const;
    // Datum index 0 to 4, rows 0 to 7.
    int GetDatumParameterText(int index, int row, std::string& label, std::string& value,
                              unsigned* labelId = nullptr) const;
    // 0 with one datum; 10 for a shift in the geographic domain, else 9.
    int GetShiftParameterCount() const;
    // Slot number 1 to 3 (the shift of datum 2 to 4 with datum 1), rows 0 to
    // 14: the shift's parameters, then its rotation origin; none with one datum.
    int GetShiftParameterText(int slotNumber, int row, std::string& label, std::string& value,
                              unsigned* labelId = nullptr) const;
    // The same rows on the slot's rates, then its epochs.
    int GetShiftRateParameterText(int slotNumber, int row, std::string& label, std::string& value,
                                  unsigned* labelId = nullptr) const;
    // The projection parameters the set-up's type shows; 0 outside 1 to 22.
    int GetProjectionParameterCount() const;
    // The datum's model (slot negative, or one datum) or the slot's shift:
    // its definition's name, or its type's name.
    std::string GetDatumModelName(int index, int slot) const;
    std::string GetDatumModelKindName(int index, int slot) const;

    // The channels' view: the stored convergence of the side `system`
    // selects; the convergence at a grid position; a grid position to
    // degrees of latitude and longitude (kGeodesyFailure, the point
    // unchanged, when the conversion was not done). Virtual, so that the
    // chart datum answers the conversion with its fall-back.
    double GetGridConvergence(std::int32_t system, bool radians) const override;
    int ConvertGridToGeographic(DatumTrafoPoint& point, int direction) override;
    int UpdateGridConvergence(const DatumTrafoPoint& point, std::int32_t system) override;

    // Point conversions. Kinds: 0 geographic (latitude, longitude, height;
    // degrees unless `radians`), 1 grid (easting, northing, height in the
    // side's projection, the local grid when there is one), 2 cartesian,
    // 9 map grid (the projection inside the local grid). The result is the
    // change of the third value; 0, the point unchanged, when nothing was
    // done, which LastConversionDone() tells apart from a done conversion.
    double Convert(double* point, std::int32_t fromKind, std::int32_t toKind, std::int32_t fromDatum,
                   std::int32_t toDatum, std::int32_t radians);
    // As Convert, on referencePoint; a null `third` reads as 0 and is not
    // written.
    double ConvertComponents(double* first, double* second, double* third, std::int32_t fromKind,
                             std::int32_t toKind, std::int32_t fromDatum, std::int32_t toDatum,
                             std::int32_t radians);
    // Whether the last conversion was done: false after one without sides,
    // of an unhandled kind pair, on a side without the projection or across
    // the sides without the shift it needs, of a longitude beyond +-3 pi, or
    // one whose result was not finite.
    bool LastConversionDone() const { return lastConversionDone; }

    // One kind into another, delivered on the survey (S) or target (T) side;
    // with `cross` and two datums the input lies on the other side.
    double GeographicToGeographicS(double* point, std::int32_t cross, std::int32_t radians);
    double GeographicToGeographicT(double* point, std::int32_t cross, std::int32_t radians);
    double GeographicToGridS(double* point, std::int32_t cross, std::int32_t radians);
    double GeographicToGridT(double* point, std::int32_t cross, std::int32_t radians);
    double GeographicToCartesianS(double* point, std::int32_t cross, std::int32_t radians);
    double GeographicToCartesianT(double* point, std::int32_t cross, std::int32_t radians);
    double GridToGeographicS(double* point, std::int32_t cross, std::int32_t radians);
    double GridToGeographicT(double* point, std::int32_t cross, std::int32_t radians);
    double GridToGridS(double* point, std::int32_t cross, std::int32_t radians);
    double GridToGridT(double* point, std::int32_t cross, std::int32_t radians);
    double GridToCartesianS(double* point, std::int32_t cross, std::int32_t radians);
    double GridToCartesianT(double* point, std::int32_t cross, std::int32_t radians);
    double CartesianToGeographicS(double* point, std::int32_t cross, std::int32_t radians);
    double CartesianToGeographicT(double* point, std::int32_t cross, std::int32_t radians);
    double CartesianToGridS(double* point, std::int32_t cross, std::int32_t radians);
    double CartesianToGridT(double* point, std::int32_t cross, std::int32_t radians);
    double CartesianToCartesianS(double* point, std::int32_t cross, std::int32_t radians);
    double CartesianToCartesianT(double* point, std::int32_t cross, std::int32_t radians);

    // The same with the map grid (kind 9) at one or both ends.
    double GeographicToMapGridS(double* point, std::int32_t cross, std::int32_t radians);
    double GeographicToMapGridT(double* point, std::int32_t cross, std::int32_t radians);
    double CartesianToMapGridS(double* point, std::int32_t cross, std::int32_t radians);
    double CartesianToMapGridT(double* point, std::int32_t cross, std::int32_t radians);
    double GridToMapGridS(double* point, std::int32_t cross, std::int32_t radians);
    double GridToMapGridT(double* point, std::int32_t cross, std::int32_t radians);
    double MapGridToCartesianS(double* point, std::int32_t cross, std::int32_t radians);
    double MapGridToCartesianT(double* point, std::int32_t cross, std::int32_t radians);
    double MapGridToGeographicS(double* point, std::int32_t cross, std::int32_t radians);
    double MapGridToGeographicT(double* point, std::int32_t cross, std::int32_t radians);
    double MapGridToGridS(double* point, std::int32_t cross, std::int32_t radians);
    double MapGridToGridT(double* point, std::int32_t cross, std::int32_t radians);
    double MapGridToMapGridS(double* point, std::int32_t cross, std::int32_t radians);
    double MapGridToMapGridT(double* point, std::int32_t cross, std::int32_t radians);

    static void ToDegrees(double& first, double& second);
    static void ToRadians(double& first, double& second);
    static void SwapValues(double& first, double& second);

    // Map-projection quantities of a point on the side of toDatum (grid
    // kind 9: the projection inside the local grid, any other: 1). Stored
    // until the next computation; convergence in radians.
    double ComputeConvergence(const double* point, std::int32_t fromKind, std::int32_t gridKind,
                              std::int32_t fromDatum, std::int32_t toDatum, std::int32_t radians);
    double GetConvergence(const double* point, std::int32_t fromKind, std::int32_t datum, std::int32_t radians);
    double GetLastConvergence(std::int32_t datum, std::int32_t radians) const;
    std::int32_t ComputeScaleAndConvergence(const double* point, std::int32_t fromKind, std::int32_t gridKind,
                                            std::int32_t fromDatum, std::int32_t toDatum, std::int32_t radians);
    std::int32_t ComputeScaleAndConvergence(const double* point, std::int32_t fromKind, std::int32_t datum,
                                            std::int32_t radians);
    // The point scale of a conformal projection, else the mean of the line
    // scales along both axes; 1.0 when nothing was computed.
    double GetScaleFactor(const double* point, std::int32_t fromKind, std::int32_t gridKind, std::int32_t fromDatum,
                          std::int32_t toDatum, std::int32_t radians);
    double GetScaleFactor(const double* point, std::int32_t fromKind, std::int32_t datum, std::int32_t radians);
    double GetLastScaleFactor(std::int32_t datum) const;
    double GetLastPointScale(std::int32_t datum) const;
    double GetLastPointScale2(std::int32_t datum) const;
    std::int32_t ComputeSideScaleAndConvergence(std::int32_t datum, std::int32_t gridKind);
    std::int32_t ComputeSideConvergence(std::int32_t datum, std::int32_t gridKind);

    // Two-point factors of the side's projection (flags and outputs as the
    // projection's ComputeLineFactors; angles in degrees unless `radians`).
    double GetLineScaleFactor(const double* point1, const double* point2, std::int32_t kind, std::int32_t datum,
                              std::int32_t radians);
    std::int32_t ComputeLineFactors(const double* point1, const double* point2, double* scaleAlong,
                                    double* scaleAcross, double* convergence1, double* correction1,
                                    double* convergence2, double* correction2, std::int32_t flags, std::int32_t kind,
                                    std::int32_t datum, std::int32_t radians);
    std::int32_t GetLineScale(const double* point1, const double* point2, double* scale, std::int32_t kind,
                              std::int32_t datum, std::int32_t radians);
    std::int32_t GetLineConvergences(const double* point1, const double* point2, double* convergence1,
                                     double* convergence2, std::int32_t kind, std::int32_t datum,
                                     std::int32_t radians);
    std::int32_t GetLineScaleAndConvergences(const double* point1, const double* point2, double* scale,
                                             double* convergence1, double* convergence2, std::int32_t kind,
                                             std::int32_t datum, std::int32_t radians);
    std::int32_t GetLineFactors(const double* point1, const double* point2, double* scaleAlong, double* scaleAcross,
                                double* convergence1, double* correction1, double* convergence2,
                                double* correction2, std::int32_t kind, std::int32_t datum, std::int32_t radians);

    // Geodesics on the side's ellipsoid; angles in degrees unless `radians`,
    // the azimuth at the end point is the one back toward the start.
    void DirectGeodesic(double latitude, double longitude, double azimuth, double distance, double* latitude2,
                        double* longitude2, double* backAzimuth, std::int32_t datum, std::int32_t radians);
    void InverseGeodesic(double latitude1, double longitude1, double latitude2, double longitude2, double* distance,
                         double* azimuth, double* backAzimuth, std::int32_t datum, std::int32_t radians);
    void DirectGeodesicFromGrid(double easting, double northing, double height, double azimuth, double distance,
                                double* easting2, double* northing2, double* height2, std::int32_t datum,
                                std::int32_t radians);
    void InverseGeodesicFromGrid(const double* point1, const double* point2, double* distance, double* azimuth,
                                 std::int32_t datum, std::int32_t radians);

    static double MeanScaleFactor(double k1, double k2);

    // Position records. Datum selectors as Convert; heights changes are
    // returned. A datum that names neither side leaves the grid fields with
    // the geographic values in radians (and the reverse in degrees).
    double UpdateGridFromGeographic(PositionResultRecord& record, const PositionResultRecord* source,
                                    std::int32_t datum);
    double UpdateGeographicFromGrid(PositionResultRecord& record, const PositionResultRecord* source,
                                    std::int32_t datum);
    // fromDatum -1: the target side; toDatum -1: the survey side.
    double ConvertResultRecord(PositionResultRecord& record, std::int32_t fromKind, std::int32_t toKind,
                               std::int32_t fromDatum, std::int32_t toDatum);
    void ExtrapolateResultRecord(PositionResultRecord& record, double seconds);
    double UpdateResultRecordWgs84(PositionResultRecord& record, std::int32_t kind, std::int32_t datum);
    double ResultRecordHeightChangeToWgs84(const PositionResultRecord& record, std::int32_t kind,
                                           std::int32_t datum);
    static void ClearResultRecordPart(PositionResultRecord& record, std::int32_t kind);
    static void GetResultRecordPoint(double* point, const PositionResultRecord& record, std::int32_t kind,
                                     bool degrees);
    static void SetResultRecordPoint(const double* point, PositionResultRecord& record, std::int32_t kind,
                                     bool degrees);
    // Kind negative: the record's own kind.
    static void GetPointDefinition(double* point, const PointDefinition& record, std::int32_t kind, bool radians);
    static void SetPointDefinition(const double* point, PointDefinition& record, std::int32_t kind, bool radians);
    void ConvertPointDefinition(PointDefinition& record);
    std::int32_t MakeResultRecord(const PositionItem& item, PositionResultRecord& out, std::int32_t datum);
    // 0 when the source has fewer than three components.
    std::int32_t MakeResultRecordWithCovariance(const CovarianceSource& source, PositionResultRecord& out,
                                                std::int32_t datum);
    void MakePositionItem(const PointDefinition& record, PositionItem& item);
    void MakePositionItemFromShort(const ShortPointDefinition& record, PositionItem& item);
    static void MakePositionItemRaw(const PointDefinition& record, PositionItem& item);
    static void MakePositionItemRawFromShort(const ShortPointDefinition& record, PositionItem& item);
    static void MakePolarItem(const PolarObservation& observation, PositionItem& item, std::int32_t flag);
    bool UpdatePositionItems(PositionItem* items, std::size_t count, std::int32_t kind);
    bool UpdatePositionItem(PositionItem& item, std::int32_t kind);
    double ComputeItemConvergence(const PositionItem& item, std::int32_t datum, std::int32_t radians);
    double GetItemScaleFactor(const PositionItem& item, std::int32_t datum, std::int32_t radians);
    std::int32_t ComputeItemScaleAndConvergence(const PositionItem& item, std::int32_t datum, std::int32_t radians);
    // The datum of new and updated items: the WGS84 datum when it is the
    // target side and the GNSS link is set, else the survey datum.
    std::int32_t ItemDatum() const;

    // Local frames and differences.
    double HeightChangeToWgs84(const double* point, std::int32_t kind, std::int32_t datum, std::int32_t radians);
    double EarthRotationRate(const double* point, std::int32_t kind, std::int32_t datum, std::int32_t radians);
    // point2 becomes (point2 - point1) in east, north, up at point1.
    std::int32_t CartesianDeltaToLocal(const double* point1, double* point2, std::int32_t kind, std::int32_t datum,
                                       std::int32_t radians);
    // The second item's coordinates become the difference.
    std::int32_t ItemDeltaToLocal(const PositionItem& item1, PositionItem& item2, std::int32_t datum);
    std::int32_t GridDifference(double* point1, double* point2, std::int32_t kind, std::int32_t datum,
                                std::int32_t radians);
    std::int32_t ItemGridDifference(const PositionItem& reference, PositionItem& item, std::int32_t datum);
    bool GetUtmZone(std::int32_t& zone) const;

    // Datum and method checks of the side `datum` names (an index); false
    // without sides or for an index on neither side. The shift kind is the
    // code of the slot that links the side with the other.
    bool IsShiftKind20or30(std::int32_t datum) const;
    bool IsShiftKind0or20(std::int32_t datum) const;
    bool IsShiftKind10or30(std::int32_t datum) const;
    bool IsShiftKind8900(std::int32_t datum) const;
    bool IsMethod1Datum(std::int32_t datum) const;
    bool IsMethod4Datum(std::int32_t datum) const;
    bool IsMethod5Datum(std::int32_t datum) const;
    bool IsMethod6Datum(std::int32_t datum) const;
    bool IsMethod7Datum(std::int32_t datum) const;
    bool IsMethod8Datum(std::int32_t datum) const;
    bool IsMethod9Datum(std::int32_t datum) const;
    bool IsMethod16Datum(std::int32_t datum) const;
    bool HasEllipsoidGrid(std::int32_t datum) const;
    bool HasShiftGrid(std::int32_t datum) const;
    // The side's ellipsoid matches with at least the grade (4 by geometry
    // and name, 3 by geometry alone).
    bool IsWgs84Side(std::int32_t datum, int grade) const;
    bool IsGrs80Side(std::int32_t datum, int grade) const;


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
    bool lastConversionDone = false;

private:
    struct Side;
    Side SideOf(bool survey);
    Side SideAt(int index);
    double Step(double* point, int fromKind, int toKind, bool toSurvey, std::int32_t cross, std::int32_t radians);
    double MapGridPair(double* point, int fromKind, int toKind, bool toSurvey, bool cross, std::int32_t radians);
    bool NamesSide(std::int32_t datum) const;
    const CEllipsoid* SideEllipsoid(std::int32_t datum) const;
    // The shift code of the side's slot; -1 without one.
    std::int32_t SideShiftKind(std::int32_t datum) const;
    void WriteFactors(PositionResultRecord& record, std::int32_t datum);
    bool ToSideGrid(const double* point, std::int32_t kind, int index, CProjectedPoint& out,
                    std::int32_t radians);
};

// sqrt((ln((c + a) / b) * b^2 * a / c + a^2) / 2), c = sqrt(a^2 - b^2): the
// radius of the sphere of the ellipsoid's area; a for a sphere.
double AuthalicRadius(double a, double b);
// ((k1^1.5 + k2^1.5) / 2)^(2/3).
double MeanScaleFactor(double k1, double k2);

// True for a set-up whose entry index (0 to 4) has a semi-major axis above 1
// and a positive inverse flattening.
bool IsUsableDatumEntry(const GeodeticSetup* setup, int index);
// Reverses the slot's shift, origin, rate and epoch records in place.
void ReverseShiftSlot(GeodeticSetup* setup, int slot);
void ScaleValues(double factor, int count, double* values);
