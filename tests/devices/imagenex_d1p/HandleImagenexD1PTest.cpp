// The D1P handler in this process: the real driver class and command loop on
// a link whose host side this test plays, with a fake provider that delivers
// datagrams of the builder into the handler's passes.

#include "devices/imagenex_d1p/HandleImagenexD1P.h"
#include "driver/channels/MultibeamChannel.h"
#include "driver/core/DriverRecords.h"
#include "driver/ipc/ChildProcess.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/MultiIPCBuffer.h"
#include "io/Exceptions.h"
#include "io/IOProvider.h"
#include "project/common/FixedText.h"
#include "tests/platform/CrossProcess.h"
#include "tools/d1p_builder/D1pBuilder.h"
#include "tools/host_sim/d1p/D1pDemo.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/lib/DriverEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Orv::Tools::D1pBuilder;
using Orv::HostSim::D1p::D1pBlocks;
using Orv::HostSim::D1p::D1pDefinitions;
using namespace Orv::HostLink;

namespace {

// Delivers what the test gives it at the handler's next ProcessEvents.
class FakeProvider final : public Orv::IO::Provider::CIOProvider {
public:
    FakeProvider() : CIOProvider("fake D1P", nullptr, nullptr) {}
    void Deliver(const Bytes& bytes) { OnDataReceived(bytes.data(), bytes.size(), nullptr); }

protected:
    // Nothing leaves this provider: frames the handler sends are discarded, and data gets in
    // through Deliver.
    void SendData(std::shared_ptr<Orv::IO::Provider::CRawDataFrame>) override {}
    void Start() override {}
    void Reset() override {}
};

// Eight beams make a datagram of 1104 bytes, the size that the cuts and splits in the tests below
// count on. The head goes into sonarType, which becomes byte 3; with anything but 0 there the
// handler does not see a datagram start.
Bytes PingBytes(std::int32_t number, std::uint8_t head = 0) {
    Datagram d;
    d.sonarType = head;
    d.pingNumber = number;
    d.beams.assign(8, Beam{15.0f, 1, 0, 0});
    return Build(d);
}

class D1pHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        // The environment outlives a test, so the last argument 1 is needed: this run's values
        // replace those an earlier test left behind.
        for (const auto& [name, value] : folder_.Environment()) ::setenv(name.c_str(), value.c_str(), 1);
        // Without a project the driver logs below its working folder: the run's.
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.Path());
        // Counted across the tests of the process, the derived fixture's included: the first link
        // is 60, the next 61, so no two tests share a link number.
        static int link = 0;
        // The object is wanted for the host side of the link: the prefix, the command buffer and
        // the events. The driver's side is played by handler_ in this same process, so the command
        // line names a program that does nothing.
        host_ = std::make_unique<CChildProcess>(std::vector<std::string>{"/bin/true"}, static_cast<std::uint32_t>(getpid()),
                                                60 + link++, 0, Orv::HostLink::kNormalPriorityClass, 0, folder_.Path());
        ::setenv(Orv::HostLink::kPrefixVariable, host_->GetPrefix().c_str(), 1);
        // The handler is given no prefix as an argument; the variable set just above carries it
        // and so has to be set first.
        handler_ = std::make_unique<CHandleImagenexD1P>(kDeviceImagenexD1P, false, false);
        // Called whenever the handler wants a provider. The handler owns what it gets, and fake_
        // keeps a plain pointer to the newest one so that a test can feed it. Throwing here
        // imitates a port that cannot be bound.
        handler_->SetProviderMaker([this](std::uint16_t) -> std::unique_ptr<Orv::IO::Provider::IIOProvider> {
            if (failProvider_) throw CUdpInterfaceCreationFailedException("bind: in use");
            auto p = std::make_unique<FakeProvider>();
            fake_ = p.get();
            return p;
        });
        // Lines below severity 4 are left out, since several tests expect an exact number of lines
        // in errors_.
        handler_->SetLogObserver([this](int severity, const std::string& text) {
            if (severity >= 4) errors_.push_back(text);
        });
        char system[16];
        std::snprintf(system, sizeof system, "HT%08X", static_cast<unsigned>(getpid()));
        // The settings lie in the command buffer before the first command, because Command itself
        // sends no more than a code. heads_ is read here, so a derived fixture must set it before
        // this SetUp runs.
        D1pBlocks(Orv::HostSim::DefaultOutputBufferName(host_->GetPrefix()), 4040, D1pDefinitions(system, heads_))
            .WriteTo(host_->GetCommandBuffer());
    }
    void TearDown() override {
        // The handler goes before the host whose link it works on, and while the fixture members
        // that its two lambdas use are still alive.
        handler_.reset();
        host_.reset();
        // Empty when SetUp stopped at its first assertion; the working folder was not changed
        // then.
        if (!previousFolder_.empty()) std::filesystem::current_path(previousFolder_);
    }

    // The host's hand-shake, with the driver's pass run here.
    void Command(std::int32_t code) {
        // The code is written before the event is raised, so the pass finds both. The pass runs on
        // this thread, which means the command has been handled when this returns.
        host_->WriteCommand(code);
        host_->SetEvent(Orv::HostLink::kNewSettings);
        handler_->RunPass();
    }
    // The provider is made while the settings are handled, so fake_ is null until this has run.
    void Start() {
        Command(CMD_INIT);
        Command(CMD_SETTINGS);
    }

    // Ping number and count of the first system's block 55 (-1 when empty).
    std::int32_t PublishedPing() {
        CIpcBuffer* output = handler_->OutputBuffer();
        // Also the answer when there is no output buffer, it cannot be locked or the block is not
        // in it, so -1 means that no ping could be read.
        std::int32_t number = -1;
        if (!output || !output->Lock()) return number;
        const int index = Orv::HostSim::BlockIndex(*output, CDrvInputMultibeamX::kBlockType);
        const Orv::MultiIPCBuffer& b = output->Buffer();
        if (index >= 0 && b.GetRecordCount(index) > 0) {
            // The header is copied out while the lock is held, since the record may be replaced
            // once it is released.
            MultibeamPingHeader h;
            std::memcpy(&h, b.GetRecordPointer(index, b.GetNewestRecordIndex(index)), sizeof h);
            number = h.pingNumber;
        }
        output->Unlock();
        return number;
    }
    // Runs passes while they publish; the ping numbers in order.
    std::vector<std::int32_t> PublishedInPasses(int passes) {
        // A publication is noticed by a changed newest number. With pings 1, 2 and 3 waiting, five
        // passes read 1, 2, 3, 3, 3 and return {1, 2, 3}. Two pings with the same number in a row
        // would count as one, so tests number them differently.
        std::vector<std::int32_t> numbers;
        std::int32_t last = PublishedPing();
        for (int i = 0; i < passes; ++i) {
            handler_->RunPass();
            const std::int32_t now = PublishedPing();
            if (now != last) numbers.push_back(now);
            last = now;
        }
        return numbers;
    }

    OrvTest::Watchdog watchdog_{120};
    std::filesystem::path previousFolder_;
    Orv::HostSim::RunFolder folder_{"orv_d1p_handler"};
    int heads_ = 1;
    // Read at each call of the provider maker, so a test can change it between two commands.
    bool failProvider_ = false;
    std::unique_ptr<CChildProcess> host_;
    std::unique_ptr<CHandleImagenexD1P> handler_;
    // Not owned; valid as long as the handler keeps the provider it was made for.
    FakeProvider* fake_ = nullptr;
    std::vector<std::string> errors_;
};

TEST_F(D1pHandlerTest, SettingsNameTheSlotsRegisterTheHeadAndOpenTheProvider) {
    Command(CMD_INIT);
    Command(CMD_RESET);  // before the settings: nothing
    EXPECT_FALSE(handler_->HasProvider());
    Command(CMD_SETTINGS);
    ASSERT_TRUE(handler_->HasProvider());
    EXPECT_EQ(handler_->HeadCount(), 1);
    const std::map<std::int32_t, std::string> expected = {{11, "EXTHDG"}, {30, "POS"}, {31, "POS"},
                                                          {32, "POS"},    {52, "ALT"}, {81, "SV"}};
    // The handler may define further observations; types that the map does not name are passed
    // over.
    for (const sObsDef& d : handler_->ObsDefs()) {
        const auto it = expected.find(d.type);
        if (it == expected.end()) continue;
        EXPECT_EQ(std::string(Orv::Project::FieldText(d.slotId1)), it->second) << d.type;
        EXPECT_EQ(std::string(Orv::Project::FieldText(d.slotId2)), "") << d.type;
    }
    // The entry is filled from the settings alone, as no ping has been delivered yet.
    const CDrvInputMultibeamX::PingEntry* entry = handler_->SystemEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_DOUBLE_EQ(entry->header.soundVelocity, 1500.0);
    EXPECT_EQ(entry->header.valueInt1, 1);
    EXPECT_FLOAT_EQ(entry->header.valueFloat1, 10.0f);  // 1 / 0.1 s
    EXPECT_EQ(handler_->GetMaxBeams(), 720);
}

TEST_F(D1pHandlerTest, DatagramsOfOnePassArePublishedOnePerPassInOrder) {
    Start();
    ASSERT_NE(fake_, nullptr);
    // All three arrive before a pass runs, so they have to wait in the handler. Passes four and
    // five find nothing left and add no number.
    for (std::int32_t n = 1; n <= 3; ++n) fake_->Deliver(PingBytes(n));
    EXPECT_EQ(PublishedInPasses(5), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(D1pHandlerTest, OfSeventyAtOnceTheFirstAndTheNewestSixtyFourArePublished) {
    Start();
    ASSERT_NE(fake_, nullptr);
    // The first pass publishes 1 and leaves 69 waiting. At most 64 may wait, so the five oldest, 2
    // to 6, are dropped and 7 to 70 follow. That takes 1 + 64 = 65 passes, fewer than the 70 run
    // below.
    for (std::int32_t n = 1; n <= 70; ++n) fake_->Deliver(PingBytes(n));
    const std::vector<std::int32_t> numbers = PublishedInPasses(70);
    std::vector<std::int32_t> expected{1};
    for (std::int32_t n = 7; n <= 70; ++n) expected.push_back(n);
    EXPECT_EQ(numbers, expected);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("5 waiting datagrams dropped"), std::string::npos) << errors_[0];
}

// A sonar that keeps the queue full: the passes that drop are counted, a
// line at the 1st and the 10th of twelve, not one a pass.
TEST_F(D1pHandlerTest, AQueueKeptFullIsSaidAtOneThenPowersOfTen) {
    Start();
    ASSERT_NE(fake_, nullptr);
    std::int32_t number = 0;
    for (int round = 0; round < 12; ++round) {
        // From an empty queue 66 is the smallest number that overflows it in one pass: one is
        // published, 64 wait and one is dropped. Later rounds start with datagrams still waiting,
        // so each of the twelve passes drops some.
        for (int k = 0; k < 66; ++k) fake_->Deliver(PingBytes(++number));
        handler_->RunPass();
    }
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_NE(errors_[0].find("waiting datagrams dropped, the oldest first: 64 wait at most"), std::string::npos)
        << errors_[0];
    EXPECT_NE(errors_[1].find("dropped in all) (10 times)"), std::string::npos) << errors_[1];
}

TEST_F(D1pHandlerTest, RefusedDatagramsAreLoggedOncePerReasonAndTheStreamGoesOn) {
    Start();
    ASSERT_NE(fake_, nullptr);
    Bytes truncated = PingBytes(10);
    // 1104 - 50 = 1054 bytes remain, still above the minimum of 1024, so this one is refused as
    // incomplete and not as too short.
    truncated.resize(truncated.size() - 50);
    // 1023 bytes as nTotalBytes says.
    Bytes shortOne = PingBytes(11);
    shortOne.resize(1023);
    // Bytes 4 to 7 are nTotalBytes, low byte first: 0xFF + 3 * 256 = 1023. The stated length
    // matches the real one, which leaves the minimum size as the reason for refusal.
    shortOne[4] = 0xFF;
    shortOne[5] = 0x03;
    shortOne[6] = shortOne[7] = 0;
    Datagram wrap;
    wrap.beams.assign(8, Beam{});
    // In 32 bits 0xFFFFFF00 + 0x200 wraps to 0x100, which would look like an end inside the
    // datagram; the check must not be taken in by the sum.
    wrap.profileOffset = 0xFFFFFF00u;
    wrap.profileLength = 0x200u;
    Bytes huge = PingBytes(12);
    // Makes nTotalBytes 0x7FFFFFFF, the largest positive 32-bit signed value: a length that must
    // not be waited for.
    huge[4] = huge[5] = huge[6] = 0xFF;
    huge[7] = 0x7F;
    // A good ping follows each refused datagram, so a refusal that disturbed the stream would show
    // as a missing number. Ping 5 names head 3 and is itself one of the refused.
    const std::vector<Bytes> stream = {truncated,   PingBytes(1), shortOne, PingBytes(2), Build(wrap),
                                       PingBytes(3), huge,        PingBytes(4), PingBytes(5, 3), PingBytes(6),
                                       Build(wrap),  PingBytes(7)};
    std::vector<std::int32_t> numbers;
    for (const Bytes& b : stream) {
        fake_->Deliver(b);
        for (std::int32_t n : PublishedInPasses(2)) numbers.push_back(n);
    }
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 3, 4, 6, 7}));
    const char* reasons[] = {"incomplete datagram", "fewer than 1024", "outside the datagram", "nTotalBytes",
                             "without a datagram start"};
    // Six datagrams are refused for five reasons, and the lines come in the order in which each
    // reason first occurs.
    ASSERT_EQ(errors_.size(), std::size(reasons));  // the second wrapping one is counted, not logged
    for (std::size_t i = 0; i < std::size(reasons); ++i)
        EXPECT_NE(errors_[i].find(reasons[i]), std::string::npos) << errors_[i];
}

// A datagram that one UDP datagram leaves incomplete is completed only by
// its own continuation; whatever else follows drops it with one line, and
// the stream goes on with the next datagram.
TEST_F(D1pHandlerTest, ASplitDatagramIsCompletedOnlyByItsOwnContinuation) {
    Start();
    ASSERT_NE(fake_, nullptr);
    // The end is clamped to the size, so 9999 stands for the rest of the datagram; the start is
    // not clamped and must lie within it.
    const auto piece = [](const Bytes& b, std::size_t from, std::size_t to) {
        return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(std::min(to, b.size())));
    };
    const auto join = [](const Bytes& a, const Bytes& b) {
        Bytes all = a;
        all.insert(all.end(), b.begin(), b.end());
        return all;
    };
    // A ping of 8 beams is 1104 bytes; its nBeamCount saying 4 is a header
    // that does not agree with its own profile length.
    Datagram lying;
    lying.pingNumber = 77;
    lying.beams.assign(8, Beam{15.0f, 1, 0, 0});
    lying.beamCount = 4;
    const Bytes liar = Build(lying);
    const Bytes ping = PingBytes(50);
    const Bytes unrelated(1386, 0x5A);
    struct Case {
        const char* name;
        std::vector<Bytes> pieces;
        std::vector<std::int32_t> published;  // then a ping 90 + k behind them
        const char* said;                     // part of the one error line; null: none
    };
    // The handler lives through all cases and counts refusals per reason, so their order matters:
    // the junk case expects no line because the case before it already caused the same refusal.
    // The numbers come from the split at 700: 1104 - 700 = 404 bytes are lacking.
    const std::vector<Case> cases = {
        {"two pieces", {piece(ping, 0, 700), piece(ping, 700, 9999)}, {50}, nullptr},
        {"three pieces", {piece(ping, 0, 400), piece(ping, 400, 800), piece(ping, 800, 9999)}, {50}, nullptr},
        {"its tail and the next datagram in one", {piece(ping, 0, 700), join(piece(ping, 700, 9999), PingBytes(51))},
         {50, 51}, nullptr},
        {"its tail with the next one's head, then that one's tail",
         {piece(ping, 0, 700), join(piece(ping, 700, 9999), piece(PingBytes(52), 0, 500)),
          piece(PingBytes(52), 500, 9999)},
         {50, 52},
         nullptr},
        {"700 bytes and 1386 unrelated ones", {piece(ping, 0, 700), unrelated}, {},
         "700 bytes of an incomplete datagram lacked 404, and the next 1386 bytes do not end there"},
        // The same refusal again is counted, not written.
        {"its tail and junk", {piece(ping, 0, 700), join(piece(ping, 700, 9999), Bytes(5, 0))}, {}, nullptr},
        {"a header that its profile length belies", {piece(liar, 0, 700), piece(liar, 700, 9999)}, {},
         "1104 bytes completed by a later UDP datagram do not end as its sections and nBeamCount say"},
    };
    std::int32_t marker = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears only what the test has collected; the handler's own counts carry on from case to
        // case.
        errors_.clear();
        std::vector<std::int32_t> numbers;
        for (const Bytes& b : c.pieces) {
            fake_->Deliver(b);
            for (std::int32_t n : PublishedInPasses(1)) numbers.push_back(n);
        }
        // Shows that the stream goes on after the case. It also puts another number between two
        // cases that both publish ping 50, without which the second 50 would not be seen as a
        // change.
        fake_->Deliver(PingBytes(++marker));
        for (std::int32_t n : PublishedInPasses(4)) numbers.push_back(n);
        std::vector<std::int32_t> expected = c.published;
        expected.push_back(marker);
        EXPECT_EQ(numbers, expected);
        if (!c.said) {
            EXPECT_TRUE(errors_.empty()) << errors_.front();
            continue;
        }
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find(c.said), std::string::npos) << errors_[0];
    }
}

// The header dump carries the device's version text escaped: a CR, LF or
// control byte in it starts no line of its own.
TEST(D1pHeaderDump, TheVersionTextIsEscaped) {
    Datagram d;
    d.beams.assign(8, Beam{});
    d.version = "v1\r\n01/01/2026 -> FATAL|\x1a";
    const Bytes b = Build(d);
    const std::vector<std::string> lines = CHandleImagenexD1P::DumpLines(b.data(), b.size());
    // Were the CR or LF written as it is, the text would spread over further lines of the log; the
    // bar and the control byte 0x1A are written as \x7C and \x1A for the same test.
    ASSERT_EQ(lines.size(), 35u);
    EXPECT_EQ(lines[32], "cBeamformingProgramVersion     v1\\r\\n01/01/2026 -> FATAL\\x7C\\x1A");
}

TEST_F(D1pHandlerTest, AProviderThatCannotBeMadeIsLoggedAndRetriedOnReset) {
    // Has to be set before Start, since handling the settings is what calls the maker.
    failProvider_ = true;
    Start();
    EXPECT_FALSE(handler_->HasProvider());
    ASSERT_FALSE(errors_.empty());
    EXPECT_NE(errors_.back().find("could not be created"), std::string::npos);
    failProvider_ = false;
    // The reset calls the maker again with the settings already received; they are not sent a
    // second time.
    Command(CMD_RESET);
    EXPECT_TRUE(handler_->HasProvider());
}

class D1pTwoHeadsTest : public D1pHandlerTest {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which builds the definitions from heads_.
        heads_ = 2;
        D1pHandlerTest::SetUp();
    }
};

// A datagram starts with byte 3 = 0: one that names another head is not
// framed, so it reaches neither head.
TEST_F(D1pTwoHeadsTest, OnlyDatagramsWithByteThreeZeroAreFramed) {
    Start();
    ASSERT_EQ(handler_->HeadCount(), 2);
    fake_->Deliver(PingBytes(1, 0));
    // Called for the pass it runs; the numbers are not needed, as the entries of both heads are
    // checked below.
    PublishedInPasses(1);
    fake_->Deliver(PingBytes(2, 1));
    PublishedInPasses(1);
    EXPECT_EQ(handler_->SystemEntry(0)->header.pingNumber, 1);
    // The second head has an entry from the settings, and its ping number is still 0 because
    // nothing reached it.
    EXPECT_EQ(handler_->SystemEntry(1)->header.pingNumber, 0);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find(std::to_string(PingBytes(2, 1).size()) + " bytes without a datagram start"), std::string::npos)
        << errors_[0];
}

}  // namespace
