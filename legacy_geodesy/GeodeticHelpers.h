#pragma once
// Small geodetic helpers: UTM zone arithmetic, packed degrees-minutes-seconds,
// one-step angle normalisation, and the rotation of position covariances
// into the local north-east-up frame. Radians unless a name says degrees.

// Zone of a UTM central meridian in degrees (-180 to 360, a whole degree
// within 0.001 of 3 + 6k; 183 gives 61); -999 for any other meridian.
int UtmZoneOfMeridian(double centralMeridian);
// Central meridian in degrees of zones 1 to 60; -999 for any other zone.
double MeridianOfUtmZone(int zone);

// DDD.MMSS to decimal degrees, read from the digits as written (52.3015 is
// 52 deg 30' 15"); the sign of the value is kept.
double DmsPackedToDegrees(double packed);

// By one step of 2 pi into [0, 2 pi), and into (-pi, pi].
void NormalizeAngle2Pi(double& angle);
void NormalizeAnglePi(double& angle);

// Sum of x[i] y[i] over n values.
double DotProduct(int n, const double* x, const double* y);
// out = P S P^T for an n x n matrix P (row by row) and a symmetric S; S and
// out are packed lower triangles, row by row (n (n + 1) / 2 values).
void TransformCovariance(int n, const double* p, const double* s, double* out);
// A packed 4 x 4 covariance of (X, Y, Z, a fourth quantity) rotated into
// (north, east, up, the fourth unchanged) at (longitude, latitude).
void CovarianceToLocal(double longitude, double latitude, const double* covariance, double* local);
// Variances of X, Y, Z (correlations ignored) as variances of north, east, up.
void VariancesToLocal(double longitude, double latitude, const double xyz[3], double neu[3]);
