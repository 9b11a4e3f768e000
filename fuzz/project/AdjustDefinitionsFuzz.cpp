// The adjustment definition readers on arbitrary bytes: the project-file
// payload (with or without its version byte) and command-buffer block pairs
// whose counts and record sizes come from the input. Every read must stay
// inside its input (a payload shorter than its counts reads as zeros past
// its end); the readers that look observations up keep only items of known
// observations, one per observation.
#include "project/adjustment/AdjustDefList.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDefList.h"
#include "project/file/BinaryFile.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Project {
    Project() {
        for (std::int32_t id = 1; id <= 4; ++id) {
            sNodeDef n{};
            n.id = 10 + id;
            nodes.AddTail(n);
            sObsDef o{};
            o.id = id;
            o.type = id == 4 ? 32 : 28 + id;  // position components and a Height
            o.systemId = 1;
            o.unit = 1;
            o.nodeId = 10 + id;
            observations.AddTail(o);
        }
    }
    CNodeDefList nodes;
    CObsDefList observations;
};

// Not for the driver's settings read: it keeps an item whose observation is
// unknown, without observation.
void CheckItems(const CAdjDefList& list, const Project& project) {
    for (std::size_t i = 0; i < list.GetCount(); ++i)
        Check(list.GetAt(i)->GetItemCount() <= project.observations.GetCount());
}

void FuzzFile(const std::uint8_t* data, std::size_t size, bool versionByte, const Project& project) {
    Orv::Project::MemoryFile file(std::vector<std::uint8_t>(data, data + size));
    CAdjDefList list;
    (void)list.ReadFile(file, &project.nodes, &project.observations, versionByte);
    CheckItems(list, project);
    Orv::Project::MemoryFile out;
    list.WriteFile(out);
}

// Blocks as [int32 record count][uint16 record size][uint16 length][bytes].
void FuzzPairs(const std::uint8_t* data, std::size_t size, bool settings, const Project& project) {
    MemoryCommandBuffer buffer;
    if (settings)
        for (int b = 1; b <= 36; ++b) buffer.AddBlock(0, 4, 4);
    while (size >= 8) {
        std::int32_t count;
        std::uint16_t recordSize, length;
        std::memcpy(&count, data, 4);
        std::memcpy(&recordSize, data + 4, 2);
        std::memcpy(&length, data + 6, 2);
        data += 8;
        size -= 8;
        const std::size_t n = std::min<std::size_t>(length, size);
        const int index = buffer.AddBlock(18, 0, recordSize);
        buffer.SetBlockBytes(index, std::vector<std::uint8_t>(data, data + n));
        buffer.SetRecordCount(index, count);
        data += n;
        size -= n;
    }
    CAdjDefList list;
    if (settings) {
        list.ReadSettingsBlocks(buffer, project.observations);
    } else {
        (void)list.ReadBlockPairs(buffer, 1, &project.observations, &project.nodes);
        CheckItems(list, project);
    }
    MemoryCommandBuffer out;
    list.WriteBlockPairs(out);
    CAdjDefList back;
    (void)back.ReadBlockPairs(out, 1, &project.observations, &project.nodes);
    Check(back.GetCount() == list.GetCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const Project project;
    const std::uint8_t mode = data[0];
    if (mode & 1)
        FuzzPairs(data + 1, size - 1, (mode & 2) != 0, project);
    else
        FuzzFile(data + 1, size - 1, (mode & 2) != 0, project);
    return 0;
}
