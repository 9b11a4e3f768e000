/*
 * Runs CSerialIOProvider against pseudo-terminals, with the test acting as the device on the
 * master end. The provider opens a symbolic link in a temporary directory, so a test can make the
 * port appear, vanish or change by altering the link alone. The provider works in the background
 * and retries failed opens after a pause; tests therefore wait on conditions and pump the
 * EventRecorder meanwhile to collect queued events. Covered are line settings, transfer both ways,
 * retry pace, Reset, exclusive use of the port and the filtering of frames by destination.
 */
#include "io/SerialIOProvider.h"

#include "io/IOProviderFactory.h"
#include "tests/io/EventRecorder.h"
#include "tests/io/IoTestSupport.h"
#include "tests/io/TermiosShadow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {

using namespace Orv::IO::Provider;
using Serial::CSerialEndpointDefinition;
using Serial::CSerialIOProvider;
using OrvTest::EventRecorder;
using OrvTest::Pattern;
using OrvTest::WaitUntil;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A pseudo-terminal pair: the master end plays the device.
class Pty {
public:
    // Opens both ends and makes the master non-blocking. Drain and Exchange depend on that: they
    // read and write in the test's own thread and would otherwise hang when no data is there or
    // the terminal's buffer is full.
    Pty()
    {
        int master = -1;
        int slave = -1;
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty");
        // The descriptors get their owners only after openpty has succeeded; on failure the
        // constructor throws with nothing to close.
        m_master = OrvTest::Fd(master);
        m_slave = OrvTest::Fd(slave);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        char name[128] = {};
        ::ptsname_r(master, name, sizeof name);
        m_slaveName = name;
    }
    int Master() const { return m_master.Get(); }
    int Slave() const { return m_slave.Get(); }
    const std::string& SlaveName() const { return m_slaveName; }
    void CloseMaster() { m_master.Close(); }
    // The test's own slave end; the provider opens its own.
    void CloseSlave() { m_slave.Close(); }

    // Whatever the device end can read now.
    void Drain(std::vector<uint8_t>& into) const
    {
        uint8_t buffer[4096];
        for (;;) {
            const ssize_t n = ::read(Master(), buffer, sizeof buffer);
            // Ends on zero as well as on -1, so an empty non-blocking read, end of file and a real
            // error all just stop the loop. Callers judge by the bytes collected.
            if (n <= 0)
                return;
            into.insert(into.end(), buffer, buffer + n);
        }
    }

    // Everything still on its way to the device end, until 200 ms pass without a byte.
    void DrainUntilQuiet() const
    {
        std::vector<uint8_t> stale;
        auto quietSince = Clock::now();
        while (Clock::now() - quietSince < std::chrono::milliseconds(200)) {
            // Compares sizes around Drain, since Drain returns nothing. Any new byte restarts the
            // 200 ms, so a steady sender would keep this loop going; it is meant for leftovers
            // that come to an end.
            const std::size_t before = stale.size();
            Drain(stale);
            if (stale.size() != before)
                quietSince = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    OrvTest::Fd m_master;
    OrvTest::Fd m_slave;
    std::string m_slaveName;
};

class SerialProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal. Each test gets its own directory, which keeps tests running in
        // parallel from sharing a link.
        char pattern[] = "/tmp/orv-serial-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        link = m_dir + "/port";
    }
    void TearDown() override
    {
        // The overload with an error code reports failure through it and does not throw, so a
        // failed cleanup does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // The test's link now names the slave of `pty` (replaced in one step).
    void PointLinkTo(const Pty& pty)
    {
        // symlink refuses a name that exists, so the new link is made beside the old one and
        // renamed over it. A provider retrying in the background finds either the old target or
        // the new one, not a gap between them.
        const std::string next = link + ".next";
        ASSERT_EQ(::symlink(pty.SlaveName().c_str(), next.c_str()), 0);
        ASSERT_EQ(::rename(next.c_str(), link.c_str()), 0);
    }

    // The defaults give 115200 8N1. The arguments are codes and not literal counts: parity 0 is
    // none, and stopBits 0 means one stop bit. Nothing needs to exist at the link yet; some tests
    // create it later.
    std::unique_ptr<CSerialIOProvider> Make(int dataBits = 8, int parity = 0, int stopBits = 0,
                                            unsigned baud = 115200, std::chrono::milliseconds pause = 100ms,
                                            std::size_t bufferSize = 4096)
    {
        return std::make_unique<CSerialIOProvider>("serial", &time, &logger, link, baud, dataBits, parity, stopBits,
                                                   bufferSize, pause);
    }

    // The count covers the recorder's whole life. After a reopen a test must ask for 2, since 1 is
    // already met by the first opening.
    static bool WaitEstablished(EventRecorder& events, std::size_t count = 1)
    {
        return WaitUntil([&] { return events.established.size() >= count; }, [&] { events.Pump(); });
    }

    // Moves `toDevice` through the provider and `fromDevice` through the
    // device end at the same time; the device bytes that arrived and those
    // the provider received.
    static ::testing::AssertionResult Exchange(IIOProvider& provider, EventRecorder& events, const Pty& pty,
                                               const std::vector<uint8_t>& toDevice,
                                               const std::vector<uint8_t>& fromDevice)
    {
        // The recorder's stream keeps growing over the test, so the comparison starts where this
        // call found it. This lets a test run several exchanges with one recorder.
        const std::size_t streamStart = events.stream.size();
        // The outgoing data is cut into frames of at most 1000 bytes: 102400 bytes make 102 full
        // frames and a last one of 400. The device must see them joined without gaps.
        constexpr std::size_t kFrame = 1000;
        for (std::size_t at = 0; at < toDevice.size(); at += kFrame)
            provider.Send(toDevice.data() + at, std::min(kFrame, toDevice.size() - at), nullptr);
        std::vector<uint8_t> atDevice;
        std::size_t written = 0;
        const bool done = WaitUntil(
            [&] {
                // Each poll writes at most 4096 bytes and then drains, so neither direction has to
                // finish before the other moves. A short write advances by what was taken; a full
                // buffer gives -1 and the same bytes are tried again on the next poll.
                if (written < fromDevice.size()) {
                    const ssize_t n =
                        ::write(pty.Master(), fromDevice.data() + written, std::min<std::size_t>(4096, fromDevice.size() - written));
                    if (n > 0)
                        written += static_cast<std::size_t>(n);
                }
                pty.Drain(atDevice);
                // Uses >= so that surplus bytes also end the wait. The full comparisons below then
                // report them as a difference, where == could run into the timeout.
                return atDevice.size() >= toDevice.size() && events.stream.size() - streamStart >= fromDevice.size();
            },
            [&] { events.Pump(); }, 60s);
        if (!done)
            return ::testing::AssertionFailure() << "device got " << atDevice.size() << " of " << toDevice.size()
                                                 << ", provider got " << events.stream.size() - streamStart << " of "
                                                 << fromDevice.size();
        if (atDevice != toDevice)
            return ::testing::AssertionFailure() << "bytes at the device differ";
        // With both end iterators given, std::equal also compares the lengths, so extra received
        // bytes fail as well as wrong ones.
        if (!std::equal(fromDevice.begin(), fromDevice.end(), events.stream.begin() + streamStart,
                        events.stream.end()))
            return ::testing::AssertionFailure() << "bytes received differ";
        return ::testing::AssertionSuccess();
    }

    // Counts the open attempts that failed, by the start of their error text. Errors of other
    // kinds, such as a receive error, are left out.
    std::size_t OpenFailures(const EventRecorder& events) const
    {
        return events.ErrorsContaining("Opening serial port ");
    }

    std::string LogText() const
    {
        std::string text;
        for (const auto& [severity, line] : logger.Entries())
            text += std::to_string(severity) + " " + line + "\n";
        return text;
    }

    OrvTest::TestLogger logger;
    OrvTest::CountingTimeProvider time;
    std::string link;

private:
    std::string m_dir;
};

TEST(SerialDescription, ShowsPortBaudAndTheSettingsAsGiven)
{
    // Shows how odd values are displayed. Data bits 9 and 4 appear as 8; parity 0 is N, 1 is E,
    // and the others used here (2, 5, -1) are O. Stop bits 0, 1 and 2 read 1, 1.5 and 2, while 3
    // adds nothing, which leaves "8N".
    struct Row {
        int dataBits, parity, stopBits;
        const char* description;
    };
    const Row rows[] = {
        {8, 0, 0, "COM1 9600 8N1"}, {7, 1, 2, "COM1 9600 7E2"}, {9, 0, 0, "COM1 9600 8N1"},
        {8, 5, 0, "COM1 9600 8O1"}, {8, 0, 3, "COM1 9600 8N"},  {8, 0, 1, "COM1 9600 8N1.5"},
        {5, 2, 0, "COM1 9600 5O1"}, {4, -1, 2, "COM1 9600 8O2"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CSerialIOProvider::MakeDescription("COM1", 9600, r.dataBits, r.parity, r.stopBits), r.description)
            << r.dataBits << " " << r.parity << " " << r.stopBits;
}

TEST_F(SerialProviderTest, AppliesTheConvertedLineSettings)
{
    // The left half is what the provider is given, the right half what the terminal must then
    // report. Out-of-range values are converted, not refused: 9 data bits become CS8 and parity 5
    // becomes odd. Stop bits 1, meaning 1.5, becomes two stop bits with a warning, while stop bits
    // 3 gives one without a warning.
    struct Row {
        const char* name;
        int dataBits, parity, stopBits;
        unsigned baud;
        tcflag_t size;
        bool parityOn, odd, twoStopBits;
        speed_t speed;
        bool warning;
    };
    const Row rows[] = {
        {"8N1", 8, 0, 0, 115200, CS8, false, false, false, B115200, false},
        {"7E2", 7, 1, 2, 9600, CS7, true, false, true, B9600, false},
        {"data bits 9", 9, 0, 0, 4800, CS8, false, false, false, B4800, false},
        {"parity 5", 6, 5, 0, 19200, CS6, true, true, false, B19200, false},
        {"stop bits 3", 5, 0, 3, 38400, CS5, false, false, false, B38400, false},
        {"stop bits 1", 8, 2, 1, 57600, CS8, true, true, true, B57600, true},
    };
    const std::string warning = "1.5 stop bits are not available";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Pty pty;
        // Tracking starts before the link names this slave, hence before the provider can open it
        // and apply its settings.
        OrvTest::TermiosShadow::Track(pty.Slave());
        PointLinkTo(pty);
        // The logger serves all rows, so the check after the block compares against the count
        // before this row.
        const std::size_t warningsBefore = logger.Count(warning, 3);
        {
            // The block ends the provider's life before the warnings are counted and the slave is
            // untracked.
            auto provider = Make(r.dataBits, r.parity, r.stopBits, r.baud);
            EventRecorder events(*provider);
            ASSERT_TRUE(WaitEstablished(events)) << LogText();
            termios applied{};
            // Line settings belong to the terminal and not to one descriptor, so the test reads
            // what the provider set through its own slave end.
            ASSERT_EQ(::tcgetattr(pty.Slave(), &applied), 0);
            EXPECT_EQ(applied.c_cflag & CSIZE, r.size);
            EXPECT_EQ((applied.c_cflag & PARENB) != 0, r.parityOn);
            // PARODD has a meaning only while parity is enabled, so it is left unchecked
            // otherwise.
            if (r.parityOn) {
                EXPECT_EQ((applied.c_cflag & PARODD) != 0, r.odd);
            }
            EXPECT_EQ((applied.c_cflag & CSTOPB) != 0, r.twoStopBits);
            EXPECT_EQ(::cfgetospeed(&applied), r.speed);
            EXPECT_EQ(::cfgetispeed(&applied), r.speed);
            EXPECT_TRUE(events.errors.empty()) << events.errors.front();
            if (r.warning) {
                // Once per provider, not once per open.
                provider->Reset();
                ASSERT_TRUE(WaitEstablished(events, 2));
            }
        }
        EXPECT_EQ(logger.Count(warning, 3), warningsBefore + (r.warning ? 1 : 0));
        OrvTest::TermiosShadow::Untrack(pty.Slave());
    }
}

TEST_F(SerialProviderTest, CarriesOneHundredKilobytesEachWayInOrder)
{
    Pty pty;
    // The test gives up its own slave end, so the provider's is the only one left once it has
    // opened the port.
    pty.CloseSlave();
    PointLinkTo(pty);
    auto provider = Make();
    EventRecorder events(*provider);
    ASSERT_TRUE(WaitEstablished(events));
    ASSERT_TRUE(Exchange(*provider, events, pty, Pattern(100 * 1024, 1), Pattern(100 * 1024, 2)));
    events.Pump();
    EXPECT_EQ(events.established.size(), 1u);
    EXPECT_TRUE(events.errors.empty());
    EXPECT_TRUE(events.lost.empty());
    ASSERT_FALSE(events.data.empty());
    for (const auto& d : events.data)
        ASSERT_TRUE(d.source && d.source->Equals(CSerialEndpointDefinition(link)));
    EXPECT_TRUE(events.established.front()->Equals(CSerialEndpointDefinition(link)));
}

TEST_F(SerialProviderTest, MissingDeviceGivesOneErrorPerAttempt)
{
    const auto start = Clock::now();
    auto provider = Make(7, 1, 2, 9600, 50ms);
    EventRecorder events(*provider);
    ASSERT_TRUE(WaitUntil([&] { return OpenFailures(events) >= 5; }, [&] { events.Pump(); }));
    // Taken before the last Pump, which may still bring in one more attempt; the limit below has
    // room for it. For example, 230 ms hold 4 whole pauses of 50 ms, so 5 attempts fit with the
    // first, and 6 are allowed.
    const auto elapsed = Clock::now() - start;
    events.Pump();
    EXPECT_TRUE(events.established.empty());
    for (const auto& e : events.errors)
        EXPECT_NE(e.find("Opening serial port " + link + " 9600 7E2 failed: \"No such file or directory\""),
                  std::string::npos)
            << e;
    // Paced by the pause: no more attempts than pauses that fit, plus the first.
    EXPECT_LE(events.errors.size(), static_cast<std::size_t>(elapsed / 50ms) + 2);
    // Asks for one less than the five errors waited for, so the log line of the latest attempt
    // need not be there yet. Error code 2 is ENOENT, the missing file.
    EXPECT_GE(logger.Count("failed: \"No such file or directory\". Error code 2", 4), 4u);
}

TEST_F(SerialProviderTest, LostDeviceIsReopenedAtThePaceOfThePause)
{
    // Declared before the provider, so that they outlive it.
    auto first = std::make_unique<Pty>();
    std::unique_ptr<Pty> second;
    first->CloseSlave();
    PointLinkTo(*first);
    auto provider = Make(8, 0, 0, 115200, 50ms);
    EventRecorder events(*provider);
    ASSERT_TRUE(WaitEstablished(events));
    ASSERT_TRUE(Exchange(*provider, events, *first, Pattern(300, 3), Pattern(300, 4)));

    // The device vanishes. The link goes first: the system hands the freed
    // pseudo-terminal number to the next opener, which may be another test.
    const auto lostAt = Clock::now();
    ASSERT_EQ(::unlink(link.c_str()), 0);
    first.reset();
    ASSERT_TRUE(WaitUntil([&] { return OpenFailures(events) >= 4; }, [&] { events.Pump(); })) << LogText();
    const auto elapsed = Clock::now() - lostAt;
    events.Pump();
    // Losing the device is reported once as a receive error. Whatever follows are failed opens, so
    // the closed descriptor is not read again and again.
    EXPECT_EQ(events.ErrorsContaining("Error receiving data"), 1u);
    EXPECT_EQ(logger.Count("Handle receive error: \"", 4), 1u);
    // The limit covers the receive error together with the failed opens, since it counts all
    // errors.
    EXPECT_LE(events.errors.size(), static_cast<std::size_t>(elapsed / 50ms) + 2);
    // A vanished device shows up as errors and not as a lost connection: the list of losses stays
    // empty here and also after the reopening below.
    EXPECT_EQ(events.established.size(), 1u);
    EXPECT_TRUE(events.lost.empty());

    second = std::make_unique<Pty>();
    second->CloseSlave();
    PointLinkTo(*second);
    // No Reset is needed: the retry loop follows the link to the new terminal by itself.
    ASSERT_TRUE(WaitEstablished(events, 2));
    ASSERT_TRUE(Exchange(*provider, events, *second, Pattern(5000, 5), Pattern(5000, 6)));
    EXPECT_TRUE(events.lost.empty());
}

TEST_F(SerialProviderTest, SecondProviderOnTheSamePortFailsWhileTheFirstHoldsIt)
{
    Pty pty;
    pty.CloseSlave();
    PointLinkTo(pty);
    auto holder = Make();
    EventRecorder holderEvents(*holder);
    ASSERT_TRUE(WaitEstablished(holderEvents));

    auto second = Make(8, 0, 0, 115200, 50ms);
    EventRecorder secondEvents(*second);
    // Waits for two failures, so the second provider has been refused and has also retried while
    // the holder was open.
    ASSERT_TRUE(WaitUntil([&] { return OpenFailures(secondEvents) >= 2; }, [&] { secondEvents.Pump(); }));
    EXPECT_TRUE(secondEvents.established.empty());
    // The holder still has the bytes to itself.
    ASSERT_TRUE(Exchange(*holder, holderEvents, pty, Pattern(2000, 7), Pattern(2000, 8)));
    EXPECT_TRUE(secondEvents.stream.empty());

    // Destroying the holder must release the port. The second provider is still retrying every 50
    // ms and gets it on a later attempt without any call from the test.
    holder.reset();
    ASSERT_TRUE(WaitEstablished(secondEvents));
    ASSERT_TRUE(Exchange(*second, secondEvents, pty, Pattern(2000, 9), Pattern(2000, 10)));
}

TEST_F(SerialProviderTest, ResetReturnsWithinThePauseAndReopens)
{
    // Far longer than a Reset should take. The limit of a quarter, 15 s, separates a Reset that
    // interrupts the pause from one that sits it out.
    constexpr auto kLongPause = 60s;
    {
        SCOPED_TRACE("during the open loop");
        Pty pty;  // made now, found only once the link names it
        pty.CloseSlave();
        auto provider = Make(8, 0, 0, 115200, kLongPause);
        EventRecorder events(*provider);
        ASSERT_TRUE(WaitUntil([&] { return OpenFailures(events) >= 1; }, [&] { events.Pump(); }));
        // The link is set only after an attempt has failed, so the provider is in its 60 s pause
        // or about to enter it. Reset has to cut that short for the port to be opened soon.
        PointLinkTo(pty);
        const auto start = Clock::now();
        provider->Reset();
        EXPECT_LT(Clock::now() - start, kLongPause / 4);
        ASSERT_TRUE(WaitEstablished(events));
        ASSERT_TRUE(Exchange(*provider, events, pty, Pattern(1000, 11), Pattern(1000, 12)));
    }
    {
        SCOPED_TRACE("during traffic");
        Pty pty;
        pty.CloseSlave();
        PointLinkTo(pty);
        auto provider = Make(8, 0, 0, 115200, kLongPause);
        EventRecorder events(*provider);
        ASSERT_TRUE(WaitEstablished(events));
        // Frames in flight when the reset comes.
        const auto bulk = Pattern(50000, 13);
        // Ten frames of 5000 bytes. The size divides 50000 evenly, so the fixed length does not
        // run past the end of the data.
        for (std::size_t at = 0; at < bulk.size(); at += 5000)
            provider->Send(bulk.data() + at, 5000, nullptr);
        const auto start = Clock::now();
        provider->Reset();
        EXPECT_LT(Clock::now() - start, kLongPause / 4);
        ASSERT_TRUE(WaitEstablished(events, 2));
        // Exchange compares all bytes at the device from its start on. Remains of the interrupted
        // frames would come first and make it fail, so they are read away here.
        pty.DrainUntilQuiet();  // what the reset cut off
        ASSERT_TRUE(Exchange(*provider, events, pty, Pattern(3000, 14), Pattern(3000, 15)));
        EXPECT_TRUE(events.lost.empty());
    }
}

TEST_F(SerialProviderTest, StartRightAfterConstructionChangesNothing)
{
    Pty pty;
    pty.CloseSlave();
    PointLinkTo(pty);
    auto provider = Make();
    EventRecorder events(*provider);
    // The constructor has already started the interface, so this call must only log a warning. A
    // second opening would show as another established event below.
    provider->Start();
    EXPECT_EQ(logger.Count("Start called on an already started serial interface", 3), 1u);
    ASSERT_TRUE(WaitEstablished(events));
    ASSERT_TRUE(Exchange(*provider, events, pty, Pattern(1000, 16), Pattern(1000, 17)));
    EXPECT_EQ(events.established.size(), 1u);
    EXPECT_TRUE(events.errors.empty());
}

TEST_F(SerialProviderTest, FramesForAnotherEndPointAreDropped)
{
    Pty pty;
    pty.CloseSlave();
    PointLinkTo(pty);
    auto provider = Make();
    EventRecorder events(*provider);
    ASSERT_TRUE(WaitEstablished(events));

    const std::vector<uint8_t> foreign = {'X', 'X', 'X'};
    const std::vector<uint8_t> plain = {'a', 'b'};
    const std::vector<uint8_t> addressed = {'c', 'd', 'e'};
    // The foreign frame goes first on purpose: if it were written, its bytes would stand in front
    // of 'a' and the exact comparison would fail. A frame without a destination and one addressed
    // to the port itself both pass, so 5 of 8 bytes arrive.
    provider->Send(foreign.data(), foreign.size(), std::make_shared<CSerialEndpointDefinition>("/dev/ttyOTHER"));
    provider->Send(plain.data(), plain.size(), nullptr);
    provider->Send(addressed.data(), addressed.size(), std::make_shared<CSerialEndpointDefinition>(link));

    std::vector<uint8_t> atDevice;
    ASSERT_TRUE(WaitUntil([&] {
        pty.Drain(atDevice);
        return atDevice.size() >= 5;
    }));
    EXPECT_EQ(atDevice, (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e'}));
    events.Pump();
    // The text must match the provider's message letter by letter, including its spelling.
    const std::string text = "CSerialInterface::SendData: Message in our que with destination (/dev/ttyOTHER) other "
                             "then our link partner (" +
                             link + ")";
    EXPECT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.ErrorsContaining(text), 1u);
    // The one dropped frame gives a single error event but two log entries with this text.
    EXPECT_EQ(logger.Count(text, 4), 2u);
}

TEST_F(SerialProviderTest, FactoryPassesTheSettingsOnUnchanged)
{
    CIOProviderFactory factory(&time, &logger);
    {
        // The link does not exist yet, so the open fails and the error text shows which settings
        // reached the provider. The last argument, 16, is the receive buffer size.
        auto provider = factory.CreateSerial("serial", link, 4800, 7, 1, 2, 16);
        EventRecorder events(*provider);
        ASSERT_TRUE(WaitUntil([&] { return !events.errors.empty(); }, [&] { events.Pump(); }));
        EXPECT_EQ(events.ErrorsContaining("Opening serial port " + link + " 4800 7E2 failed"), 1u);
    }
    Pty pty;
    OrvTest::TermiosShadow::Track(pty.Slave());
    PointLinkTo(pty);
    auto provider = factory.CreateSerial("serial", link, 4800, 7, 1, 2, 16);
    EventRecorder events(*provider);
    ASSERT_TRUE(WaitEstablished(events));
    termios applied{};
    ASSERT_EQ(::tcgetattr(pty.Slave(), &applied), 0);
    EXPECT_EQ(::cfgetospeed(&applied), static_cast<speed_t>(B4800));
    // Masking out the four settings allows one comparison for 7E2: CS7, parity on, two stop bits,
    // and PARODD absent because parity is even.
    EXPECT_EQ(applied.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), static_cast<tcflag_t>(CS7 | PARENB | CSTOPB));
    ASSERT_TRUE(Exchange(*provider, events, pty, Pattern(10, 18), Pattern(500, 19)));
    // No event may exceed the buffer of 16 bytes, so the 500 bytes received must be spread over at
    // least 32 events.
    for (const auto& d : events.data)
        EXPECT_LE(d.bytes.size(), 16u);
    OrvTest::TermiosShadow::Untrack(pty.Slave());
}

}  // namespace
