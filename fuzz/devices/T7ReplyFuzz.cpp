// What the T7 stand-in and its simulator read from outside: answer and
// request datagrams of arbitrary bytes, and script and record lines of
// arbitrary text.
#include "platform/T7Script.h"
#include "platform/T7Wire.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Orv::Platform;
    T7Reply reply{};
    const T7ReplyCheck check = ReadT7Reply(data, size, reply);
    Check(check != T7ReplyCheck::Ok || (size == sizeof(T7Reply) && reply.magic == kT7ReplyMagic));
    Check(check != T7ReplyCheck::Short || size < sizeof(T7Reply));
    Check(check != T7ReplyCheck::Oversized || size > sizeof(T7Reply));
    T7Request request{};
    if (ReadT7Request(data, size, request)) Check(size == sizeof(T7Request) && request.magic == kT7RequestMagic);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    T7Script script;
    std::string error;
    script.AddText(text, error);
    const T7Answer a = script.Answer({kT7ReadAngle, 1, 3, 0, 0.0});
    (void)a;
    T7Call call;
    if (ParseT7Call(text, call)) {
        T7Call back;
        Check(ParseT7Call(FormatT7Call(call), back));
    }
    return 0;
}
