// serialize_from of every tide strategy and source kind on arbitrary bytes:
// each reads or raises the archive's error, nothing else, and never reads
// past the end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/archive/ByteVectorArchive.h"
#include "tides/TideSettings.h"

namespace {

template <class T>
void ReadOne(const std::vector<std::uint8_t>& bytes) {
    T object;
    Orv::ByteVectorArchive archive(bytes);
    try {
        object.serialize_from(archive);
        // What was read writes again.
        std::vector<std::uint8_t> out;
        Orv::ByteVectorArchive writer(out);
        object.serialize_to(writer, 0);
    } catch (const Orv::IArchiveException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    using namespace Orv::Tides;
    ReadOne<CTideStrategyGauge>(bytes);
    ReadOne<CTideStrategyClosest>(bytes);
    ReadOne<CTideStrategyFile>(bytes);
    ReadOne<CTideStrategyComputed>(bytes);
    ReadOne<CTideStrategyDisabled>(bytes);
    ReadOne<CTideStrategyMWLM>(bytes);
    ReadOne<CTideSourceFile>(bytes);
    ReadOne<CTideSourceObservation>(bytes);
    return 0;
}
