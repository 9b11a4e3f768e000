// The buffer operations on the driver's publishing path:
//   AddRingRecord/Ping       a 72,128-byte multibeam ping into a ring of 25
//   AddRingRecord/RawPacket  a 65,536-byte raw-data packet into a ring of 25
//     .../0  under one exclusive lock held across records
//     .../1  taking and releasing the exclusive lock around each record, as a
//            channel's publication does
//   ResizeCopy/<bytes>       a block resize, which copies the whole buffer of
//                            that size into a new generation

#include "driver/ipc/LockGuards.h"
#include "driver/ipc/MultiIPCBuffer.h"
#include "platform/KernelObjects.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string BenchName(const std::string& what) { return "orvbench_" + std::to_string(getpid()) + "_" + what; }

void AddRingRecord(benchmark::State& state, const char* what, std::size_t recordSize, std::int32_t type) {
    Orv::MultiIPCBuffer buffer(BenchName(what));
    std::vector<std::uint8_t> record(recordSize, 0x5A);
    int ring = 0;
    {
        Orv::ExclusiveLockGuard lock(buffer);
        buffer.AddBlock(26, 20, 20);
        ring = buffer.AddRingBlock(type, 25 * recordSize, recordSize);
    }
    const bool lockEach = state.range(0) != 0;
    if (!lockEach) buffer.LockExclusive(Orv::Platform::INFINITE);
    for (auto _ : state) {
        if (lockEach) buffer.LockExclusive(Orv::Platform::INFINITE);
        buffer.AddRingRecord(ring, record.data(), record.size());
        if (lockEach) buffer.Unlock();
        ++record[0];
    }
    if (!lockEach) buffer.Unlock();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * recordSize));
}

void BM_AddRingRecordPing(benchmark::State& state) { AddRingRecord(state, "ping", 72128, 55); }
void BM_AddRingRecordRaw(benchmark::State& state) { AddRingRecord(state, "raw", 65536, 73); }

void BM_ResizeCopy(benchmark::State& state) {
    const auto total = static_cast<std::uint64_t>(state.range(0));
    Orv::MultiIPCBuffer buffer(BenchName("resize_" + std::to_string(total)));
    Orv::ExclusiveLockGuard lock(buffer);
    buffer.AddBlock(26, 20, 20);
    buffer.AddBlock(55, total - 24 - 2 * 56 - 20 - 64, 72128);
    const int last = buffer.AddBlock(11, 64, 56);
    bool grow = true;
    for (auto _ : state) {
        buffer.ResizeBlock(last, grow ? 72 : 64, true);
        grow = !grow;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

}  // namespace

BENCHMARK(BM_AddRingRecordPing)->Name("AddRingRecord/Ping")->Arg(0)->Arg(1);
BENCHMARK(BM_AddRingRecordRaw)->Name("AddRingRecord/RawPacket")->Arg(0)->Arg(1);
BENCHMARK(BM_ResizeCopy)->Name("ResizeCopy")->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)->UseRealTime();
