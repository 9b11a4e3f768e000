#pragma once
// Gauss's conformal sphere of an ellipsoid about an origin latitude, as the
// oblique stereographic projection maps through it: radius sqrt(M0 N0),
// longitudes scaled by n and latitudes by the isometric latitude.

class CEllipsoid;

class CConformalSphere {
public:
    CConformalSphere(const CEllipsoid* ellipsoid, double originLatitude, double originLongitude);

    double Radius() const { return radius_; }
    double Exponent() const { return exponent_; }
    double LatitudeConstant() const { return latitudeConstant_; }
    double LongitudeConstant() const { return longitudeConstant_; }

    // N of the ellipsoid at latitude phi.
    double PrimeVerticalRadius(double phi) const;
    // Geodetic latitude and longitude from the origin meridian to the
    // sphere's conformal latitude and longitude, and back.
    void ToSphere(double phi, double dLambda, double& chi, double& sphereLambda) const;
    void FromSphere(double chi, double sphereLambda, double& phi, double& dLambda) const;

private:
    // The isometric latitude of the ellipsoid where it is finite; the
    // latitude itself at the poles.
    double EllipsoidIsometric(double phi) const;

    const CEllipsoid* ellipsoid_;
    double radius_;
    double exponent_;
    double latitudeConstant_;
    double longitudeConstant_;
    double e_;
};
