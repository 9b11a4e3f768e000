#pragma once
// The MFAM sensors of a project: every observation definition of type 50
// whose first slot id, read as a decimal integer, is 1 or 2 becomes that
// sensor's record (a later definition of the same number replaces the
// earlier one). Any other slot id would stop every sample at that sensor,
// so such a definition is refused with an Error line naming it.

#include "devices/geometrics_mfam/MfamPacket.h"

#include <string>

class CObsDefList;
struct sObsDef;

namespace Orv::Logging {
class ILogger;
}

namespace Orv::Devices::Mfam {

inline constexpr std::int32_t kMagnetometerType = 50;

struct SensorSetup {
    SensorMap sensors;
    // The system name of the last accepted definition: its update event is
    // "EVT_MBE_UPDATE_<name>". Empty when no definition was accepted.
    std::string eventSystemName;
    bool accepted = false;
};

// logger: not owned, may be null.
SensorSetup BuildSensors(const CObsDefList& definitions, Orv::Logging::ILogger* logger);

}  // namespace Orv::Devices::Mfam
