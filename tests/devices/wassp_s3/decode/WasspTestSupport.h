#pragma once
// Shared pieces of the S3 decoder tests: messages as shared chunks and a
// parser whose every callback records what it got.

#include "devices/wassp_s3/decode/Parser.h"
#include "tests/devices/kmall/decode/KmallTestSupport.h"
#include "tools/wassp_builder/WasspBuilder.h"

#include <string>
#include <vector>

namespace WasspTest {

namespace W = Orv::Tools::WasspBuilder;
namespace S3 = Orv::Decode::WASSP::S3;
using Bytes = W::Bytes;
using KmallTest::RecordingLogger;

inline std::shared_ptr<Orv::IO::CDataChunk> Chunk(const Bytes& bytes) { return KmallTest::Chunk(bytes); }

// Every callback set; each call appends "<id>" or "<id>:<marker>", the marker
// being a field the stream tests make unique per message.
struct RecordingParser {
    RecordingLogger log;
    S3::Parser parser{&log};
    std::vector<std::string> calls;

    RecordingParser()
    {
        parser.SetMessageRequestCallback([this](const S3::MessageRequest&) { calls.push_back("MSG_REQ_"); });
        parser.SetSonarStatusCallback([this](const S3::SonarStatus& m) { Add("SONASTAT", m.GetLinkSpeed()); });
        parser.SetSensorUpdatesCallback([this](const S3::SensorUpdates&) { calls.push_back("SENUPDAT"); });
        parser.SetGeneralMessageCallback([this](const S3::GeneralMessage& m) { Add("GEN_MESG", m.GetTextLength()); });
        parser.SetPpsStatusCallback([this](const S3::PpsStatus& m) { Add("PPSSTATS", m.GetMessageTimeStamp()); });
        parser.SetPingRequestCallback([this](S3::PingRequest& m) { Add("PING_REQ", m.GetPowerLevel()); });
        parser.SetSidescanDataCallback([this](const S3::SidescanData& m) { Add("SIDEDATA", m.GetPingNumber()); });
        parser.SetRawSensorDataCallback([this](const S3::RawSensorData& m) { Add("RAW_SENS", m.GetTimeStamp()); });
        parser.SetRawBathyDataCallback([this](const S3::RawBathyData& m) { Add("BATHYRAW", m.GetPingNumber()); });
    }

    void Parse(const Bytes& bytes) { parser.Parse(Chunk(bytes)); }

private:
    template <class T>
    void Add(const char* id, T marker)
    {
        calls.push_back(std::string(id) + ":" + std::to_string(marker));
    }
};

}  // namespace WasspTest
