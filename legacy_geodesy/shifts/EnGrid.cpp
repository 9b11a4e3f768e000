#include "legacy_geodesy/shifts/EnGrid.h"

// A grid without files corrects nothing.
bool EnGrid::Apply(double&, double&) const { return false; }

bool EnGrid::Inverse(double&, double&) const { return false; }
