// The T7 library's stand-ins: the script and its text form, the in-process
// scripted library, and the forwarding library over real loopback UDP
// against a peer of the test's own that answers well, badly, late or not at all.

#include "platform/T7Script.h"
#include "platform/T7User.h"
#include "platform/T7Wire.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Orv::Platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A statement names the port and the unit, then gives either the unit's values or a call number
// with a fault for it. The second half of the test puts its calls in a fixed order, because
// counted faults and the angle's step change the script's state from one answer to the next.
TEST(T7ScriptTest, TextStatementsAndTheirErrors) {
    T7Script script;
    std::string error;
    // Two statements meet on unit 4: its angle is declared as nan, and call 4, the angle read, is
    // given status 6. Unit 0 stands for the calls that concern the whole port, such as the open.
    ASSERT_TRUE(script.AddText("# two units on COM1\n"
                               "1 3 angle 1.5 second 0.5 step 0.25\n"
                               "1 4 angle nan\n"
                               "1 0 1 fail 2 7   # the open fails twice\n"
                               "1 4 4 status 6\n"
                               "1 3 4 delay 0\n"
                               "1 3 4 reply short 2\n"
                               "\n",
                               error))
        << error;
    const char* bad[] = {"1", "x 3 angle 1", "1 3 angle", "1 3 angle 1 second", "1 3 angle 1 speed 2",
                         "1 3 4 status", "1 3 4 status x", "1 3 4 fail -1", "1 3 4 reply long",
                         "1 3 4 delay 1 2", "1 3 4 frobnicate 1"};
    for (const char* line : bad) {
        // A fresh script for each line keeps one refused statement from affecting the next.
        T7Script s;
        EXPECT_FALSE(s.AddLine(line, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
    T7Script s;
    EXPECT_FALSE(s.AddText("1 3 angle 1\n1 3 angle\n", error));
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;

    // The statements at work.
    EXPECT_EQ(script.Answer({kT7InitT7, 1, 0, 4, 0.0}).status, 7);
    // The failure count belongs to the script and runs down by one per matching call: 2 before the
    // first open, 1 before this one, 0 before the next, which therefore succeeds.
    EXPECT_EQ(script.Answer({kT7InitT7, 1, 0, 4, 0.0}).status, 7);
    EXPECT_EQ(script.Answer({kT7InitT7, 1, 0, 4, 0.0}).status, 0);
    T7Answer a = script.Answer({kT7ReadAngle, 1, 3, 0, 0.0});
    EXPECT_EQ(a.status, 0);
    // The four outputs keep the order of ReadT7's pointers: two offsets, the angle, the second.
    // The angle is therefore out[2] and its companion out[3].
    EXPECT_DOUBLE_EQ(a.out[2], 1.5);
    EXPECT_DOUBLE_EQ(a.out[3], 0.5);
    // The form of the reply is separate from its content. The status is 0 and the values are
    // filled in although the answer is marked to be sent short.
    EXPECT_EQ(a.form, T7ReplyForm::Short);
    a = script.Answer({kT7ReadAngle, 1, 3, 0, 0.0});
    // The first read gives the declared 1.5 and the step is added afterwards: 1.5 + 0.25 = 1.75 on
    // the second read.
    EXPECT_DOUBLE_EQ(a.out[2], 1.75) << "the step per read";
    EXPECT_EQ(a.form, T7ReplyForm::Short);
    // "reply short 2" was used up by the two reads above, so the third is well formed again.
    EXPECT_EQ(script.Answer({kT7ReadAngle, 1, 3, 0, 0.0}).form, T7ReplyForm::Good);
    // The scripted status wins over the declared unit, which on its own would have answered 0.
    EXPECT_EQ(script.Answer({kT7ReadAngle, 1, 4, 0, 0.0}).status, 6);
    EXPECT_EQ(script.Answer({kT7ReadAngle, 1, 5, 0, 0.0}).status, kT7StatusNoUnit) << "undeclared unit";
    EXPECT_EQ(script.Answer({kT7ReadAngle, 2, 3, 0, 0.0}).status, kT7StatusNoUnit) << "another port";
}

TEST(T7ScriptTest, CallRecordLinesRoundTrip) {
    // The values sit at the edges of what the text must carry: a port of 255, a unit of 127, a
    // large negative integer, and an angle whose ten or so digits would be lost by a default
    // six-digit print.
    const T7Call calls[] = {{kT7SetAngleOffset, 3, 127, 2, 0.0},
                            {kT7InitT7, 255, 0, 4, 0.0},
                            {kT7SetAngle, 1, 1, -2147483647, -359.99999999}};
    for (const T7Call& c : calls) {
        T7Call back;
        ASSERT_TRUE(ParseT7Call(FormatT7Call(c), back)) << FormatT7Call(c);
        EXPECT_EQ(back, c);
    }
    T7Call c;
    // A record is exactly five numeric fields, so an empty line, four fields, six fields and a
    // letter at either end are refused.
    for (const char* bad : {"", "1 2 3 4", "1 2 3 4 5 6", "a 2 3 4 5", "1 2 3 4 x"}) EXPECT_FALSE(ParseT7Call(bad, c));
}

// Drives the library inside the process, with no socket. Faults of the reply's form play no part
// here; the script supplies values, statuses and delays.
TEST(T7ScriptedLibraryTest, AnswersFromTheScriptAndRecordsEveryCall) {
    T7Script script;
    script.SetUnit(1, 3, 400.0, 9.0);
    script.SetUnit(1, 4, std::numeric_limits<double>::quiet_NaN());
    script.SetDelay(1, 4, kT7ReadAngle, 30);
    ScriptedT7Library library(script);
    // Starting at -1 tells an output that was written as 0 from one that was never written, which
    // the check of o1 relies on.
    double o1 = -1, o2 = -1, angle = -1, second = -1;
    EXPECT_EQ(library.ReadT7(1, 3, &o1, &o2, &angle, &second), 0);
    EXPECT_EQ(angle, 400.0) << "the stand-in passes any angle on";
    EXPECT_EQ(second, 9.0);
    EXPECT_EQ(o1, 0.0);
    // The steady clock does not jump when the system time is set. Only a lower bound is checked,
    // since a busy machine may take longer than the 30 ms.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(library.ReadT7(1, 4, &o1, &o2, &angle, &second), 0);
    EXPECT_TRUE(std::isnan(angle));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30)) << "the scripted delay";
    EXPECT_EQ(library.T7_SetAngleOffset(1, 9, 2, 0.0), kT7StatusNoUnit);
    EXPECT_EQ(library.CloseT7(1), 0);
    // The record holds the calls in order, including the one refused with kT7StatusNoUnit. Fields
    // a call does not use are 0, such as the unit of CloseT7.
    EXPECT_EQ(library.Calls(), (std::vector<T7Call>{{kT7ReadAngle, 1, 3, 0, 0.0},
                                                    {kT7ReadAngle, 1, 4, 0, 0.0},
                                                    {kT7SetAngleOffset, 1, 9, 2, 0.0},
                                                    {kT7Close, 1, 0, 0, 0.0}}));
}

// The size is judged before the content: the short and oversized cases use the bytes of a good
// reply, so their length alone gets them refused.
TEST(T7WireTest, RepliesOfTheWrongSizeOrMagicAreRefused) {
    T7Reply good{kT7ReplyMagic, 5, kT7ReadAngle, 0, {1, 2, 3, 4}};
    Bytes bytes(sizeof good);
    std::memcpy(bytes.data(), &good, sizeof good);
    T7Reply out{};
    EXPECT_EQ(ReadT7Reply(bytes.data(), bytes.size(), out), T7ReplyCheck::Ok);
    EXPECT_EQ(out.out[2], 3.0);
    EXPECT_EQ(ReadT7Reply(bytes.data(), 47, out), T7ReplyCheck::Short);
    // The length is that of a full reply, so here the null pointer is the reason, and it is
    // reported as Short.
    EXPECT_EQ(ReadT7Reply(nullptr, 48, out), T7ReplyCheck::Short);
    Bytes longer = bytes;
    longer.push_back(0);
    EXPECT_EQ(ReadT7Reply(longer.data(), longer.size(), out), T7ReplyCheck::Oversized);
    // Flips one bit inside the leading magic. This comes last because it spoils the buffer the
    // earlier checks used; the longer copy was taken before it.
    bytes[1] ^= 1;
    EXPECT_EQ(ReadT7Reply(bytes.data(), bytes.size(), out), T7ReplyCheck::Garbled);
}

// A peer on 127.0.0.1 that answers each request with what `answer` returns:
// datagrams, each after its delay.
class Peer {
public:
    // A list of these is one answer. An empty list means silence, and an empty `bytes` is still a
    // datagram, of length 0.
    struct Send {
        std::uint32_t delayMs;
        Bytes bytes;
    };
    using Answer = std::function<std::vector<Send>(const T7Request&)>;

    // The socket is bound before the thread starts and before Port() can be asked, so a request
    // sent to that port is queued by the kernel even if Serve has not begun to poll.
    explicit Peer(Answer answer)
        : answer_(std::move(answer)), socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        // The port is left at 0 in the address, so the kernel picks a free one and getsockname
        // reads it back. If either call fails, port_ stays 0.
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &length) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // The order matters: raise the flag, join, then close. Closing first would let Serve poll a
    // descriptor number that may already belong to something else. The join waits for a poll of up
    // to 20 ms and for an answer still being sent.
    ~Peer() {
        stop_ = true;
        thread_.join();
        ::close(socket_);
    }
    std::uint16_t Port() const { return port_; }
    // Returns a copy made under the lock, so the test can read it while Serve goes on adding
    // requests.
    std::vector<T7Request> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // Echoes the request's sequence and ordinal, by which the library matches an answer to its
    // call. The last output is fixed at 0.5, which the tests expect as `second`.
    static Bytes Reply(const T7Request& r, std::int32_t status, double angle = 0.0) {
        T7Reply reply{kT7ReplyMagic, r.sequence, r.ordinal, status, {0.0, 0.0, angle, 0.5}};
        Bytes b(sizeof reply);
        std::memcpy(b.data(), &reply, sizeof reply);
        return b;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{socket_, POLLIN, 0};
            // The 20 ms limit brings the loop back to look at stop_ when no request comes.
            if (::poll(&p, 1, 20) != 1) continue;
            std::uint8_t buffer[128];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n =
                ::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            T7Request request{};
            // The sign is tested before the cast, since -1 as a size would be a huge length.
            // Datagrams that are not requests are dropped without a record or an answer.
            if (n < 0 || !ReadT7Request(buffer, static_cast<std::size_t>(n), request)) continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Recorded before the answer is sent, so once a call has returned with its answer
                // its request is already in Requests().
                requests_.push_back(request);
            }
            for (const Send& s : answer_(request)) {
                // Delays add up, each counted from the datagram before it, and no other request is
                // served meanwhile.
                std::this_thread::sleep_for(std::chrono::milliseconds(s.delayMs));
                ::sendto(socket_, s.bytes.data(), s.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        }
    }

    Answer answer_;
    int socket_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<T7Request> requests_;
    std::thread thread_;
};

// The endpoint variable and the library's log sink belong to the whole process, so the fixture
// sets the sink up and takes both down around each test.
class T7ForwardingTest : public ::testing::Test {
protected:
    T7ForwardingTest() {
        // The sink gathers the lines of the whole test in one string, so a search in Log() also
        // finds what earlier calls in that test wrote.
        T7Library().SetLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            log_ += line + "\n";
        });
    }
    ~T7ForwardingTest() override {
        // The sink captures `this` and must go before the fixture does, or a later log line would
        // write into a destroyed string.
        T7Library().SetLogSink({});
        ::unsetenv(T7Endpoint::kEnvironmentVariable);
    }
    // Overwrites an earlier value, and the library follows the change on its next call, so one
    // test can move from peer to peer.
    void Point(std::uint16_t port) { ::setenv(T7Endpoint::kEnvironmentVariable, T7Endpoint::Text(port).c_str(), 1); }
    std::string Log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }
    // A short time-out for the port, agreed by a peer that says yes to it.
    static void ShortTimeOut(std::uint8_t port, std::int32_t ms) { EXPECT_EQ(T7Library().SetTimeOut(port, ms), 0); }

    std::mutex mutex_;
    std::string log_;
};

TEST_F(T7ForwardingTest, WithoutAnEndpointEveryCallAnswersTheMissingLibrary) {
    ::unsetenv(T7Endpoint::kEnvironmentVariable);
    double a = 0;
    EXPECT_EQ(T7Library().InitT7(1, 4), kT7StatusNoLibrary);
    EXPECT_EQ(T7Library().ReadT7(1, 3, &a, &a, &a, &a), kT7StatusNoLibrary);
    // An unset variable is a normal state and is not logged, unlike the malformed texts below.
    EXPECT_EQ(Log(), "");
    // Only 127.0.0.1 is ever called.
    for (const char* text : {"10.0.0.1:5000", "localhost:5000", "127.0.0.1:", "127.0.0.1:99999", "127.0.0.1:5x"}) {
        // ParsePort gives 0 for what it refuses: another address, a host name, no port, 99999
        // (above 65535) and trailing letters.
        EXPECT_EQ(T7Endpoint::ParsePort(text), 0) << text;
        ::setenv(T7Endpoint::kEnvironmentVariable, text, 1);
        EXPECT_EQ(T7Library().CloseT7(1), kT7StatusNoLibrary) << text;
    }
    // Checked once after the loop, on the log of all five texts together.
    EXPECT_NE(Log().find("is not 127.0.0.1:<port>"), std::string::npos) << Log();
    EXPECT_EQ(T7Endpoint::ParsePort("127.0.0.1:4242"), 4242);
}

TEST_F(T7ForwardingTest, CallsTravelWithTheirArgumentsAndAnswersComeBack) {
    // Runs on the peer's thread and answers every request at once with angle 12.5.
    Peer peer([](const T7Request& r) {
        return std::vector<Peer::Send>{{0, Peer::Reply(r, 0, 12.5)}};
    });
    Point(peer.Port());
    double o1 = -1, o2 = -1, angle = -1, second = -1;
    EXPECT_EQ(T7Library().InitT7(7, 3), 0);
    EXPECT_EQ(T7Library().ReadT7(7, 126, &o1, &o2, &angle, &second), 0);
    EXPECT_EQ(angle, 12.5);
    EXPECT_EQ(second, 0.5);
    EXPECT_EQ(T7Library().T7_SetAngleOffset(7, 126, 2, 0.0), 0);
    EXPECT_EQ(T7Library().T7_SetAngle(7, 126, 2, -1.5), 0);
    const std::vector<T7Request> r = peer.Requests();
    // An assertion, not an expectation, because the lines below index four elements.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].ordinal, kT7InitT7);
    EXPECT_EQ(r[0].port, 7);
    EXPECT_EQ(r[0].value, 3);
    EXPECT_EQ(r[1].ordinal, kT7ReadAngle);
    EXPECT_EQ(r[1].unit, 126);
    EXPECT_EQ(r[2].ordinal, kT7SetAngleOffset);
    EXPECT_EQ(r[3].ordinal, kT7SetAngle);
    // The integer argument travels in `value` and the angle in its own field, so the two can be
    // told apart here: 2 and -1.5.
    EXPECT_EQ(r[3].value, 2);
    EXPECT_EQ(r[3].angle, -1.5);
    EXPECT_EQ(Log(), "");
}

TEST_F(T7ForwardingTest, ShortOversizedAndGarbledAnswersGiveANonZeroStatusAndALogLine) {
    // `make` builds the spoiled datagram from the request, and `logged` is the text that must
    // appear in the log for it.
    struct Case {
        const char* name;
        std::function<Bytes(const T7Request&)> make;
        const char* logged;
    };
    const Case cases[] = {
        {"short",
         [](const T7Request& r) {
             Bytes b = Peer::Reply(r, 0);
             b.resize(20);
             return b;
         },
         "short answer of 20"},
        {"empty", [](const T7Request&) { return Bytes(); }, "short answer of 0"},
        {"oversized", [](const T7Request& r) { Bytes b = Peer::Reply(r, 0); b.resize(4000, 0); return b; },
         "oversized answer of 4000"},
        {"bad magic", [](const T7Request& r) { Bytes b = Peer::Reply(r, 0); b[0] ^= 0xFF; return b; }, "garbled"},
        {"other operation",
         [](const T7Request& r) {
             T7Request other = r;
             // Size, magic and sequence are right, and only the ordinal differs from the read that
             // was asked. The log names the operation the answer claims, 2, not the 4 of the
             // request.
             other.ordinal = kT7Close;
             return Peer::Reply(other, 0);
         },
         "garbled answer (operation 2)"},
    };
    for (const Case& k : cases) {
        // Declared before the peer, whose handler refers to it: the peer is destroyed first and
        // joins its thread, so the handler never outlives the flag.
        bool bad = true;
        Peer peer([&](const T7Request& r) {
            return std::vector<Peer::Send>{{0, bad ? k.make(r) : Peer::Reply(r, 0, 3.0)}};
        });
        Point(peer.Port());
        // `a` takes the three outputs the test does not look at; only the angle is checked.
        double a = 0, angle = -1;
        EXPECT_EQ(T7Library().ReadT7(2, 5, &a, &a, &angle, &a), kT7StatusBadAnswer) << k.name;
        EXPECT_EQ(angle, -1.0) << "outputs untouched: " << k.name;
        EXPECT_NE(Log().find(k.logged), std::string::npos) << k.name << "\n" << Log();
        // The next good answer is read.
        bad = false;
        // The same peer and port are used again, so a refused answer must leave nothing behind
        // that upsets the next call.
        EXPECT_EQ(T7Library().ReadT7(2, 5, &a, &a, &angle, &a), 0) << k.name;
        EXPECT_EQ(angle, 3.0) << k.name;
    }
}

TEST_F(T7ForwardingTest, NoAnswerWithinTheTimeOutAndALateAnswerIsSkipped) {
    // Counts requests as the peer sees them: 0 is SetTimeOut, 1 the read left unanswered, 2 the
    // read that meets the late answer, 3 the last read.
    std::atomic<int> calls{0};
    Peer peer([&](const T7Request& r) {
        const int n = calls++;
        if (r.ordinal == kT7SetTimeOut) return std::vector<Peer::Send>{{0, Peer::Reply(r, 0)}};
        if (n == 1) return std::vector<Peer::Send>{};  // never answered
        if (n == 2) {
            // The answer the first call gave up on arrives before this call's own.
            T7Request earlier = r;
            // Relies on sequence numbers rising by one per call, so one less is the number of the
            // read that timed out.
            earlier.sequence = r.sequence - 1;
            // The stale answer carries 1.0 and comes at once, the right one carries 2.0 and comes
            // 5 ms later, well within the 200 ms. Taking the first datagram blindly would give
            // 1.0.
            return std::vector<Peer::Send>{{0, Peer::Reply(earlier, 0, 1.0)}, {5, Peer::Reply(r, 0, 2.0)}};
        }
        return std::vector<Peer::Send>{{0, Peer::Reply(r, 0, 3.0)}};
    });
    Point(peer.Port());
    ShortTimeOut(4, 200);
    double a = 0, angle = -1;
    EXPECT_EQ(T7Library().ReadT7(4, 1, &a, &a, &angle, &a), kT7StatusNoAnswer);
    EXPECT_NE(Log().find("ReadT7(COM4, unit 1): no answer within 200 ms"), std::string::npos) << Log();
    EXPECT_EQ(T7Library().ReadT7(4, 1, &a, &a, &angle, &a), 0);
    EXPECT_EQ(angle, 2.0) << "its own answer, not the late one";
    EXPECT_NE(Log().find("late answer to call"), std::string::npos) << Log();
    // Shows that skipping the late answer left the exchange in step: this read gets its own 3.0.
    EXPECT_EQ(T7Library().ReadT7(4, 1, &a, &a, &angle, &a), 0);
    EXPECT_EQ(angle, 3.0);
}

TEST_F(T7ForwardingTest, NobodyListeningAnswersNoAnswer) {
    std::uint16_t port = 0;
    {
        // Lives just long enough to be given a free port. Its destructor closes the socket, so
        // nothing is bound there when the call is made.
        Peer gone([](const T7Request&) { return std::vector<Peer::Send>{}; });
        port = gone.Port();
    }
    Point(port);
    EXPECT_EQ(T7Library().CloseT7(9), kT7StatusNoAnswer);
    // The log names the port alone, since CloseT7 takes no unit.
    EXPECT_NE(Log().find("CloseT7(COM9)"), std::string::npos) << Log();
}

}  // namespace
