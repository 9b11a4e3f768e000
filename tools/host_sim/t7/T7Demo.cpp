/*
 * Runs the T7 driver against a simulated device and plays a demo on top of that. T7Run starts the
 * simulator first, learns from its output which port it took, and only then starts the driver,
 * which is told the port through its environment. Start hands over the blocks built by T7Blocks
 * and sends the opening commands, after which ReadMotion copies the driver's records out of the
 * output buffer. RunT7Demo takes these steps in order, ends the driver before the simulator and
 * judges the run by how both ended and how many updates came.
 */
#include "tools/host_sim/t7/T7Demo.h"

#include "driver/channels/MotionChannel.h"
#include "driver/core/DriverRecords.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "platform/T7User.h"
#include "project/common/FixedText.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/SysDef.h"
#include "tools/host_sim/lib/BlockBuilders.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Orv::HostSim::T7 {
namespace {

using namespace Orv::HostLink;
using Clock = std::chrono::steady_clock;
using Orv::Project::SetFieldText;

constexpr std::int32_t kNodeId = 1;
constexpr const char* kListening = "t7: listening on 127.0.0.1:";

void Print(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A null stream silences the demo. Each call is flushed, so the text shows at once even when the
// stream is a file or a pipe.
void Print(std::FILE* out, const char* format, ...) {
    if (!out) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fflush(out);
}

std::string ExitText(const std::optional<int>& code) { return code ? std::to_string(*code) : "none (killed)"; }

}  // namespace

// Both definitions carry the same system and slot id and are told apart by their ids, 1 and 2.
// Their node id has to be that of the node T7Blocks sets up, hence the shared constant.
std::vector<sObsDef> T7Definitions() {
    std::vector<sObsDef> d = {ObsDefinition(1, kSystemId, 46, "P3R4"), ObsDefinition(2, kSystemId, 47, "P3R4")};
    SetFieldText(d[0].name, "Pitch");
    SetFieldText(d[1].name, "Roll");
    for (sObsDef& def : d) def.nodeId = kNodeId;
    return d;
}

BlockDescription T7Blocks(const std::string& outputBufferName, const T7RunOptions& options) {
    BlockDescription blocks;
    blocks.AddSkeleton(outputBufferName);
    // Zeroed first, so that the fields not set here reach the driver as zeros.
    DriverSettingsRecord settings{};
    // The baud rate and, below, the update interval are written by byte offset: 8 within device0
    // and 40 from the start of the record. A change to the record's layout moves them without a
    // compile error.
    std::memcpy(settings.device0 + 8, &options.baudRate, sizeof options.baudRate);
    settings.devicePort = kComPort;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&settings) + 40, &options.updateInterval, sizeof(float));
    SetFieldText(settings.driverName, "T7");
    blocks.Block(Orv::Driver::kBlockDriverSettings).records[1] = Bytes(settings);

    SetObservations(blocks, options.definitions);

    SetSingleNode(blocks, kNodeId, 1, "Inclinometers");
    SetSystems(blocks, {SystemDefinition(kSystemId, "T7")});
    return blocks;
}

// ---- T7Run

T7Run::T7Run(const std::string& driver, const std::string& deviceSim, const T7RunOptions& options)
    : options_(options) {
    if (folder_.Path().empty()) throw std::runtime_error("cannot make a folder for the run below /tmp");
    // Port 0 lets the system pick a free port, so that several runs can go on side by side; the
    // loop below finds out which one it was.
    std::vector<std::string> command = {deviceSim, "--device", "t7", "--port", "0", "--record",
                                        folder_.Path() + "/t7-calls.txt", "--seconds", "600"};
    for (const std::string& line : options.script) {
        command.push_back("--line");
        command.push_back(line);
    }
    if (options.verbose) command.push_back("--verbose");
    sim_ = std::make_unique<Kmall::Subprocess>(command, !options.verbose);
    // The port it took, from its first line.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (simPort_ == 0) {
        // Asked before the output is read: when the simulator has ended, the text examined in this
        // last pass was still fetched after its end.
        const bool running = sim_->Running();
        const std::string& text = sim_->Output();
        const std::size_t at = text.find(kListening);
        const std::size_t end = at == std::string::npos ? at : text.find('\n', at);
        if (end != std::string::npos)
            simPort_ = Orv::Platform::T7Endpoint::ParsePort(text.substr(at + std::strlen("t7: listening on "),
                                                                        end - at - std::strlen("t7: listening on ")));
        if (simPort_) break;
        // Tested after the parsing, so a port found in the last pass still counts. The destructor
        // of T7Run does not run after this throw, but the members built so far, the simulator
        // among them, are destroyed.
        if (!running || Clock::now() > deadline)
            throw std::runtime_error("the T7 simulator did not start listening: " + text);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    HostOptions host;
    host.driverCommandLine = {driver, "USDIGITAL_T7"};
    if (options.active) host.driverCommandLine.push_back("ACTIVE");
    host.linkIndex = options.linkIndex;
    host.currentFolder = folder_.Path();  // the driver's log file is written there
    host.environment = folder_.Environment();
    host.environment.emplace_back(Orv::Platform::T7Endpoint::kEnvironmentVariable,
                                  Orv::Platform::T7Endpoint::Text(simPort_));
    // Constructing the session starts the driver, so its arguments, folder and environment have to
    // be complete by now.
    host_ = std::make_unique<HostSession>(host);
}

T7Run::~T7Run() {
    // The driver goes first, killed if it still runs, while its simulated device is still there.
    host_.reset();
    sim_.reset();
}

bool T7Run::Start(std::uint32_t timeoutMs, std::string& error) {
    return host_->Start(T7Blocks(DefaultOutputBufferName(host_->Prefix()), options_), timeoutMs, error);
}

// Opens the output buffer afresh at each call and returns copies, which stay valid after the
// unlock. An empty result can mean that there is no buffer or motion block yet, that the lock
// failed, or that the block has no records.
std::vector<VruObsRecord> T7Run::ReadMotion() {
    std::vector<VruObsRecord> records;
    const std::string name = host_->OutputBufferName();
    if (name.empty() || !CIpcBuffer::Exists(name)) return records;
    CIpcBuffer output(name, CIpcBuffer::kReader);
    if (!output.Lock()) return records;
    const int index = BlockIndex(output, CDrvInputVruObs::kBlockType);
    if (index >= 0) {
        const Orv::MultiIPCBuffer& b = output.Buffer();
        for (int i = 0; i < b.GetRecordCount(index); ++i) {
            VruObsRecord r{};
            std::memcpy(&r, b.GetRecordPointer(index, i), sizeof r);
            records.push_back(r);
        }
    }
    output.Unlock();
    return records;
}

std::vector<Orv::Platform::T7Call> T7Run::Calls() const {
    return Orv::Platform::ReadT7CallRecord(folder_.Path() + "/t7-calls.txt");
}

std::string T7Run::Logs() const { return folder_.Logs(); }

std::optional<int> T7Run::Finish(std::uint32_t timeoutMs) { return host_->Finish(timeoutMs); }

// Signals the simulator only while it runs, then waits up to 10 seconds for its end. The output is
// fetched after that wait, so that its closing lines are included.
std::optional<int> T7Run::StopSimulator(std::string& output) {
    if (sim_->Running()) ::kill(sim_->Pid(), SIGTERM);
    const std::optional<int> code = sim_->Wait(10000);
    output = sim_->Output();
    return code;
}

// ---- the demo

DemoResult RunT7Demo(const DemoOptions& options, std::FILE* out) {
    constexpr std::uint32_t kCommandMs = 10000;
    DemoResult result;
    T7RunOptions run;
    // Two units on COM1 that tilt a little further at every reading.
    run.script = {"1 3 angle 1.50 step 0.05", "1 4 angle -2.00 step -0.10"};
    run.updateInterval = 0.2f;
    run.verbose = options.verbose;
    run.linkIndex = options.linkIndex;
    T7Run t7(options.driver, options.deviceSim, run);
    Print(out, "device: orv-device-sim --device t7 on 127.0.0.1:%u plays unit 3 (pitch, from 1.50 degrees) and "
               "unit 4 (roll, from -2.00 degrees) on COM%u\n",
          t7.SimulatorPort(), kComPort);
    Print(out, "host: started %s on link %s; definitions Pitch and Roll with the slot id P3R4 (the driver "
               "names their channel %d)\n",
          t7.Host().Link().GetCommandLine().c_str(), t7.Host().Prefix().c_str(), kSystemId);
    std::string error;
    if (!t7.Start(kCommandMs, error)) {
        Print(out, "host: %s\n", error.c_str());
        // A failed start still finishes the driver, to have its exit code; the simulator is left
        // to the destructor of T7Run.
        result.driverExit = t7.Finish(kCommandMs);
        Print(out, "t7 demo FAILED\n");
        return result;
    }
    Print(out, "host: CMD_INIT and CMD_SETTINGS acknowledged\n");
    const auto read = [&](bool updated) {
        // Only an update that brought motion is counted. Each call adds at most one, so the count
        // meets options.updates exactly, as the verdict at the end requires.
        if (!updated) return;
        const std::vector<VruObsRecord> motion = t7.ReadMotion();
        if (motion.empty()) return;
        const VruObsRecord& r = motion.front();
        ++result.updates;
        Print(out, "update %2u: block 40 record 1 %02u:%02u:%02u.%03u pitch %7.3f (definition %d) roll %7.3f "
                   "(definition %d)\n",
              result.updates, r.time.wHour, r.time.wMinute, r.time.wSecond, r.time.wMilliseconds, r.pitch, r.pitchId,
              r.roll, r.rollId);
    };
    HostSession& session = t7.Host();
    const HostSession::ReadEnd end =
        session.ReadUntil([&] { return result.updates >= options.updates; }, read, 30000, 100);
    // The text is empty for a time-out too: after 30 seconds without enough updates, only the
    // final verdict tells.
    if (!session.ReadEndText(end).empty()) Print(out, "host: %s\n", session.ReadEndText(end).c_str());
    result.driverExit = t7.Finish(kCommandMs);
    result.exitAcknowledged = session.ExitAcknowledged();
    Print(out, "host: %s\n", session.FinishText(result.driverExit).c_str());
    // Counted after the driver's end, so that the calls it made while closing down can be among
    // them.
    const std::size_t calls = t7.Calls().size();
    std::string simOutput;
    result.simulatorExit = t7.StopSimulator(simOutput);
    Print(out, "device: %zu library calls recorded; simulator exit code %s\n", calls,
          ExitText(result.simulatorExit).c_str());
    // An exit code that is missing, as after a kill, compares unequal to 0 and so fails the run.
    result.ok = result.exitAcknowledged && result.updates == options.updates && result.driverExit == 0 &&
                result.simulatorExit == 0;
    Print(out, "t7 demo %s\n", result.ok ? "finished" : "FAILED");
    return result;
}

}  // namespace Orv::HostSim::T7
