/*
 * Copies the sensors into consecutive records in map order, then sets the block's time and record
 * count.
 */
#include "devices/geometrics_mfam/MfamBlock.h"

#include "driver/ipc/IpcBuffer.h"

namespace Orv::Devices::Mfam {

bool WriteSensorBlock(CIpcBuffer& output, int blockNumber, const SensorMap& sensors, const SYSTEMTIME& blockTime) {
    int record = 1;
    for (const auto& [number, sensor] : sensors)
        if (!output.WriteRecord(blockNumber, record++, &sensor, sizeof sensor)) return false;
    output.SetBlockTime(blockNumber, blockTime);
    // Block numbers start at 1, this index at 0: number 4 is index 3.
    output.Buffer().SetRecordCount(blockNumber - 1, static_cast<int>(sensors.size()));
    return true;
}

}  // namespace Orv::Devices::Mfam
