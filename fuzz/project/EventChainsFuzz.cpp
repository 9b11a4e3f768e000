// The event chain walks on arbitrary block files: the first bytes give the
// chain heads of the header records, the rest is the file. Every read must
// stay inside its block and the file, and every walk must end.
#include "project/file/BlockFile.h"
#include "project/header/HdrList.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeads = 12;
    if (size < kHeads) return 0;
    std::int32_t heads[3];
    std::memcpy(heads, data, kHeads);
    CHdrList headers;
    headers.AddRecord(data[0] & 1 ? 215 : 125, 0, nullptr, heads[0]);
    headers.AddRecord(149, 0, nullptr, heads[1]);
    std::vector<std::uint8_t> meta(1280, 0);
    std::memcpy(meta.data() + 16, data, kHeads);
    // A Meta Data record cut anywhere inside its size.
    headers.AddRecord(233, static_cast<std::int32_t>(static_cast<std::uint32_t>(heads[2]) % 1281), meta.data(), -1);

    Orv::Project::MemoryFile file(std::vector<std::uint8_t>(data + kHeads, data + size));
    std::int32_t n1 = 0, n2 = 0;
    SYSTEMTIME t1{}, t2{};
    BlockFile::GetFixRange(file, n1, t1, n2, t2);
    BlockFile::GetNodeEventTimeRange(file, t1, t2);
    (void)BlockFile::GetFixEventRange(file, headers, n1, t1, n2, t2);
    (void)BlockFile::GetHeartbeatTimeRange(file, headers, t1, t2);
    (void)GetMetaDataDuration(headers);
    return 0;
}
