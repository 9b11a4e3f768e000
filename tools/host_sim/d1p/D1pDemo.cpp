/*
 * Runs a sonar driver against the device simulator over UDP and judges the result. D1pHost chooses
 * the port, the link prefix and the system name, and holds the session with the driver; its Start
 * hands over the blocks built from them. RunD1pDemo starts the simulator on the same port once the
 * driver is set up, collects the output during the line, finishes the driver and then counts the
 * shared objects left behind. The definitions given to the driver are also the ones used to read
 * its output, so both sides must keep using the same list.
 */
#include "tools/host_sim/d1p/D1pDemo.h"

#include "driver/core/DriverRecords.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "project/common/FixedText.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/SysDef.h"
#include "tools/host_sim/kmall/KmallDemo.h"
#include "tools/host_sim/lib/BlockBuilders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace Orv::HostSim::D1p {
namespace {

using namespace Orv::HostLink;
using Clock = std::chrono::steady_clock;
using Orv::Project::SetFieldText;
using Kmall::ExitText;
using Kmall::Joined;
using Kmall::Print;

// This id and the node's appear in every definition as well as in the system and node blocks, and
// have to match there.
constexpr std::int32_t kSystemId = 1;
constexpr std::int32_t kNodeId = 1;
constexpr float kUpdateInterval = 0.1f;

// Adds to the common definition what is the same for each observation of this demo: the node, the
// two velocities and the standard deviation.
sObsDef Definition(std::int32_t id, std::int32_t type, const char* name, const std::string& slot,
                   const std::string& system) {
    sObsDef d = ObsDefinition(id, kSystemId, type, slot, system);
    d.nodeId = kNodeId;
    d.velocity = 1500.0;
    d.nominalVelocity = 1500.0;
    d.stdDev = -1.0f;
    SetFieldText(d.name, name);
    return d;
}

// Tests a port by binding it. The socket is closed again so that the driver can bind the port
// itself; a failure to make the socket counts as not free.
bool UdpPortFree(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // With the wildcard address, a port in use on just one local address is refused too.
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

// Numbers the definitions from 1 without gaps, the heads first. With two heads the multibeams are
// 1 and 2, Latitude is 3 and Clock is 12; with one head Latitude is 2, so ids depend on the number
// of heads. Only the multibeams get a slot text, "1" for the first head and "2" for the second.
std::vector<sObsDef> D1pDefinitions(const std::string& systemName, int heads) {
    const std::string& s = systemName;
    std::vector<sObsDef> d;
    std::int32_t id = 1;
    for (int k = 0; k < heads; ++k)
        d.push_back(Definition(id++, 54, k == 0 ? "Multibeam" : "Multibeam head 2", std::to_string(k + 1), s));
    for (const auto& [type, name] : std::vector<std::pair<std::int32_t, const char*>>{{30, "Latitude"},
                                                                                        {31, "Longitude"},
                                                                                        {32, "Height"},
                                                                                        {46, "Pitch"},
                                                                                        {47, "Roll"},
                                                                                        {48, "Heave"},
                                                                                        {11, "Heading"},
                                                                                        {52, "Altitude"},
                                                                                        {81, "Sound velocity"},
                                                                                        {110, "Clock"}})
        d.push_back(Definition(id++, type, name, "", s));
    return d;
}

BlockDescription D1pBlocks(const std::string& outputBufferName, std::uint16_t port,
                           const std::vector<sObsDef>& definitions) {
    BlockDescription blocks;
    blocks.AddSkeleton(outputBufferName);
    DriverSettingsRecord settings{};
    settings.devicePort = port;
    const float interval = kUpdateInterval;
    // Written at byte 40 of the settings record, the place of the update interval in seconds, as
    // in the tide demo.
    std::memcpy(reinterpret_cast<std::uint8_t*>(&settings) + 40, &interval, sizeof interval);
    SetFieldText(settings.driverName, kDriverName);
    blocks.Block(Orv::Driver::kBlockDriverSettings).records[1] = Bytes(settings);

    // The definitions refer to the node and the system added below, so the three blocks belong
    // together.
    SetObservations(blocks, definitions);

    SetSingleNode(blocks, kNodeId, 1, "Transducer");
    SetSystems(blocks, {SystemDefinition(kSystemId, "DT101")});
    return blocks;
}

// Tries up to 200 random ports from 20000 to 32000, below the range from which Linux by default
// picks ports for other sockets. The seed mixes the process id with the clock so that runs started
// together try different ports. None means that no try succeeded.
std::optional<std::uint16_t> FindFreeUdpPort() {
    std::mt19937 random(static_cast<std::uint32_t>(getpid()) ^
                        static_cast<std::uint32_t>(Clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> pick(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<std::uint16_t>(pick(random));
        if (UdpPortFree(port)) return port;
    }
    return std::nullopt;
}

std::vector<std::string> DeviceSimCommand(const std::string& deviceSim, std::uint16_t port, const PlayOptions& play) {
    char rate[32], seconds[32], delay[32];
    std::snprintf(rate, sizeof rate, "%g", play.rate);
    std::snprintf(delay, sizeof delay, "%g", play.delay);
    // The expected length of the line in seconds; a rate of 0 is reckoned as 10 ms a ping. With 50
    // pings at 10 a second and a delay of 2 s, --seconds becomes 5 + 2 + 30 = 37, and with rate 0
    // it becomes 32.5.
    const double line = play.rate > 0 ? play.pings / play.rate : play.pings * 0.01;
    std::snprintf(seconds, sizeof seconds, "%g", play.delay + line + 30.0);
    std::vector<std::string> argv = {deviceSim,  "--device", "d1p",   "--host",
                                     "127.0.0.1", "--port",  std::to_string(port),
                                     "--count",   std::to_string(play.pings),
                                     "--rate",    rate,      "--beams", std::to_string(play.beams),
                                     "--head",    std::to_string(play.head),
                                     "--seconds", seconds,   "--delay", delay};
    // Left out when 0, so the simulator then keeps its own default.
    if (play.badEvery) {
        argv.push_back("--bad-every");
        argv.push_back(std::to_string(play.badEvery));
    }
    if (play.noExternal) argv.push_back("--no-external");
    if (play.verbose) argv.push_back("--verbose");
    return argv;
}

// --- D1pHost

D1pHost::D1pHost(const std::string& driver, const HostOptionsD1p& options) {
    // A port of 0 in the options asks for a free one.
    const std::optional<std::uint16_t> port =
        options.port ? std::optional<std::uint16_t>(options.port) : FindFreeUdpPort();
    if (!port) throw std::runtime_error("no free UDP port for the driver");
    port_ = *port;
    if (folder_.Path().empty()) throw std::runtime_error("cannot make a folder for the driver below /tmp");
    prefix_ = FormatPrefix(static_cast<std::uint32_t>(getpid()), options.linkIndex);
    systemName_ = UniqueSystemName("DP", options.linkIndex);
    definitions_ = D1pDefinitions(systemName_, options.heads);
    // Made last, because the session needs the folder checked above and should not start when a
    // port or folder is lacking.
    host_ = std::make_unique<HostSession>(
        DeviceDriverOptions(driver, "IMAGENEX_D1P", options.linkIndex, options.useMessageTime, folder_, options.ppsControl));
}

// Ends the session explicitly while the folder and the other members still exist, whatever their
// order of declaration.
D1pHost::~D1pHost() { host_.reset(); }

std::string D1pHost::Logs() const { return folder_.Logs(); }

// Uses the stored port, prefix and definitions, so the driver is told the same values that the
// accessors give the demo.
bool D1pHost::Start(std::uint32_t timeoutMs, std::string& error) {
    return host_->Start(D1pBlocks(DefaultOutputBufferName(prefix_), port_, definitions_), timeoutMs, error);
}

std::size_t D1pHost::ReadOutput(Kmall::KmallOutput& output) {
    // Stays 0 if WithOutput does not run the function.
    std::size_t added = 0;
    host_->WithOutput([&](CIpcBuffer& buffer) { added = output.Read(buffer); });
    return added;
}

std::optional<int> D1pHost::Finish(std::uint32_t timeoutMs) {
    // The whole outcome is kept, since RunD1pDemo asks for the acknowledgement and the text after
    // this call.
    finished_ = FinishAndRelease(host_, timeoutMs);
    return finished_.code;
}

// --- the demo

DemoResult RunD1pDemo(const DemoOptions& options, std::FILE* out) {
    constexpr std::uint32_t kCommandMs = 10000;
    DemoResult result;
    // Copied out of the host because the shared objects are searched by these names after the host
    // is gone.
    std::string prefix, system;
    {
        D1pHost host(options.driver, options.host);
        prefix = host.Prefix();
        system = host.SystemName();
        Print(out, "host: started %s on link %s (process %u), the sonar at UDP port %u\n",
              host.Host().Link().GetCommandLine().c_str(), prefix.c_str(), host.Host().Link().GetProcessId(),
              host.Port());
        std::string error;
        // After a failed start the driver is still finished and the leftovers counted, but no
        // simulator is run.
        if (!host.Start(kCommandMs, error)) {
            Print(out, "host: %s\n", error.c_str());
            result.driverExit = host.Finish(kCommandMs);
            result.objectsLeft = Kmall::SharedObjectsNamed(prefix) + Kmall::SharedObjectsNamed(system);
            Print(out, "d1p demo FAILED\n");
            return result;
        }
        Print(out, "host: CMD_INIT and CMD_SETTINGS acknowledged; %zu definitions (multibeam system \"1\" named %s)\n",
              host.Definitions().size(), system.c_str());

        // The simulator starts only now, after both commands were acknowledged: datagrams sent
        // before the driver listens would be lost, as UDP does not repeat them.
        const std::vector<std::string> command = DeviceSimCommand(options.deviceSim, host.Port(), options.play);
        Print(out, "device: %s\n", Joined(command).c_str());
        Kmall::KmallOutput output(host.Definitions());
        {
            Kmall::Subprocess sim(command, !options.play.verbose);
            // The driver writes one ping a pass into a plain block 55: read
            // after every pass that reports new data.
            const HostSession::ReadEnd end = host.Host().ReadLine([&] { return sim.Running(); }, [&](bool updated) {
                // Counts only the passes flagged as new data, whereas ReadOutput runs on each
                // call, flagged or not; its return value tells the session how much was added.
                if (updated) ++result.updates;
                return host.ReadOutput(output);
            });
            if (!host.Host().ReadEndText(end).empty())
                Print(out, "host: %s during the line; the line is abandoned\n", host.Host().ReadEndText(end).c_str());
            result.simulatorExit = sim.Wait(0);
            result.simulatorSummary = sim.Output();
            // The trailing newlines go because the exit code is printed on the same line; the test
            // for empty comes first, as back() needs a character.
            while (!result.simulatorSummary.empty() && result.simulatorSummary.back() == '\n')
                result.simulatorSummary.pop_back();
        }
        Print(out, "%s (exit code %s)\n", result.simulatorSummary.c_str(), ExitText(result.simulatorExit).c_str());
        result.summary = output.Summary();
        Print(out, "host: %llu passes reported new data; %llu reads of the output buffer found:\n",
              static_cast<unsigned long long>(result.updates), static_cast<unsigned long long>(result.summary.reads));
        // rfind with position 0 can match only at the start, so just the lines beginning with "raw
        // data" are left out.
        for (const std::string& line : Kmall::FormatSummary(result.summary, Kmall::BeamRange::Seconds))
            if (line.rfind("raw data", 0) != 0) Print(out, "  %s\n", line.c_str());

        // Finishes the driver only after the simulator has been waited for and its summary
        // printed.
        result.driverExit = host.Finish(kCommandMs);
        result.exitAcknowledged = host.Finished().acknowledged;
        Print(out, "host: %s\n", host.Finished().text.c_str());
    }
    // Counted outside the block, when the host has been destroyed, so that objects still in use by
    // the session are not taken for leftovers.
    result.objectsLeft = Kmall::SharedObjectsNamed(prefix) + Kmall::SharedObjectsNamed(system);
    Print(out, "host: shared objects left for link %s: %zu\n", prefix.c_str(), result.objectsLeft);
    const Kmall::KmallSummary& s = result.summary;
    // Clean exits alone are not enough: at least one ping and one position must have arrived, and
    // no shared object may remain. A driver without an exit code fails as well, because an empty
    // optional is not equal to 0.
    result.ok = result.exitAcknowledged && result.driverExit == 0 && result.simulatorExit == 0 &&
                result.objectsLeft == 0 && !s.pings.empty() && !s.positions.empty();
    // Names one lack only: when both are missing, the message speaks of the pings.
    if (!result.ok && (s.pings.empty() || s.positions.empty()))
        Print(out, "host: the driver published no %s\n", s.pings.empty() ? "pings" : "positions");
    Print(out, "d1p demo %s\n", result.ok ? "finished" : "FAILED");
    return result;
}

}  // namespace Orv::HostSim::D1p
