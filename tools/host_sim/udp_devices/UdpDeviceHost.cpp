/*
 * Sets up and runs one driver whose device talks to it over UDP. The constructor picks a port,
 * prepares the run folder, link prefix, PPS control and log level, and only then creates the
 * HostSession that starts the driver, since the driver depends on all of these. Start sends the
 * settings and definitions built by UdpDeviceBlocks, WithOutput gives access to the results, and
 * Finish ends the driver and keeps the outcome for Finished. The helpers for free ports, counting
 * log text and waiting serve the demos too.
 */
#include "tools/host_sim/udp_devices/UdpDeviceHost.h"

#include "driver/core/DriverRecords.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/settings/OrvRegistry.h"
#include "project/common/FixedText.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/SysDef.h"
#include "tools/host_sim/lib/BlockBuilders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Orv::HostSim::UdpDevices {

namespace {

using namespace Orv::HostLink;
using Clock = std::chrono::steady_clock;
using Orv::Project::SetFieldText;

// Tests by binding to the wildcard address, which fails when a socket on any local IPv4 address
// already holds the port. The socket is closed again, so the answer holds only for this moment.
// Failing to get a socket counts as not free.
bool UdpPortFree(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// "Log level" 2 (Info lines) in the run's store, for the drivers that read
// their logging settings from the registry.
void WriteLogLevel(const std::string& store, const std::string& driver, const std::string& driverName) {
    // The value is copied because the pointer from getenv may not survive the setenv that follows.
    // The variable belongs to the whole process, so no other thread should use the environment
    // during this call.
    const char* before = std::getenv("ORV_REGISTRY_PATH");
    const std::string saved = before ? before : "";
    ::setenv("ORV_REGISTRY_PATH", store.c_str(), 1);
    try {
        // The key joins the executable's file name and the driver name: a driver at
        // /opt/bin/orv-driver named MFAM gives "orv-driver\MFAM".
        const std::string key = std::filesystem::path(driver).filename().string() + "\\" + driverName;
        CORVRegistry settings(key.c_str(), 2, 3);
        settings.Write("Log level", 2L);
    } catch (const std::exception&) {
        // Logging stays at its default level.
    }
    if (before)
        ::setenv("ORV_REGISTRY_PATH", saved.c_str(), 1);
    else
        ::unsetenv("ORV_REGISTRY_PATH");
}

}  // namespace

std::optional<std::uint16_t> FindFreeUdpPort() {
    // Process id and clock are mixed into the seed so that hosts started together try different
    // ports.
    std::mt19937 random(static_cast<std::uint32_t>(getpid()) ^
                        static_cast<std::uint32_t>(Clock::now().time_since_epoch().count()));
    // Below the usual ephemeral range, so that no other program's socket
    // takes it between this test and the driver's bind.
    std::uniform_int_distribution<int> pick(20000, 32000);
    // The attempts are bounded, so a machine without free ports in the range yields no value
    // instead of an endless search.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<std::uint16_t>(pick(random));
        if (UdpPortFree(port)) return port;
    }
    return std::nullopt;
}

// Counts without overlap, because each search resumes after the previous match: "aa" occurs twice
// in "aaaa". The part must not be empty, or the search would never advance.
std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The condition is tested before the clock, so it is checked at least once even with a time-out of
// 0. The wait can overrun by one sleep plus the time pred takes.
bool WaitUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

UdpDeviceHost::UdpDeviceHost(const std::string& driver, const UdpDeviceHostOptions& options)
    : folder_(options.folderStem),
      address_(options.address),
      driverName_(options.driverName),
      definitions_(options.definitions) {
    const std::optional<std::uint16_t> port =
        options.port ? std::optional<std::uint16_t>(options.port) : FindFreeUdpPort();
    if (!port) throw std::runtime_error("no free UDP port for the driver");
    port_ = *port;
    if (folder_.Path().empty()) throw std::runtime_error("cannot make a folder for the driver below /tmp");
    prefix_ = FormatPrefix(static_cast<std::uint32_t>(getpid()), options.linkIndex);
    pps_ = std::make_unique<Orv::Platform::PpsControl>(prefix_ + "_PPS");
    // The store must hold the log level before the driver starts and reads it.
    WriteLogLevel(folder_.Path() + "/registry.db", driver, driverName_);

    host_ = std::make_unique<HostSession>(
        DeviceDriverOptions(driver, options.word, options.linkIndex, options.useMessageTime, folder_, pps_->Name()));
}

// Ends the session explicitly while the PPS control and the run folder, which the driver uses,
// still exist.
UdpDeviceHost::~UdpDeviceHost() { host_.reset(); }

BlockDescription UdpDeviceBlocks(const std::string& prefix, std::uint16_t port,
                                 const std::array<std::uint8_t, 4>& address, const std::string& driverName,
                                 const std::vector<sObsDef>& definitions) {
    BlockDescription blocks;
    blocks.AddSkeleton(DefaultOutputBufferName(prefix));
    DriverSettingsRecord settings{};
    // The four address bytes go in as written, 127 first, starting at offset 8 of the field; the
    // rest of the record stays zero.
    std::memcpy(settings.device0 + 8, address.data(), address.size());
    settings.devicePort = port;
    SetFieldText(settings.driverName, driverName);
    blocks.Block(Orv::Driver::kBlockDriverSettings).records[1] = Bytes(settings);

    SetObservations(blocks, definitions);
    SetSingleNode(blocks, 1, 1, "Vessel");
    // The definitions passed in must refer to node 1 and system 1, the only ones described here.
    SetSystems(blocks, {SystemDefinition(1, driverName)});
    return blocks;
}

void UdpDeviceHost::WriteBlocks() { host_->WriteBlocks(Blocks()); }

bool UdpDeviceHost::Start(std::uint32_t timeoutMs, std::string& error) {
    return host_->Start(Blocks(), timeoutMs, error);
}

bool UdpDeviceHost::Send(std::int32_t code, std::uint32_t timeoutMs) { return host_->Send(code, timeoutMs); }

// The callback runs while the lock is held, so it should copy what it needs and return quickly.
// The inner lambda narrows the buffer to const.
bool UdpDeviceHost::WithOutput(const std::function<void(const CIpcBuffer&)>& f) {
    return host_->WithOutput([&](CIpcBuffer& buffer) { f(buffer); });
}

std::string UdpDeviceHost::Logs() const { return folder_.Logs(); }

std::optional<int> UdpDeviceHost::Finish(std::uint32_t timeoutMs) {
    finished_ = FinishAndRelease(host_, timeoutMs);
    return finished_.code;
}

}  // namespace Orv::HostSim::UdpDevices
