#pragma once
// The point records of the layer: a name and the ellipsoid the coordinates
// refer to (not owned), with geocentric cartesian and geographic forms.
// Angles are radians, lengths in the ellipsoid's unit.

#include <optional>
#include <string>

class CEllipsoid;

// Brings a longitude into [-(pi + 1e-8), pi + 1e-8] by one step of 2 pi.
// False, and `longitude` unchanged, for a longitude beyond +-3 pi (or not a
// number).
bool NormalizeLongitude(double& longitude);

class CGeoPoint {
public:
    CGeoPoint() = default;
    explicit CGeoPoint(const CEllipsoid* ellipsoid) : ellipsoid_(ellipsoid) {}

    // Null when the point has no name.
    const char* GetName() const { return name_ ? name_->c_str() : nullptr; }
    void SetName(const char* name);
    const CEllipsoid* GetEllipsoid() const { return ellipsoid_; }
    void SetEllipsoid(const CEllipsoid* ellipsoid) { ellipsoid_ = ellipsoid; }
    // Both a name and an ellipsoid are set.
    bool IsValid() const { return name_.has_value() && ellipsoid_ != nullptr; }

private:
    std::optional<std::string> name_;
    const CEllipsoid* ellipsoid_ = nullptr;
};

class CCartesianPoint : public CGeoPoint {
public:
    CCartesianPoint() = default;
    explicit CCartesianPoint(const CEllipsoid* ellipsoid) : CGeoPoint(ellipsoid) {}
    CCartesianPoint(double x, double y, double z) : x_(x), y_(y), z_(z) {}

    double X() const { return x_; }
    double Y() const { return y_; }
    double Z() const { return z_; }
    void Set(double x, double y, double z) {
        x_ = x;
        y_ = y;
        z_ = z;
    }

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

    double Latitude() const { return latitude_; }
    double Longitude() const { return longitude_; }
    double Height() const { return height_; }
    void SetLatitude(double latitude) { latitude_ = latitude; }
    // Normalised; false and the previous longitude kept beyond +-3 pi.
    bool SetLongitude(double longitude);
    void SetHeight(double height) { height_ = height; }

private:
    double latitude_ = 0.0;
    double longitude_ = 0.0;
    double height_ = 0.0;
};
