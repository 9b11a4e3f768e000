// orv-device-sim --device t7: its command line, the answers it builds, and
// the server over real loopback UDP with the T7 library's forwarding stand-in
// calling it, its record read back.

#include "platform/T7Script.h"
#include "platform/T7User.h"
#include "platform/T7Wire.h"
#include "tools/device_sim/t7/T7Sim.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Orv::Platform;
namespace T7 = Orv::Tools::DeviceSim::T7;

namespace {

// Puts a program name in front of the arguments, so the cases below list only what a user would
// type. The vector is taken by value, so the insertion stays local to this call.
std::optional<T7::Options> ParseT7(std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "orv-device-sim");
    return T7::ParseOptions(static_cast<int>(args.size()), args.data(), error);
}

TEST(T7SimOptionsTest, SelectorAndCommandLine) {
    // The count handed to Selected must match the array's length. Here the device option comes
    // last, behind another option and its value, and still has to be found.
    const char* t7[] = {"orv-device-sim", "--port", "1", "--device", "t7"};
    const char* kmall[] = {"orv-device-sim", "--port", "1"};
    const char* other[] = {"orv-device-sim", "--device", "d1p"};
    EXPECT_TRUE(T7::Selected(5, t7));
    EXPECT_FALSE(T7::Selected(3, kmall)) << "KMALL stays the default";
    EXPECT_FALSE(T7::Selected(3, other));

    std::string error;
    // A script line travels as one argument, spaces included, just as a shell would pass it when
    // quoted.
    const auto o = ParseT7({"--device", "t7", "--port", "4000", "--line", "1 3 angle 2", "--record", "/tmp/x",
                          "--seconds", "1.5", "--verbose"},
                         error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->port, 4000);
    EXPECT_EQ(o->record, "/tmp/x");
    EXPECT_EQ(o->seconds, 1.5);
    EXPECT_TRUE(o->verbose);
    // Asking for help yields no options but leaves the error empty, which is how a caller can tell
    // it from a mistake on the command line.
    EXPECT_FALSE(ParseT7({"--help"}, error));
    EXPECT_TRUE(error.empty());
    // Among the refused values, 70000 does not fit a 16-bit port, and nan compares false with
    // every bound, so a plain "not above zero" test would let it through. The script line breaks
    // off after "angle", where a value belongs.
    const std::vector<std::vector<const char*>> bad = {
        {"--port", "70000"}, {"--port"}, {"--seconds", "0"}, {"--seconds", "nan"}, {"--line", "1 3 angle"},
        {"--script", "/nonexistent/t7.txt"}, {"--frobnicate", "1"}, {"--device", "kmall"}};
    for (const auto& args : bad) {
        EXPECT_FALSE(ParseT7(args, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(T7SimOptionsTest, AnswerFormsAreWhatTheStandInRefuses) {
    T7Answer a;
    a.status = 3;
    a.out[2] = 45.0;
    T7Reply reply{};
    std::vector<std::uint8_t> bytes = T7::ReplyBytes(9, kT7ReadAngle, a);
    ASSERT_EQ(ReadT7Reply(bytes.data(), bytes.size(), reply), T7ReplyCheck::Ok);
    EXPECT_EQ(reply.sequence, 9u);
    EXPECT_EQ(reply.status, 3);
    EXPECT_EQ(reply.out[2], 45.0);
    const std::pair<T7ReplyForm, T7ReplyCheck> forms[] = {{T7ReplyForm::Short, T7ReplyCheck::Short},
                                                          {T7ReplyForm::Oversized, T7ReplyCheck::Oversized},
                                                          {T7ReplyForm::Garbled, T7ReplyCheck::Garbled}};
    // Only the form changes from one round to the next. Status and outputs stay those that were
    // just read back as Ok, so a refusal can come only from the shape of the bytes.
    for (const auto& [form, check] : forms) {
        a.form = form;
        bytes = T7::ReplyBytes(9, kT7ReadAngle, a);
        EXPECT_EQ(ReadT7Reply(bytes.data(), bytes.size(), reply), check);
    }
}

// The server on a thread of this process, the process's library pointed at it.
class T7ServerTest : public ::testing::Test {
protected:
    // Builds the server from a script and starts it. It returns void because the ASSERT_ macros
    // need that. The port is taken from the finished server, so the environment variable can only
    // be set after construction, and it is set before the thread starts and before the test makes
    // a library call.
    void Serve(const std::string& script) {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/orv_t7_sim_test_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        // Stored as soon as the folder exists, so that TearDown removes it even when a later
        // assertion leaves Serve early.
        folder_ = folder;
        T7::Options options;
        options.record = folder_ + "/calls.txt";
        options.seconds = 120;
        T7Script s;
        std::string error;
        ASSERT_TRUE(s.AddText(script, error)) << error;
        server_ = std::make_unique<T7::Server>(options, std::move(s));
        ASSERT_FALSE(server_->Failed());
        ::setenv(T7Endpoint::kEnvironmentVariable, T7Endpoint::Text(server_->Port()).c_str(), 1);
        // Run writes log_ while it works, and stats_ is assigned when it returns, both on this
        // thread. A test must join before it reads either.
        thread_ = std::thread([this] { stats_ = server_->Run(log_, &stop_); });
    }
    // The order matters: stop, join, then remove the folder, since the running server records into
    // it. Joining also keeps std::thread's destructor from ending the process. The two checks
    // cover a test that has already joined and a Serve that left before making a thread or folder.
    void TearDown() override {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::unsetenv(T7Endpoint::kEnvironmentVariable);
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    std::string folder_;
    std::unique_ptr<T7::Server> server_;
    // Set by the test thread while the server thread looks at it, hence atomic.
    std::atomic<bool> stop_{false};
    std::ostringstream log_;
    T7::Stats stats_;
    std::thread thread_;
};

TEST_F(T7ServerTest, PlaysTheScriptAndRecordsEveryCallInOrder) {
    // As the expectations below show, the first line makes one InitT7 return 8 and then lets it
    // succeed, the second adds 1 to the angle after each read, and the last gives status 5 to
    // T7_SetAngleOffset alone.
    Serve("2 0 1 fail 1 8\n2 3 angle 359.5 second 4 step 1\n2 4 angle nan\n2 4 8 status 5\n");
    IT7Library& library = T7Library();
    // Starting at -1 tells an output that was written from one left untouched: o1 must come back
    // as 0.0 although the script gives it no value.
    double o1 = -1, o2 = -1, angle = -1, second = -1;
    EXPECT_EQ(library.InitT7(2, 4), 8) << "fails once";
    EXPECT_EQ(library.InitT7(2, 4), 0);
    EXPECT_EQ(library.SetTimeOut(2, 300), 0);
    EXPECT_EQ(library.ReadT7(2, 3, &o1, &o2, &angle, &second), 0);
    EXPECT_EQ(angle, 359.5);
    EXPECT_EQ(second, 4.0);
    EXPECT_EQ(o1, 0.0);
    EXPECT_EQ(library.ReadT7(2, 3, &o1, &o2, &angle, &second), 0);
    // 359.5 plus the step of 1 gives 360.5; it is not folded back to 0.5.
    EXPECT_EQ(angle, 360.5) << "the stand-in plays angles of a full turn and more";
    EXPECT_EQ(library.ReadT7(2, 4, &o1, &o2, &angle, &second), 0);
    // NaN is unequal to itself, so EXPECT_EQ could not check this. The status is still 0, which
    // leaves it to the caller to look at the value.
    EXPECT_TRUE(std::isnan(angle));
    EXPECT_EQ(library.ReadT7(2, 9, &o1, &o2, &angle, &second), kT7StatusNoUnit);
    EXPECT_EQ(library.T7_SetAngleOffset(2, 4, 2, 0.0), 5);
    EXPECT_EQ(library.T7_SetAngle(2, 4, 2, 0.0), 0);
    EXPECT_EQ(library.CloseT7(2), 0);
    // Read while the server is still running, so the record has to be complete once the last call
    // has returned. Calls that got a failing status are in it too: the first InitT7, the read of 9
    // and the refused offset. Calls without a second address, such as SetTimeOut(2, 300), show 0
    // there and their argument in the next field.
    EXPECT_EQ(ReadT7CallRecord(folder_ + "/calls.txt"),
              (std::vector<T7Call>{{kT7InitT7, 2, 0, 4, 0.0},
                                   {kT7InitT7, 2, 0, 4, 0.0},
                                   {kT7SetTimeOut, 2, 0, 300, 0.0},
                                   {kT7ReadAngle, 2, 3, 0, 0.0},
                                   {kT7ReadAngle, 2, 3, 0, 0.0},
                                   {kT7ReadAngle, 2, 4, 0, 0.0},
                                   {kT7ReadAngle, 2, 9, 0, 0.0},
                                   {kT7SetAngleOffset, 2, 4, 2, 0.0},
                                   {kT7SetAngle, 2, 4, 2, 0.0},
                                   {kT7Close, 2, 0, 0, 0.0}}));
}

TEST_F(T7ServerTest, ADatagramThatIsNoCallIsDroppedAndTheNextCallAnswered) {
    Serve("1 3 angle 1\n");
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server_->Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::uint8_t junk[7] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(::sendto(s, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 7);
    // Full size and well filled except for one flipped bit in the magic, so a check of the length
    // alone would not drop it.
    T7Request wrongMagic{kT7RequestMagic ^ 1, 1, kT7InitT7, 1, 0, 4, 0.0};
    ASSERT_EQ(::sendto(s, &wrongMagic, sizeof wrongMagic, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 32);
    ::close(s);
    double a = 0, angle = 0;
    // Sent after both bad datagrams, so a server that stalled or quit on them would leave this
    // call without its answer. The variable a only takes outputs that are not checked.
    EXPECT_EQ(T7Library().ReadT7(1, 3, &a, &a, &angle, &a), 0);
    EXPECT_EQ(angle, 1.0);
    // Stopping and joining here, ahead of TearDown, makes stats_ and log_ readable without a race.
    stop_ = true;
    thread_.join();
    EXPECT_EQ(stats_.dropped, 2u);
    EXPECT_EQ(stats_.calls, 1u);
    EXPECT_NE(log_.str().find("dropped a datagram of 7 bytes"), std::string::npos) << log_.str();
}

TEST(T7SimProgramTest, ListensPrintsItsPortAndEndsAtItsTimeLimit) {
    // popen runs the command through a shell, so the single quotes are needed to keep the script
    // line one argument.
    const std::string command = std::string(ORV_DEVICE_SIM) + " --device t7 --seconds 0.3 --line '1 3 angle 1'";
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, p)) out += chunk;
    const int status = ::pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the listening line is printed first.
    EXPECT_EQ(out.rfind("t7: listening on 127.0.0.1:", 0), 0u) << out;
    EXPECT_NE(out.find("t7: 0 calls answered"), std::string::npos) << out;
    const std::string bad = std::string(ORV_DEVICE_SIM) + " --device t7 --line '1 3 angle' 2>/dev/null";
    const int badStatus = std::system(bad.c_str());
    // system returns a wait status, not the exit code, so it has to be unpacked before comparing
    // with 2.
    EXPECT_TRUE(WIFEXITED(badStatus) && WEXITSTATUS(badStatus) == 2);
}

}  // namespace
