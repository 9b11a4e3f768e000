#pragma once
// The driver's command line: one device word names the handler to build,
// "UTC" lets decoders take the device's own time stamps (while the PPS time
// is valid) and "ACTIVE" lets a handler write settings to its device. Words
// are compared case-sensitively; the last device word wins; anything else,
// and the program path, is ignored.

#include <cstdint>
#include <string_view>

enum DeviceType : int {
    kDeviceNone = 0,
    kDeviceTideAdmiralty = 1,      // "TIDE_ADMIRALTY"
    kDeviceUSDigitalT7 = 2,        // "USDIGITAL_T7"
    kDevicePipeResults = 3,        // "PIPE_RESULTS"
    kDeviceWasspS3 = 4,            // "WASSP_S3"
    kDeviceKongsbergKmallMcast = 5,  // "KONGSBERG_KMALL_MCAST"
    kDeviceImagenexD1P = 6,        // "IMAGENEX_D1P"
    kDeviceGeometricsMfam = 7,     // "GEOMETRICS_MFAM"
    kDeviceKongsbergKmallUdp = 8,  // "KONGSBERG_KMALL_UDP"
    kDeviceKongsbergKmallTcp = 9,  // "KONGSBERG_KMALL_TCP"
    kDeviceForsseaVloc = 10,       // "FORSSEA_VLOC"
};

struct DriverCommandLine {
    DeviceType type = kDeviceNone;
    bool useMessageTime = false;  // "UTC"
    bool active = false;          // "ACTIVE"
};

// The device type of a word; kDeviceNone for any other text.
DeviceType DeviceTypeOfWord(std::string_view word);
// The word of a device type; null for none.
const char* DeviceWordOf(int type);
// Reads argv[1..argc-1].
DriverCommandLine ParseDriverCommandLine(int argc, const char* const* argv);
