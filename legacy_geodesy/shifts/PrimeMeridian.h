#pragma once
// A datum's prime meridian: its name and its longitude east of Greenwich,
// with the cosine and sine that the cartesian rotations use.

#include <string>

class CEllipsoid;
struct DatumEntry;

class PrimeMeridian {
public:
    // The default meridian: Greenwich, longitude 0, code -1.
    PrimeMeridian();
    // A meridian `degrees` east of Greenwich (code 8900 for one made from a
    // shift definition).
    PrimeMeridian(std::string name, double degrees, int code);

    int Code() const { return code_; }
    const std::string& Name() const { return name_; }
    double Longitude() const { return longitude_; }  // radians east of Greenwich
    double Cos() const { return cos_; }
    double Sin() const { return sin_; }

    // Longitude counted from this meridian to Greenwich, and back (radians;
    // not normalised).
    double AddTo(double longitude) const { return longitude + longitude_; }
    double SubtractFrom(double longitude) const { return longitude - longitude_; }
    // Rotates a horizontal vector by the meridian's longitude, and back.
    void Rotate(double& x, double& y) const;
    void RotateBack(double& x, double& y) const;

private:
    int code_;
    std::string name_;
    double longitude_;
    double cos_;
    double sin_;
};

// Gives the ellipsoid the prime meridian of the shift definition with the
// entry's model code when that definition is a meridian (type 8900): its
// display name and its value in degrees. 1 when attached, else 0 (the
// ellipsoid keeps what it had).
int AttachPrimeMeridian(const DatumEntry& entry, CEllipsoid& ellipsoid);
int AttachPrimeMeridian(int code, CEllipsoid& ellipsoid);
// A meridian `degrees` east of Greenwich, code 8900; always 1.
int AttachPrimeMeridian(const std::string& name, double degrees, CEllipsoid& ellipsoid);
