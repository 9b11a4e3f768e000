// Position records, local frames and covariance rotations of the datum
// transformation, all through Convert and the side computations.

#include "legacy_geodesy/trafo/CovarianceRotation.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "legacy_geodesy/trafo/PositionRecords.h"

#include "foundation/geometry/LatLonFormats.h"
#include "foundation/geometry/PlaneGeometry.h"
#include "legacy_geodesy/projections/Projection.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kToDegrees = 57.29577951308232;
constexpr double kToRadians = std::numbers::pi / 180.0;
constexpr int kGeographic = 0;
constexpr int kGrid = 1;
constexpr int kCartesian = 2;
constexpr int kMapGrid = 9;
// Negative datum numbers are selectors and not indices. Convert accepts them in place of an index,
// and NamesSide lets them through without comparing.
constexpr int kSelectorWgs84 = -2;
constexpr int kSelectorGnss = -1;
constexpr std::uint8_t kItemStatus = 25;
// This is the largest float below 60. It is handed to DegreesToDms as the limit for the seconds.
constexpr float kDmsSecondsLimit = 59.999996F;
constexpr double kEarthRotation = 7.2921151467e-5;  // rad/s

using R = PositionResultRecord;

// The record holds easting and northing twice and the grid height three times. Grid positions are
// written through here so that the copies agree; setting one field alone would leave the record
// contradicting itself.
void WriteGrid(R& r, double easting, double northing, double height) {
    r.Set<double>(R::kEasting, easting);
    r.Set<double>(R::kEastingCopy, easting);
    r.Set<double>(R::kNorthing, northing);
    r.Set<double>(R::kNorthingCopy, northing);
    r.Set<double>(R::kGridHeight, height);
    r.Set<double>(R::kGridHeightCopy, height);
    r.Set<double>(R::kGridPositionHeight, height);
}

// Takes degrees, the unit in which the record keeps its angles. Latitude and longitude have a
// copy, the height does not.
void WriteGeographic(R& r, double latitude, double longitude, double height) {
    r.Set<double>(R::kLatitude, latitude);
    r.Set<double>(R::kLatitudeCopy, latitude);
    r.Set<double>(R::kLongitude, longitude);
    r.Set<double>(R::kLongitudeCopy, longitude);
    r.Set<double>(R::kGeographicHeight, height);
}

// The convergence is stored as float and the scales as double; reading a field with another type
// would misread its bytes.
void CopyFactors(R& r, const R& source) {
    r.Set<float>(R::kConvergence, source.Get<float>(R::kConvergence));
    r.Set<double>(R::kScale, source.Get<double>(R::kScale));
    r.Set<double>(R::kScale2, source.Get<double>(R::kScale2));
}

// Called before a WGS84 conversion is tried, so a failed or skipped conversion leaves zeros and
// not the position of an earlier point.
void ZeroWgs84(R& r) {
    r.Set<double>(R::kWgs84Latitude, 0.0);
    r.Set<double>(R::kWgs84Longitude, 0.0);
    r.Set<double>(R::kWgs84Height, 0.0);
}

}  // namespace

// A selector counts as naming a side once the survey ellipsoid exists, while an index has to equal
// one of the two sides. With false, the record updates below fall back to a plain conversion
// between degrees and radians.
bool CDatumTrafo::NamesSide(std::int32_t datum) const {
    if (surveyEllipsoid == nullptr) return false;
    if (datum >= 0) return datum == surveyIndex || datum == targetIndex;
    return true;
}

// Must directly follow a Convert onto this datum, because the side computation reads the records
// which that conversion filled. The convergence goes into the record in degrees, narrowed to
// float.
void CDatumTrafo::WriteFactors(PositionResultRecord& record, std::int32_t datum) {
    ComputeSideScaleAndConvergence(datum, kGrid);
    record.Set<float>(R::kConvergence, static_cast<float>(GetLastConvergence(datum, 0)));
    record.Set<double>(R::kScale, GetLastPointScale(datum));
    record.Set<double>(R::kScale2, GetLastPointScale2(datum));
}

// Rebuilds the grid part of the record from its latitude, longitude and height, then the
// convergence and scales. Returns what Convert returned, or 0.0 when there was no conversion.
double CDatumTrafo::UpdateGridFromGeographic(PositionResultRecord& record, const PositionResultRecord* source,
                                             std::int32_t datum) {
    const double latitude = record.Get<double>(R::kLatitude);
    const double longitude = record.Get<double>(R::kLongitude);
    const double height = record.Get<double>(R::kGeographicHeight);
    if (!NamesSide(datum)) {
        // Without a matching side the angles in radians stand in for grid coordinates, longitude
        // as easting and latitude as northing. Latitude 45 and longitude 90 give northing 0.7854
        // and easting 1.5708. Convergence and scales are not touched.
        WriteGrid(record, longitude * kToRadians, latitude * kToRadians, height);
        return 0.0;
    }
    double p[3] = {latitude, longitude, height};
    const double change = Convert(p, kGeographic, kGrid, datum, datum, 0);
    // A conversion not done leaves the point as it was: degrees, not grid.
    if (!LastConversionDone()) return 0.0;
    WriteGrid(record, p[0], p[1], p[2]);
    // A source record supplies its factors as they are, which saves the projection work. The
    // caller has to know that they suit this point.
    if (source != nullptr) CopyFactors(record, *source);
    else WriteFactors(record, datum);
    return change;
}

// The reverse of UpdateGridFromGeographic. A failed conversion keeps the old geographic part and
// the old factors.
double CDatumTrafo::UpdateGeographicFromGrid(PositionResultRecord& record, const PositionResultRecord* source,
                                             std::int32_t datum) {
    const double easting = record.Get<double>(R::kEasting);
    const double northing = record.Get<double>(R::kNorthing);
    const double height = record.Get<double>(R::kGridHeight);
    if (!NamesSide(datum)) {
        // Undoes the fallback of the other direction: northing 0.7854 becomes latitude 45 again,
        // and easting becomes longitude.
        WriteGeographic(record, northing * kToDegrees, easting * kToDegrees, height);
        return 0.0;
    }
    double p[3] = {easting, northing, height};
    const double change = Convert(p, kGrid, kGeographic, datum, datum, 0);
    if (!LastConversionDone()) return 0.0;
    WriteGeographic(record, p[0], p[1], p[2]);
    if (source != nullptr) CopyFactors(record, *source);
    else WriteFactors(record, datum);
    return change;
}

// The record keeps degrees, so degrees = false converts on the way out. A kind other than
// geographic or grid leaves point unwritten, so callers have to check the kind first or initialise
// the array.
void CDatumTrafo::GetResultRecordPoint(double* point, const PositionResultRecord& record, std::int32_t kind,
                                       bool degrees) {
    if (kind == kGeographic) {
        point[0] = record.Get<double>(R::kLatitude);
        point[1] = record.Get<double>(R::kLongitude);
        point[2] = record.Get<double>(R::kGeographicHeight);
        if (!degrees) ToRadians(point[0], point[1]);
    } else if (kind == kGrid) {
        point[0] = record.Get<double>(R::kEasting);
        point[1] = record.Get<double>(R::kNorthing);
        point[2] = record.Get<double>(R::kGridHeight);
    }
}

// Mirror of GetResultRecordPoint: angles in radians are turned into degrees before storing, and
// other kinds change nothing.
void CDatumTrafo::SetResultRecordPoint(const double* point, PositionResultRecord& record, std::int32_t kind,
                                       bool degrees) {
    if (kind == kGeographic) {
        double latitude = point[0], longitude = point[1];
        if (!degrees) ToDegrees(latitude, longitude);
        WriteGeographic(record, latitude, longitude, point[2]);
    } else if (kind == kGrid) {
        WriteGrid(record, point[0], point[1], point[2]);
    }
}

// Moves the position within one record, from one part to another or from one datum to another.
// Convergence, scales and the WGS84 fields are not refreshed here, so they may describe the
// position before the call.
double CDatumTrafo::ConvertResultRecord(PositionResultRecord& record, std::int32_t fromKind, std::int32_t toKind,
                                        std::int32_t fromDatum, std::int32_t toDatum) {
    if ((fromKind != kGeographic && fromKind != kGrid) || (toKind != kGeographic && toKind != kGrid)) return 0.0;
    // The value -1 has a different meaning on each end: the target side as origin, the survey side
    // as destination. Passing -1 twice therefore converts from target to survey.
    if (fromDatum == -1) fromDatum = targetIndex;
    if (toDatum == -1) toDatum = surveyIndex;
    double p[3];
    // The angles travel in radians for the whole trip: false here, 1 in the Convert call, and
    // false again when storing. The three must change together.
    GetResultRecordPoint(p, record, fromKind, false);
    const double change = Convert(p, fromKind, toKind, fromDatum, toDatum, 1);
    if (LastConversionDone()) SetResultRecordPoint(p, record, toKind, false);
    return change;
}

// Moves the position along its course by speed and time. The steps depend on each other: the grid
// position moves first, the geographic part follows from the grid, and the WGS84 part follows from
// the geographic one. With zero speed or zero time the record is left as it is.
void CDatumTrafo::ExtrapolateResultRecord(PositionResultRecord& record, double seconds) {
    const double speed = record.Get<float>(R::kSpeed);
    if (speed == 0.0 || seconds == 0.0) return;
    double easting = record.Get<double>(R::kEasting);
    double northing = record.Get<double>(R::kNorthing);
    MovePoint(easting, northing, speed, record.Get<float>(R::kCourse), seconds);
    WriteGrid(record, easting, northing, record.Get<double>(R::kGridHeight));
    // The null source makes the convergence and scales be computed anew, since they change with
    // the place.
    UpdateGeographicFromGrid(record, nullptr, surveyIndex);
    // Clearing comes before the exits below, so a moved record cannot keep the WGS84 position of
    // its old place.
    ZeroWgs84(record);
    if (currentSetup.wgs84DatumIndex < 0) return;
    double p[3];
    GetResultRecordPoint(p, record, kGeographic, true);
    Convert(p, kGeographic, kGeographic, surveyIndex, kSelectorWgs84, 0);
    if (!LastConversionDone()) return;
    record.Set<double>(R::kWgs84Latitude, p[0]);
    record.Set<double>(R::kWgs84Longitude, p[1]);
    record.Set<double>(R::kWgs84Height, p[2]);
}

// Fills the WGS84 fields from the chosen part of the record. They stay zero if the setup has no
// WGS84 datum, the kind is neither geographic nor grid, or the conversion fails.
double CDatumTrafo::UpdateResultRecordWgs84(PositionResultRecord& record, std::int32_t kind, std::int32_t datum) {
    ZeroWgs84(record);
    if (currentSetup.wgs84DatumIndex < 0 || (kind != kGeographic && kind != kGrid)) return 0.0;
    double p[3];
    // True asks for degrees, matching the final 0 in the Convert call.
    GetResultRecordPoint(p, record, kind, true);
    const double change = Convert(p, kind, kGeographic, datum, kSelectorWgs84, 0);
    if (!LastConversionDone()) return 0.0;
    record.Set<double>(R::kWgs84Latitude, p[0]);
    record.Set<double>(R::kWgs84Longitude, p[1]);
    record.Set<double>(R::kWgs84Height, p[2]);
    return change;
}

// The record stays unchanged: the point is converted in a scratch copy and the returned height
// change is the sole result.
double CDatumTrafo::ResultRecordHeightChangeToWgs84(const PositionResultRecord& record, std::int32_t kind,
                                                    std::int32_t datum) {
    if (kind != kGeographic && kind != kGrid) return 0.0;
    double p[3];
    GetResultRecordPoint(p, record, kind, true);
    return HeightChangeToWgs84(p, kind, datum, 0);
}

// Clearing the grid part resets the factors too, to convergence 0 and scales 1, which are neutral
// when applied. Clearing the geographic part leaves the factors in place, and another kind does
// nothing.
void CDatumTrafo::ClearResultRecordPart(PositionResultRecord& record, std::int32_t kind) {
    if (kind == kGeographic) {
        WriteGeographic(record, 0.0, 0.0, 0.0);
    } else if (kind == kGrid) {
        WriteGrid(record, 0.0, 0.0, 0.0);
        record.Set<float>(R::kConvergence, 0.0F);
        record.Set<double>(R::kScale, 1.0);
        record.Set<double>(R::kScale2, 1.0);
    }
}

// A negative kind means the kind stored in the record. Grid and map grid share the same two
// fields. An unknown kind returns before the height is read, so point stays wholly unwritten and
// callers preset it with zeros.
void CDatumTrafo::GetPointDefinition(double* point, const PointDefinition& record, std::int32_t kind,
                                     bool radians) {
    if (kind < 0) kind = record.Get<std::int32_t>(PointDefinition::kKind);
    if (kind == kGeographic) {
        point[0] = DmsToDegrees(record.Dms(PointDefinition::kLatitude));
        point[1] = DmsToDegrees(record.Dms(PointDefinition::kLongitude));
        if (radians) ToRadians(point[0], point[1]);
    } else if (kind == kGrid || kind == kMapGrid) {
        point[0] = record.Get<double>(PointDefinition::kEasting);
        point[1] = record.Get<double>(PointDefinition::kNorthing);
    } else {
        return;
    }
    point[2] = record.Get<double>(PointDefinition::kHeight);
}

// Angles are stored as degrees, minutes and seconds, so 45.5125 becomes 45 degrees, 30 minutes, 45
// seconds. The record's stored kind is read but not changed, even when another kind is written.
void CDatumTrafo::SetPointDefinition(const double* point, PointDefinition& record, std::int32_t kind,
                                     bool radians) {
    if (kind < 0) kind = record.Get<std::int32_t>(PointDefinition::kKind);
    if (kind == kGeographic) {
        double latitude = point[0], longitude = point[1];
        if (radians) ToDegrees(latitude, longitude);
        sDmsAngle lat{}, lon{};
        DegreesToDms(latitude, true, lat, kDmsSecondsLimit);
        DegreesToDms(longitude, false, lon, kDmsSecondsLimit);
        record.Set<sDmsAngle>(PointDefinition::kLatitude, lat);
        record.Set<sDmsAngle>(PointDefinition::kLongitude, lon);
    } else if (kind == kGrid || kind == kMapGrid) {
        record.Set<double>(PointDefinition::kEasting, point[0]);
        record.Set<double>(PointDefinition::kNorthing, point[1]);
    } else {
        return;
    }
    record.Set<double>(PointDefinition::kHeight, point[2]);
}

// Fills in the other form of the same point: geographic gets grid fields, while grid and map grid
// get latitude and longitude. The stored kind still names the form the point was entered in.
void CDatumTrafo::ConvertPointDefinition(PointDefinition& record) {
    const std::int32_t kind = record.Get<std::int32_t>(PointDefinition::kKind);
    const std::int32_t datum = record.Get<std::int32_t>(PointDefinition::kDatum);
    if (kind != kGeographic && kind != kGrid && kind != kMapGrid) return;
    double p[3] = {0.0, 0.0, 0.0};
    GetPointDefinition(p, record, kind, false);
    // Both forms share one height field. Saving it here keeps the entered height from being
    // replaced by the converted one.
    const double height = p[2];
    const int toKind = kind == kGeographic ? kGrid : kGeographic;
    Convert(p, kind, toKind, datum, datum, 0);
    if (!LastConversionDone()) return;
    p[2] = height;
    // Grid coordinates are kept for datum 0; for another datum the fields are written as zero.
    // This stands after the check above, so a failed conversion does not zero them.
    if (toKind == kGrid && datum != 0) p[0] = p[1] = 0.0;
    SetPointDefinition(p, record, toKind, false);
}

// Datum on which new items are stored. WGS84 is used when three things hold: the setup has it, the
// lowest bit of gnssFlags is set, and it is the target side. Otherwise it is the survey side.
std::int32_t CDatumTrafo::ItemDatum() const {
    const int wgs84 = currentSetup.wgs84DatumIndex;
    if (wgs84 >= 0 && (currentSetup.gnssFlags & 1) != 0 && wgs84 == targetIndex) return wgs84;
    return surveyIndex;
}

// Builds a full record from an item: geographic part first, then grid and WGS84, which are both
// derived from it. The item's kind is not read, so its coordinates must be cartesian. The return
// value is 1 even if the conversion failed; the record then holds its header and scales of 1.
std::int32_t CDatumTrafo::MakeResultRecord(const PositionItem& item, PositionResultRecord& out, std::int32_t datum) {
    out = PositionResultRecord{};
    out.Set<std::int32_t>(R::kSize, R::kRecordSize);
    out.Set<std::int32_t>(R::kType, R::kRecordType);
    out.Set<std::int32_t>(R::kIds, item.Get<std::int32_t>(PositionItem::kSourceId));
    out.Set<double>(R::kScale, 1.0);
    out.Set<double>(R::kScale2, 1.0);
    const std::int32_t from = item.Get<std::int32_t>(PositionItem::kDatum);
    double p[3] = {item.Coordinate(0), item.Coordinate(1), item.Coordinate(2)};
    Convert(p, kCartesian, kGeographic, from, datum, 0);
    if (LastConversionDone()) {
        WriteGeographic(out, p[0], p[1], p[2]);
        UpdateGridFromGeographic(out, nullptr, datum);
        UpdateResultRecordWgs84(out, kGeographic, datum);
    }
    return 1;
}

std::int32_t CDatumTrafo::MakeResultRecordWithCovariance(const CovarianceSource& source, PositionResultRecord& out,
                                                         std::int32_t datum) {
    const std::int32_t components = source.Get<std::int32_t>(CovarianceSource::kComponents);
    // Fewer than three components make no position. The output record is untouched in that case.
    if (components < 3) return 0;
    // A temporary item lets MakeResultRecord do the position work. The three fields set here are
    // the ones it reads: source id, datum and coordinates.
    PositionItem item;
    item.Set<std::int32_t>(PositionItem::kSourceId, source.Get<std::int32_t>(CovarianceSource::kIds));
    item.Set<std::int32_t>(PositionItem::kDatum, source.Get<std::int32_t>(CovarianceSource::kDatum));
    for (int i = 0; i < 3; ++i) item.SetCoordinate(i, source.Get<double>(CovarianceSource::kPosition + 8 * i));
    MakeResultRecord(item, out, datum);
    // MakeResultRecord has written the first of the four ids; the loop writes that one again
    // together with the other three.
    for (int i = 0; i < 4; ++i)
        out.Set<std::int32_t>(R::kIds + 4 * i, source.Get<std::int32_t>(CovarianceSource::kIds + 4 * i));
    // Ten values are the distinct entries of a symmetric four by four matrix, 4 * 5 / 2. The grid
    // result further down has six, 3 * 4 / 2, for three coordinates.
    double covariance[10], local[10];
    for (int i = 0; i < 10; ++i) covariance[i] = source.Get<double>(CovarianceSource::kCovariance + 8 * i);
    double geographic[3];
    // The position has to be in radians here, and it comes from the record just built, so
    // MakeResultRecord must have run before.
    GetResultRecordPoint(geographic, out, kGeographic, false);
    RotateToLocal(geographic, covariance, local, 4);
    for (int i = 0; i < 10; ++i) out.Set<double>(R::kLocalCovariance + 8 * i, local[i]);
    // North, east, up turned by the convergence into easting, northing, up.
    double grid[6];
    // The record holds the convergence in degrees, as WriteFactors stored it, and the rotation
    // takes radians.
    const double convergence = out.Get<float>(R::kConvergence) * kToRadians;
    NorthEastToGrid(convergence, local, grid);
    for (int i = 0; i < 6; ++i) out.Set<double>(R::kGridCovariance + 8 * i, grid[i]);
    return 1;
}

namespace {

// Replaces the whole item first, so nothing of its former content survives. Status and observation
// get starting values that some callers overwrite, which is why this has to come before their own
// Set calls.
void StartItem(PositionItem& item, std::int32_t id, const std::string& name, std::int32_t type) {
    item = PositionItem{};
    item.Set<std::int32_t>(PositionItem::kId, id);
    item.SetText(PositionItem::kName, PositionItem::kNameField, name);
    item.Set<std::uint8_t>(PositionItem::kBuilt, 1);
    item.Set<std::uint8_t>(PositionItem::kStatus, kItemStatus);
    item.Set<std::int32_t>(PositionItem::kType, type);
    item.Set<std::int32_t>(PositionItem::kObservation, -2);
}

void SetCoordinates(PositionItem& item, const double* p) {
    for (int i = 0; i < 3; ++i) item.SetCoordinate(i, p[i]);
}

}  // namespace

// Converts the defined point to cartesian coordinates on the item datum. Kind and datum are
// written before the conversion, and if that fails the coordinates stay those of a fresh item.
void CDatumTrafo::MakePositionItem(const PointDefinition& record, PositionItem& item) {
    StartItem(item, record.Get<std::int32_t>(PointDefinition::kId),
              record.GetText(PointDefinition::kName, PointDefinition::kNameField), 2);
    const std::int32_t datum = ItemDatum();
    item.Set<std::uint8_t>(PositionItem::kKind, kCartesian);
    item.Set<std::int32_t>(PositionItem::kDatum, datum);
    const std::int32_t kind = record.Get<std::int32_t>(PointDefinition::kKind);
    double p[3] = {0.0, 0.0, 0.0};
    GetPointDefinition(p, record, kind, false);
    Convert(p, kind, kCartesian, record.Get<std::int32_t>(PointDefinition::kDatum), datum, 0);
    if (LastConversionDone()) SetCoordinates(item, p);
}

void CDatumTrafo::MakePositionItemFromShort(const ShortPointDefinition& record, PositionItem& item) {
    using S = ShortPointDefinition;
    StartItem(item, record.Get<std::int32_t>(S::kId), record.GetText(S::kName, S::kNameField), 1);
    const std::int32_t datum = ItemDatum();
    item.Set<std::uint8_t>(PositionItem::kKind, kCartesian);
    item.Set<std::int32_t>(PositionItem::kDatum, datum);
    double p[3] = {DmsToDegrees(record.Get<sDmsAngle>(S::kLatitude)),
                   DmsToDegrees(record.Get<sDmsAngle>(S::kLongitude)), record.Get<double>(S::kHeight)};
    // The short form counts datums from 1 and Convert from 0, so number 1 means index 0. Number 0
    // turns into -1, which is a selector and not an index.
    Convert(p, kGeographic, kCartesian, record.Get<std::int32_t>(S::kDatumNumber) - 1, datum, 0);
    if (LastConversionDone()) SetCoordinates(item, p);
}

// Carries the point over without a conversion: the item keeps the record's kind, datum and status.
// UpdatePositionItem can convert it later. For an unknown kind the three coordinates are zero.
void CDatumTrafo::MakePositionItemRaw(const PointDefinition& record, PositionItem& item) {
    StartItem(item, record.Get<std::int32_t>(PointDefinition::kId),
              record.GetText(PointDefinition::kName, PointDefinition::kNameField), 2);
    const std::int32_t kind = record.Get<std::int32_t>(PointDefinition::kKind);
    // Has to follow StartItem, which has just set the default status.
    item.Set<std::uint8_t>(PositionItem::kStatus, record.Get<std::uint8_t>(PointDefinition::kStatus));
    item.Set<std::uint8_t>(PositionItem::kKind, static_cast<std::uint8_t>(kind));
    item.Set<std::int32_t>(PositionItem::kDatum, record.Get<std::int32_t>(PointDefinition::kDatum));
    double p[3] = {0.0, 0.0, 0.0};
    if (kind == kGeographic) {
        p[0] = DmsToSignedDegrees(record.Dms(PointDefinition::kLatitude));
        p[1] = DmsToSignedDegrees(record.Dms(PointDefinition::kLongitude));
    } else if (kind == kGrid || kind == kMapGrid) {
        p[0] = record.Get<double>(PointDefinition::kEasting);
        p[1] = record.Get<double>(PointDefinition::kNorthing);
    }
    if (kind == kGeographic || kind == kGrid || kind == kMapGrid) p[2] = record.Get<double>(PointDefinition::kHeight);
    SetCoordinates(item, p);
}

// Short records hold latitude and longitude, so the kind is fixed to geographic. The status
// remains the one StartItem gave.
void CDatumTrafo::MakePositionItemRawFromShort(const ShortPointDefinition& record, PositionItem& item) {
    using S = ShortPointDefinition;
    StartItem(item, record.Get<std::int32_t>(S::kId), record.GetText(S::kName, S::kNameField), 1);
    item.Set<std::uint8_t>(PositionItem::kKind, kGeographic);
    item.Set<std::int32_t>(PositionItem::kDatum, record.Get<std::int32_t>(S::kDatumNumber) - 1);
    const double p[3] = {DmsToSignedDegrees(record.Get<sDmsAngle>(S::kLatitude)),
                         DmsToSignedDegrees(record.Get<sDmsAngle>(S::kLongitude)), record.Get<double>(S::kHeight)};
    SetCoordinates(item, p);
}

// Type 4 keeps these items out of UpdatePositionItem, which accepts types 1 and 2. Flag 1 stores
// offsets computed from range and bearing; otherwise the measured values are stored as they are,
// with the bearing in degrees.
void CDatumTrafo::MakePolarItem(const PolarObservation& observation, PositionItem& item, std::int32_t flag) {
    StartItem(item, observation.id, observation.name, 4);
    item.Set<std::uint8_t>(PositionItem::kKind, kCartesian);
    item.Set<std::int32_t>(PositionItem::kDatum, -1);
    item.Set<std::int32_t>(PositionItem::kObservation, observation.number);
    item.Set<std::int32_t>(PositionItem::kPolarValue, observation.value);
    const double r = observation.range;
    if (flag == 1) {
        const double b = observation.bearing * kToRadians;
        const double sdB = observation.sdBearing * kToRadians, sdR = observation.sdRange;
        const double s = std::sin(b), c = std::cos(b);
        // The bearing counts clockwise from north, so sine gives the east part and cosine the
        // north part. Range 100 at bearing 30 gives 50 east and 86.6 north.
        const double p[3] = {r * s, r * c, observation.height};
        SetCoordinates(item, p);
        // Error propagation of r * sin(b), with the bearing's deviation in radians. For range 100,
        // bearing 30, deviations 0.01 in range and 0.01 degrees in bearing, the parts are 0.0151
        // and 0.005, together 0.0159. The next line does the same for r * cos(b) and gives 0.0123.
        // The correlation between the two is not kept.
        item.Set<float>(PositionItem::kSd1, static_cast<float>(std::sqrt(r * r * c * c * sdB * sdB + sdR * sdR * s * s)));
        item.Set<float>(PositionItem::kSd2, static_cast<float>(std::sqrt(c * c * sdR * sdR + r * r * s * s * sdB * sdB)));
    } else {
        const double p[3] = {r, observation.bearing, observation.height};
        SetCoordinates(item, p);
        item.Set<float>(PositionItem::kSd1, observation.sdRange);
        item.Set<float>(PositionItem::kSd2, observation.sdBearing);
    }
}

// True means that the item is of a type that can be converted, not that it was converted. An item
// already of the wanted kind, or one whose conversion fails, also returns true and stays
// unchanged.
bool CDatumTrafo::UpdatePositionItem(PositionItem& item, std::int32_t kind) {
    const std::int32_t type = item.Get<std::int32_t>(PositionItem::kType);
    if (type != 1 && type != 2) return false;
    const std::int32_t from = item.Get<std::uint8_t>(PositionItem::kKind);
    if (from == kind) return true;
    const std::int32_t datum = item.Get<std::int32_t>(PositionItem::kDatum);
    const int wgs84 = currentSetup.wgs84DatumIndex;
    // An item on the target side stays there if that side is WGS84 and the flag bit is set.
    // Otherwise the conversion also moves it to the survey datum.
    const bool gnss = wgs84 >= 0 && (currentSetup.gnssFlags & 1) != 0 && datum == targetIndex && wgs84 == targetIndex;
    const std::int32_t to = gnss ? wgs84 : surveyIndex;
    double p[3] = {item.Coordinate(0), item.Coordinate(1), item.Coordinate(2)};
    Convert(p, from, kind, datum, to, 0);
    if (!LastConversionDone()) return true;
    // Coordinates, datum and kind describe one another, so they are replaced together and after
    // the check above.
    SetCoordinates(item, p);
    item.Set<std::int32_t>(PositionItem::kDatum, to);
    item.Set<std::uint8_t>(PositionItem::kKind, static_cast<std::uint8_t>(kind));
    item.Set<std::uint8_t>(PositionItem::kStatus, kItemStatus);
    return true;
}

bool CDatumTrafo::UpdatePositionItems(PositionItem* items, std::size_t count, std::int32_t kind) {
    bool seen = false;
    // The call stands left of the || on purpose. The other way round, evaluation would stop after
    // the first true and the remaining items would stay unconverted.
    for (std::size_t i = 0; i < count; ++i) seen = UpdatePositionItem(items[i], kind) || seen;
    return seen;
}

// Reads the coordinates as cartesian without looking at the item's kind, as the two methods below
// do. Like them it also overwrites the stored factors.
double CDatumTrafo::ComputeItemConvergence(const PositionItem& item, std::int32_t datum, std::int32_t radians) {
    const double p[3] = {item.Coordinate(0), item.Coordinate(1), item.Coordinate(2)};
    return ComputeConvergence(p, kCartesian, kGrid, datum, datum, radians);
}

double CDatumTrafo::GetItemScaleFactor(const PositionItem& item, std::int32_t datum, std::int32_t radians) {
    const double p[3] = {item.Coordinate(0), item.Coordinate(1), item.Coordinate(2)};
    return GetScaleFactor(p, kCartesian, kGrid, datum, datum, radians);
}

std::int32_t CDatumTrafo::ComputeItemScaleAndConvergence(const PositionItem& item, std::int32_t datum,
                                                         std::int32_t radians) {
    const double p[3] = {item.Coordinate(0), item.Coordinate(1), item.Coordinate(2)};
    return ComputeScaleAndConvergence(p, kCartesian, kGrid, datum, datum, radians);
}

// The kind stays the same and just the datum changes, so Convert's return value is the height
// change. The converted copy is thrown away.
double CDatumTrafo::HeightChangeToWgs84(const double* point, std::int32_t kind, std::int32_t datum,
                                        std::int32_t radians) {
    double p[3] = {point[0], point[1], point[2]};
    return Convert(p, kind, kind, datum, kSelectorWgs84, radians);
}

// Part of the earth's rotation about the local vertical: the rate times the sine of the latitude.
// At latitude 30 that is half the rate, 3.646e-5 rad/s or 0.002089 degrees per second. It is zero
// at the equator and negative to the south.
double CDatumTrafo::EarthRotationRate(const double* point, std::int32_t kind, std::int32_t datum,
                                      std::int32_t radians) {
    double p[3] = {point[0], point[1], point[2]};
    // Other kinds come back from Convert in radians because of the final 1, so for them the flag
    // affects the returned rate alone. Geographic input is in the caller's unit and is converted
    // only if that is degrees.
    if (kind != kGeographic) Convert(p, kind, kGeographic, datum, datum, 1);
    else if (radians == 0) ToRadians(p[0], p[1]);
    const double rate = kEarthRotation * std::sin(p[0]);
    return radians != 0 ? rate : rate * kToDegrees;
}

// Replaces point2 by its offset from point1, turned into east, north and up at point1. The
// rotation assumes that both points are cartesian and on the same axes; it keeps the length of the
// offset.
std::int32_t CDatumTrafo::CartesianDeltaToLocal(const double* point1, double* point2, std::int32_t kind,
                                                std::int32_t datum, std::int32_t radians) {
    // Taken before point2 is overwritten below, as the three result lines each need the original
    // differences.
    const double d[3] = {point2[0] - point1[0], point2[1] - point1[1], point2[2] - point1[2]};
    double at[3] = {point1[0], point1[1], point1[2]};
    Convert(at, kind, kGeographic, kSelectorGnss, datum, 1);
    const double sp = std::sin(at[0]), cp = std::cos(at[0]);
    const double sl = std::sin(at[1]), cl = std::cos(at[1]);
    // At latitude 0 and longitude 0 the sines are 0 and the cosines 1, so east is d[1], north is
    // d[2] and up is d[0].
    point2[0] = -sl * d[0] + cl * d[1];
    point2[1] = -sp * cl * d[0] - sp * sl * d[1] + cp * d[2];
    point2[2] = cp * cl * d[0] + cp * sl * d[1] + sp * d[2];
    (void)radians;
    return 1;
}

// The second item ends up holding the east, north and up offset, while its kind and datum fields
// keep their former values. The first item is the origin and does not change.
std::int32_t CDatumTrafo::ItemDeltaToLocal(const PositionItem& item1, PositionItem& item2, std::int32_t datum) {
    const double p1[3] = {item1.Coordinate(0), item1.Coordinate(1), item1.Coordinate(2)};
    double delta[3] = {item2.Coordinate(0), item2.Coordinate(1), item2.Coordinate(2)};
    const std::int32_t done = CartesianDeltaToLocal(p1, delta, kCartesian, datum, 0);
    SetCoordinates(item2, delta);
    return done;
}

// Both arrays are overwritten: point1 ends as grid coordinates and point2 as the difference from
// it. Both conversions must go to the same datum for the subtraction to mean anything.
std::int32_t CDatumTrafo::GridDifference(double* point1, double* point2, std::int32_t kind, std::int32_t datum,
                                         std::int32_t radians) {
    Convert(point1, kind, kGrid, kSelectorGnss, datum, radians);
    Convert(point2, kind, kGrid, kSelectorGnss, datum, radians);
    for (int i = 0; i < 3; ++i) point2[i] -= point1[i];
    return 1;
}

// Copies the reference so that GridDifference can overwrite it freely. The item receives the grid
// difference in place of its coordinates, with its other fields unchanged.
std::int32_t CDatumTrafo::ItemGridDifference(const PositionItem& reference, PositionItem& item, std::int32_t datum) {
    double p1[3] = {reference.Coordinate(0), reference.Coordinate(1), reference.Coordinate(2)};
    double difference[3] = {item.Coordinate(0), item.Coordinate(1), item.Coordinate(2)};
    const std::int32_t done = GridDifference(p1, difference, kCartesian, datum, 0);
    SetCoordinates(item, difference);
    return done;
}

// The zone is set to 0 first, so it is defined on the early exit. With a local grid in the setup
// the result is false although the zone has been filled in, so the return value and not the zone
// decides.
bool CDatumTrafo::GetUtmZone(std::int32_t& zone) const {
    zone = 0;
    const int type = currentSetup.projectionType;
    if (surveyProjection == nullptr || (type != 1 && type != 2)) return false;
    zone = surveyProjection->GetZone();
    return currentSetup.localGridType == 0;
}
