#pragma once
// Orv::Decode::WASSP::S3::Parser: takes one complete S3 message (as the
// packetizer cuts it from the stream), identifies it by its eight-character
// id, logs it and hands the message object to the callback set for its
// kind. Unknown ids are dropped silently; fourteen known ids are only
// logged. A message shorter than its class needs raises ParseException out
// of Parse, and so does anything a callback throws: the caller decides.

#include "devices/wassp_s3/decode/Messages.h"

#include <functional>
#include <memory>

namespace Orv::Logging {
class ILogger;
}

namespace Orv::Decode::WASSP::S3 {

class Parser {
public:
    template <class M>
    using Callback = std::function<void(const M&)>;
    // The PingRequest callback may change the message.
    using PingRequestCallback = std::function<void(PingRequest&)>;

    // The logger is not owned; null logs nothing.
    explicit Parser(Logging::ILogger* logger) : m_logger(logger) {}

    void SetMessageRequestCallback(Callback<MessageRequest> callback) { m_messageRequest = std::move(callback); }
    void SetSonarStatusCallback(Callback<SonarStatus> callback) { m_sonarStatus = std::move(callback); }
    void SetSensorUpdatesCallback(Callback<SensorUpdates> callback) { m_sensorUpdates = std::move(callback); }
    void SetGeneralMessageCallback(Callback<GeneralMessage> callback) { m_generalMessage = std::move(callback); }
    void SetPpsStatusCallback(Callback<PpsStatus> callback) { m_ppsStatus = std::move(callback); }
    void SetPingRequestCallback(PingRequestCallback callback) { m_pingRequest = std::move(callback); }
    void SetSidescanDataCallback(Callback<SidescanData> callback) { m_sidescanData = std::move(callback); }
    void SetRawSensorDataCallback(Callback<RawSensorData> callback) { m_rawSensorData = std::move(callback); }
    void SetRawBathyDataCallback(Callback<RawBathyData> callback) { m_rawBathyData = std::move(callback); }

    // One whole message. The message object shares the chunk and lives until
    // its callback returns.
    void Parse(const std::shared_ptr<IO::CDataChunk>& chunk);

    // Whether the eight bytes at `id` are one of the 23 ids Parse knows.
    static bool IsKnownId(const std::uint8_t* id);

private:
    Callback<MessageRequest> m_messageRequest;
    Callback<SonarStatus> m_sonarStatus;
    Callback<SensorUpdates> m_sensorUpdates;
    Callback<GeneralMessage> m_generalMessage;
    Callback<PpsStatus> m_ppsStatus;
    PingRequestCallback m_pingRequest;
    Callback<SidescanData> m_sidescanData;
    Callback<RawSensorData> m_rawSensorData;
    Callback<RawBathyData> m_rawBathyData;
    Logging::ILogger* m_logger;
};

}  // namespace Orv::Decode::WASSP::S3
