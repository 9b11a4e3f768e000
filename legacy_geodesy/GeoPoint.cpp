/*
 * Implements the cartesian, geographic and projected points, whose assignments convert from one
 * kind to another. An assignment takes over the source's identity and then hands the calculation
 * to an ellipsoid or projection, if there is one. Process-wide default objects, held in owning
 * slots, supply the reference for points built without their own. Geographic longitudes pass
 * through NormalizeLongitude, and a point that cannot be computed is marked by NaN coordinates.
 * The stream operators print angles through FormatDms.
 */
#include "legacy_geodesy/GeoPoint.h"

#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/projections/Projection.h"
#include "legacy_geodesy/shifts/PrimeMeridian.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <ostream>

namespace {

// The small margin keeps values that rounding has pushed just past pi from jumping to the other
// side.
constexpr double kLongitudeLimit = std::numbers::pi + 1e-8;
// One turn beyond the normal range; a longitude further out is refused, not wrapped repeatedly.
constexpr double kLongitudeRange = 3.0 * std::numbers::pi;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kUnitsPerDegree = 36000000.0;  // 1e-4 arc-second

// A local static is built on first use, so the slot is ready even when called during the start-up
// of other static objects.
std::unique_ptr<CEllipsoid>& DefaultEllipsoid() {
    static std::unique_ptr<CEllipsoid> ellipsoid;
    return ellipsoid;
}

std::unique_ptr<CProjection>& DefaultProjection() {
    static std::unique_ptr<CProjection> projection;
    return projection;
}

// A default replaced (the previous one deleted), or installed only when none is.
template <class T>
bool SetDefault(std::unique_ptr<T>& slot, T* value) {
    // Ownership passes to the slot, so the object must come from new and not be deleted by the
    // caller. A null pointer empties the slot.
    slot.reset(value);
    return true;
}

template <class T>
bool InitDefault(std::unique_ptr<T>& slot, T* value) {
    // On false the value has not been taken, and the caller still owns it.
    if (slot) return false;
    slot.reset(value);
    return true;
}

const char* NameOrEmpty(const char* name) { return name ? name : ""; }

}  // namespace

bool NormalizeLongitude(double& longitude) {
    double value = longitude;
    if (value > kLongitudeLimit) {
        // Written as a negated comparison in step with the lower side; infinity is refused here. A
        // NaN fails both outer comparisons and is caught by the last branch.
        if (!(value <= kLongitudeRange)) return false;
        value -= 2.0 * std::numbers::pi;
    } else if (value < -kLongitudeLimit) {
        if (!(value >= -kLongitudeRange)) return false;
        value += 2.0 * std::numbers::pi;
    } else if (std::isnan(value)) {
        return false;
    }
    longitude = value;
    return true;
}

DmsParts SplitDms(double radians) {
    // Rounding to whole units before splitting lets carries run through: 59 minutes 59.99996
    // seconds becomes 1 degree exactly, never 60 seconds. The sign is dropped here and left to the
    // caller.
    const double units = std::floor(std::fabs(radians * kDegreesPerRadian) * kUnitsPerDegree + 0.5);
    // Beyond 2^53 units (2.5e8 degrees) a double no longer holds whole units.
    const auto total = units < 9.0e15 ? static_cast<std::int64_t>(units) : std::int64_t{0};
    const auto perDegree = static_cast<std::int64_t>(kUnitsPerDegree);
    const std::int64_t rest = total % perDegree;
    // There are 600000 units in a minute. 12.5 degrees is 450000000 units: 12 degrees with
    // 18000000 left over, which is 30 minutes and 0 seconds.
    return {total / perDegree, static_cast<int>(rest / 600000), static_cast<int>(rest % 600000)};
}

// Styles 1 and 2 mark the sign by a hemisphere letter and pad the degrees; 3 and 4 put a sign or a
// blank in front. 12.5 degrees gives "12:30:00.0000N" in style 1 and " 12:30:00.0000E" in style 2.
// Style 0 shows no sign at all.
char* FormatDms(int style, double radians, char* buffer, int size) {
    if (!buffer || size <= 0) return buffer;
    // Taken from the unrounded angle, because SplitDms returns magnitudes only. A tiny negative
    // angle therefore keeps its minus sign or its S or W even when the digits are all zero.
    const bool negative = radians < 0.0;
    const char* prefix = "";
    char suffix[2] = {};
    const char* degreeFormat = "%lld";
    switch (style) {
        case 0: break;
        case 1:
            suffix[0] = negative ? 'S' : 'N';
            degreeFormat = "%2lld";
            break;
        case 2:
            suffix[0] = negative ? 'W' : 'E';
            degreeFormat = "%3lld";
            break;
        case 3: prefix = negative ? "-" : "+"; break;
        case 4: prefix = negative ? "-" : " "; break;
        default: prefix = "?"; break;
    }
    const DmsParts parts = SplitDms(radians);
    char degrees[32];
    std::snprintf(degrees, sizeof degrees, degreeFormat, static_cast<long long>(parts.degrees));
    // Text too long for the buffer is cut off, but snprintf still ends it with a zero.
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s%s:%02d:%02d.%04d%s", prefix, degrees, parts.minutes,
                  parts.secondsE4 / 10000, parts.secondsE4 % 10000, suffix);
    return buffer;
}

bool SetDefaultEllipsoid(CEllipsoid* ellipsoid) { return SetDefault(DefaultEllipsoid(), ellipsoid); }
bool InitDefaultEllipsoid(CEllipsoid* ellipsoid) { return InitDefault(DefaultEllipsoid(), ellipsoid); }
void ReleaseDefaultEllipsoid() { DefaultEllipsoid().reset(); }
CEllipsoid* GetDefaultEllipsoid() { return DefaultEllipsoid().get(); }

bool SetDefaultProjection(CProjection* projection) { return SetDefault(DefaultProjection(), projection); }
bool InitDefaultProjection(CProjection* projection) { return InitDefault(DefaultProjection(), projection); }
void ReleaseDefaultProjection() { DefaultProjection().reset(); }
CProjection* GetDefaultProjection() { return DefaultProjection().get(); }

// The default is looked up once, at construction; one installed later is not picked up by existing
// points.
CGeoPoint::CGeoPoint() : ellipsoid_(GetDefaultEllipsoid()) {}

void CGeoPoint::SetName(const char* name) {
    if (name)
        name_.emplace(name);
    else
        name_.reset();
}

CCartesianPoint& CCartesianPoint::operator=(const CGeographicPoint& geographic) {
    TakeIdentity(geographic);
    // The ellipsoid comes from the source point. Without one, no conversion takes place.
    if (const CEllipsoid* e = geographic.GetEllipsoid()) e->GeographicToCartesian(geographic, *this);
    return *this;
}

void CCartesianPoint::RotateForward() {
    const PrimeMeridian* meridian = GetEllipsoid() ? GetEllipsoid()->GetPrimeMeridian() : nullptr;
    // A meridian at Greenwich needs no rotation, so x and y are left untouched to the last digit.
    if (meridian && meridian->Longitude() != 0.0) meridian->Rotate(x_, y_);
}

void CCartesianPoint::RotateBack() {
    const PrimeMeridian* meridian = GetEllipsoid() ? GetEllipsoid()->GetPrimeMeridian() : nullptr;
    if (meridian && meridian->Longitude() != 0.0) meridian->RotateBack(x_, y_);
}

CGeographicPoint::CGeographicPoint(double latitude, double longitude, double height)
    : latitude_(latitude), height_(height) {
    // Goes through the setter so that the longitude is normalised from the start.
    SetLongitude(longitude);
}

CGeographicPoint& CGeographicPoint::operator=(const CCartesianPoint& cartesian) {
    TakeIdentity(cartesian);
    if (const CEllipsoid* e = cartesian.GetEllipsoid()) e->CartesianToGeographic(cartesian, *this);
    return *this;
}

CGeographicPoint& CGeographicPoint::operator=(const CProjectedPoint& projected) {
    TakeIdentity(projected);
    // The projection is the one attached to the projected point, not the current default.
    if (const CProjection* p = projected.GetProjection()) p->GridToGeographic(projected, *this);
    return *this;
}

// The argument is a copy, so a refused value leaves the stored longitude as it was.
bool CGeographicPoint::SetLongitude(double longitude) {
    if (!NormalizeLongitude(longitude)) return false;
    longitude_ = longitude;
    return true;
}

void CGeographicPoint::ApplyDatumGrid(bool forward) {
    if (const CEllipsoid* e = GetEllipsoid()) e->ApplyDatumGrid(*this, forward);
}

void CGeographicPoint::SetFailed() {
    // Written to the fields directly, since SetLongitude would refuse a NaN and keep the old
    // longitude.
    latitude_ = longitude_ = height_ = std::numeric_limits<double>::quiet_NaN();
}

void SetGeographicPoint(CGeographicPoint& point, double latitude, double longitude, double height) {
    // Latitude and longitude are tested before anything else is stored, so a bad value fails the
    // whole point and cannot leave a mix of old and new coordinates. The height is stored
    // unchecked.
    if (!std::isfinite(latitude) || !point.SetLongitude(longitude)) {
        point.SetFailed();
        return;
    }
    point.SetLatitude(latitude);
    point.SetHeight(height);
}

CProjectedPoint::CProjectedPoint() : projection_(GetDefaultProjection()) {}

CProjectedPoint::CProjectedPoint(const CEllipsoid* ellipsoid) : CGeoPoint(ellipsoid), projection_(GetDefaultProjection()) {}

CProjectedPoint::CProjectedPoint(const CProjection* projection) : projection_(projection) {}

CProjectedPoint::CProjectedPoint(double easting, double northing, double height)
    : northing_(northing), easting_(easting), height_(height), projection_(GetDefaultProjection()) {}

// The projection must be set before the assignment in the body, which projects through it.
CProjectedPoint::CProjectedPoint(const CGeographicPoint& geographic) : projection_(GetDefaultProjection()) {
    *this = geographic;
}

CProjectedPoint& CProjectedPoint::operator=(const CGeographicPoint& geographic) {
    TakeIdentity(geographic);
    // The height is carried over even when there is no projection to compute the grid coordinates.
    height_ = geographic.Height();
    if (projection_) projection_->GeographicToGrid(geographic, *this);
    return *this;
}

void CProjectedPoint::ApplyCorrection(bool forward) {
    if (projection_) projection_->ApplyCorrectionGrid(*this, forward);
}

void SetProjectedPoint(CProjectedPoint& point, double easting, double northing, double height,
                       const CProjection* projection) {
    point.SetEasting(easting);
    point.SetNorthing(northing);
    point.SetHeight(height);
    point.SetProjection(projection);
}

std::ostream& operator<<(std::ostream& out, const CGeoPoint& point) {
    const CEllipsoid* e = point.GetEllipsoid();
    return out << "Point: " << NameOrEmpty(point.GetName()) << "\n"
               << "Datum: " << NameOrEmpty(e ? e->GetName() : nullptr);
}

std::ostream& operator<<(std::ostream& out, const CCartesianPoint& point) {
    out << static_cast<const CGeoPoint&>(point) << "\n";
    out << "X: " << point.X() << "\n";
    out << "Y: " << point.Y() << "\n";
    return out << "Z: " << point.Z() << std::endl;
}

std::ostream& operator<<(std::ostream& out, const CGeographicPoint& point) {
    // A normal longitude takes 15 characters and the terminator, so 24 bytes are enough.
    char latitude[24], longitude[24];
    out << static_cast<const CGeoPoint&>(point) << "\n";
    out << "Latitude:  " << FormatDms(1, point.Latitude(), latitude, sizeof latitude) << "\n";
    out << "Longitude: " << FormatDms(2, point.Longitude(), longitude, sizeof longitude) << "\n";
    return out << "Height:    " << point.Height() << std::endl;
}

std::ostream& operator<<(std::ostream& out, const CProjectedPoint& point) {
    // Four fixed decimals keep large grid coordinates out of exponent notation. The settings stay
    // on the stream after this call and also affect what is written to it next.
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(4);
    const CProjection* projection = point.GetProjection();
    out << static_cast<const CGeoPoint&>(point) << "\n";
    out << "Projection: " << NameOrEmpty(projection ? projection->GetName() : nullptr) << "\n";
    out << "Northing:   " << point.Northing() << "\n";
    out << "Easting:    " << point.Easting() << "\n";
    return out << "Height:     " << point.Height() << std::endl;
}
