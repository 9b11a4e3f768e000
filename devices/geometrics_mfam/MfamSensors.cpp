/*
 * Builds the sensor map from the project's observation definitions in one pass, skipping other
 * types and logging each magnetometer definition it cannot use when a logger is given. A record
 * starts from its defaults plus the definition id; the values of a sample are filled in later by
 * ApplySample.
 */
#include "devices/geometrics_mfam/MfamSensors.h"

#include "driver/channels/InputChannel.h"
#include "foundation/logging/ILogger.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"

#include <boost/format.hpp>

#include <cstdlib>

namespace Orv::Devices::Mfam {

namespace {

constexpr int kError = 4;

}  // namespace

SensorSetup BuildSensors(const CObsDefList& definitions, Orv::Logging::ILogger* logger) {
    SensorSetup setup;
    for (const sObsDef& d : definitions) {
        if (d.type != kMagnetometerType) continue;
        const std::string slot = Orv::Channels::SlotId1(d);
        // Text that does not start with a number gives 0 and is refused below; "2b" gives 2 and is
        // accepted.
        const std::int32_t number = static_cast<std::int32_t>(std::strtol(slot.c_str(), nullptr, 10));
        if (number != 1 && number != 2) {
            if (logger)
                logger->Log(kError, (boost::format("%1% Observation '%2%' (id %3%): slot id '%4%' is not an MFAM "
                                                   "sensor (1 or 2); the observation is not used") %
                                     "CHandleMFAM::CreateSensorBlock" %
                                     std::string(Orv::Project::FieldText(d.name)) % d.id % slot)
                                        .str());
            continue;
        }
        MfamSensorRecord record;
        record.definitionId = d.id;
        setup.sensors[number] = record;
        setup.eventSystemName = Orv::Channels::DefinitionSystemName(d);
        setup.accepted = true;
    }
    return setup;
}

}  // namespace Orv::Devices::Mfam
