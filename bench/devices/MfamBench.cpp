// The MFAM handler's work per packet, without the pause between samples:
//   MfamExtract        the packet check and the extraction of its 40 samples
//   MfamPacketWrites   the 40 samples into the two sensor records, each
//                      written to block 48 with the time block under the
//                      output buffer's exclusive lock, and both events set,
//                      as the handler does per sample
// Reported in packets per second (items); a sample rate of 1000 a second
// sends 25 packets a second.

#include "devices/geometrics_mfam/MfamBlock.h"
#include "devices/geometrics_mfam/MfamPacket.h"
#include "driver/core/DriverRecords.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcEvent.h"
#include "platform/Pps.h"
#include "tools/device_sim/lib/UdpDevices.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Orv::Devices::Mfam;

void BM_MfamExtract(benchmark::State& state) {
    const std::vector<std::uint8_t> packet = Orv::Tools::DeviceSim::MfamPacket(7);
    MfamSamples samples;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExtractSamples(packet, samples));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MfamPacketWrites(benchmark::State& state) {
    const std::string name = "orvbench_" + std::to_string(getpid()) + "_mfam";
    CIpcBuffer output(name + "_O", CIpcBuffer::kWriter);
    CIpcEvent trigger(name + "_TRIGGER_DSP");
    CIpcEvent update("EVT_MBE_UPDATE_" + name);
    SensorMap sensors;
    sensors[1].definitionId = 1;
    sensors[2].definitionId = 2;
    int block = 0, timeBlock = 0;
    output.Lock();
    timeBlock = output.Buffer().AddBlock(26, sizeof(TimeRecord), sizeof(TimeRecord)) + 1;
    block = output.Buffer().AddBlock(kSensorBlockType, 2 * sizeof(MfamSensorRecord), sizeof(MfamSensorRecord)) + 1;
    output.Unlock();
    MfamSamples samples;
    ExtractSamples(Orv::Tools::DeviceSim::MfamPacket(7), samples);
    TimeRecord time{};
    for (auto _ : state) {
        for (const MfamSample& s : samples) {
            const SYSTEMTIME pps = Orv::Platform::GetPpsTime();
            const SYSTEMTIME now = Orv::Platform::GetSystemTime();
            ApplySample(sensors, s, pps);
            time.time = pps;
            output.Lock();
            WriteSensorBlock(output, block, sensors, now);
            output.WriteRecord(timeBlock, 1, &time, sizeof time);
            output.SetBlockTime(timeBlock, now);
            output.Unlock();
            trigger.Set();
            update.Set();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MfamExtract);
BENCHMARK(BM_MfamPacketWrites)->Unit(benchmark::kMicrosecond);

}  // namespace
