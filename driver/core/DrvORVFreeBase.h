#pragma once
// CDrvORVFreeBase: the base of every device handler. It joins the driver base
// (command loop, host link, output buffer) with the eight input channels and
// adds what all handlers share:
//
//   - CMD_SETTINGS also reads host texts 2, 3 and 7 and, for the network
//     devices (types 4, 5, 6, 8, 9 and 10) until the handler has taken its
//     settings, opens the driver's registry settings
//     ("<exe>\<driver name>" below the drivers area) and configures the
//     driver's logger from them; the other types log with the defaults.
//   - Each CMD_SETTINGS logs, once each, what went wrong while the driver
//     set itself up: a registry store that could not be used and a named
//     project settings file that could not be read.
//   - UpdateIpcBlocks publishes the channels the handler registered, under
//     the output buffer's exclusive lock, and makes the newest observation
//     time they wrote the cycle time of the pass (all zero when none wrote,
//     so no time block is written in that pass).
//   - MakeUdpServer opens the UDP server a handler listens on, or, when a
//     test or fuzz target has set a provider maker, what that gives.
//   - TimeProvider hands the IO providers the PPS time the command loop read
//     last (in a quiet spell, the PPS time of the moment: IoStampTime); the
//     update step never changes what they see.
//
// A handler registers a channel with the channel's own OnCmdInit and stores
// the result in InputResult(...). Several bases share operation names
// (OnCmdInit, Update, UpdateIpcBlock): call a channel's through its class,
// e.g. CDrvInputNavObs::Update(decoder).

#include "driver/channels/MotionChannel.h"
#include "driver/channels/MultibeamChannel.h"
#include "driver/channels/NavigationChannel.h"
#include "driver/channels/PositionChannel.h"
#include "driver/channels/RawDataChannel.h"
#include "driver/channels/SidescanChannel.h"
#include "driver/channels/TimeTagChannel.h"
#include "driver/channels/UsblTargetChannel.h"
#include "driver/core/DeviceWords.h"
#include "driver/core/DrvFreeBase.h"
#include "foundation/logging/KavexLogger.h"
#include "io/ITimeProvider.h"

#include <array>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>

class CDrvFreeBase;
class CProjectSettings;

// The IO providers' clock: the PPS time of the driver's last pass (the
// invalid time when that pass had none). Safe to call from any thread.
class TimeProvider : public Orv::IO::ITimeProvider {
public:
    explicit TimeProvider(const CDrvFreeBase& driver) : driver_(driver) {}
    void GetTime(CORVTime& time) override;

private:
    const CDrvFreeBase& driver_;
};

// Which channel a registration result belongs to. The update step reads
// those of navigation, motion, position, multibeam and USBL target.
enum InputChannelIndex : int {
    kInputNavigation = 0,
    kInputMultibeam = 1,
    kInputPosition = 2,
    kInputRaw = 3,
    kInputSidescan = 4,
    kInputTimetag = 5,
    kInputMotion = 6,
    kInputUsblTarget = 7,
    kInputSpare = 8,  // the handler's own
};

namespace Orv::IO::Provider {
class IIOProvider;
}

class CDrvORVFreeBase : public CDrvFreeBase,
                        public CDrvInputNavObs,
                        public CDrvInputMultibeamX,
                        public CDrvInputPosObs,
                        public CDrvInputRaw,
                        public CDrvInputSidescanX,
                        public CDrvInputTimetag,
                        public CDrvInputVruObs,
                        public CDrvInputUsblTarget {
public:
    // Maximum beams per ping unless a handler says otherwise.
    static constexpr int kDefaultMaxBeams = 512;

    CDrvORVFreeBase(DeviceType type, bool useMessageTime, bool active);
    // The logger ends first (stop line; an empty log file is removed), then
    // the project settings, the channels and the driver base.
    ~CDrvORVFreeBase() override;

    // The driver base's operations; the channels' OnCmdInit are called
    // through their classes.
    using CDrvFreeBase::OnCmdInit;

    bool HandleData(bool force) override { return false; }
    bool OnCmdSettings() override;
    // Through the driver's own logger, whatever its level, so that the log
    // keeps it (a log that nothing was written to is removed at the end).
    void LogEndSignal(const char* signalName) override;
    virtual int GetMaxBeams() const { return kDefaultMaxBeams; }

    // Publishes the registered channels' pending records. False when there
    // is no output buffer or its lock fails.
    bool UpdateIpcBlocks();

    DeviceType GetDeviceType() const { return type_; }
    bool UsesMessageTime() const { return useMessageTime_; }
    bool IsActive() const { return active_; }
    bool SettingsApplied() const { return settingsApplied_; }
    void SetSettingsApplied() { settingsApplied_ = true; }

    std::int32_t& InputResult(InputChannelIndex index) { return inputResults_[index]; }
    std::int32_t InputResult(InputChannelIndex index) const { return inputResults_[index]; }

    CProjectSettings& ProjectSettings() { return *projectSettings_; }
    KavexLogger& Logger() { return *logger_; }
    Orv::IO::ITimeProvider& GetTimeProvider() { return timeProvider_; }
    std::string& Text() { return text_; }

    // The registry key name of this driver's settings: "<exe>\<driver name>".
    std::string SettingsKeyName() const;

    // For tests and fuzz targets: what MakeUdpServer gives instead of a socket.
    using ProviderMaker = std::function<std::unique_ptr<Orv::IO::Provider::IIOProvider>(std::uint16_t port)>;
    void SetProviderMaker(ProviderMaker maker) { providerMaker_ = std::move(maker); }

protected:
    // A UDP server on the port of every local address, with the driver's
    // time provider and logger. Throws what the provider factory throws.
    std::unique_ptr<Orv::IO::Provider::IIOProvider> MakeUdpServer(const char* name, std::uint16_t port,
                                                                  std::size_t receiveBufferSize);
    // The maker set for tests and fuzz targets; empty in a driver.
    const ProviderMaker& StandInProviderMaker() const { return providerMaker_; }

    // Host texts 2, 3 and 7 from blocks 28, 31 and 24 (their first record's
    // text); the command buffer's lock is held.
    void ReadHostTexts();

private:
    void LogSetupProblems();

    std::unique_ptr<CProjectSettings> projectSettings_;
    std::string text_;
    TimeProvider timeProvider_;
    std::unique_ptr<KavexLogger> logger_;
    bool settingsApplied_ = false;
    std::size_t registryFailuresLogged_ = 0;
    bool projectProblemLogged_ = false;
    DeviceType type_;
    bool useMessageTime_;
    bool active_;
    std::array<std::int32_t, 9> inputResults_{};
    ProviderMaker providerMaker_;
};
