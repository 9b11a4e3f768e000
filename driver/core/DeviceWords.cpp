/*
 * Translates between device words and device types through one table, and parses the driver's
 * command line with it.
 */
#include "driver/core/DeviceWords.h"

#include <array>
#include <utility>

namespace {

// Each device type needs a row, because the usage text asks for the word of every type from 1 to
// 10.
constexpr std::array<std::pair<std::string_view, DeviceType>, 10> kWords{{
    {"TIDE_ADMIRALTY", kDeviceTideAdmiralty},
    {"USDIGITAL_T7", kDeviceUSDigitalT7},
    {"PIPE_RESULTS", kDevicePipeResults},
    {"WASSP_S3", kDeviceWasspS3},
    {"KONGSBERG_KMALL_MCAST", kDeviceKongsbergKmallMcast},
    {"IMAGENEX_D1P", kDeviceImagenexD1P},
    {"GEOMETRICS_MFAM", kDeviceGeometricsMfam},
    {"KONGSBERG_KMALL_UDP", kDeviceKongsbergKmallUdp},
    {"KONGSBERG_KMALL_TCP", kDeviceKongsbergKmallTcp},
    {"FORSSEA_VLOC", kDeviceForsseaVloc},
}};

}  // namespace

DeviceType DeviceTypeOfWord(std::string_view word) {
    for (const auto& [text, type] : kWords) {
        if (word == text) return type;
    }
    return kDeviceNone;
}

const char* DeviceWordOf(int type) {
    for (const auto& [text, t] : kWords) {
        // Usable as a C string only because the table's views cover whole string literals, which
        // end in NUL.
        if (t == type) return text.data();
    }
    return nullptr;
}

DriverCommandLine ParseDriverCommandLine(int argc, const char* const* argv) {
    DriverCommandLine result;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        const std::string_view word(argv[i]);
        // An unknown word yields kDeviceNone and so cannot undo an earlier device word: "WASSP_S3
        // UTC foo" keeps type 4 and sets useMessageTime.
        if (const DeviceType type = DeviceTypeOfWord(word); type != kDeviceNone)
            result.type = type;
        else if (word == "UTC")
            result.useMessageTime = true;
        else if (word == "ACTIVE")
            result.active = true;
    }
    return result;
}
