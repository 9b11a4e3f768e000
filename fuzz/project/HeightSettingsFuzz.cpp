// The object settings stream and the height and echosounder blocks on
// arbitrary bytes: the first byte chooses the reader (and the block id or
// the version flag), the rest is the stream or the block's payload with a
// declared size that need not match it. Reads must stay inside the file.
#include "project/adjustment/AdjustDefList.h"
#include "project/definitions/EsDtmDefList.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObjDefList.h"
#include "project/definitions/ObsDefList.h"
#include "project/file/BinaryFile.h"
#include "tides/TideSettings.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint8_t mode = data[0];
    CNodeDefList nodes;
    sNodeDef node{};
    node.id = 11;
    node.objectId = 1;
    nodes.AddTail(node);
    CObsDefList observations;
    sObsDef obs{};
    obs.id = 20;
    obs.type = 59;
    obs.systemId = 6;
    obs.nodeId = 11;
    observations.AddTail(obs);
    CObjDefList objects;
    sObjDef object{};
    sObjDef::Init(object);
    object.id = 1;
    objects.AddTail(object);
    CAdjDefList adjustments;
    Orv::Tides::CTideSettings tides;

    if (mode % 3 == 0) {
        Orv::Project::MemoryFile file(std::vector<std::uint8_t>(data + 1, data + size));
        (void)objects.ReadSettings(file, &nodes, &observations, &adjustments, &tides, (mode & 8) != 0);
        return 0;
    }
    std::int32_t declared;
    std::memcpy(&declared, data + 1, 4);
    static constexpr std::int32_t kBlocks[] = {24, 25, 28, 30, 31, 23};
    const std::int32_t id = kBlocks[(mode >> 2) % 6];
    std::vector<std::uint8_t> bytes(8);
    std::memcpy(bytes.data(), &id, 4);
    std::memcpy(bytes.data() + 4, &declared, 4);
    bytes.insert(bytes.end(), data + 5, data + size);
    Orv::Project::MemoryFile file(std::move(bytes));
    if (id == 23) {
        CEsDtmDefList list;
        (void)list.ReadFromFile(file, (mode & 1) ? 14 : 15);
        return 0;
    }
    CHeightDefList heights;
    (void)heights.ReadOldHeightBlock(file, id, &objects, &observations, &nodes, &adjustments, &tides);
    for (const sHeightDef& h : heights)
        if (id != 31 && (h.recordSize != 16 || h.version != 1)) std::abort();
    return 0;
}
