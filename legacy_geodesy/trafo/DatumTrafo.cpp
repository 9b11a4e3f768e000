#include "legacy_geodesy/datum/DatumTrafo.h"

// No projection or datum can be set up yet: every operation answers as a
// transformation that is not set up, and the point is left as it is.

double CDatumTrafo::GetGridConvergence(std::int32_t, bool) const { return 0.0; }

int CDatumTrafo::ConvertGridToGeographic(DatumTrafoPoint&, int) { return kGeodesyFailure; }

int CDatumTrafo::UpdateGridConvergence(const DatumTrafoPoint&, std::int32_t) { return 0; }
