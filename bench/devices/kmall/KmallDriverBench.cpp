// The KMALL driver process at speed: orv-device-sim plays pings of 512 beams
// (with their #SKM and #SPO) over loopback UDP to orv-driver
// KONGSBERG_KMALL_UDP, and a host reads block 55 after every multibeam update
// event. A rate is taken without loss when the driver wrote every ping played
// into block 55, counted by the block's change count (kChangesPerRingRecord
// a record), so that what this reader, sharing the cores with the driver and
// the simulator, did not come to read in time is told apart from what never
// reached the ring. Reported per trial as counters: the rate asked for, the
// rate the pings reached block 55 at, the pings lost (played, never written)
// and those unseen by the reader (written, gone from the ring before it
// read), where losses happened on the way (simulator_not_sent: datagrams the
// simulator gave up on; socket_drops: the kernel's drops at the driver's five
// sockets, from /proc/net/udp; queue_drops: events the provider queues
// dropped, as the driver's log says), and the driver process's CPU use (the
// run time of its threads from /proc/<pid>/task/*/schedstat, in nanoseconds:
// the clock ticks of /proc/<pid>/stat are too coarse for a trial of a few
// hundred milliseconds of CPU) in per cent of one core and in microseconds
// per ping, with its context switches per ping (wakeups_per_ping: the
// voluntary ones of all its threads; ctx_switches_per_ping: all). The
// driver thread's share (the main thread, which runs the passes: framing,
// translation, publication) is given on its own too, as
// driver_thread_cpu_us_per_ping and driver_thread_ctx_switches_per_ping.
//
// The water-column case adds to every ping an #MWC of 512 beams of
// kMwcSamples samples, in the partitions the unit sends over UDP; a rate is
// then lossless when the driver wrote every #MWC into the water-column block
// (110) too, and mwc_mb_per_s gives the #MWC bytes per second at it. That
// ring holds ten records, so the reader misses many at high rates; the
// missing ping numbers it can place (between two records that follow each
// other in a ring at one read: mwc_lost_in_driver, lost_in_driver) are
// counted beside it.
//
// System calls per ping are not counted here: run the driver under strace
// for them, e.g. ORV_BENCH_DRIVER naming a script that runs
//   strace -f -c -o /tmp/driver.strace <orv-driver> "$@"
//
// BM_KmallDriverIdle: the driver set up and listening, with nothing sent:
// its CPU use in per cent of one core, and its wake-ups.
//
// Build it without sanitizers for figures worth comparing:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF
//   cmake --build build-rel --target orv_bench_kmall_driver orv-driver orv-device-sim
//   build-rel/bench/devices/kmall/orv_bench_kmall_driver
// ORV_BENCH_DRIVER and ORV_BENCH_DEVICE_SIM name other programs to run (an
// earlier build's, for figures side by side).

#include "devices/kmall/translation/Decoders.h"
#include "driver/channels/MultibeamChannel.h"
#include "driver/channels/RawDataChannel.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcEvent.h"
#include "tools/host_sim/kmall/KmallDemo.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace Orv::HostSim::Kmall;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kBeams = 512;
constexpr std::uint32_t kCommandMs = 10000;
constexpr double kTrialSeconds = 1.5;  // of playing, per trial
constexpr std::uint32_t kMinPings = 40;
constexpr std::uint32_t kMaxPings = 6000;
constexpr std::uint32_t kMwcSamples = 300;

std::string Program(const char* variable, const char* built) {
    const char* other = std::getenv(variable);
    return other && *other ? other : built;
}
const std::string& DriverExe() {
    static const std::string path = Program("ORV_BENCH_DRIVER", ORV_DRIVER_EXE);
    return path;
}
const std::string& DeviceSimExe() {
    static const std::string path = Program("ORV_BENCH_DEVICE_SIM", ORV_DEVICE_SIM_EXE);
    return path;
}

double Seconds(const SYSTEMTIME& t) {
    return ((t.wDay * 24.0 + t.wHour) * 60.0 + t.wMinute) * 60.0 + t.wSecond + t.wMilliseconds / 1000.0;
}

struct Trial {
    double rateAsked = 0.0;
    std::uint32_t pings = 0;
    std::uint32_t received = 0;        // pings the reader saw in block 55
    std::uint32_t pingsWritten = 0;    // pings the driver wrote to block 55 (its change count)
    std::uint32_t mwcExpected = 0;     // #MWC played (0 without water column)
    std::uint32_t mwcReceived = 0;     // #MWC the reader saw in block 110
    std::uint32_t mwcWritten = 0;      // #MWC the driver wrote to block 110 (its change count)
    double mwcBytes = 0.0;             // of the #MWC received
    std::uint32_t readerOverruns = 0;  // reads that found the whole ring new: pings may have passed unread
    std::uint32_t driverLostPings = 0;  // missing between neighbours of block 55, or the last one missing
    std::uint32_t driverLostMwc = 0;    // the same of the water-column ring
    double socketDrops = 0.0;          // datagrams the kernel dropped at the driver's sockets (/proc/net/udp)
    double queueDrops = 0.0;           // events the driver's provider queues dropped (said in its log)
    std::uint32_t notSent = 0;         // datagrams the simulator gave up sending (its send buffer stayed full)
    double reachedRate = 0.0;          // pings per second by their times in block 55
    double cpuSeconds = 0.0;
    double threadCpuSeconds = 0.0;     // of the driver thread alone (the main thread, which runs the passes)
    double wakeUps = 0.0;              // voluntary context switches of all the driver's threads
    double switches = 0.0;             // all its context switches, the involuntary ones too
    double threadSwitches = 0.0;       // all those of the driver thread
    double playSeconds = 0.0;
    bool simulatorOk = false;
    std::string simulatorText;  // its exit and summary when it failed
    bool driverOk = false;
    std::string error;

    bool Ran() const { return error.empty() && simulatorOk && driverOk; }
    // Every ping (and #MWC) played was written by the driver: whatever the
    // reader came to see of the rings, nothing was lost before them.
    bool DriverLossless() const {
        return Ran() && notSent == 0 && socketDrops == 0.0 && queueDrops == 0.0 && pingsWritten == pings &&
               mwcWritten == mwcExpected;
    }
    // The reader saw every record as well.
    bool Lossless() const {
        return DriverLossless() && received == pings && mwcReceived == mwcExpected && readerOverruns == 0;
    }
    // The first side on the way that lost: what was lost before a side
    // never reached it.
    std::string LossSide() const {
        if (!Ran()) return "no run";
        if (notSent != 0) return "simulator";
        if (socketDrops != 0.0) return "kernel";
        if (queueDrops != 0.0) return "provider queue";
        if (pingsWritten != pings || mwcWritten != mwcExpected) return "driver";
        if (!Lossless()) return "reader";
        return "none";
    }
};

// Each ring record the driver writes reaches its block's change count
// twice: the record (MultiIPCBuffer::AddRingRecord) and the block's time
// (SetBlockTime), in CDrvInputMultibeamX::WritePing and
// CDrvInputRaw::Publish alike.
constexpr std::int32_t kChangesPerRingRecord = 2;

// The change counts of block 55 and of the water-column block (110); -1
// for a block the buffer does not hold.
struct ChangeCounts {
    std::int32_t pings = -1;
    std::int32_t mwc = -1;
};

ChangeCounts ReadChangeCounts(CIpcBuffer& output) {
    ChangeCounts counts;
    if (!output.Lock()) return counts;
    const Orv::MultiIPCBuffer& b = output.Buffer();
    const int ping = b.FindBlock(CDrvInputMultibeamX::kBlockType);
    const int mwc = b.FindBlock(CDrvInputRaw::kBlockTypeWaterColumn);
    if (ping < b.GetBlockCount()) counts.pings = b.GetBlockChangeCount(ping);
    if (mwc < b.GetBlockCount()) counts.mwc = b.GetBlockChangeCount(mwc);
    output.Unlock();
    return counts;
}

// Records written between two counts of one block.
std::uint32_t RecordsWritten(std::int32_t before, std::int32_t after) {
    if (after < 0) return 0;
    const std::int64_t changes = static_cast<std::int64_t>(after) - std::max<std::int32_t>(before, 0);
    return changes > 0 ? static_cast<std::uint32_t>(changes / kChangesPerRingRecord) : 0u;
}

// The datagrams the kernel dropped at the UDP sockets bound to `ports` (the
// drops column of /proc/net/udp: a full receive buffer), on any address.
double SocketDrops(const std::set<std::uint16_t>& ports) {
    std::ifstream in("/proc/net/udp");
    std::string line;
    std::getline(in, line);  // the column names
    double drops = 0.0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, last, field;
        if (!(fields >> slot >> local)) continue;
        while (fields >> field) last = field;
        const std::size_t colon = local.find(':');
        if (colon == std::string::npos) continue;
        const auto port = static_cast<std::uint16_t>(std::strtoul(local.c_str() + colon + 1, nullptr, 16));
        if (ports.count(port) != 0) drops += std::strtod(last.c_str(), nullptr);
    }
    return drops;
}

// The five UDP ports of a KMALL driver on base port p (KmallConnections.h).
std::set<std::uint16_t> DriverPorts(std::uint16_t p) {
    std::set<std::uint16_t> ports;
    for (const int offset : {0, 1, 2, 100, 101}) ports.insert(static_cast<std::uint16_t>(p + offset));
    return ports;
}

// The events the driver's provider queues said they dropped ("event queue
// full: N events (...) dropped") in the logs below `folder`.
double QueueDrops(const std::string& folder) {
    double dropped = 0.0;
    std::error_code error;
    constexpr const char* kSaid = "event queue full: ";
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file() || it->path().extension() != ".log") continue;
        std::ifstream in(it->path());
        std::string line;
        while (std::getline(in, line))
            for (std::size_t at = line.find(kSaid); at != std::string::npos; at = line.find(kSaid, at + 1))
                dropped += std::strtod(line.c_str() + at + std::strlen(kSaid), nullptr);
    }
    return dropped;
}

// The datagrams the simulator's summary line says it did not send ("..., N lost").
std::uint32_t NotSent(const std::string& summary) {
    const std::size_t at = summary.find(" corrupted, ");
    return at == std::string::npos ? 0u : static_cast<std::uint32_t>(std::strtoul(summary.c_str() + at + 12, nullptr, 10));
}

// Calls `take` with each record a ring block holds, oldest first.
template <typename Take>
void ForEachRingRecord(const Orv::MultiIPCBuffer& b, int index, Take take) {
    const int capacity = static_cast<int>(b.GetRingCapacity(index));
    const int held = std::min<int>(b.GetRecordCount(index), capacity);
    const int oldest = held < capacity ? 0 : b.GetWriteIndex(index);
    for (int k = 0; k < held; ++k) take(b.GetRecordPointer(index, (oldest + k) % capacity));
}

// The ping numbers one ring showed, and those missing between two of its
// records that followed each other at one read (pings are numbered from 0
// up by the simulator).
class RingPings {
public:
    // One read's ping numbers, oldest first.
    void Read(const std::vector<std::int32_t>& pings) {
        for (std::size_t k = 0; k < pings.size(); ++k) {
            seen_.insert(pings[k]);
            if (k == 0) continue;
            for (std::int32_t p = pings[k - 1] + 1; p < pings[k]; ++p) between_.insert(p);
        }
    }
    bool Fresh(std::int32_t ping) const { return seen_.count(ping) == 0; }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(seen_.size()); }
    // Of `played` pings: missing between neighbours, and the last one when missing.
    std::uint32_t LostInDriver(std::uint32_t played) const {
        std::uint32_t lost = 0;
        for (const std::int32_t p : between_) lost += seen_.count(p) == 0 ? 1 : 0;
        if (played > 0 && seen_.count(static_cast<std::int32_t>(played - 1)) == 0 &&
            between_.count(static_cast<std::int32_t>(played - 1)) == 0)
            ++lost;
        return lost;
    }

private:
    std::set<std::int32_t> seen_;
    std::set<std::int32_t> between_;
};

// The ping numbers of block 55 that were not seen before.
class PingReader {
public:
    void Read(const CIpcBuffer& output) {
        const Orv::MultiIPCBuffer& b = output.Buffer();
        const int index = b.FindBlock(CDrvInputMultibeamX::kBlockType);
        if (index >= b.GetBlockCount()) return;
        int fresh = 0;
        read_.clear();
        ForEachRingRecord(b, index, [&](const std::uint8_t* record) {
            MultibeamPingHeader h{};
            std::memcpy(&h, record, sizeof h);
            if (h.time.wYear == 0) return;
            read_.push_back(h.pingNumber);
            if (!pings_.Fresh(h.pingNumber)) return;
            ++fresh;
            const double t = Seconds(h.time);
            if (t < first_) {
                first_ = t;
                firstPing_ = h.pingNumber;
            }
            if (t > last_) {
                last_ = t;
                lastPing_ = h.pingNumber;
            }
        });
        pings_.Read(read_);
        if (read_.size() > 1 && fresh == static_cast<int>(b.GetRingCapacity(index))) ++overruns_;
        ReadWaterColumn(b);
    }
    // The #MWC records of the water-column block (110) not seen before.
    void ReadWaterColumn(const Orv::MultiIPCBuffer& b) {
        const int index = b.FindBlock(CDrvInputRaw::kBlockTypeWaterColumn);
        if (index >= b.GetBlockCount()) return;
        int fresh = 0;
        read_.clear();
        ForEachRingRecord(b, index, [&](const std::uint8_t* record) {
            RawRecordHeader h{};
            std::memcpy(&h, record, sizeof h);
            if (h.packetType != Orv::Decode::Kongsberg::KMALL::Translation::kPacketTypeMwc) return;
            read_.push_back(h.pingNumber);
            if (!mwc_.Fresh(h.pingNumber)) return;
            ++fresh;
            mwcBytes_ += h.dataSize;
        });
        mwc_.Read(read_);
        if (read_.size() > 1 && fresh == static_cast<int>(b.GetRingCapacity(index))) ++overruns_;
    }
    std::uint32_t Count() const { return pings_.Count(); }
    std::uint32_t MwcCount() const { return mwc_.Count(); }
    const RingPings& Pings() const { return pings_; }
    const RingPings& Mwc() const { return mwc_; }
    double MwcBytes() const { return mwcBytes_; }
    std::uint32_t Overruns() const { return overruns_; }
    double Span() const { return Count() > 1 ? last_ - first_ : 0.0; }
    // Pings a second between the first and the last seen, by the ping
    // numbers (the simulator counts up from 0): pings the reader missed
    // between them count too.
    double Rate() const { return Span() > 0 ? (lastPing_ - firstPing_) / Span() : 0.0; }

private:
    RingPings pings_;
    RingPings mwc_;
    std::vector<std::int32_t> read_;
    double mwcBytes_ = 0.0;
    std::uint32_t overruns_ = 0;
    double first_ = 1e30, last_ = -1e30;
    double firstPing_ = 0.0, lastPing_ = 0.0;
};

// Calls `read` with the /proc folder of each of a process's threads and its id.
template <typename Read>
void ForEachTask(pid_t pid, Read read) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* e = readdir(dir))
            if (e->d_name[0] != '.') read(tasks + "/" + e->d_name, std::string(e->d_name));
        closedir(dir);
    }
}

// The CPU time of one of a process's threads, or of all of them (tid 0), in
// seconds, from the scheduler's nanosecond counts (the clock ticks of
// /proc/<pid>/stat are too coarse for an idle process).
double ProcessRunSeconds(pid_t pid, pid_t tid = 0) {
    double total = 0.0;
    ForEachTask(pid, [&](const std::string& task, const std::string& id) {
        if (tid != 0 && std::to_string(tid) != id) return;
        std::ifstream in(task + "/schedstat");
        double ns = 0.0;
        if (in >> ns) total += ns / 1e9;
    });
    return total;
}

// The context switches of one of a process's threads, or of all of them
// (tid 0): the voluntary ones (wake-ups) alone, or all.
double ContextSwitches(pid_t pid, pid_t tid, bool involuntaryToo) {
    double total = 0.0;
    ForEachTask(pid, [&](const std::string& task, const std::string& id) {
        if (tid != 0 && std::to_string(tid) != id) return;
        std::ifstream in(task + "/status");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stod(line.substr(24));
            if (involuntaryToo && line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stod(line.substr(27));
        }
    });
    return total;
}
double WakeUps(pid_t pid, pid_t tid) { return ContextSwitches(pid, tid, false); }

// mwcSamples: samples per #MWC beam, 0 for pings without water column.
Trial RunTrial(double rate, std::uint32_t mwcSamples) {
    Trial trial;
    trial.rateAsked = rate;
    trial.pings = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(rate * kTrialSeconds), kMinPings, kMaxPings);
    trial.mwcExpected = mwcSamples ? trial.pings : 0;
    try {
        HostOptionsKmall options;
        options.linkIndex = 90;
        KmallHost host(DriverExe(), options);
        if (!host.Start(kCommandMs, trial.error)) return trial;
        CIpcEvent update("EVT_MBE_UPDATE_" + host.SystemName());
        CIpcBuffer output(host.Host().OutputBufferName(), CIpcBuffer::kReader);
        const pid_t driver = static_cast<pid_t>(host.Host().Link().GetProcessId());
        PingReader reader;
        const auto read = [&] {
            if (!output.Lock()) return;
            reader.Read(output);
            output.Unlock();
        };

        PlayOptions play;
        play.pings = trial.pings;
        play.rate = rate;
        play.beams = kBeams;
        play.mwcSamples = mwcSamples;
        play.delay = 0.2;
        const std::set<std::uint16_t> ports = DriverPorts(host.Port());
        const ChangeCounts changesBefore = ReadChangeCounts(output);
        const double cpuBefore = ProcessRunSeconds(driver);
        const double threadCpuBefore = ProcessRunSeconds(driver, driver);
        const double wakeUpsBefore = ContextSwitches(driver, 0, false);
        const double switchesBefore = ContextSwitches(driver, 0, true);
        const double threadSwitchesBefore = ContextSwitches(driver, driver, true);
        const double dropsBefore = SocketDrops(ports);
        const auto start = Clock::now();
        {
            Subprocess sim(DeviceSimCommand(DeviceSimExe(), host.Port(), play), true);
            // Read after every update event and on every time-out as well:
            // the water-column ring holds only ten records, and events that
            // come close together are seen as one.
            while (sim.Running()) {
                if (update.Wait(10) == 0) update.Reset();
                read();
            }
            const std::optional<int> exit = sim.Wait(0);
            trial.simulatorOk = exit == 0;
            trial.notSent = NotSent(sim.Output());
            if (!trial.simulatorOk)
                trial.simulatorText = "orv-device-sim ended with " + (exit ? std::to_string(*exit) : "none") + ": " +
                                      sim.Output();
        }
        // The last pings may still be in the driver.
        auto quietSince = Clock::now();
        while (Clock::now() - quietSince < std::chrono::milliseconds(300)) {
            const std::uint32_t before = reader.Count();
            if (update.Wait(50) == 0) update.Reset();
            read();
            if (reader.Count() != before) quietSince = Clock::now();
        }
        trial.playSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        trial.cpuSeconds = ProcessRunSeconds(driver) - cpuBefore;
        trial.threadCpuSeconds = ProcessRunSeconds(driver, driver) - threadCpuBefore;
        trial.wakeUps = ContextSwitches(driver, 0, false) - wakeUpsBefore;
        trial.switches = ContextSwitches(driver, 0, true) - switchesBefore;
        trial.threadSwitches = ContextSwitches(driver, driver, true) - threadSwitchesBefore;
        trial.socketDrops = SocketDrops(ports) - dropsBefore;
        const ChangeCounts changesAfter = ReadChangeCounts(output);
        trial.pingsWritten = RecordsWritten(changesBefore.pings, changesAfter.pings);
        trial.mwcWritten = trial.mwcExpected ? RecordsWritten(changesBefore.mwc, changesAfter.mwc) : 0;
        trial.received = reader.Count();
        trial.mwcReceived = reader.MwcCount();
        trial.mwcBytes = reader.MwcBytes();
        trial.readerOverruns = reader.Overruns();
        trial.driverLostPings = reader.Pings().LostInDriver(trial.pings);
        trial.driverLostMwc = trial.mwcExpected ? reader.Mwc().LostInDriver(trial.mwcExpected) : 0;
        trial.reachedRate = reader.Rate();
        trial.driverOk = host.Finish(kCommandMs) == 0;
        trial.queueDrops = QueueDrops(host.Folder());
    } catch (const std::exception& e) {
        trial.error = e.what();
    }
    return trial;
}

void Report(benchmark::State& state, const Trial& t) {
    state.counters["rate_asked"] = t.rateAsked;
    state.counters["rate_reached"] = t.reachedRate;
    state.counters["pings"] = t.pings;
    // Lost: played but never written by the driver; unseen: written, but
    // gone from the ring before the reader came to it.
    state.counters["lost"] = static_cast<double>(t.pings) - t.pingsWritten;
    state.counters["unseen_by_reader"] = static_cast<double>(t.pingsWritten) - t.received;
    state.counters["reader_overruns"] = t.readerOverruns;
    state.counters["lost_in_driver"] = t.driverLostPings;
    state.counters["socket_drops"] = t.socketDrops;
    state.counters["queue_drops"] = t.queueDrops;
    state.counters["simulator_not_sent"] = t.notSent;
    state.counters["driver_cpu_percent"] = t.playSeconds > 0 ? 100.0 * t.cpuSeconds / t.playSeconds : 0.0;
    const double perPing = t.pingsWritten ? 1.0 / t.pingsWritten : 0.0;
    state.counters["driver_cpu_us_per_ping"] = 1e6 * t.cpuSeconds * perPing;
    state.counters["driver_thread_cpu_us_per_ping"] = 1e6 * t.threadCpuSeconds * perPing;
    state.counters["driver_thread_ctx_switches_per_ping"] = t.threadSwitches * perPing;
    state.counters["wakeups_per_ping"] = t.wakeUps * perPing;
    state.counters["ctx_switches_per_ping"] = t.switches * perPing;
    if (t.mwcExpected) {
        state.counters["mwc_lost"] = static_cast<double>(t.mwcExpected) - t.mwcWritten;
        state.counters["mwc_lost_in_driver"] = t.driverLostMwc;
        state.counters["mwc_unseen_by_reader"] = static_cast<double>(t.mwcWritten) - t.mwcReceived;
        state.counters["mwc_bytes_per_ping"] = t.mwcReceived ? t.mwcBytes / t.mwcReceived : 0.0;
        state.counters["mwc_mb_per_s"] = t.mwcReceived ? t.reachedRate * t.mwcBytes / t.mwcReceived / 1e6 : 0.0;
    }
    if (!t.error.empty()) state.SkipWithError(t.error.c_str());
    else if (!t.simulatorOk) state.SkipWithError(t.simulatorText.c_str());
    else if (!t.driverOk) state.SkipWithError("orv-driver did not end with 0");
}

// One trial at the rate of the argument.
void BM_KmallPingsAtRate(benchmark::State& state) {
    Trial t;
    for (auto _ : state) t = RunTrial(static_cast<double>(state.range(0)), 0);
    Report(state, t);
}
BENCHMARK(BM_KmallPingsAtRate)->Arg(20)->Arg(200)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One trial with water column at the rate of the argument: where a search
// stops, its losses say which side lost (the kernel's drops, the pings and
// #MWC missing from the rings, reads that found a ring overrun). 1300 pings a
// second are about 210 MB/s of #MWC.
void BM_KmallWaterColumnAtRate(benchmark::State& state) {
    Trial t;
    for (auto _ : state) t = RunTrial(static_cast<double>(state.range(0)), kMwcSamples);
    Report(state, t);
}
BENCHMARK(BM_KmallWaterColumnAtRate)->Arg(200)->Arg(400)->Arg(1300)->Iterations(1)->Unit(benchmark::kMillisecond);

// The highest rate without loss: doubling from 50 pings per second until a
// trial loses pings, then halving the step between the last rate without
// loss and the first with it. A trial is lossless when the driver wrote
// every ping (and #MWC) played into its ring, by the blocks' change counts;
// what the reader did not come to see is counted beside it (unseen_by_reader)
// but decides nothing. When the pings reach block 55 well below the rate
// asked, the simulator cannot play faster on this machine: the search stops
// there (simulator_limited 1) and what it found is a lower bound. The
// counters are those of the best trial; highest_lossless_rate is the rate at
// which its pings reached block 55, and the label names the first lossy rate
// asked and the side that lost there (simulator, kernel, provider queue,
// driver; reader only for the reader's own misses, which never end a
// search).
void HighestLosslessRate(benchmark::State& state, std::uint32_t mwcSamples) {
    // Far beyond any rate a machine plays: only a guard against a search
    // that never stops.
    constexpr double kSearchGuard = 50.0 * 65536.0;
    Trial best;
    Trial firstLossy;
    int trials = 0;
    bool limited = false;
    for (auto _ : state) {
        double good = 0.0, bad = 0.0;
        for (double rate = 50.0; rate <= kSearchGuard; rate *= 2.0) {
            const Trial t = RunTrial(rate, mwcSamples);
            ++trials;
            if (!t.error.empty() || !t.simulatorOk || !t.driverOk) {
                best = t;
                break;
            }
            if (!t.DriverLossless()) {
                bad = rate;
                firstLossy = t;
                // Reported when no rate was lossless: its losses say why.
                if (good == 0.0) best = t;
                break;
            }
            good = rate;
            best = t;
            if (t.reachedRate < 0.8 * rate) {
                limited = true;
                break;
            }
        }
        for (int step = 0; step < 3 && good > 0.0 && bad > 0.0; ++step) {
            const double rate = std::round((good + bad) / 2.0);
            const Trial t = RunTrial(rate, mwcSamples);
            ++trials;
            if (t.DriverLossless()) {
                good = rate;
                best = t;
            } else {
                bad = rate;
                firstLossy = t;
            }
        }
        state.counters["highest_lossless_rate"] = best.DriverLossless() ? best.reachedRate : 0.0;
        state.counters["first_lossy_rate_asked"] = bad;
    }
    state.counters["simulator_limited"] = limited ? 1 : 0;
    state.counters["trials"] = trials;
    if (firstLossy.rateAsked > 0.0) {
        const std::string label = "first lossy at " + std::to_string(static_cast<long>(firstLossy.rateAsked)) +
                                  "/s: " + firstLossy.LossSide() + " (played " + std::to_string(firstLossy.pings) +
                                  ", written " + std::to_string(firstLossy.pingsWritten) +
                                  (firstLossy.mwcExpected ? ", #MWC written " + std::to_string(firstLossy.mwcWritten)
                                                          : std::string()) +
                                  ", socket drops " + std::to_string(static_cast<long>(firstLossy.socketDrops)) +
                                  ", queue drops " + std::to_string(static_cast<long>(firstLossy.queueDrops)) + ")";
        state.SetLabel(label);
        std::fprintf(stderr, "%s\n", label.c_str());
    }
    Report(state, best);
}

// The driver's cost while no data comes: CPU over kIdleSeconds after it was
// set up, in per cent of one core and per wake-up of its driver thread (a
// pass of the command loop), with the wake-ups per second of that thread
// and of all the process's threads.
void BM_KmallDriverIdle(benchmark::State& state) {
    constexpr double kIdleSeconds = 5.0;
    double percent = 0.0;
    double mainWakeUps = 0.0;
    double allWakeUps = 0.0;
    std::string error;
    for (auto _ : state) {
        try {
            HostOptionsKmall options;
            options.linkIndex = 91;
            KmallHost host(DriverExe(), options);
            if (!host.Start(kCommandMs, error)) break;
            const pid_t driver = static_cast<pid_t>(host.Host().Link().GetProcessId());
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the set-up
            const double cpuBefore = ProcessRunSeconds(driver);
            const double mainBefore = WakeUps(driver, driver);
            const double allBefore = WakeUps(driver, 0);
            const auto start = Clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
            const double cpu = ProcessRunSeconds(driver) - cpuBefore;
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            percent = 100.0 * cpu / seconds;
            mainWakeUps = (WakeUps(driver, driver) - mainBefore) / seconds;
            allWakeUps = (WakeUps(driver, 0) - allBefore) / seconds;
            if (host.Finish(kCommandMs) != 0) error = "orv-driver did not end with 0";
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    state.counters["driver_cpu_percent"] = percent;
    state.counters["driver_wakeups_per_s"] = mainWakeUps;
    state.counters["all_threads_wakeups_per_s"] = allWakeUps;
    state.counters["driver_cpu_us_per_wakeup"] = mainWakeUps > 0 ? percent / 100.0 * 1e6 / mainWakeUps : 0.0;
    if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_KmallDriverIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_KmallHighestLosslessRate(benchmark::State& state) { HighestLosslessRate(state, 0); }
BENCHMARK(BM_KmallHighestLosslessRate)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same search with an #MWC of 512 beams and kMwcSamples samples per beam
// in every ping.
void BM_KmallWaterColumnHighestLosslessRate(benchmark::State& state) { HighestLosslessRate(state, kMwcSamples); }
BENCHMARK(BM_KmallWaterColumnHighestLosslessRate)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
