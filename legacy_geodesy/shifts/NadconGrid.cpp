#include "legacy_geodesy/shifts/NadconGrid.h"

// A grid without rows corrects nothing.
bool NadconGrid::Forward(double&, double&) const { return false; }

bool NadconGrid::Backward(double&, double&) const { return false; }
