// The KMALL handler end to end: this process plays the host (the host
// simulator's library) and the processing units (loopback UDP and TCP
// sockets sending datagrams of the KMALL builder) for the real orv-driver.

#include "devices/kmall/translation/Decoders.h"
#include "driver/channels/MultibeamChannel.h"
#include "driver/channels/ObservationRecords.h"
#include "driver/channels/PositionChannel.h"
#include "driver/channels/RawDataChannel.h"
#include "driver/core/DriverRecords.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/MultiIPCBuffer.h"
#include "foundation/time/OrvTimeConversions.h"
#include "foundation/settings/OrvRegistry.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDef.h"
#include "project/header/DriverSettings.h"
#include "project/header/HdrList.h"
#include "tests/platform/CrossProcess.h"
#include "tests/support/DriverHostTest.h"
#include "tools/device_sim/lib/DeviceSim.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"
#include "tools/kmall_builder/KmallBuilder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Orv::HostSim;
using namespace Orv::HostLink;
using namespace Orv::Tools::KmallBuilder;
using Orv::Project::SetFieldText;

namespace {

// The datagrams' bytes (records are Orv::HostSim::Bytes of a record).
using Orv::Tools::KmallBuilder::Bytes;

// A wait returns as soon as its condition holds, so the long limit costs time in failing runs
// alone.
constexpr std::uint32_t kWaitMs = 20000;  // for what must happen, on a loaded machine
// The definitions, the record of block 19 and the driver setting of the TCP test are all built
// with this one id; change it in one place and they stay in agreement.
constexpr std::int32_t kSystemId = 4;

// The last argument carries the process id modulo 100000, so that test processes running side by
// side normally differ in it: process 1234567 passes "KM34567".
sObsDef ObsDef(std::int32_t id, std::int32_t type, const std::string& slot, const std::string& name) {
    sObsDef d = ObsDefinition(id, kSystemId, type, slot, "KM" + std::to_string(::getpid() % 100000));
    d.velocity = 1490.0;
    SetFieldText(d.name, name);
    return d;
}

// The definitions carry the names the decoders give their channels:
// multibeam and raw data "1" (receive transducer 0), position "0", motion
// none; the heading's slot id is written by the driver.
std::vector<sObsDef> Definitions() {
    // Latitude, longitude and height share slot "0" because one position record carries them
    // together; pitch, roll and heave likewise share the empty slot of the motion channel.
    return {ObsDef(1, 54, "1", "Multibeam"), ObsDef(2, 30, "0", "Latitude"),  ObsDef(3, 31, "0", "Longitude"),
            ObsDef(4, 32, "0", "Height"),    ObsDef(5, 46, "", "Pitch"),      ObsDef(6, 47, "", "Roll"),
            ObsDef(7, 48, "", "Heave"),      ObsDef(8, 11, "HDG", "Heading"), ObsDef(9, 63, "1", "Raw MRZ"),
            ObsDef(10, 110, "", "Clock")};
}

// Packs one setting into a fixed-size record at the offsets the driver reads. The record starts as
// zeros, so a text shorter than its field ends in a zero byte. The copies take the whole text, so
// name and value must each be shorter than their field.
std::vector<std::uint8_t> DriverSetting(std::int32_t system, const std::string& name, const std::string& value) {
    std::vector<std::uint8_t> record(kDriverSettingRecordSize, 0);
    std::memcpy(record.data() + kDriverSettingSystemOffset, &system, 4);
    std::memcpy(record.data() + kDriverSettingNameOffset, name.data(), name.size());
    std::memcpy(record.data() + kDriverSettingValueOffset, value.data(), value.size());
    return record;
}

// Tests a port by binding a throwaway socket to it. SO_REUSEADDR is not set, so a port another
// socket holds counts as taken. The answer holds for this moment: the probe is closed again before
// the return and reserves nothing.
bool CanBind(int type, const char* address, std::uint16_t port) {
    const int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// A base port p whose p, p+1, p+2, p+100 and p+101 are free now.
std::uint16_t FreeBasePort(int type) {
    // Gives up after 200 candidates rather than searching for ever on a machine with few free
    // ports.
    for (int attempt = 0; attempt < 200; ++attempt) {
        // The process id picks the starting point, so that parallel test processes begin their
        // search apart, and each attempt moves on by 997. For process 1000 the first try is 20000
        // + 131000 % 40000 = 31000 and the second 31997. The base stays below 60000, so that p +
        // 101 still fits 16 bits.
        const std::uint16_t p =
            static_cast<std::uint16_t>(20000 + (static_cast<unsigned>(::getpid()) * 131u + attempt * 997u) % 40000u);
        bool free = true;
        for (int offset : {0, 1, 2, 100, 101})
            free = free && CanBind(type, "0.0.0.0", static_cast<std::uint16_t>(p + offset));
        if (free) return p;
    }
    // Zero means that no base was found; each test asserts against it before it starts the driver.
    return 0;
}

// Takes the port in host order and converts it. Port 0 leaves the choice to the kernel when the
// result is bound.
sockaddr_in Endpoint(const char* address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

// A processing unit sending UDP from a loopback address.
class UdpUnit {
public:
    // The unit binds to a given source address because the driver tells its own unit from a
    // stranger by the sender's address. The constructor cannot report a failure, so tests ask
    // Bound().
    explicit UdpUnit(const char* source) : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        // The source port is left to the kernel, so several units can exist at once, even on one
        // address.
        const sockaddr_in a = Endpoint(source, 0);
        bound_ = socket_ >= 0 && ::bind(socket_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    }
    ~UdpUnit() {
        if (socket_ >= 0) ::close(socket_);
    }
    // One call sends one packet. True means that the kernel took all its bytes, not that the
    // driver received them: a packet to a port nobody has bound yet is lost, which is why the
    // tests resend their first ping until it shows up.
    bool Send(const Bytes& bytes, std::uint16_t port) const {
        const sockaddr_in to = Endpoint("127.0.0.1", port);
        return ::sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(bytes.size());
    }
    bool Bound() const { return bound_; }

private:
    int socket_;
    // Stays false when the socket could not be created or the address could not be bound.
    bool bound_ = false;
};

// One listening TCP socket of a fake processing unit.
class TcpUnit {
public:
    // Listens from construction on. The kernel completes connections into the backlog before
    // Accept is called, so the driver can connect to several units in any order while the test
    // accepts them one by one.
    TcpUnit(const char* address, std::uint16_t port) : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // Without address reuse the bind could fail while closed connections on this port linger
        // in TIME_WAIT.
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in a = Endpoint(address, port);
        listening_ = ::bind(listener_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
                     ::listen(listener_, 4) == 0;
    }
    ~TcpUnit() {
        Drop();
        ::close(listener_);
    }
    bool Listening() const { return listening_; }
    // Accepts one connection within the time.
    bool Accept(int timeoutMs) {
        // Waiting in poll gives the accept a time limit; a plain accept on this blocking socket
        // would hang the test if the driver never connected.
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) return false;
        // The former connection is closed only once a new one is waiting, so a timeout leaves it
        // usable. The unit holds one connection at a time.
        Drop();
        connection_ = ::accept(listener_, nullptr, nullptr);
        return connection_ >= 0;
    }
    // MSG_NOSIGNAL turns a write to a connection the driver has closed into a false return;
    // otherwise SIGPIPE would end the test process. A partial send counts as failure too.
    bool Send(const std::uint8_t* data, std::size_t size) {
        return connection_ >= 0 && ::send(connection_, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    }
    bool Send(const Bytes& bytes) { return Send(bytes.data(), bytes.size()); }
    // Closes the connection but keeps the listener, so the driver can connect again. Setting -1
    // makes a second call harmless and makes Send fail until the next Accept.
    void Drop() {
        if (connection_ >= 0) ::close(connection_);
        connection_ = -1;
    }

private:
    int listener_;
    int connection_ = -1;
    bool listening_ = false;
};

// "$" + body + "*hh\r\n" with the sentence's checksum.
std::string Sentence(const std::string& body) {
    // The checksum is the XOR of the characters between "$" and "*". For the body "AB" it is 0x41
    // ^ 0x42 = 0x03, which gives "$AB*03" and the line end.
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    // The tail takes six bytes with its final zero: the star, two digits, CR, LF and the
    // terminator. The sum is an XOR of single bytes, so it never needs a third digit.
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// Wall clock time in whole seconds since 1970, so that the datagrams carry the time at which they
// are sent.
std::uint32_t NowSeconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// The header holds the current second, so two calls with the same arguments can differ in their
// bytes. A test that needs an exact repeat keeps the built datagram and sends it again.
Bytes MakeMrz(std::uint16_t pingCounter, std::size_t beams) {
    Mrz m;
    m.header.seconds = NowSeconds();
    m.common.pingCounter = pingCounter;
    m.soundings = MakeSoundings(beams);
    return Build(m);
}

// A copy of one ping, valid after the output buffer is let go. With no ping published the header
// stays zero and pingNumber reads 0, so the tests number their pings from 1 up to keep "nothing
// yet" distinct.
struct PingRead {
    std::int32_t count = 0;  // ring records
    MultibeamPingHeader header{};
    std::vector<MultibeamBeam> beams;
};

// Gives each test its own temporary folder, registry file and driver process. StartDriver brings
// the driver to the point where it opens its sockets, the readers copy published records out of
// its output buffer, the log helpers read what it wrote to the folder, and ExpectCleanExit ends
// it.
class KmallDriverTest : public ::testing::Test {
protected:
    KmallDriverTest() : watchdog_(240) {
        // mkdtemp writes the chosen name over the X characters, so the template must be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/orv_kmall_test_XXXXXX";
        if (mkdtemp(folder)) folder_ = folder;
        // Without a project the import folder is "Import" below the driver's
        // working folder (the test's folder); the heave logger needs it.
        std::filesystem::create_directories(folder_ + "/Import");
        // The driver's registry settings: logging with Info lines.
        registry_ = folder_ + "/registry.db";
        ::setenv("ORV_REGISTRY_PATH", registry_.c_str(), 1);
        // ORV_REGISTRY_PATH has to be set before this, so that the value goes to the test's own
        // file, the one whose path Start passes to the driver. The key ends in the driver name
        // that Blocks puts into the settings. Many waits look for log lines and depend on this log
        // level.
        CORVRegistry settings("orv-driver\\EM 2040", 2, 3);
        settings.Write("Log level", 2L);
    }
    ~KmallDriverTest() override {
        // The session goes first, before the folder in which its driver keeps its log and registry
        // is removed.
        host_.reset();
        // folder_ is empty when mkdtemp failed, and then there is nothing to remove. Setting
        // ORV_KMALL_KEEP to any value keeps the folder, for reading the logs after a failure.
        if (!folder_.empty() && !std::getenv("ORV_KMALL_KEEP")) std::filesystem::remove_all(folder_);
    }

    // Creates the session that the other helpers reach through host_. The word selects the
    // transport, KONGSBERG_KMALL_UDP or KONGSBERG_KMALL_TCP. The reference is valid until the next
    // Start or the end of the test.
    HostSession& Start(const char* word) {
        HostOptions options;
        options.driverCommandLine = {ORV_DRIVER_EXE, word};
        options.currentFolder = folder_;  // the driver's log file is written there
        options.environment = DriverEnvironment(folder_, registry_);
        host_ = std::make_unique<HostSession>(options);
        return *host_;
    }

    // Builds the configuration the driver reads at start. Start must have run, because the output
    // buffer's name is formed from the session's prefix.
    BlockDescription Blocks(std::uint16_t port, const std::array<std::uint8_t, 4>& address,
                            const std::vector<std::vector<std::uint8_t>>& driverSettings = {}) {
        BlockDescription blocks;
        blocks.AddSkeleton(DefaultOutputBufferName(host_->Prefix()));
        DriverSettingsRecord settings{};
        std::memcpy(settings.device0 + 8, address.data(), 4);
        settings.devicePort = port;
        // The same name ends the registry key and starts the name of the heave log file, so the
        // three have to change together.
        std::strcpy(settings.driverName, "EM 2040");
        blocks.Block(2).records[1] = Orv::HostSim::Bytes(settings);
        std::vector<std::vector<std::uint8_t>> obs;
        for (const sObsDef& d : Definitions()) obs.push_back(Orv::HostSim::Bytes(d));
        SetRecords(blocks, 4, sizeof(sObsDef), obs);
        // In each of these calls the stated record size and the length of the records handed over
        // must agree.
        SetRecords(blocks, 5, 128, {Zeros(128, 1), Zeros(128, 2)});
        SetRecords(blocks, 19, 776, {Zeros(776, kSystemId)});
        SetRecords(blocks, 20, 384, {Zeros(384, 6)});
        // The entries of block 23 can differ in length, so they are packed one after another into
        // a single byte string and handed over as one record of the total size. The record count
        // is then set by hand: one driver setting makes it 2, the fixed entry and the setting.
        std::vector<std::uint8_t> headers;
        AppendHeader(headers, 139, {0, 0, 0x90, 0x41});
        for (const auto& s : driverSettings) AppendHeader(headers, kHdrTypeDriverSetting, s);
        SetRecords(blocks, 23, static_cast<std::uint32_t>(headers.size()), {headers});
        // The count is that of the entries.
        blocks.Block(23).recordCount = 1 + static_cast<std::int32_t>(driverSettings.size());
        return blocks;
    }

    // The order matters: the session must exist before Blocks can use it, and the blocks must be
    // written before CMD_INIT. The answer to CMD_SETTINGS does not mean that the sockets are open,
    // so the tests wait for a log line or resend. An ASSERT that fails here leaves this helper but
    // not the calling test.
    void StartDriver(const char* word, std::uint16_t port, const std::array<std::uint8_t, 4>& address,
                     const std::vector<std::vector<std::uint8_t>>& driverSettings = {}) {
        HostSession& host = Start(word);
        host.WriteBlocks(Blocks(port, address, driverSettings));
        ASSERT_TRUE(host.Send(CMD_INIT, kWaitMs));
        ASSERT_TRUE(host.Send(CMD_SETTINGS, kWaitMs));
    }

    // Runs f on the driver's output buffer. The readers below copy what they need inside f and
    // keep no pointer into the buffer beyond it.
    template <typename F>
    void WithOutput(F f) {
        OrvTest::WithOutput(*host_, f);
    }
    std::int32_t RecordCount(std::int32_t type) {
        // Stays -1 while the block does not exist, which lets a caller poll for a block that is
        // yet to come.
        std::int32_t n = -1;
        WithOutput([&](CIpcBuffer& output) {
            const int index = BlockIndex(output, type);
            if (index >= 0) n = output.Buffer().GetRecordCount(index);
        });
        return n;
    }
    // Accepts more records than asked for. A test that wants an exact number has to compare the
    // count itself afterwards.
    bool WaitForRecords(std::int32_t type, std::int32_t count) {
        return OrvTest::WaitUntil([&] { return RecordCount(type) >= count; }, std::chrono::milliseconds(kWaitMs));
    }
    // Copies the newest record of the multibeam ring. A block that does not exist is a test
    // failure here, unlike in RecordCount; the ASSERT leaves just the lambda, and the caller gets
    // an empty PingRead.
    PingRead NewestPing() {
        PingRead read;
        WithOutput([&](CIpcBuffer& output) {
            const int index = BlockIndex(output, CDrvInputMultibeamX::kBlockType);
            ASSERT_GE(index, 0);
            const Orv::MultiIPCBuffer& b = output.Buffer();
            read.count = b.GetRecordCount(index);
            // An empty ring has no newest record to point at, so the zero header is returned.
            if (read.count < 1) return;
            const std::uint8_t* record = b.GetRecordPointer(index, b.GetNewestRecordIndex(index));
            std::memcpy(&read.header, record, sizeof read.header);
            // A record is the header followed directly by its beams. A negative count is raised to
            // 0, since the cast would otherwise turn it into a huge size for the resize.
            const auto beams = static_cast<std::size_t>(std::max(read.header.beamCount, 0));
            read.beams.resize(beams);
            if (beams) std::memcpy(read.beams.data(), record + sizeof read.header, beams * sizeof(MultibeamBeam));
        });
        return read;
    }
    // The ping numbers the ring of block 55 holds.
    std::set<std::int32_t> HeldPings() {
        std::set<std::int32_t> pings;
        WithOutput([&](CIpcBuffer& output) {
            const int index = BlockIndex(output, CDrvInputMultibeamX::kBlockType);
            if (index < 0) return;
            const Orv::MultiIPCBuffer& b = output.Buffer();
            // The record count can run past what the ring holds, so it is limited to the capacity:
            // a count of 151 in a ring of 100 slots means 100 slots to read. The set sorts the
            // numbers, so the slot at which the ring wrapped does not matter.
            const int held = std::min<int>(b.GetRecordCount(index), static_cast<int>(b.GetRingCapacity(index)));
            for (int r = 0; r < held; ++r) {
                MultibeamPingHeader h{};
                std::memcpy(&h, b.GetRecordPointer(index, r), sizeof h);
                pings.insert(h.pingNumber);
            }
        });
        return pings;
    }
    // The records of the motion ring block (49), in slot order.
    std::vector<VruObsRecord> MotionRing() {
        // Copies the block from its first slot in one piece. Slot order is time order only until
        // the ring wraps, and the count is not limited to the capacity as in HeldPings, so the
        // caller must send no more samples than the ring holds.
        std::vector<VruObsRecord> records;
        WithOutput([&](CIpcBuffer& output) {
            const int index = BlockIndex(output, 49);
            if (index < 0) return;
            const Orv::MultiIPCBuffer& b = output.Buffer();
            records.resize(static_cast<std::size_t>(std::max(b.GetRecordCount(index), 0)));
            if (!records.empty()) std::memcpy(records.data(), b.GetBlockData(index), records.size() * sizeof(VruObsRecord));
        });
        return records;
    }
    // Counts matches that do not overlap, in a fresh reading of the logs. The part must not be
    // empty, or the search would never move on.
    std::size_t LogCount(const std::string& part) {
        const std::string logs = Logs();
        std::size_t n = 0;
        for (auto at = logs.find(part); at != std::string::npos; at = logs.find(part, at + part.size())) ++n;
        return n;
    }
    // Sends the datagram until it is published as the newest ping.
    void SendFirstPing(const UdpUnit& unit, std::uint16_t port, std::uint16_t ping) {
        // Built once, so every resend is byte for byte the same. The driver drops repeats of a
        // recent datagram, so the ping enters the ring once however often it is sent.
        const Bytes mrz = MakeMrz(ping, 20);
        ASSERT_TRUE(OrvTest::WaitUntil(
            [&] {
                unit.Send(mrz, port);
                // Half a second per round gives the driver time to publish before the datagram is
                // sent again.
                return OrvTest::WaitUntil([&] { return NewestPing().header.pingNumber == ping; },
                                          std::chrono::milliseconds(500));
            },
            std::chrono::milliseconds(kWaitMs)));
    }

    // Every log file the driver wrote below the test's folder.
    std::string Logs() {
        std::string all;
        // The error code keeps the walk itself from throwing when the driver changes the folder
        // meanwhile. An error ends the walk with the text read so far, and a polling caller simply
        // reads again. The order of several log files in the result is that of the directory.
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(folder_, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (error) break;
            if (!it->is_regular_file() || it->path().extension() != ".log") continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            all += text.str();
        }
        return all;
    }
    // Files below the test's folder whose name starts and ends so.
    std::vector<std::string> FindFiles(const std::string& start, const std::string& end) {
        std::vector<std::string> found;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(folder_, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (error) break;
            const std::string name = it->path().filename().string();
            // rfind from position 0 tests for the start without searching further. The length
            // check must come before the compare: for a name shorter than the ending, the
            // subtraction would wrap round to a huge position.
            if (it->is_regular_file() && name.rfind(start, 0) == 0 && name.size() >= end.size() &&
                name.compare(name.size() - end.size(), end.size(), end) == 0)
                found.push_back(it->path().string());
        }
        return found;
    }
    // Searches everything written so far, so a line logged before the call counts as well.
    bool WaitForLog(const std::string& part) {
        return OrvTest::WaitUntil([&] { return Logs().find(part) != std::string::npos; },
                                  std::chrono::milliseconds(kWaitMs));
    }
    // Ends a test: the driver must answer CMD_EXIT and then leave with code 0. Both are EXPECT
    // checks, so a refused command still shows what the process did. The output buffer is not read
    // after this.
    void ExpectCleanExit() {
        EXPECT_TRUE(host_->Send(CMD_EXIT, kWaitMs));
        EXPECT_EQ(host_->Link().WaitForExit(kWaitMs), std::optional<int>(0));
    }

    // Members are destroyed in reverse order, so the watchdog, declared first, outlasts the
    // session and covers its shutdown.
    OrvTest::Watchdog watchdog_;
    std::string folder_;
    std::string registry_;
    // Null until Start; the buffer readers and ExpectCleanExit use it unchecked.
    std::unique_ptr<HostSession> host_;
};

// Follows each kind of datagram to its block. Over UDP the pings go to the base port, and
// attitude, clock and position to the base port plus 2. The steps build on one another, since the
// checks for "no new data" must run before the first good position is sent.
TEST_F(KmallDriverTest, UdpPingsPositionsAttitudeAndRawDataReachTheirBlocks) {
    const std::uint16_t port = FreeBasePort(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    StartDriver("KONGSBERG_KMALL_UDP", port, {127, 0, 0, 1});
    ASSERT_TRUE(WaitForLog("Opening sockets")) << Logs();
    UdpUnit unit("127.0.0.1");
    ASSERT_TRUE(unit.Bound());
    // The set-up may still be binding: send until the first ping is there.
    host_->Link().ResetEvent(kUpdateReady);
    // Built outside the loop so that the resends are exact repeats, which the driver drops; that
    // is why the count below can be exactly 1.
    const Bytes mrz = MakeMrz(42, 300);
    ASSERT_TRUE(OrvTest::WaitUntil(
        [&] {
            unit.Send(mrz, port);
            return OrvTest::WaitUntil([&] { return NewestPing().count >= 1; }, std::chrono::milliseconds(500));
        },
        std::chrono::milliseconds(kWaitMs)));

    const PingRead ping = NewestPing();
    EXPECT_EQ(ping.count, 1);
    EXPECT_EQ(ping.header.pingNumber, 42);
    ASSERT_EQ(ping.header.beamCount, 300);
    // MakeSoundings gives the same values for the same number of beams, so this is what the ping
    // was built from.
    const auto soundings = MakeSoundings(300);
    for (std::size_t i : {std::size_t(0), std::size_t(150), std::size_t(299)}) {
        // v8 is half the two-way travel time in units of 0.1 ms: 0.2 s there and back gives 0.1 *
        // 10000 = 1000. The beam angle changes its sign, and v44 is the beam's index from 0.
        // First, middle and last beam stand for the rest.
        EXPECT_NEAR(ping.beams[i].v8, soundings[i].twoWayTravelTime * 0.5 * 10000.0, 1e-3) << i;
        EXPECT_NEAR(ping.beams[i].v24, -soundings[i].beamAngleReRx, 1e-4) << i;
        EXPECT_EQ(ping.beams[i].v44, static_cast<std::int32_t>(i));
    }
    // The raw #MRZ beside it.
    ASSERT_TRUE(WaitForRecords(CDrvInputRaw::kBlockTypeRaw, 1));
    WithOutput([&](CIpcBuffer& output) {
        const int index = BlockIndex(output, CDrvInputRaw::kBlockTypeRaw);
        const Orv::MultiIPCBuffer& b = output.Buffer();
        RawRecordHeader h{};
        std::memcpy(&h, b.GetRecordPointer(index, b.GetNewestRecordIndex(index)), sizeof h);
        EXPECT_EQ(h.packetType, 10214);
        EXPECT_EQ(h.manufacturerId, 2);
        // The stated data size is that of the whole datagram, its length fields included.
        EXPECT_EQ(h.dataSize, static_cast<std::int32_t>(mrz.size()));
    });
    // Pings alone report no new data.
    EXPECT_FALSE(host_->Link().IsEventSignalled(kUpdateReady, 200));

    // Attitude and heading from #SKM on the "Other" port.
    Skm skm;
    skm.header.seconds = NowSeconds();
    // Five samples, so that there is a last heading to tell from the earlier ones.
    skm.samples = MakeSamples(5, NowSeconds());
    ASSERT_TRUE(unit.Send(Build(skm), static_cast<std::uint16_t>(port + 2)));
    ASSERT_TRUE(WaitForRecords(40, 1));
    ASSERT_TRUE(WaitForRecords(11, 1));
    // The samples of one datagram reach the record one after another: the
    // last one's heading is the one that stays.
    double heading = 0.0;
    // The record may still show an earlier sample when it is first read, so the value is polled
    // instead of compared once.
    EXPECT_TRUE(OrvTest::WaitUntil(
        [&] {
            WithOutput([&](CIpcBuffer& output) {
                const int index = BlockIndex(output, 11);
                NavObsRecord r{};
                std::memcpy(&r, output.Buffer().GetRecordPointer(index, 0), sizeof r);
                heading = r.value;
            });
            return std::abs(heading - skm.samples.back().heading) <= 1e-3;
        },
        std::chrono::milliseconds(kWaitMs)))
        << heading << " against " << skm.samples.back().heading;
    // Attitude and heading must not raise the event either; the position further down is what
    // does.
    EXPECT_FALSE(host_->Link().IsEventSignalled(kUpdateReady, 200));
    // The samples' delayed heave goes to the text log of the import folder.
    EXPECT_TRUE(OrvTest::WaitUntil([&] { return !FindFiles("EM 2040 (", ".txt").empty(); },
                                   std::chrono::milliseconds(kWaitMs)));

    // A clock datagram becomes a time tag.
    Scl scl;
    scl.header.seconds = NowSeconds();
    scl.clockText = "$ZDA clock";
    ASSERT_TRUE(unit.Send(Build(scl), static_cast<std::uint16_t>(port + 2)));
    EXPECT_TRUE(WaitForRecords(115, 1));

    // A GGA without a fix publishes nothing (it would read as 0/0 with its
    // quality), whether the fields are empty or the sentence stops at its time.
    for (const char* noFix : {"GPGGA,223202.28,,,,,4,14,0.8,12.345,M,47.250,M,,", "GPGGA,223202.28"}) {
        Spo empty;
        empty.header.seconds = NowSeconds();
        // Sentence adds a correct checksum, so these are turned down for what they lack and not as
        // damaged text.
        empty.positionText = Sentence(noFix);
        ASSERT_TRUE(unit.Send(Build(empty), static_cast<std::uint16_t>(port + 2)));
        EXPECT_FALSE(host_->WaitForUpdate(1000)) << noFix;
    }

    // A position fills block 35 and makes the pass report new data.
    Spo spo;
    spo.header.seconds = NowSeconds();
    spo.latitude = 59.91;
    spo.longitude = 10.75;
    // The text and the numeric fields state the same place: 5954.6000 is 59 + 54.6 / 60 = 59.91
    // degrees and 01045.0000 is 10 + 45 / 60 = 10.75 degrees. Change one and the other must
    // follow.
    spo.positionText = Sentence("GPGGA,120000.00,5954.6000,N,01045.0000,E,1,12,0.9,10.0,M,40.0,M,,");
    ASSERT_TRUE(unit.Send(Build(spo), static_cast<std::uint16_t>(port + 2)));
    ASSERT_TRUE(host_->WaitForUpdate(kWaitMs));
    WithOutput([&](CIpcBuffer& output) {
        const int index = BlockIndex(output, 35);
        ASSERT_GE(index, 0);
        ASSERT_GE(output.Buffer().GetRecordCount(index), 1);
        PosObsRecord r{};
        std::memcpy(&r, output.Buffer().GetRecordPointer(index, 0), sizeof r);
        EXPECT_NEAR(r.latitude, 59.91, 1e-6);
        EXPECT_NEAR(r.longitude, 10.75, 1e-6);
    });
    ExpectCleanExit();

    // The receive buffer size is written back for editing.
    CORVRegistry settings("orv-driver\\EM 2040", 2, 3);
    // Starts at 0 so that a failed read cannot pass the comparison. The driver has exited by now,
    // so its write has happened.
    std::uint32_t size = 0;
    EXPECT_TRUE(settings.Read("ReceiveBufferSize", size, 1u));
    EXPECT_EQ(size, 262144u);
}

// Shows that refused datagrams neither publish a ping nor disturb the good ones after them, and
// that the log reports a flood of refusals sparsely. Each form has its own ping number, so a
// wrongly accepted one can be recognised.
TEST_F(KmallDriverTest, BadAndRepeatedDatagramsAndStrangersAreSkippedAndGoodOnesArrive) {
    const std::uint16_t port = FreeBasePort(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    StartDriver("KONGSBERG_KMALL_UDP", port, {127, 0, 0, 1});
    UdpUnit unit("127.0.0.1");
    ASSERT_TRUE(WaitForLog("Opening sockets")) << Logs();
    const Bytes first = MakeMrz(1, 50);
    ASSERT_TRUE(OrvTest::WaitUntil(
        [&] {
            unit.Send(first, port);
            return OrvTest::WaitUntil([&] { return NewestPing().count >= 1; }, std::chrono::milliseconds(500));
        },
        std::chrono::milliseconds(kWaitMs)));
    // The baseline against which the bad datagrams must add nothing.
    const std::int32_t before = NewestPing().count;

    // Each bad form, then the same datagram again, then a stranger's ping.
    Bytes truncated = MakeMrz(2, 50);
    // The header now states one byte more than the packet holds.
    truncated.pop_back();
    Bytes oversized = MakeMrz(3, 50);
    // The first four bytes state the datagram's length; here they claim 1024 bytes that never
    // come.
    const std::uint32_t claimed = static_cast<std::uint32_t>(oversized.size() + 1024);
    std::memcpy(oversized.data(), &claimed, 4);
    Bytes badTail = MakeMrz(4, 50);
    // The length is repeated in the last four bytes. Flipping the lowest bit of its first byte
    // makes the two disagree.
    badTail[badTail.size() - 4] ^= 1;
    Bytes badStart = MakeMrz(5, 50);
    // Byte 4, right after the length, is the "#" that starts the datagram type.
    badStart[4] = '$';
    Bytes lowerCase = MakeMrz(6, 50);
    // Bytes 5 and 6 turn the type "#MRZ" into "#mrZ", which must not be taken for the same.
    lowerCase[5] = 'm';
    lowerCase[6] = 'r';
    for (const Bytes* bad : {&truncated, &oversized, &badTail, &badStart, &lowerCase}) ASSERT_TRUE(unit.Send(*bad, port));
    ASSERT_TRUE(unit.Send(first, port));
    UdpUnit stranger("127.0.0.9");
    ASSERT_TRUE(stranger.Bound());
    ASSERT_TRUE(stranger.Send(MakeMrz(7, 50), port));

    const Bytes good = MakeMrz(8, 60);
    // Sent last and to the same port. Once it is published, the datagrams queued before it have
    // been dealt with, and the count can be compared without a further wait.
    ASSERT_TRUE(unit.Send(good, port));
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return NewestPing().header.pingNumber == 8; },
                                   std::chrono::milliseconds(kWaitMs)));
    const PingRead ping = NewestPing();
    EXPECT_EQ(ping.count, before + 1) << "only the good ping is published";
    EXPECT_EQ(ping.header.beamCount, 60);

    // A flood of one refusal: a line at the 1st, 10th and 100th, none per datagram.
    for (int k = 0; k < 149; ++k) ASSERT_TRUE(unit.Send(badTail, port));
    for (int k = 0; k < 30; ++k) ASSERT_TRUE(unit.Send(first, port));
    // Again a good ping as a marker: when it arrives, the flood has been worked through and its
    // log lines can be counted.
    ASSERT_TRUE(unit.Send(MakeMrz(9, 60), port));
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return NewestPing().header.pingNumber == 9; },
                                   std::chrono::milliseconds(kWaitMs)));
    // The first ping's length and header with one byte of its soundings
    // changed is no repeat.
    Bytes sameStart = first;
    // The middle of the datagram lies in the soundings, so length, header and tail stay valid. Its
    // ping number is 1 while the newest is 9, so seeing 1 again proves that it was published and
    // that repeats are judged by more than the header.
    sameStart[sameStart.size() / 2] ^= 0x10;
    ASSERT_TRUE(unit.Send(sameStart, port));
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return NewestPing().header.pingNumber == 1; },
                                   std::chrono::milliseconds(kWaitMs)));
    const auto occurrences = [](const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };

    // One snapshot serves all the checks below, so the counts and the lines picked out of it
    // belong together.
    const std::string logs = Logs();
    EXPECT_NE(logs.find("Unexpected EMdgmHeader.dgmType"), std::string::npos);
    EXPECT_EQ(occurrences(logs, "Unexpected tail byte count"), 3u) << "150 refused";
    std::vector<std::string> tails;
    std::istringstream lines(logs);
    for (std::string line; std::getline(lines, line);)
        if (line.find("Unexpected tail byte count") != std::string::npos) tails.push_back(line);
    ASSERT_EQ(tails.size(), 3u);
    // The first refusal is logged without a tally; the 10th and the 100th state theirs.
    EXPECT_EQ(tails[0].find("times)"), std::string::npos) << tails[0];
    EXPECT_NE(tails[1].find(" bytes (10 times)"), std::string::npos) << tails[1];
    EXPECT_NE(tails[2].find(" bytes (100 times)"), std::string::npos) << tails[2];
    EXPECT_EQ(occurrences(logs, "repeats a recent one"), 2u) << "31 repeats: the first and the tenth";
    EXPECT_NE(logs.find("127.0.0.9"), std::string::npos);
    ExpectCleanExit();
}

TEST_F(KmallDriverTest, AHeldUdpPortDoesNotCrashTheSettingsAndTheDriverRetries) {
    const std::uint16_t port = FreeBasePort(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    // The "Other" port, held without address reuse.
    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in held = Endpoint("0.0.0.0", static_cast<std::uint16_t>(port + 2));
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&held), sizeof held), 0);

    StartDriver("KONGSBERG_KMALL_UDP", port, {127, 0, 0, 1});
    // Both lines are awaited before the port is let go, so that at least one attempt has really
    // failed and a retry has been announced.
    ASSERT_TRUE(WaitForLog("Failed to open UDP socket 'KMALL UDP Other Primary'")) << Logs();
    ASSERT_TRUE(WaitForLog("Setting up connection with unit did not work. Trying again")) << Logs();
    // A wait of 0 ms just asks: no value means that the process is still running.
    EXPECT_FALSE(host_->Link().WaitForExit(0).has_value());
    ::close(holder);

    // A later retry binds all five and the data flows.
    UdpUnit unit("127.0.0.1");
    // Resent until it shows, because the time of the driver's next attempt is not known here.
    const Bytes mrz = MakeMrz(9, 20);
    ASSERT_TRUE(OrvTest::WaitUntil(
        [&] {
            unit.Send(mrz, port);
            return OrvTest::WaitUntil([&] { return NewestPing().count >= 1; }, std::chrono::milliseconds(500));
        },
        std::chrono::milliseconds(kWaitMs)));
    EXPECT_EQ(NewestPing().header.pingNumber, 9);
    ExpectCleanExit();
}

TEST_F(KmallDriverTest, TcpConnectsToBothUnitsAndAfterADropNothingOfTheOldConnectionIsMixedIn) {
    const std::uint16_t port = FreeBasePort(SOCK_STREAM);
    ASSERT_NE(port, 0);
    TcpUnit other("127.0.0.1", port), mwc("127.0.0.1", static_cast<std::uint16_t>(port + 1)),
        mrz("127.0.0.1", static_cast<std::uint16_t>(port + 2)),
        secondaryOther("127.0.0.2", port), secondaryMwc("127.0.0.2", static_cast<std::uint16_t>(port + 1)),
        secondaryMrz("127.0.0.2", static_cast<std::uint16_t>(port + 2));
    for (TcpUnit* u : {&other, &mwc, &mrz, &secondaryOther, &secondaryMwc, &secondaryMrz})
        ASSERT_TRUE(u->Listening());

    StartDriver("KONGSBERG_KMALL_TCP", port, {127, 0, 0, 1}, {DriverSetting(kSystemId, "SECONDARY_PU", "1")});
    // Five connections are expected. They wait in the backlogs, so the order of this list need not
    // be the order in which the driver connects.
    for (TcpUnit* u : {&other, &mwc, &mrz, &secondaryMwc, &secondaryMrz})
        EXPECT_TRUE(u->Accept(static_cast<int>(kWaitMs)));
    // Asked after the other five have connected, so that a sixth connection would have had its
    // chance.
    EXPECT_FALSE(secondaryOther.Accept(500)) << "no \"Other\" connection to the secondary unit";

    const Bytes first = MakeMrz(10, 40);
    ASSERT_TRUE(mrz.Send(first));
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return NewestPing().header.pingNumber == 10; },
                                   std::chrono::milliseconds(kWaitMs)));

    // Half a ping, then the unit drops the connection; the driver connects
    // again and the next whole ping arrives at once, alone.
    const Bytes half = MakeMrz(11, 400);
    ASSERT_TRUE(mrz.Send(half.data(), half.size() / 2));
    // Gives the driver time to read the half datagram before the close. Without the pause the case
    // under test, leftover bytes of an old connection, might not arise.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    mrz.Drop();
    // The listener stayed open through the drop, so the new connection arrives on the same socket.
    ASSERT_TRUE(mrz.Accept(static_cast<int>(kWaitMs)));
    const Bytes next = MakeMrz(12, 40);
    ASSERT_TRUE(mrz.Send(next));
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return NewestPing().header.pingNumber == 12; },
                                   std::chrono::milliseconds(kWaitMs)))
        << "ping " << NewestPing().header.pingNumber;
    // Pings 10 and 12. A third record, or none for 12, would mean that the half of ping 11 had
    // been joined to the bytes of the new connection.
    EXPECT_EQ(NewestPing().count, 2);

    // The secondary unit's pings flow too.
    ASSERT_TRUE(secondaryMrz.Send(MakeMrz(13, 40)));
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return NewestPing().header.pingNumber == 13; },
                                   std::chrono::milliseconds(kWaitMs)));
    ExpectCleanExit();
}

// The device simulator's survey line with partitions, repeats and
// corrupted copies: every ping arrives once, whole.
TEST_F(KmallDriverTest, TheSimulatedSurveyLineArrivesPingByPing) {
    const std::uint16_t port = FreeBasePort(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    StartDriver("KONGSBERG_KMALL_UDP", port, {127, 0, 0, 1});
    // The simulator sends its line once and nothing is resent, so the test waits for a socket's
    // own line; "Opening sockets" may come before the ports are bound.
    ASSERT_TRUE(WaitForLog("OpenSocket 0.0.0.0:" + std::to_string(static_cast<std::uint16_t>(port + 101))))
        << Logs();

    Orv::Tools::DeviceSim::Options options;
    options.port = port;
    options.source = "127.0.0.1";
    options.count = 12;
    options.rate = 40.0;
    options.beams = 200;
    // Each ping is split into three datagrams, so a published ping has to be put together from its
    // parts.
    options.partitions = 3;
    options.duplicateEvery = 3;
    options.corruptEvery = 4;
    options.sclEvery = 5;
    options.seconds = 30.0;
    std::ostringstream log;
    const auto stats = Orv::Tools::DeviceSim::Play(options, log);
    ASSERT_FALSE(stats.failed) << log.str();
    ASSERT_EQ(stats.pings, 12u) << log.str();
    // Makes sure that repeats and corrupted copies were really sent; without them the exact count
    // below would prove little.
    EXPECT_GT(stats.duplicates, 0u);
    EXPECT_GT(stats.corrupted, 0u);

    ASSERT_TRUE(WaitForRecords(CDrvInputMultibeamX::kBlockType, 12));
    // A settling pause: nothing more may come.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const PingRead ping = NewestPing();
    // Exactly one record for each ping: a published repeat, corrupted copy or single partition
    // would raise the count above 12.
    EXPECT_EQ(ping.count, 12);
    EXPECT_EQ(ping.header.beamCount, 200);
    EXPECT_TRUE(host_->WaitForUpdate(kWaitMs)) << "positions report new data";
    ExpectCleanExit();
}

// Without "UTC" each #SKM sample takes the framing time less its distance
// from the datagram's last sample: every attitude sample of every #SKM
// reaches the motion ring, in time order, 10 ms apart as sampled.
TEST_F(KmallDriverTest, WithoutUtcEveryAttitudeSampleOfEverySkmReachesTheMotionRingInOrder) {
    const std::uint16_t port = FreeBasePort(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    StartDriver("KONGSBERG_KMALL_UDP", port, {127, 0, 0, 1});
    ASSERT_TRUE(WaitForLog("Opening sockets")) << Logs();
    UdpUnit unit("127.0.0.1");
    ASSERT_TRUE(unit.Bound());
    // The #SKM datagrams below are sent once each, so the driver must be receiving before the
    // first one goes.
    SendFirstPing(unit, port, 1);

    constexpr std::size_t kDatagrams = 6, kSamples = 10;
    std::vector<float> pitches;
    for (std::size_t k = 0; k < kDatagrams; ++k) {
        Skm skm;
        skm.header.seconds = NowSeconds();
        skm.samples = MakeSamples(kSamples, NowSeconds());
        for (std::size_t i = 0; i < kSamples; ++i) {
            // Each sample gets a pitch of its own that rises in sending order: sample 7 of
            // datagram 3 carries 3.07. A lost, doubled or swapped sample therefore shows in the
            // comparison below.
            skm.samples[i].pitch = static_cast<float>(k) + 0.01f * static_cast<float>(i);
            pitches.push_back(skm.samples[i].pitch);
        }
        ASSERT_TRUE(unit.Send(Build(skm), static_cast<std::uint16_t>(port + 2)));
        // The ring must grow by ten for each datagram, so a loss is reported at the datagram where
        // it happens.
        ASSERT_TRUE(OrvTest::WaitUntil([&] { return MotionRing().size() >= (k + 1) * kSamples; },
                                       std::chrono::milliseconds(kWaitMs)))
            << "datagram " << k << ": " << MotionRing().size() << " samples in the ring";
        // The next datagram's first sample lies 90 ms before its framing.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    const auto ring = MotionRing();
    ASSERT_EQ(ring.size(), pitches.size());
    for (std::size_t n = 0; n < ring.size(); ++n) {
        EXPECT_NEAR(ring[n].pitch, pitches[n], 1e-5) << n;
        if (n == 0) continue;
        // The difference of two CORVTime values is in seconds, so 0.010 below is the 10 ms between
        // samples; the tolerance leaves room for times rounded to a millisecond.
        const double step = CORVTime(SystemTimeToMjdTime(ring[n].time)) - CORVTime(SystemTimeToMjdTime(ring[n - 1].time));
        EXPECT_GT(step, 0.0) << n;
        // Where n is a multiple of 10 a new datagram begins. The step there depends on the pause
        // between the sends, so it must just be positive.
        if (n % kSamples != 0) {
            EXPECT_NEAR(step, 0.010, 0.0015) << n;
        }
    }
    ExpectCleanExit();
}

// A header that states 16,000,000 bytes and then good pings: over UDP the
// rest of its packet is dropped, and every ping after it is published.
TEST_F(KmallDriverTest, OverUdpABogusStatedLengthHoldsBackNoLaterDatagram) {
    const std::uint16_t port = FreeBasePort(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    StartDriver("KONGSBERG_KMALL_UDP", port, {127, 0, 0, 1});
    ASSERT_TRUE(WaitForLog("Opening sockets")) << Logs();
    UdpUnit unit("127.0.0.1");
    ASSERT_TRUE(unit.Bound());
    SendFirstPing(unit, port, 1);

    // A ping whose header alone is wrong: it states far more bytes than the packet has. If the
    // driver waited for the rest, it would swallow the pings that follow.
    Bytes bogus = MakeMrz(2, 20);
    const std::uint32_t stated = 16000000;
    std::memcpy(bogus.data(), &stated, 4);
    ASSERT_TRUE(unit.Send(bogus, port));
    constexpr std::uint16_t kFirst = 100, kCount = 150;
    // Runs from 100 to 249, well away from the numbers 1 and 2 used above.
    for (std::uint16_t n = kFirst; n < kFirst + kCount; ++n) {
        ASSERT_TRUE(unit.Send(MakeMrz(n, 20), port));
        // Each is published before the next goes (and no packet is dropped).
        ASSERT_TRUE(OrvTest::WaitUntil([&] { return NewestPing().header.pingNumber == n; },
                                       std::chrono::milliseconds(kWaitMs)))
            << "ping " << n << " not published; newest " << NewestPing().header.pingNumber;
    }
    // What is discarded is the size of the packet that arrived, not the length it stated.
    EXPECT_TRUE(WaitForLog("incomplete at the end of the packet. Discarding " + std::to_string(bogus.size()) +
                           " bytes"))
        << Logs();
    ExpectCleanExit();
}

// On TCP the stream holds a bogus stated length for about a second at most,
// then goes on at the datagram that follows it.
TEST_F(KmallDriverTest, OverTcpABogusStatedLengthIsGivenUpAndTheDatagramsAfterItArePublished) {
    const std::uint16_t port = FreeBasePort(SOCK_STREAM);
    ASSERT_NE(port, 0);
    TcpUnit other("127.0.0.1", port), mwc("127.0.0.1", static_cast<std::uint16_t>(port + 1)),
        mrz("127.0.0.1", static_cast<std::uint16_t>(port + 2));
    for (TcpUnit* u : {&other, &mwc, &mrz}) ASSERT_TRUE(u->Listening());
    StartDriver("KONGSBERG_KMALL_TCP", port, {127, 0, 0, 1});
    for (TcpUnit* u : {&other, &mwc, &mrz}) ASSERT_TRUE(u->Accept(static_cast<int>(kWaitMs)));
    // Proves that the connection works before the bogus datagram is sent. It also accounts for one
    // of the framing lines counted at the end.
    ASSERT_TRUE(mrz.Send(MakeMrz(1, 20)));
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return NewestPing().header.pingNumber == 1; },
                                   std::chrono::milliseconds(kWaitMs)));

    Bytes stream = MakeMrz(2, 20);
    const std::uint32_t stated = 16000000;
    std::memcpy(stream.data(), &stated, 4);
    // Taken before the pings are appended, since the driver must discard exactly the bogus
    // datagram and not a byte of the next.
    const std::size_t bogus = stream.size();
    constexpr std::uint16_t kFirst = 100, kCount = 150;
    for (std::uint16_t n = kFirst; n < kFirst + kCount; ++n) {
        const Bytes ping = MakeMrz(n, 20);
        stream.insert(stream.end(), ping.begin(), ping.end());
    }
    // The clock starts before the send, so the measured time cannot come out shorter than the
    // driver's wait.
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(mrz.Send(stream));
    const std::int32_t last = kFirst + kCount - 1;
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return NewestPing().header.pingNumber == last; },
                                   std::chrono::milliseconds(kWaitMs)))
        << "newest " << NewestPing().header.pingNumber;
    // A lower bound, to show that the driver gave the stated length a chance to fill before it
    // gave up.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(900)) << "held for the wait";
    // Every ping was cut out (one framing line each), and the ring holds the newest in a row.
    EXPECT_TRUE(WaitForLog("did not complete, a datagram follows within it. Discarding " + std::to_string(bogus) +
                           " bytes"))
        << Logs();
    // Ping 1 and the 150 after the bogus datagram make 151 lines; the bogus one must not add its
    // own.
    EXPECT_EQ(LogCount("Datagram '#MRZ' version"), 1u + kCount);
    const auto held = HeldPings();
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(*held.rbegin(), last);
    // Numbers in a row from the oldest to the newest: 120 to 249 would be 249 - 120 + 1 = 130
    // entries. Ping 1 must have been overwritten by then, so kCount has to be at least the
    // capacity of the ring.
    EXPECT_EQ(static_cast<std::int32_t>(held.size()), last - *held.begin() + 1) << "no gap";
    ExpectCleanExit();
}

}  // namespace
