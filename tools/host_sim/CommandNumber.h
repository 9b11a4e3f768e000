#pragma once
// The options of the demo sub-commands: numbers read whole and in range, and
// one walk over "<driver> <device-sim> [options]" with one set of messages.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace Orv::HostSim {

// The whole text read as T, inside [min, max]; out untouched otherwise.
template <typename T>
bool Number(const char* text, T& out, T min, T max) {
    T v{};
    const char* end = text + std::strlen(text);
    const auto r = std::from_chars(text, end, v);
    if (r.ec != std::errc() || r.ptr != end || v < min || v > max) return false;
    out = v;
    return true;
}

enum class OptionAnswer { Taken, BadValue, Unknown };

// Walks the options after the two executables. `flag(name)` answers whether
// it took a value-less option; `option(name, value)` takes one with a value
// ("" when the command line ends there). 0, or 2 after the usage on stderr.
template <typename Flag, typename Option>
int WalkDemoOptions(const char* command, const char* usage, int argc, char** argv, Flag&& flag,
                    Option&& option) {
    if (argc < 3) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (flag(arg)) continue;
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        switch (option(arg, value)) {
            case OptionAnswer::Taken: ++i; break;
            case OptionAnswer::BadValue:
                std::fprintf(stderr, "orv-host-sim %s: bad value for %s\n%s", command, argv[i], usage);
                return 2;
            case OptionAnswer::Unknown:
                std::fprintf(stderr, "orv-host-sim %s: unknown option '%s'\n%s", command, argv[i], usage);
                return 2;
        }
    }
    return 0;
}

inline OptionAnswer Took(bool ok) { return ok ? OptionAnswer::Taken : OptionAnswer::BadValue; }

}  // namespace Orv::HostSim
