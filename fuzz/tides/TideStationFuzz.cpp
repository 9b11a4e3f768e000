// Tide station records on arbitrary bytes: the payload of a "Simplified
// ATT" or "Full Harmonics ATT" header record, and a stored station read
// from an archive. What reads is written back, read again and written
// again: the two writes are the same bytes. A short payload or a bad archive
// is a refusal (TideRecordError, an archive error), never a crash.
#include "foundation/archive/ByteVectorArchive.h"
#include "tides/TideStation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>
#include <vector>

namespace {

using Orv::Tides::CTideStation;

void Check(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::uint8_t> Stored(const CTideStation& station) {
    std::vector<std::uint8_t> bytes;
    Orv::ByteVectorArchive archive(bytes);
    station.serialize_to(archive, 0);
    return bytes;
}

// Writes, reads and writes again: the same bytes both times.
void CheckRoundTrip(const CTideStation& station) {
    const std::vector<std::uint8_t> first = Stored(station);
    CTideStation again;
    Orv::ByteVectorArchive archive(first);
    again.serialize_from(archive);
    Check(Stored(again) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> payload(data, size);
    for (const bool full : {false, true}) {
        try {
            const CTideStation station = full ? CTideStation::FromFullHarmonicsAttPayload(payload)
                                              : CTideStation::FromSimplifiedAttPayload(payload);
            Check(station.GetEntryType() == (full ? CTideStation::kEntryFullHarmonics : CTideStation::kEntryAdmiralty));
            (void)station.GetCode();
            CheckRoundTrip(station);
        } catch (const Orv::Tides::TideRecordError&) {
        }
    }
    // The bytes as a stored station; and a stored station of both entry
    // kinds damaged where the input says (byte pairs of position and value).
    std::vector<std::vector<std::uint8_t>> stored = {std::vector<std::uint8_t>(data, data + size)};
    for (const std::int32_t entry : {CTideStation::kEntryAdmiralty, CTideStation::kEntryFullHarmonics}) {
        CTideStation valid;
        valid.SetName("DOVER");
        valid.SetNumber(42);
        valid.SetPosition(51.1, 1.3);
        valid.SetEntryType(entry);
        std::vector<std::uint8_t> bytes = Stored(valid);
        for (std::size_t i = 0; i + 2 < size; i += 3)
            bytes[(data[i] | (data[i + 1] << 8)) % bytes.size()] = data[i + 2];
        stored.push_back(std::move(bytes));
    }
    for (const std::vector<std::uint8_t>& bytes : stored) {
        CTideStation station;
        bool read = false;
        try {
            Orv::ByteVectorArchive archive(bytes);
            station.serialize_from(archive);
            read = true;
        } catch (const std::exception&) {
        }
        if (read) CheckRoundTrip(station);
    }
    return 0;
}
