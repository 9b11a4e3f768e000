#pragma once
// Transformation parameters composed into one affine transform: translation
// T (metres), rotations R = (rx, ry, rz) (radians), the scale difference ds
// (the factor is 1 + ds) and for Molodensky-Badekas the evaluation point P;
// the reversal of a parameter set, and the geographic chains around a
// geocentric transformation.

#include <cstdint>

#include "geo2/items/Ellipsoid.h"
#include "geo2/items/PrimeMeridian.h"
#include "geo2/operations/Affine.h"
#include "geo2/projections/TransformList.h"

namespace Orv::geo2 {

affine translation_affine(const vertex<double>& t);
// Convention 2: the combined first-order matrix; 1: first-order rotation,
// then scale; any other: the exact rotation X Y Z, then scale.
affine rotation_scale_affine(const vertex<double>& r, double ds, std::int32_t convention);
// Maps p to (1 + ds)((p - P) Rm) + T + P.
affine molodensky_badekas_affine(const vertex<double>& p, const vertex<double>& t, const vertex<double>& r,
                                 double ds, std::int32_t convention);
// Scale, first-order rotation, translation.
affine helmert_affine(const vertex<double>& t, const vertex<double>& r, double ds);

// Turns the parameters of a transformation into those of its reverse, in
// place. rotation_sign_after 0 negates R before the translation is
// rotated back, 1 after it. Translations and the evaluation point below
// 1e-6 m become 0; R and ds below 1e-15 (rounding noise only: real scale
// differences of 1e-9 and rotations of 1e-10 rad exist). Returns
// rotation_sign_after.
std::int32_t reverse_helmert(vertex<double>& p, vertex<double>& t, vertex<double>& r, double& ds,
                             std::int32_t rotation_sign_after, std::int32_t convention);
// The same on values in units: T (and P) times the length factor, R times
// the angle factor, ds times the scale factor, reversed and divided back.
std::int32_t reverse_helmert_in_units(vertex<double>& t, vertex<double>& r, double& ds,
                                      std::int32_t rotation_sign_after, std::int32_t convention,
                                      double length_factor, double angle_factor, double scale_factor);
std::int32_t reverse_helmert_in_units(vertex<double>& p, vertex<double>& t, vertex<double>& r, double& ds,
                                      std::int32_t rotation_sign_after, std::int32_t convention,
                                      double length_factor, double angle_factor, double scale_factor);
// The reverse scale difference -ds / (ds f + 1) of ds in a unit of factor f.
double reverse_scale_difference(double ds, double factor);
// The clean-up of reverse_helmert's last step.
void zero_small_helmert_values(vertex<double>& p, vertex<double>& t, vertex<double>& r, double& ds);

// [to geocentric on the source ellipsoid, a clone of t, to geographic on
// the target ellipsoid].
combine geographic_chain(const ellipsoid& source, const transform& t, const ellipsoid& target);
// The same between the longitude rotations of the two prime meridians.
combine geographic_chain(const prime_meridian& source_meridian, const ellipsoid& source, const transform& t,
                         const ellipsoid& target, const prime_meridian& target_meridian);

}  // namespace Orv::geo2
