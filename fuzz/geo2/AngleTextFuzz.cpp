// Hexadecimal identifiers and packed sexagesimal values as read from files:
// any text either converts or throws hex_error; any double converts.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "geo2/items/AngleText.h"
#include "geo2/items/Uint128.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const Orv::geo2::uint128 v = Orv::geo2::uint128_from_hex(text);
        if (Orv::geo2::uint128_from_hex(Orv::geo2::uint128_to_hex(v)) != v) __builtin_trap();
    } catch (const Orv::hex_error&) {
    }
    for (std::size_t at = 0; at + sizeof(double) <= size; at += sizeof(double)) {
        double x = 0.0;
        std::memcpy(&x, data + at, sizeof x);
        (void)Orv::geo2::sexagesimal_dms_to_degrees(x);
        (void)Orv::geo2::packed_dms_to_degrees(x);
        (void)Orv::geo2::degrees_to_sexagesimal_dms(x, 4);
        (void)Orv::geo2::degrees_to_packed_dm(x, 2);
        (void)Orv::geo2::format_lat_lon_dms(Orv::geo2::dms_pair(x, -x));
    }
    return 0;
}
