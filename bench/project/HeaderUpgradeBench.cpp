// Reading an old project's header list of about 10,000 records with the full
// upgrade sequence, so that changes to the steps can be compared.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/units/UnitLibrary.h"
#include "project/file/BinaryFile.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"

namespace {

constexpr std::int32_t kOldTypes[] = {1,   25,  26,  14,  160, 198, 29,  182, 162, 35,  63,  180, 64,  76,
                                      37,  38,  128, 73,  164, 181, 199, 34,  183, 190, 40,  196, 218, 144,
                                      191, 170, 192, 157, 177, 257, 41,  154, 142, 65,  68,  249, 129, 13};

std::vector<std::uint8_t> OldFile(int records) {
    CHdrList list;
    for (int i = 0; i < records; ++i) {
        const std::int32_t type = kOldTypes[static_cast<std::size_t>(i) % std::size(kOldTypes)];
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(GetRecordSize(type)), 0);
        for (std::size_t k = 0; k + 4 <= payload.size() && k < 16; k += 4) payload[k] = static_cast<std::uint8_t>(i + k);
        list.AddRecord(type, static_cast<std::int32_t>(payload.size()), payload.data(), -1);
    }
    Orv::Project::MemoryFile file;
    const std::int32_t count = 1;
    file.Write(&count, 4);
    list.WriteToFile(file, 0);
    return file.Bytes();
}

void BM_ReadOldHeaderListUpgraded(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = OldFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Orv::Project::MemoryFile file(bytes);
        CHdrList list;
        benchmark::DoNotOptimize(list.ReadFromFile(file, 0, 2));
        benchmark::DoNotOptimize(list.GetCount());
    }
    Orv::Platform::Units::ResetUnitLibrary();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadOldHeaderListUpgraded)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
