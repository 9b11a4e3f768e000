#pragma once
// Output block 48: the sensors' records of the latest sample.

#include "devices/geometrics_mfam/MfamPacket.h"

class CIpcBuffer;

namespace Orv::Devices::Mfam {

// The caller holds the output buffer's exclusive lock: the records as 1, 2,
// ... of block `blockNumber` in ascending sensor number, the block stamped
// with `blockTime`, its record count the number of sensors. False when a
// record does not lie in the block.
bool WriteSensorBlock(CIpcBuffer& output, int blockNumber, const SensorMap& sensors, const SYSTEMTIME& blockTime);

}  // namespace Orv::Devices::Mfam
