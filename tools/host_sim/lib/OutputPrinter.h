#pragma once
// The blocks of a buffer as readable lines: a line per block, then one line
// per record, each with the block number and type:
//   buffer 00001A2C_0003_O: generation 3, 2 blocks, change count 7, time 2024-05-06 12:00:00.000
//   block 1 type 26: 1 record of 20 bytes, time 2024-05-06 12:00:00.000
//   block 1 type 26 record 1: time 2024-05-06 12:00:00.000, value -250
//   block 2 type 86 ring of 3: 3 records of 8 bytes, newest 2, time ...
//   block 2 type 86 record 1: 01 00 00 00 05 00 00 00
// Records are shown through a formatter registered for their block type, or
// as hexadecimal bytes (the first 32, then the length). Type 85 blocks are
// one run of bytes. The buffer must be held under its lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CIpcBuffer;

namespace Orv::HostSim {

using RecordFormatter = std::function<std::string(const std::uint8_t* record, std::size_t size)>;
// Shows records of blocks of this type through the formatter from now on.
void RegisterRecordFormatter(std::int32_t blockType, RecordFormatter formatter);

std::string HexBytes(const std::uint8_t* data, std::size_t size, std::size_t limit = 32);
std::vector<std::string> DescribeBuffer(const CIpcBuffer& buffer);

}  // namespace Orv::HostSim
