#pragma once
// Operations on plain 2-D areas that need no clipping: measures, point
// tests, orientation, complement, splitting into single-outer areas, contour
// offset and vertex snapping. Contours may stand in any order and may cross:
// the point tests count parity over all of them.

#include <list>

#include "cad/model/PlainGeometry.h"

namespace Orv::cg {

// Shoelace sum; positive counter-clockwise (x east, y north), 0 below three
// points.
double signed_ring_area(const contour& c);

// Sum of |signed area| over the contours, holes counted negative.
double area_measure(const area& a);
bool area_is_positive(const area& a);

bool is_outer(const contour& c);

// On a vertex, on a horizontal edge, or where an edge crosses the point's y
// at exactly its x.
bool ring_on_boundary(const vertex2d<double>& p, const contour& c);

// Strictly inside: boundary points give false.
bool ring_contains(const vertex2d<double>& p, const contour& c);

// Parity over every contour; a contour's boundary counts for outers unless
// exclude_outer_boundary, for holes only with include_hole_boundary. A
// negative measure inverts the answer. Allocates nothing: the height models
// call it for every point they transform.
bool area_contains(const vertex2d<double>& p, const area& a, bool exclude_outer_boundary = false,
                   bool include_hole_boundary = false);

// The same parity, never inverted.
bool area_parity_contains(const vertex2d<double>& p, const area& a, bool exclude_outer_boundary = false,
                          bool include_hole_boundary = false);

// Outers counter-clockwise, holes clockwise.
void area_orient(area& a);

// Every contour's hole flag toggled and its points reversed.
area area_complement(const area& a);
void area_complement_in_place(area& a);

// One area per outer contour, largest signed area first, each hole given to
// the first that holds its first point (else to the last).
std::list<area> area_split(const area& a);

// Every vertex moved by d at right angles to both its edges, to the right of
// the direction of travel: a positive d grows an oriented area.
void ring_offset(contour& c, double distance);

// Inserts into every edge the area's other vertices that lie closer than the
// tolerance to it but not within it of either end.
void area_snap_vertices(area& a, double tolerance);

}  // namespace Orv::cg
