#pragma once
// The point records of the layer: a name and the ellipsoid the coordinates
// refer to (not owned), in geocentric cartesian, geographic and projected
// grid forms. Angles are radians, lengths in the ellipsoid's unit.
//
// Records made without an ellipsoid (or projection) take the process-wide
// defaults, which the datum transformation installs and releases; records
// keep plain pointers to them, so the defaults outlive the records made
// while they were installed. Unguarded: the layer is used from one thread.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

class CEllipsoid;
class CProjection;
class CCartesianPoint;
class CGeographicPoint;
class CProjectedPoint;

// Brings a longitude into [-(pi + 1e-8), pi + 1e-8] by one step of 2 pi.
// False, and `longitude` unchanged, for a longitude beyond +-3 pi (or not a
// number).
bool NormalizeLongitude(double& longitude);

// An angle as degrees, minutes and seconds with four decimals. Styles: 0 no
// sign, 1 'N'/'S' suffix ("%2.0f" degrees), 2 'E'/'W' suffix ("%3.0f"),
// 3 '+'/'-' prefix, 4 ' '/'-' prefix, any other '?' prefix. Writes at most
// `size` characters with the NUL (24 suffice) and returns `buffer`.
char* FormatDms(int style, double radians, char* buffer, int size);

// |radians| rounded once to whole units of 1e-4 arc-second and split into
// degrees, minutes and those units of seconds, so that a carry into the
// minutes and degrees falls out of the integers.
struct DmsParts {
    std::int64_t degrees;
    int minutes;
    int secondsE4;  // seconds x 10000, 0 to 599999
};
DmsParts SplitDms(double radians);

// The process-wide defaults. Set replaces (deleting the previous one), Init
// installs only when none is installed (false otherwise), Release deletes.
bool SetDefaultEllipsoid(CEllipsoid* ellipsoid);
bool InitDefaultEllipsoid(CEllipsoid* ellipsoid);
void ReleaseDefaultEllipsoid();
CEllipsoid* GetDefaultEllipsoid();
bool SetDefaultProjection(CProjection* projection);
bool InitDefaultProjection(CProjection* projection);
void ReleaseDefaultProjection();
CProjection* GetDefaultProjection();

class CGeoPoint {
public:
    CGeoPoint();
    explicit CGeoPoint(const CEllipsoid* ellipsoid) : ellipsoid_(ellipsoid) {}

    // Null when the point has no name.
    const char* GetName() const { return name_ ? name_->c_str() : nullptr; }
    void SetName(const char* name);
    const CEllipsoid* GetEllipsoid() const { return ellipsoid_; }
    void SetEllipsoid(const CEllipsoid* ellipsoid) { ellipsoid_ = ellipsoid; }
    // Both a name and an ellipsoid are set.
    bool IsValid() const { return name_.has_value() && ellipsoid_ != nullptr; }

protected:
    // The name and ellipsoid of a record converted from another kind.
    void TakeIdentity(const CGeoPoint& source) {
        name_ = source.name_;
        ellipsoid_ = source.ellipsoid_;
    }

private:
    std::optional<std::string> name_;
    const CEllipsoid* ellipsoid_ = nullptr;
};

class CCartesianPoint : public CGeoPoint {
public:
    CCartesianPoint() = default;
    explicit CCartesianPoint(const CEllipsoid* ellipsoid) : CGeoPoint(ellipsoid) {}
    CCartesianPoint(double x, double y, double z) : x_(x), y_(y), z_(z) {}
    explicit CCartesianPoint(const CGeographicPoint& geographic) { *this = geographic; }
    CCartesianPoint& operator=(const CGeographicPoint& geographic);

    double X() const { return x_; }
    double Y() const { return y_; }
    double Z() const { return z_; }
    void Set(double x, double y, double z) {
        x_ = x;
        y_ = y;
        z_ = z;
    }

    // X and Y turned about the polar axis by the prime meridian's longitude
    // (forward) or back; nothing without one, or for longitude 0.
    void RotateForward();
    void RotateBack();

private:
    double x_ = 0.0;
    double y_ = 0.0;
    double z_ = 0.0;
};

class CGeographicPoint : public CGeoPoint {
public:
    CGeographicPoint() = default;
    explicit CGeographicPoint(const CEllipsoid* ellipsoid) : CGeoPoint(ellipsoid) {}
    // The longitude is normalised; one beyond +-3 pi is not taken (0 stays).
    CGeographicPoint(double latitude, double longitude, double height);
    explicit CGeographicPoint(const CCartesianPoint& cartesian) { *this = cartesian; }
    explicit CGeographicPoint(const CProjectedPoint& projected) { *this = projected; }
    CGeographicPoint& operator=(const CCartesianPoint& cartesian);
    CGeographicPoint& operator=(const CProjectedPoint& projected);

    double Latitude() const { return latitude_; }
    double Longitude() const { return longitude_; }
    double Height() const { return height_; }
    void SetLatitude(double latitude) { latitude_ = latitude; }
    // Normalised; false and the previous longitude kept beyond +-3 pi.
    bool SetLongitude(double longitude);
    void SetHeight(double height) { height_ = height; }
    // A conversion that gives no position: latitude, longitude and height
    // NaN, so that nothing of an earlier point in the record passes for
    // this one's.
    void SetFailed();

    // Through the ellipsoid's datum grid, forwards or back.
    void ApplyDatumGrid(bool forward);

private:
    double latitude_ = 0.0;
    double longitude_ = 0.0;
    double height_ = 0.0;
};

// Latitude, longitude (normalised) and height; a failed point (SetFailed)
// when the latitude is not finite or the longitude is not taken.
void SetGeographicPoint(CGeographicPoint& point, double latitude, double longitude, double height);

class CProjectedPoint : public CGeoPoint {
public:
    CProjectedPoint();
    explicit CProjectedPoint(const CEllipsoid* ellipsoid);
    explicit CProjectedPoint(const CProjection* projection);
    CProjectedPoint(double easting, double northing, double height);
    explicit CProjectedPoint(const CGeographicPoint& geographic);
    CProjectedPoint(const CProjectedPoint&) = default;
    CProjectedPoint& operator=(const CProjectedPoint&) = default;
    // Through this record's projection.
    CProjectedPoint& operator=(const CGeographicPoint& geographic);

    double Northing() const { return northing_; }
    double Easting() const { return easting_; }
    double Height() const { return height_; }
    void SetNorthing(double northing) { northing_ = northing; }
    void SetEasting(double easting) { easting_ = easting; }
    void SetHeight(double height) { height_ = height; }
    const CProjection* GetProjection() const { return projection_; }
    void SetProjection(const CProjection* projection) { projection_ = projection; }

    // Through the projection's correction grid, forwards or back.
    void ApplyCorrection(bool forward);

private:
    double northing_ = 0.0;
    double easting_ = 0.0;
    double height_ = 0.0;
    const CProjection* projection_ = nullptr;
};

// Easting, northing, height and projection.
void SetProjectedPoint(CProjectedPoint& point, double easting, double northing, double height,
                       const CProjection* projection);

// Labelled text dumps; the last line ends with std::endl.
std::ostream& operator<<(std::ostream& out, const CGeoPoint& point);
std::ostream& operator<<(std::ostream& out, const CCartesianPoint& point);
std::ostream& operator<<(std::ostream& out, const CGeographicPoint& point);
// Switches the stream to fixed notation with four decimals (it stays so).
std::ostream& operator<<(std::ostream& out, const CProjectedPoint& point);
