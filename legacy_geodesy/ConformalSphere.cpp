/*
 * Maps geodetic latitude and longitude onto a conformal sphere fitted at an origin, and back. The
 * constructor derives the radius, exponent and two constants, and ToSphere and FromSphere then
 * apply the exponent and the latitude constant as exact opposites of each other. The ellipsoid is
 * kept by pointer and read again by PrimeVerticalRadius, so it must outlive this object.
 */
#include "legacy_geodesy/ConformalSphere.h"

#include "legacy_geodesy/AuxiliaryLatitude.h"
#include "legacy_geodesy/Ellipsoid.h"

#include <cmath>

namespace {

// pi/2 - 2e-5: nearer the pole the isometric latitude is not taken.
constexpr double kPolarLimit = 1.5707763267948966;

}  // namespace

CConformalSphere::CConformalSphere(const CEllipsoid* ellipsoid, double originLatitude, double originLongitude)
    : ellipsoid_(ellipsoid), e_(std::sqrt(ellipsoid->GetFirstEccentricitySquared())) {
    const double s = std::sin(originLatitude);
    const double c = std::cos(originLatitude);
    radius_ = std::sqrt(ellipsoid->MeridianRadius(s) * ellipsoid->PrimeVerticalRadius(s));
    exponent_ = std::sqrt(1.0 + ellipsoid->GetSecondEccentricitySquared() * c * c * c * c);
    // The exponent is at least 1, so the quotient stays within the range of asin.
    const double chi0 = std::asin(s / exponent_);
    const double sphere = std::fabs(chi0) < kPolarLimit ? IsometricLatitudeSphere(chi0) : chi0;
    // Chosen so that ToSphere takes the origin latitude to chi0. For an origin at the pole the
    // exponent is 1 and both terms are pi/2, giving 0.
    latitudeConstant_ = sphere - exponent_ * EllipsoidIsometric(originLatitude);
    longitudeConstant_ = originLongitude - exponent_ * originLongitude;
}

double CConformalSphere::EllipsoidIsometric(double phi) const {
    return std::fabs(phi) < kPolarLimit ? IsometricLatitude(phi, e_) : phi;
}

double CConformalSphere::PrimeVerticalRadius(double phi) const {
    return ellipsoid_->PrimeVerticalRadius(std::sin(phi));
}

void CConformalSphere::ToSphere(double phi, double dLambda, double& chi, double& sphereLambda) const {
    chi = std::fabs(phi) < kPolarLimit ? InverseIsometricLatitudeSphere(exponent_ * IsometricLatitude(phi, e_) + latitudeConstant_)
                                       : phi;
    sphereLambda = exponent_ * dLambda;
}

void CConformalSphere::FromSphere(double chi, double sphereLambda, double& phi, double& dLambda) const {
    phi = std::fabs(chi) < kPolarLimit
              ? InverseIsometricLatitude((IsometricLatitudeSphere(chi) - latitudeConstant_) / exponent_, e_)
              : chi;
    dLambda = sphereLambda / exponent_;
}
