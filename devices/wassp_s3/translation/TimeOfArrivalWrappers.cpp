/*
 * Turns the stored arrival time into the SYSTEMTIME that the wrappers' GetTime returns.
 */
#include "devices/wassp_s3/translation/TimeOfArrivalWrappers.h"

#include "foundation/time/OrvTimeConversions.h"

namespace Orv::TimeOfArrivalWrappers {

SYSTEMTIME ArrivalTime::Arrival() const { return CORVTimeToSystemTime(m_arrivalTime); }

}  // namespace Orv::TimeOfArrivalWrappers
