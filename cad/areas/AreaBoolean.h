#pragma once
// Boolean operations on plain 2-D areas by a scanbeam sweep: intersection,
// difference, exclusive-or and union of a subject with a clip, and the
// overlap test, buffer and clean built on them. Inside-ness follows the
// even-odd rule over all contours of an area; the inputs' hole flags play no
// part. Results run outers clockwise and holes counter-clockwise.

#include <stdexcept>

#include "cad/model/PlainGeometry.h"

namespace Orv::cg {

// The codes are stored and passed around as numbers: keep the values.
enum class area_operation : int {
    intersection = 0,  // inside both
    difference = 1,    // inside the subject and not the clip
    exclusive_or = 2,  // inside exactly one
    union_of = 3,      // inside at least one
};

// Replaces result by the outcome; result may be the subject or the clip.
// Throws std::runtime_error "malformed area given as input to area binary
// operation" for non-finite coordinates or contours the sweep cannot trace
// (the result is then untouched), std::invalid_argument for an unknown code.
void area_binary_operation(area_operation op, const area& subject, const area& clip, area& result);

area area_intersection(const area& a, const area& b);
area area_difference(const area& a, const area& b);  // a minus b
area area_xor(const area& a, const area& b);
area area_union(const area& a, const area& b);

// Shares some positive area: areas that only touch do not intersect.
bool area_intersects(const area& a, const area& b);

// Grows the area as a whole by a positive distance, shrinks it by a
// negative one, with mitre joins: contours grown into each other merge, a
// hole grown shut closes, a part narrower than twice the shrinking goes.
// Throws std::runtime_error as area_binary_operation does, and for a
// distance that is not finite; the area is then untouched.
void area_buffer(area& a, double distance);

// Snaps vertices within the tolerance into edges, drops vertices whose
// triangle with their neighbours is below 1e-15 (keeping three points), and
// unites the area with itself.
void area_clean(area& a, double tolerance);

}  // namespace Orv::cg
