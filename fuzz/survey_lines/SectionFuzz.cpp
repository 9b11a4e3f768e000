// A section read from arbitrary bytes, then queried at positions taken from
// the rest of the input: a section or the archive's error, nothing else.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/archive/ByteVectorArchive.h"
#include "survey_lines/lines/Section.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    CSection section;
    Orv::ByteVectorArchive archive(bytes);
    try {
        // Only the archive's own exception is caught below; another type would leave the function
        // and end the run as a failure.
        section.serialize_from(archive);
    } catch (const Orv::IArchiveException&) {
        return 0;
    }
    // This comes to 96 bytes, and the query values are taken from what follows. Each round needs
    // 32 more, so 127 bytes give no round, 128 give one and 160 give two.
    constexpr std::size_t kRecord = 4 + 11 * 8 + 4;
    for (std::size_t at = kRecord; at + 4 * sizeof(double) <= size; at += 4 * sizeof(double)) {
        double v[4];
        // Raw bytes become doubles unfiltered, so the queries also meet NaN, infinities and huge
        // values.
        std::memcpy(v, data + at, sizeof v);
        section.Query(v[0], v[1], v[2], v[3]);
        section.GetSide(v[0], v[1]);
        section.GetBearingToGo(v[0], v[1]);
        double x, y, z;
        section.PointAtKp(v[2], v[3], x, y, &z);
        section.NearestPoint3D(v[0], v[1], v[2], x, y, z);
        section.DistanceTo3D(v[0], v[1], v[2]);
        std::vector<CSection> pieces;
        section.Split(pieces, v[3]);
        CSection offset = section;
        offset.OffsetFrom(section, v[0], v[1], v[2] > 0);
        section.JoinBearing(offset);
    }
    // Stands outside the loop, so inputs too short for a query still reach the reversal and the
    // write.
    section.Reverse();
    std::vector<std::uint8_t> out;
    Orv::ByteVectorArchive writer(out);
    section.serialize_to(writer, 0);
    return 0;
}
