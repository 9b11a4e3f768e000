#pragma once
// CHandleUSDigitalT7: the driver class of the device word "USDIGITAL_T7"
// (type 2). It reads pitch and roll from US Digital T7 inclinometers on one
// serial port through the vendor library and publishes them through the
// motion channel (block 40).
//
// Commands
//   CMD_SETTINGS  the first successful one only:
//     - "TimeOut" of the driver's registry settings ("<exe>\<driver name>",
//       drivers area), default 50, kept within 2 .. 300 and written back;
//     - ConfigureSensors, then the motion channel is registered.
//   CMD_RESET     the base's (a reading); an "ACTIVE" driver then writes a zero
//                 angle offset and angle into every unit (ascending address);
//                 every open unit is closed, the next reading opens it again.
//   CMD_EXIT      every unit closed and discarded, then the base's.
//
// Settings record: the port (byte 24) is the COM port number, the address
// field (byte 8, 32 bits) the baud rate, the float at byte 40 the update
// interval in seconds (the least time between readings; 0: every pass).
// The interval is measured on the steady clock, so a step of the system
// clock neither stops nor hurries the readings.
//
// Everything runs on the driver thread; the library is called synchronously.

#include "devices/usdigital_t7/T7Decoder.h"
#include "driver/core/DrvORVFreeBase.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class CObsDefList;

class CHandleUSDigitalT7 : public CDrvORVFreeBase {
public:
    using Clock = std::chrono::steady_clock;
    using ClockSource = std::function<Clock::time_point()>;

    static constexpr const char* kTimeOutValue = "TimeOut";
    static constexpr std::uint32_t kDefaultTimeOut = 50;

    // `library`: the vendor library (the process's when null); `clock`: the
    // update interval's clock (the steady clock when empty).
    CHandleUSDigitalT7(DeviceType type, bool useMessageTime, bool active,
                       Orv::Platform::IT7Library* library = nullptr, ClockSource clock = {});
    ~CHandleUSDigitalT7() override;

    bool OnCmdSettings() override;
    bool HandleData(bool force) override;
    bool OnCmdReset() override;
    bool OnCmdExit() override;

    // Values below 3 become 2, values from 300 up 300.
    static std::uint32_t BoundTimeOut(std::uint32_t value);
    // "TimeOut" of the key (default 50), bounded and written back; the default
    // (and the reason in `error`) when the settings cannot be opened.
    static std::uint32_t ReadTimeOut(const std::string& keyName, std::string* error = nullptr);
    // For every motion definition (46, 47, 48) whose first slot id, upper-
    // cased, has a 'P' or an 'R': the slot id becomes the definition number
    // (a heave definition's becomes empty), and a pitch definition (46 with
    // a 'P') adds the unit numbered after the 'P', a roll definition (47 with
    // an 'R') the unit after the 'R', on the record's port at its baud rate.
    static void ConfigureSensors(CObsDefList& definitions, const DriverSettingsRecord& settings,
                                 std::int32_t timeOut, CT7Decoder& decoder);
    // The number after the letter at `at` up to the next non-digit (at most
    // the nine digits a slot id holds); 0 when there is none.
    static std::int64_t UnitNumberAt(const std::string& slotId, std::size_t at);

    // The update interval in seconds (from the settings record at CMD_SETTINGS).
    void SetUpdateInterval(double seconds) { updateInterval_ = seconds; }
    double UpdateInterval() const { return updateInterval_; }
    std::uint32_t TimeOut() const { return timeOut_; }
    CT7Decoder& Decoder() { return decoder_; }

private:
    Orv::Platform::IT7Library& library_;
    CT7Decoder decoder_;
    ClockSource clock_;
    std::uint32_t timeOut_ = kDefaultTimeOut;
    double updateInterval_ = 0.0;
    Clock::time_point lastReading_;
};
