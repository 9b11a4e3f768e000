/*
 * Feeds whole messages to the parser and checks what it logs and which callback it calls. The
 * parser picks the message type from the eight-character id, logs a line for a type it knows, and
 * builds the message object for a callback only if one is set. Most cases sit in one table that is
 * run against a recording logger and recording callbacks. Separate tests cover what the table
 * cannot show: changes made by a callback, exceptions, replaced callbacks and a missing logger.
 */
#include "devices/wassp_s3/decode/ParseException.h"
#include "devices/wassp_s3/decode/Parser.h"

#include "tests/devices/wassp_s3/decode/WasspTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <utility>

namespace {

using namespace WasspTest;
using Lines = std::vector<std::pair<int, std::string>>;

// The level numbers as the recording logger stores them, next to each text.
constexpr int kDebug = 0;
constexpr int kError = 4;

// A message of `size` bytes with the given id and a zero body.
Bytes Sized(const std::string& id, std::size_t size) { return W::Resize(W::Build(id, {}), size); }

// One message and everything it must cause. The log lines and calls are compared in full, so an
// extra one fails as well; error holds the exception text, or is empty if Parse must not throw.
struct ParseCase {
    const char* name;
    Bytes message;
    bool callbacksSet;
    Lines lines;
    std::vector<std::string> calls;
    std::optional<std::string> error;
};

std::vector<ParseCase> ParseCases()
{
    // Each message gets its own number, 17 to 22, in a field that the recorded call repeats.
    // "BATHYRAW:17" thus proves that the right callback saw the right message.
    W::RawBathy bathy;
    bathy.pingNumber = 17;
    bathy.beams = W::MakeBeams(2);
    W::Sidescan side;
    side.pingNumber = 18;
    side.channels = W::MakeChannels(2, 3);
    W::RawSensor sensor;
    sensor.timeStamp = 19;
    sensor.data = W::ToBytes(":000A1B  0123F-0250  0075\r\n");
    W::PpsStatus pps;
    pps.messageTimeStamp = 20;
    W::SonarStatus sonar;
    sonar.linkSpeed = 21;
    W::PingRequest ping;
    ping.powerLevel = 22;
    W::GeneralMessage general;
    general.text = "hello";
    W::MessageRequest request;
    request.ids = {"BATHYRAW"};

    const auto parsed = [](const char* text) { return Lines{{kDebug, text}}; };
    // The order matters for the third entry: it is changed by index below, so a case inserted
    // before it would get its id lower-cased instead. It has 200 bytes, more than its two beams
    // need, so only the id can keep it from being parsed. The two short BATHYRAW cases show when
    // sizes are checked: with a callback the line is logged and then the constructor throws;
    // without one no message is built, and the same 32 bytes pass.
    std::vector<ParseCase> cases = {
        {"TooSmall", Sized("PING_REQ", 31), true,
         {{kError, "Received 31 bytes data to parse that was too small to contain the message header. Data will be "
                   "discarded"}},
         {},
         {}},
        {"UnknownId", Sized("UNKNOWN!", 32), true, {}, {}, {}},
        {"LowerCaseId", W::Resize(W::Build(bathy), 200), true, {}, {}, {}},
        {"GeneralMessageWithoutCallback", Sized("GEN_MESG", 32), false, parsed("Parsed a GeneralMessage message."),
         {}, {}},
        {"SensorUpdatesWithoutCallback", Sized("SENUPDAT", 32), false, parsed("Parsed a SensorUpdates message."), {},
         {}},
        {"ShortBathyWithCallback", Sized("BATHYRAW", 32), true, parsed("Parsed a RawBathyData message."), {},
         "Invalid data size to parse RawBathyData"},
        {"ShortBathyWithoutCallback", Sized("BATHYRAW", 32), false, parsed("Parsed a RawBathyData message."), {}, {}},
        {"RawBathyData", W::Build(bathy), true, parsed("Parsed a RawBathyData message."), {"BATHYRAW:17"}, {}},
        {"SidescanData", W::Build(side), true, parsed("Parsed a SidescanData message."), {"SIDEDATA:18"}, {}},
        {"RawSensorData", W::Build(sensor), true, parsed("Parsed a RawSensorData message."), {"RAW_SENS:19"}, {}},
        {"PpsStatus", W::Build(pps), true, parsed("Parsed a PPSStatus message."), {"PPSSTATS:20"}, {}},
        {"SonarStatus", W::Build(sonar), true, parsed("Parsed a SonarStatus message."), {"SONASTAT:21"}, {}},
        {"SensorUpdates", W::Build(W::SensorUpdates{}), true, parsed("Parsed a SensorUpdates message."),
         {"SENUPDAT"}, {}},
        {"PingRequest", W::Build(ping), true, parsed("Parsed a PingRequest message."), {"PING_REQ:22"}, {}},
        {"GeneralMessage", W::Build(general), true, parsed("Parsed a GeneralMessage message."), {"GEN_MESG:5"}, {}},
        {"MessageRequest", W::Build(request), true, parsed("Parsed a request message."), {"MSG_REQ_"}, {}},
    };
    // The lower-case id is the first eight bytes after the length.
    for (std::size_t i = 8; i < 16; ++i) cases[2].message[i] = static_cast<std::uint8_t>(std::tolower(cases[2].message[i]));

    // These ids are recognised and logged but lead to no callback, although the recorder's are
    // set. A bare 32-byte header is enough, as the body is not looked at.
    const std::pair<const char*, const char*> loggedOnly[] = {
        {"SENS_SET", "Parsed a SensorSettings message."},     {"FISHSTAT", "Parsed a FishStatistics message."},
        {"FISH_SET", "Parsed a FishFinderSetting message."},  {"LIC_FEAT", "Parsed a LicenseInformation message."},
        {"BATHYCOR", "Parsed a CorrectedBathymetry message."}, {"WCT_SETT", "Parsed a WaterColumnSetting message."},
        {"PORT_SET", "Parsed a PortSetup message."},          {"BATHYOPT", "Parsed a BathyOptions message."},
        {"SYS_INFO", "Parsed a SystemInformation message."},  {"SONADISP", "Parsed a SonarData message."},
        {"PRO_OPTN", "Parsed a ProcessingOptions message."},  {"PPSCNFIG", "Parsed a PPSConfiguration message."},
        {"WCT_DATA", "Parsed a WaterColumnTargets message."}, {"FISHDATA", "Parsed a FishFinderData message."},
    };
    for (const auto& [id, text] : loggedOnly) cases.push_back({id, Sized(id, 32), true, parsed(text), {}, {}});
    return cases;
}

TEST(WasspS3Parser, ParseAsOneTable)
{
    for (const ParseCase& c : ParseCases()) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so no log line or call carries over to the next.
        RecordingParser p;
        // Replaces the parser with one that has no callbacks but writes to the same log.
        if (!c.callbacksSet) p.parser = S3::Parser(&p.log);
        if (c.error) {
            try {
                p.Parse(c.message);
                ADD_FAILURE() << "no ParseException";
            } catch (const S3::ParseException& e) {
                EXPECT_EQ(e.what(), *c.error);
            }
        } else {
            EXPECT_NO_THROW(p.Parse(c.message));
        }
        // Checked after a throw as well: the "Parsed a ..." line must be there already when the
        // constructor refuses the message.
        EXPECT_EQ(p.log.entries, c.lines);
        EXPECT_EQ(p.calls, c.calls);
    }
}

// A null chunk counts as 0 bytes: it is logged as an error like any short message and neither
// throws nor crashes.
TEST(WasspS3Parser, NullChunkIsTooSmall)
{
    RecordingParser p;
    p.parser.Parse(nullptr);
    ASSERT_EQ(p.log.entries.size(), 1u);
    EXPECT_EQ(p.log.entries[0].first, kError);
    EXPECT_NE(p.log.entries[0].second.find("Received 0 bytes"), std::string::npos);
}

TEST(WasspS3Parser, PingRequestCallbackMayChangeTheMessage)
{
    RecordingLogger log;
    S3::Parser parser(&log);
    // This callback takes its message by non-const reference, so its changes go straight into the
    // caller's chunk.
    parser.SetPingRequestCallback([](S3::PingRequest& m) {
        m.SetRange(25.5f);
        m.SetRangeFlag(true);
    });
    W::PingRequest ping;
    ping.statusWord = 128;
    const auto chunk = Chunk(W::Build(ping));
    parser.Parse(chunk);

    // The message shared the chunk and was released after the call.
    EXPECT_EQ(chunk.use_count(), 1);
    W::PingRequest expected = ping;
    expected.range = 25.5f;
    expected.statusWord = 128 | W::kRangeFlag;
    // Apart from the range and its flag, every byte must be as it was sent; role 128 stays.
    EXPECT_EQ(chunk->bytes, W::Build(expected));
}

TEST(WasspS3Parser, CallbackExceptionsAndLaterMessages)
{
    RecordingParser p;
    // Takes the place of the recorder's own callback, so the sonar message leaves no entry in
    // p.calls.
    p.parser.SetSonarStatusCallback([](const S3::SonarStatus&) { throw std::runtime_error("callback"); });
    EXPECT_THROW(p.Parse(W::Build(W::SonarStatus{})), std::runtime_error);
    // A refused message leaves the parser as it was for the next one.
    EXPECT_THROW(p.Parse(Sized("SIDEDATA", 111)), S3::ParseException);
    W::RawBathy bathy;
    bathy.pingNumber = 5;
    p.Parse(W::Build(bathy));
    // Only the last message is recorded. Both exceptions passed through Parse to the caller
    // without disturbing the callbacks set for other types.
    EXPECT_EQ(p.calls, std::vector<std::string>{"BATHYRAW:5"});
}

TEST(WasspS3Parser, SetterReplacesTheCallback)
{
    RecordingLogger log;
    S3::Parser parser(&log);
    int first = 0, second = 0;
    parser.SetPpsStatusCallback([&](const S3::PpsStatus&) { ++first; });
    // One callback is kept per message type; setting another replaces the first and does not add
    // to it.
    parser.SetPpsStatusCallback([&](const S3::PpsStatus&) { ++second; });
    parser.Parse(Chunk(W::Build(W::PpsStatus{})));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Passing null removes the callback. The next message is still parsed but calls nothing, so
    // the count stays at 1.
    parser.SetPpsStatusCallback(nullptr);
    parser.Parse(Chunk(W::Build(W::PpsStatus{})));
    EXPECT_EQ(second, 1);
}

TEST(WasspS3Parser, NoLoggerLogsNothingAndStillDispatches)
{
    S3::Parser parser(nullptr);
    int calls = 0;
    parser.SetSonarStatusCallback([&](const S3::SonarStatus&) { ++calls; });
    // Three bytes are too few for a header and would be logged as an error, so this goes through
    // the logging path without a logger.
    parser.Parse(Chunk(Bytes(3, 0)));
    parser.Parse(Chunk(W::Build(W::SonarStatus{})));
    EXPECT_EQ(calls, 1);
}

}  // namespace
