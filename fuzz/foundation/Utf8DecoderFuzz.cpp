// The UTF-8 decoder either throws one of its two errors or gives UTF-16 that
// encodes back to the same bytes; on input without NUL it accepts exactly
// what glibc's iconv accepts and yields the same units.
#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/text/Utf.h"

namespace {

// UTF-8 -> UTF-16LE through iconv; false when iconv refuses the input.
bool IconvUtf16(const std::string& in, std::u16string& out) {
    static iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string buffer(in.size() * 2 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = buffer.data();
    std::size_t dstLeft = buffer.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
    if (srcLeft != 0) return false;
    const std::size_t bytes = buffer.size() - dstLeft;
    out.resize(bytes / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(buffer[2 * i]) |
                                       (static_cast<unsigned char>(buffer[2 * i + 1]) << 8));
    return true;
}

}  // namespace

namespace {

void Check(const std::string& input);

// Random bytes are rarely valid multi-byte UTF-8: also read the input as
// code points (three bytes each) and check their valid encoding.
std::string EncodedCodePoints(const std::uint8_t* data, std::size_t size) {
    std::u32string cps;
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        char32_t cp = (static_cast<char32_t>(data[i]) << 16 | data[i + 1] << 8 | data[i + 2]) % 0x110000;
        if (cp >= 0xD800 && cp <= 0xDFFF) cp -= 0x800;
        if (cp == 0) cp = 0x20;
        cps.push_back(cp);
    }
    return Orv::utf32_to_utf8(cps);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Check(std::string(reinterpret_cast<const char*>(data), size));
    const std::string valid = EncodedCodePoints(data, size);
    if (!Orv::is_valid_utf8(valid)) std::abort();
    Check(valid);
    return 0;
}

namespace {

void Check(const std::string& input) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    const std::size_t size = input.size();
    const bool hasNul = std::memchr(data, 0, size) != nullptr;

    std::u16string units;
    bool accepted = true;
    try {
        units = Orv::utf8_to_utf16(input);
    } catch (const Orv::utf_encoding_error&) {
        accepted = false;
    } catch (const Orv::unicode_plane_error&) {
        accepted = false;
    }
    if (Orv::is_valid_utf8(input) != accepted) std::abort();

    if (accepted) {
        // NUL characters are dropped on decoding, so compare without them.
        std::string withoutNul = input;
        std::erase(withoutNul, '\0');
        if (Orv::utf16_to_utf8(units) != withoutNul) std::abort();
        if (Orv::utf8_to_utf32(input) != Orv::utf16_to_utf32(units)) std::abort();
    }

    if (!hasNul) {
        std::u16string reference;
        const bool iconvAccepted = IconvUtf16(input, reference);
        if (iconvAccepted != accepted) std::abort();
        if (accepted && reference != units) std::abort();
    }

    // The lenient ANSI path never throws.
    (void)Utf8ToAnsi(input);
}

}  // namespace
