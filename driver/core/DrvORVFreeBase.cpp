#include "driver/core/DrvORVFreeBase.h"

#include "driver/channels/InputChannel.h"
#include "driver/ipc/ChildProcess.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/MultiIPCBuffer.h"
#include "foundation/logging/KLog.h"
#include "foundation/time/OrvTime.h"
#include "foundation/time/OrvTimeConversions.h"
#include "foundation/settings/OrvRegistry.h"
#include "foundation/system/SystemInfo.h"
#include "io/IIOProvider.h"
#include "io/IOProviderFactory.h"
#include "platform/registry/Registry.h"
#include "project/settings/ProjectSettings.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <vector>

namespace {

// The registry's product and area of the drivers' settings.
constexpr int kDriverSettingsProduct = 2;
constexpr int kDriverSettingsArea = 3;
// How long the end of the driver waits for settings changes that found the
// store held by another process.
constexpr std::chrono::milliseconds kExitStoreWait{50};

// The command-buffer blocks of host texts 2, 3 and 7.
struct HostTextBlock {
    int block;
    int text;  // index into HostTexts()
};
constexpr HostTextBlock kHostTextBlocks[] = {{28, 1}, {31, 2}, {24, 6}};

bool ConfiguresFromRegistry(DeviceType type) {
    switch (type) {
    case kDeviceWasspS3:
    case kDeviceKongsbergKmallMcast:
    case kDeviceImagenexD1P:
    case kDeviceKongsbergKmallUdp:
    case kDeviceKongsbergKmallTcp:
    case kDeviceForsseaVloc: return true;
    default: return false;
    }
}

}  // namespace

void TimeProvider::GetTime(CORVTime& time) {
    const SYSTEMTIME pps = driver_.IoStampTime();
    // Year 0 is the PPS library's "no time"; the other fields are not
    // promised to be zero then.
    if (pps.wYear == 0) {
        time = CORVTime();
        return;
    }
    time = CORVTime(SystemTimeToMjdTime(pps));
}

CDrvORVFreeBase::CDrvORVFreeBase(DeviceType type, bool useMessageTime, bool active)
    : projectSettings_(std::make_unique<CProjectSettings>(true, 0)),
      timeProvider_(*this),
      type_(type),
      useMessageTime_(useMessageTime),
      active_(active) {
    CProjectSettings* project = projectSettings_.get();
    logger_ = std::make_unique<KavexLogger>([project] { return project->GetFolder(kFolderLogFiles, true); });
}

CDrvORVFreeBase::~CDrvORVFreeBase() {
    // Settings written back at the end (the handlers' destructors) that found
    // the store held get a short last chance; what is dropped, or refused,
    // is said in the log before it closes.
    Orv::Platform::FlushKeptRegistryChanges(kExitStoreWait);
    if (logger_ && logger_->IsConfigured()) LogSetupProblems();
    // The logger asks the project settings for its folder: it goes first.
    logger_.reset();
    projectSettings_.reset();
}

std::string CDrvORVFreeBase::SettingsKeyName() const {
    return GetExeFileName() + "\\" + SettingsRecord().DriverName();
}

std::unique_ptr<Orv::IO::Provider::IIOProvider> CDrvORVFreeBase::MakeUdpServer(const char* name, std::uint16_t port,
                                                                              std::size_t receiveBufferSize) {
    if (providerMaker_) return providerMaker_(port);
    const Orv::IO::Provider::CIOProviderFactory factory(&timeProvider_, logger_.get());
    return factory.CreateUdpServer(name, port, std::string(), receiveBufferSize);
}

void CDrvORVFreeBase::ReadHostTexts() {
    CIpcBuffer& buffer = HostLink().GetCommandBuffer();
    for (const HostTextBlock& entry : kHostTextBlocks) {
        if (!HasCommandBlock(entry.block)) continue;
        if (buffer.Buffer().GetRecordCount(entry.block - 1) < 1) continue;
        const std::uint64_t length = buffer.GetBlockDataLength(entry.block);
        if (length == 0) continue;
        std::vector<char> data(static_cast<std::size_t>(length), '\0');
        const std::uint64_t read = buffer.ReadBlockData(entry.block, data.data(), data.size());
        // The text ends at its NUL or at the end of the block.
        HostTexts()[entry.text].assign(data.data(), strnlen(data.data(), static_cast<std::size_t>(read)));
    }
}

bool CDrvORVFreeBase::OnCmdSettings() {
    if (!CDrvFreeBase::OnCmdSettings()) return false;
    WithCommandBuffer("CMD_SETTINGS", [this] { ReadHostTexts(); });

    if (!settingsApplied_ && ConfiguresFromRegistry(type_)) {
        const std::string key = SettingsKeyName();
        try {
            CORVRegistry settings(key.c_str(), kDriverSettingsProduct, kDriverSettingsArea);
            if (type_ == kDeviceImagenexD1P) logger_->Configure(key, &settings, true, 1);
            logger_->Configure(key, &settings, false, 5);
        } catch (const std::exception& e) {
            // The logger then configures itself with its defaults.
            KLog::Log(KLog::Error, "Driver settings \"%s\" could not be read: %s", key.c_str(), e.what());
        }
    }
    LogSetupProblems();
    return true;
}

void CDrvORVFreeBase::LogSetupProblems() {
    // Most were met before the logger existed (and said on stderr then).
    const std::vector<std::string> failures = Orv::Platform::RegistryStoreFailures();
    for (; registryFailuresLogged_ < failures.size(); ++registryFailuresLogged_)
        logger_->Log(4, "Settings: " + failures[registryFailuresLogged_]);
    if (!projectProblemLogged_) {
        projectProblemLogged_ = true;
        if (const std::string problem = projectSettings_->LoadProblem(); !problem.empty())
            logger_->Log(4, "Project settings file \"" + projectSettings_->GetSettingsFilePath() +
                                "\" could not be read: " + problem);
    }
}

bool CDrvORVFreeBase::UpdateIpcBlocks() {
    CIpcBuffer* output = OutputBuffer();
    if (!output || !output->Lock()) return false;
    Orv::Channels::BufferUnlocker unlock(*output);

    // The newest observation time is gathered here and handed over whole at
    // the end, so readers of the cycle time never see it half-built.
    SYSTEMTIME latest{};
    const SYSTEMTIME& passTime = PassSystemTime();
    auto publish = [&](InputChannelIndex index, const char* what, auto&& write) {
        if (inputResults_[index] == 0) return;
        try {
            write();
        } catch (const std::exception& e) {
            KLog::Log(KLog::Error, "Output buffer \"%s\": the %s channel could not be written: %s",
                      OutputBufferName().c_str(), what, e.what());
        }
    };
    publish(kInputNavigation, "navigation", [&] { CDrvInputNavObs::UpdateIpcBlock(*output, passTime, latest); });
    publish(kInputMotion, "motion", [&] { CDrvInputVruObs::UpdateIpcBlock(*output, passTime, latest); });
    publish(kInputPosition, "position", [&] { CDrvInputPosObs::UpdateIpcBlock(*output, passTime, latest); });
    publish(kInputMultibeam, "multibeam", [&] { CDrvInputMultibeamX::UpdateIpcBlock(*output, passTime); });
    publish(kInputUsblTarget, "USBL target",
            [&] { CDrvInputUsblTarget::UpdateIpcBlock(*output, passTime, latest); });
    SetCycleTime(latest);
    return true;
}

void CDrvORVFreeBase::LogEndSignal(const char* signalName) {
    logger_->LogAlways(3, std::string(signalName) + " received: the driver ends as on CMD_EXIT");
}
