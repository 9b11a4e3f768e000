#pragma once
// The version word of a stored tide record and the refusal of one a reader
// does not know: archive error 7, "Unsupported version in <reader>".

#include <cstdint>
#include <string>

#include "foundation/archive/Archive.h"

namespace Orv::Tides {

inline std::int32_t ReadRecordVersion(Orv::IArchive& archive) {
    std::int32_t version = 0;
    archive.ReadInt32(version);
    return version;
}

[[noreturn]] inline void RefuseVersion(Orv::IArchive& archive, const char* reader) {
    const std::string text = std::string("Unsupported version in ") + reader;
    archive.Error(7, text);
    throw Orv::IArchiveException(7, text);  // an archive whose Error returned
}

}  // namespace Orv::Tides
