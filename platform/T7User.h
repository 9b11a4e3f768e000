#pragma once
// Stand-in for the US Digital T7 inclinometer library: the six operations the
// T7 handler calls, each answering a status (0 = success).
//
// The vendor library is not on this system. T7Library() is what a process
// calls:
//   - with "ORV_T7_ENDPOINT" set to "127.0.0.1:<port>" in its environment,
//     every call is forwarded over loopback UDP to the simulator playing the
//     units (orv-device-sim --device t7) and its answer returned;
//   - without the variable (or with any other address) every call answers
//     kT7StatusNoLibrary, as a missing library leaves the units unopened.
// The variable is looked up on every call, as the PPS stand-in's control is.
//
// A forwarded call waits at most the port's time-out (the last SetTimeOut,
// milliseconds; kT7DefaultCallTimeoutMs before one): no answer in that time,
// or a short, oversized or garbled one, answers a non-zero status and gives
// a line to the log sink. An answer to an earlier call that arrives late is
// skipped (and logged) while the wait goes on.
//
// Unit tests use ScriptedT7Library (platform/T7Script.h) in-process instead.

#include <cstdint>
#include <functional>
#include <string>

namespace Orv::Platform {

// The operations' ordinals in the vendor library.
enum T7Ordinal : std::int32_t {
    kT7InitT7 = 1,
    kT7Close = 2,
    kT7ReadAngle = 4,
    kT7SetAngle = 6,
    kT7SetAngleOffset = 8,
    kT7SetTimeOut = 19,
};

// Statuses of the stand-in itself (the units' own are whatever the script says).
inline constexpr std::int32_t kT7StatusNoLibrary = 1001;  // no endpoint: the library is missing
inline constexpr std::int32_t kT7StatusNoAnswer = 1002;   // nothing within the time-out, or the link failed
inline constexpr std::int32_t kT7StatusBadAnswer = 1003;  // a short, oversized or garbled answer

inline constexpr std::uint32_t kT7DefaultCallTimeoutMs = 300;

class IT7Library {
public:
    virtual ~IT7Library() = default;
    // Ordinal 1.
    virtual std::int32_t InitT7(std::uint8_t comPort, std::int32_t baudCode) = 0;
    // Ordinal 19.
    virtual std::int32_t SetTimeOut(std::uint8_t comPort, std::int32_t timeOut) = 0;
    // Ordinal 2: closes the port.
    virtual std::int32_t CloseT7(std::uint8_t comPort) = 0;
    // Ordinal 4: reads a unit; the third output is the angle in degrees.
    virtual std::int32_t ReadT7(std::uint8_t comPort, std::uint8_t unit, double* out1, double* out2, double* angle,
                                double* second) = 0;
    // Ordinal 8.
    virtual std::int32_t T7_SetAngleOffset(std::uint8_t comPort, std::uint8_t unit, std::int32_t which,
                                           double offset) = 0;
    // Ordinal 6.
    virtual std::int32_t T7_SetAngle(std::uint8_t comPort, std::uint8_t unit, std::int32_t which, double angle) = 0;

    // Where the stand-in's own failures are told (the driver log); none: nowhere.
    virtual void SetLogSink(std::function<void(const std::string&)> sink) {}
};

class T7Endpoint {
public:
    static constexpr const char* kEnvironmentVariable = "ORV_T7_ENDPOINT";
    // The text for the variable.
    static std::string Text(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }
    // The port of a "127.0.0.1:<port>" text; 0 for anything else.
    static std::uint16_t ParsePort(const std::string& text);
};

// The process's library (see above).
IT7Library& T7Library();

}  // namespace Orv::Platform
