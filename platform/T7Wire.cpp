/*
 * Checks the datagrams of the loopback link and copies them into records. Size is tested before
 * the magic, and the caller's record is written only after both pass.
 */
#include "platform/T7Wire.h"

#include <cstring>

namespace Orv::Platform {

T7ReplyCheck ReadT7Reply(const std::uint8_t* data, std::size_t size, T7Reply& reply) {
    if (!data || size < sizeof(T7Reply)) return T7ReplyCheck::Short;
    if (size > sizeof(T7Reply)) return T7ReplyCheck::Oversized;
    // Copied with memcpy because the byte buffer need not be aligned for the record's doubles.
    T7Reply r;
    std::memcpy(&r, data, sizeof r);
    if (r.magic != kT7ReplyMagic) return T7ReplyCheck::Garbled;
    reply = r;
    return T7ReplyCheck::Ok;
}

bool ReadT7Request(const std::uint8_t* data, std::size_t size, T7Request& request) {
    if (!data || size != sizeof(T7Request)) return false;
    T7Request r;
    std::memcpy(&r, data, sizeof r);
    if (r.magic != kT7RequestMagic) return false;
    request = r;
    return true;
}

const char* T7ReplyCheckText(T7ReplyCheck check) {
    switch (check) {
        case T7ReplyCheck::Ok: return "good";
        case T7ReplyCheck::Short: return "short";
        case T7ReplyCheck::Oversized: return "oversized";
        case T7ReplyCheck::Garbled: return "garbled";
    }
    // Reached only by a value outside the enum.
    return "garbled";
}

}  // namespace Orv::Platform
