#pragma once
// The direct and inverse geodesic problems on an ellipsoid, solved on the
// auxiliary sphere with Bessel's series integrals; the same problems on a
// unit sphere; and the intersection of two geodesics. Radians, lengths in
// the ellipsoid's unit, azimuths clockwise from north in [0, 2 pi).
//
// `tolerance` bounds the last series term and the iterations (callers pass
// 1.5696105811844187e-14 rad, 0.1 um on a sphere of the earth's radius).

class CEllipsoid;

// 1.5696105811844187e-14 rad: what the projections and the datum
// transformation pass to the geodesic problems.
inline constexpr double kGeodesicTolerance = 1.5696105811844187e-14;
// 1.5696105811844188e-11 rad (0.1 mm on a sphere of radius 6371007 m).
inline constexpr double kGeodesicSmallAngle = 1.5696105811844188e-11;

// Mode 0: the arc length over b from sigma1 to sigma2 of a geodesic whose
// equator crossing has azimuth alpha0; mode 1: the longitude integral. 0 for
// any other mode.
double GeodesicSeries(int mode, double ep2, double aOverB, double cosAlpha0, double sigma1, double sigma2,
                      double tolerance);

// Distance and azimuths between two points: alpha12 at point 1, alpha21 at
// point 2 towards point 1.
void GeodesicInverse(const CEllipsoid& ellipsoid, double phi1, double lambda1, double phi2, double lambda2,
                     double tolerance, double& distance, double& alpha12, double& alpha21);
// The point at `distance` from point 1 along azimuth alpha1, with the back
// azimuth there; the longitude in [-pi, pi].
void GeodesicDirect(const CEllipsoid& ellipsoid, double phi1, double lambda1, double alpha1, double distance,
                    double tolerance, double& phi2, double& lambda2, double& alpha21);

// The same problems on a unit sphere (central angle sigma).
void SphericalInverse(double phi1, double lambda1, double phi2, double lambda2, double& sigma, double& alpha12,
                      double& alpha21);
void SphericalDirect(double phi1, double lambda1, double alpha, double sigma, double& phi2, double& lambda2,
                     double& alpha21);

// Refines (phi, lambda) to the intersection of the geodesic through A and B
// with the one through C and D (each line runs from its first point when its
// flag is positive, else from its second). Returns 0.
int GeodesicIntersection(const CEllipsoid& ellipsoid, double phiA, double lambdaA, double phiB, double lambdaB,
                         double phiC, double lambdaC, double phiD, double lambdaD, double& phi, double& lambda,
                         int direction1, int direction2);
