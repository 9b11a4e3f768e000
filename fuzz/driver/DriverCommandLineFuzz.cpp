// The driver's command line on arbitrary words (the input cut at NUL bytes):
// no read outside a word, and what it reads is what the words say: the last
// device word names the device, "UTC" and "ACTIVE" set their flags, nothing
// else changes anything.
#include "driver/core/DeviceWords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"orv-driver"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    // A null argument (as a caller's argv may hold past argc) is passed over.
    argv.push_back(nullptr);

    const DriverCommandLine line = ParseDriverCommandLine(static_cast<int>(argv.size()), argv.data());

    DeviceType type = kDeviceNone;
    bool utc = false;
    bool active = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (const DeviceType t = DeviceTypeOfWord(words[i]); t != kDeviceNone) type = t;
        utc = utc || words[i] == "UTC";
        active = active || words[i] == "ACTIVE";
    }
    if (line.type != type || line.useMessageTime != utc || line.active != active) std::abort();
    if (type != kDeviceNone && std::string_view(DeviceWordOf(type)) != std::string_view(DeviceWordOf(line.type)))
        std::abort();
    return 0;
}
