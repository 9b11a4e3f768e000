// The filter definition readers on arbitrary block payloads: the first byte
// chooses the reader and whether records carry a version, the rest is the
// payload of the block, whose declared size need not match it. Every read
// must stay inside the block and the file, and every record kept must be
// normalised.
#include "project/file/FiltDefList.h"

#include "project/file/BinaryFile.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint8_t mode = data[0];
    std::int32_t declared;
    std::memcpy(&declared, data + 1, 4);
    std::vector<std::uint8_t> bytes(8);
    const std::int32_t id = (mode & 4) ? 19 : 32;
    std::memcpy(bytes.data(), &id, 4);
    std::memcpy(bytes.data() + 4, &declared, 4);
    bytes.insert(bytes.end(), data + 5, data + size);
    Orv::Project::MemoryFile file(std::move(bytes));
    if (mode & 4) {
        CObsFiltDefList list;
        (void)list.ReadFromFile(file);
    } else {
        CFiltDefList list;
        (void)list.ReadFromFile(file, (mode & 1) != 0);
        for (const sPosFiltDef& r : list) {
            sPosFiltDef again = r;
            sPosFiltDef::Normalise(&again);
            // A normalised record is a fixed point (NaN bytes are copied as they are).
            if (std::memcmp(&again, &r, sizeof r) != 0) std::abort();
            if (r.recordSize != 264 || r.formatMajor != 3 || r.formatMinor != 1) std::abort();
        }
    }
    return 0;
}
