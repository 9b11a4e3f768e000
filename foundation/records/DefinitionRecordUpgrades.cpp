/*
 * Builds the current record from two older layouts by moving byte ranges. Both conversions clear
 * and stamp the output first, then copy their shared first 148 bytes; the larger layout adds its
 * own ranges. The order matters, because the clearing would wipe anything copied earlier.
 */
#include "foundation/records/DefinitionRecordUpgrades.h"

#include <cstring>

namespace {

void StoreInt32(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, sizeof v); }

// Size 776 and version word 2 (version 2, sub-version 0).
void StartCurrentRecord(std::uint8_t (&out)[kSystemRecordSize]) {
    // out is a reference to an array, so sizeof gives the full 776 bytes and not a pointer's size.
    std::memset(out, 0, sizeof out);
    StoreInt32(out, static_cast<std::int32_t>(kSystemRecordSize));
    out[4] = 2;
    out[5] = 0;
}

void CopyCommon148(const std::uint8_t* old, std::uint8_t (&out)[kSystemRecordSize]) {
    std::memcpy(out + 8, old, 18 * 4);
    std::memcpy(out + 80, old + 72, 76);
    out[155] = 0;
}

}  // namespace

void ConvertSystemRecord148(const std::uint8_t (&old)[kSystemRecordSize148], std::uint8_t (&out)[kSystemRecordSize]) {
    StartCurrentRecord(out);
    CopyCommon148(old, out);
}

void ConvertSystemRecord512(const std::uint8_t (&old)[kSystemRecordSize512], std::uint8_t (&out)[kSystemRecordSize]) {
    StartCurrentRecord(out);
    CopyCommon148(old, out);
    std::memcpy(out + 156, old + 148, 261);
    // The text fills 156 to 416 (156 + 261 = 417), so this ends it even when the old one had no
    // NUL.
    out[416] = 0;
    std::memcpy(out + 680, old + 416, 16);
    out[696] = old[432];
}
