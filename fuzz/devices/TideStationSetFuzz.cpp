// The tide handler's stations from the host's header blocks: with the
// first byte even, three tide definitions on sound nodes and header records
// from the input (any of the two station kinds or another type, any size,
// any bytes); with it odd, the definition, node and header blocks
// themselves from the input, read as the driver reads them after CMD_INIT.
// Slot texts, the navigation records, the stations and a prediction come
// from whatever reads; a record that cannot be read is logged and skipped,
// never a fault.
#include "devices/tide_admiralty/TideStationSet.h"
#include "driver/channels/NavigationChannel.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDefList.h"
#include "project/header/HdrList.h"
#include "tests/devices/tide_admiralty/TideTestRecords.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace Orv::TideAdmiralty;

volatile double g_sink = 0.0;

struct Lists {
    CObsDefList definitions;
    CNodeDefList nodes;
    CHdrList headers;
};

// Header records: a type selector, a 16-bit size and the bytes.
void RecordsFromInput(Lists& lists, const std::uint8_t* data, std::size_t size) {
    for (std::int32_t i = 1; i <= 3; ++i) {
        lists.nodes.AddTail(TideTest::NodeDef(i, 10 + i));
        lists.definitions.AddTail(TideTest::ObsDef(i, kObsTypeTide, i, "STATION", "", ""));
    }
    while (size >= 3) {
        static constexpr std::int32_t kTypes[] = {Orv::Tides::SimplifiedAttRecord::kType,
                                                  Orv::Tides::FullHarmonicsAttRecord::kType, 155};
        const std::int32_t type = kTypes[data[0] % 3];
        const std::size_t n = std::min<std::size_t>(size - 3, data[1] | (data[2] << 8));
        lists.headers.AddRecord(type, static_cast<std::int32_t>(n), data + 3, -1);
        data += 3 + n;
        size -= 3 + n;
    }
}

// Three blocks: a 32-bit record count, a 16-bit byte count and the bytes of each.
void BlocksFromInput(Lists& lists, const std::uint8_t* data, std::size_t size) {
    MemoryCommandBuffer buffer;
    for (int b = 0; b < 3; ++b) {
        if (size < 6) break;
        std::int32_t count;
        std::memcpy(&count, data, 4);
        const std::size_t n = std::min<std::size_t>(size - 6, data[4] | (data[5] << 8));
        buffer.AddBlock(b, 0, 1);
        buffer.SetBlockBytes(b, std::vector<std::uint8_t>(data + 6, data + 6 + n));
        buffer.SetRecordCount(b, count);
        data += 6 + n;
        size -= 6 + n;
    }
    while (buffer.GetBlockCount() < 3) buffer.AddBlock(buffer.GetBlockCount(), 0, 1);
    lists.definitions.ReadFromIpc(buffer, 1);
    lists.nodes.ReadFromIpc(buffer, 2);
    lists.headers.ReadFromIpc(buffer, 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Lists lists;
    if (data[0] & 1)
        BlocksFromInput(lists, data + 1, size - 1);
    else
        RecordsFromInput(lists, data + 1, size - 1);

    SetStationSlotTexts(lists.definitions, lists.nodes, lists.headers);
    CDrvInputNavObs channel;
    channel.OnCmdInit(lists.definitions, nullptr);
    CTideStationSet stations;
    std::size_t logged = 0;
    const std::size_t made = stations.Create(lists.definitions, lists.nodes, lists.headers, channel,
                                             [&logged](const std::string& line) { logged += line.size(); });
    if (made != stations.Stations().size()) std::abort();
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = 12;
    time.wDay = 15;
    g_sink = g_sink + stations.Update(channel, 61389.5, time) + static_cast<double>(logged);
    return 0;
}
