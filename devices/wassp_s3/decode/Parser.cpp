/*
 * Sorts one complete message by its id and passes it to the callback set for its kind. Parse
 * checks the header size, looks the id up in a fixed table, logs the row's text and switches on
 * the row's kind. Dispatch then builds the message object, whose constructor checks the length,
 * and calls the callback. The callbacks are the only state that steers this path, so they have to
 * be set before the messages they are meant for arrive.
 */
#include "devices/wassp_s3/decode/Parser.h"

#include "foundation/logging/ILogger.h"

#include <cstring>
#include <iterator>
#include <string>

namespace Orv::Decode::WASSP::S3 {

namespace {

constexpr int kDebug = 0;
constexpr int kError = 4;

enum class Kind {
    LoggedOnly,
    MessageRequest,
    SonarStatus,
    SensorUpdates,
    GeneralMessage,
    PpsStatus,
    PingRequest,
    SidescanData,
    RawSensorData,
    RawBathyData,
};

struct KnownId {
    // One char more than the id, since an eight-character literal brings its terminator; a longer
    // literal fails to compile.
    char id[kIdSize + 1];
    const char* logText;
    Kind kind;
};

constexpr KnownId kKnownIds[] = {
    {"BATHYRAW", "Parsed a RawBathyData message.", Kind::RawBathyData},
    {"SIDEDATA", "Parsed a SidescanData message.", Kind::SidescanData},
    {"RAW_SENS", "Parsed a RawSensorData message.", Kind::RawSensorData},
    {"PPSSTATS", "Parsed a PPSStatus message.", Kind::PpsStatus},
    {"SONASTAT", "Parsed a SonarStatus message.", Kind::SonarStatus},
    {"SENUPDAT", "Parsed a SensorUpdates message.", Kind::SensorUpdates},
    {"PING_REQ", "Parsed a PingRequest message.", Kind::PingRequest},
    {"GEN_MESG", "Parsed a GeneralMessage message.", Kind::GeneralMessage},
    {"MSG_REQ_", "Parsed a request message.", Kind::MessageRequest},
    {"SENS_SET", "Parsed a SensorSettings message.", Kind::LoggedOnly},
    {"FISHSTAT", "Parsed a FishStatistics message.", Kind::LoggedOnly},
    {"FISH_SET", "Parsed a FishFinderSetting message.", Kind::LoggedOnly},
    {"LIC_FEAT", "Parsed a LicenseInformation message.", Kind::LoggedOnly},
    {"BATHYCOR", "Parsed a CorrectedBathymetry message.", Kind::LoggedOnly},
    {"WCT_SETT", "Parsed a WaterColumnSetting message.", Kind::LoggedOnly},
    {"PORT_SET", "Parsed a PortSetup message.", Kind::LoggedOnly},
    {"BATHYOPT", "Parsed a BathyOptions message.", Kind::LoggedOnly},
    {"SYS_INFO", "Parsed a SystemInformation message.", Kind::LoggedOnly},
    {"SONADISP", "Parsed a SonarData message.", Kind::LoggedOnly},
    {"PRO_OPTN", "Parsed a ProcessingOptions message.", Kind::LoggedOnly},
    {"PPSCNFIG", "Parsed a PPSConfiguration message.", Kind::LoggedOnly},
    {"WCT_DATA", "Parsed a WaterColumnTargets message.", Kind::LoggedOnly},
    {"FISHDATA", "Parsed a FishFinderData message.", Kind::LoggedOnly},
};
// The array takes its size from its rows, so this catches a row added or dropped by accident. Nine
// rows have a message class and fourteen are only logged.
static_assert(std::size(kKnownIds) == 23);

// Compares eight bytes exactly, case included, and needs that many readable bytes at id. The
// result points into the constant table, so it stays valid.
const KnownId* FindId(const std::uint8_t* id)
{
    for (const KnownId& known : kKnownIds)
        if (std::memcmp(known.id, id, kIdSize) == 0) return &known;
    return nullptr;
}

// Builds the message only for a set callback; the object dies with the call.
template <class M, class F>
void Dispatch(const F& callback, const std::shared_ptr<IO::CDataChunk>& chunk)
{
    // Without a callback no object is built, so a message too short for its class throws only when
    // somebody listens for its kind.
    if (!callback) return;
    // Not const, because the PingRequest callback takes a mutable reference. Its changes land in
    // the shared chunk and remain after the object is gone.
    M message(chunk);
    callback(message);
}

}  // namespace

bool Parser::IsKnownId(const std::uint8_t* id) { return FindId(id) != nullptr; }

void Parser::Parse(const std::shared_ptr<IO::CDataChunk>& chunk)
{
    const std::size_t n = chunk ? chunk->bytes.size() : 0;
    // Past this check bytes 8 to 15 exist, which the id lookup relies on. A null chunk was counted
    // as 0 bytes and ends here too.
    if (n < kHeaderSize) {
        if (m_logger)
            m_logger->Log(kError, "Received " + std::to_string(n) +
                                      " bytes data to parse that was too small to contain the message header. Data "
                                      "will be discarded");
        return;
    }

    const KnownId* known = FindId(chunk->bytes.data() + kIdOffset);
    if (known == nullptr) return;
    // Logged before the object is built, so the text also appears for kinds without a callback and
    // for a message whose constructor then throws.
    if (m_logger) m_logger->Log(kDebug, known->logText);

    // There is no default case, so a compiler that warns about unhandled enumerators points out a
    // Kind added without its case.
    switch (known->kind) {
    case Kind::LoggedOnly: break;
    case Kind::MessageRequest: Dispatch<MessageRequest>(m_messageRequest, chunk); break;
    case Kind::SonarStatus: Dispatch<SonarStatus>(m_sonarStatus, chunk); break;
    case Kind::SensorUpdates: Dispatch<SensorUpdates>(m_sensorUpdates, chunk); break;
    case Kind::GeneralMessage: Dispatch<GeneralMessage>(m_generalMessage, chunk); break;
    case Kind::PpsStatus: Dispatch<PpsStatus>(m_ppsStatus, chunk); break;
    case Kind::PingRequest: Dispatch<PingRequest>(m_pingRequest, chunk); break;
    case Kind::SidescanData: Dispatch<SidescanData>(m_sidescanData, chunk); break;
    case Kind::RawSensorData: Dispatch<RawSensorData>(m_rawSensorData, chunk); break;
    case Kind::RawBathyData: Dispatch<RawBathyData>(m_rawBathyData, chunk); break;
    }
}

}  // namespace Orv::Decode::WASSP::S3
