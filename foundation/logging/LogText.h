#pragma once
// What keeps a log readable and bounded under hostile input: bytes that came
// from a device are escaped before they join a log line, and repeats of the
// same refusal are counted instead of written one line each.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Orv::Logging {

// The bytes as one line of printable ASCII: '\\', CR, LF and TAB as "\\\\",
// "\\r", "\\n", "\\t"; every other byte outside 0x20 to 0x7E, and '|' (the
// logging module's line separator), as "\\xHH". Beyond maxBytes input bytes
// the rest is left out and "... (N bytes)" names the whole length, so that one
// datagram cannot make a line of any length.
inline constexpr std::size_t kMaxEscapedBytes = 256;
std::string EscapeDeviceBytes(std::string_view bytes, std::size_t maxBytes = kMaxEscapedBytes);

// Counts refusals by kind. The first of a kind is written as it stands, then
// one line at the 10th, 100th, 1000th ... with " (N times)" after the text.
// Kinds are the caller's fixed names, never device bytes; beyond kMaxKinds
// distinct kinds the rest share one count.
class CRepeatCounter {
public:
    static constexpr std::size_t kMaxKinds = 256;

    // The line to write for this occurrence of kind; empty when none is due.
    std::string Next(const std::string& kind, const std::string& text);
    std::uint64_t Count(const std::string& kind) const;

private:
    std::map<std::string, std::uint64_t> counts_;
};

}  // namespace Orv::Logging
