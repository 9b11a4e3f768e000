// RawSensorDataTranslator on arbitrary relayed sensor data. Each input is
// used three ways: its bytes as the data of a RAW_SENS message with a sensor
// code and format taken from the input; a well-formed sensor line (GGA, HDT,
// PASHR, TSS) mutated at chosen bytes and cut at a chosen length; and the
// whole input as the body of an S3 RAW_SENS frame through the parser and the
// translation hub.
// Every operation of every channel of the three interfaces is read; no
// exception may leave the translator and no read may leave the message.
#include "devices/wassp_s3/decode/ParseException.h"
#include "devices/wassp_s3/decode/Parser.h"
#include "devices/wassp_s3/translation/TranslationHub.h"
#include "devices/wassp_s3/translation/Translators.h"
#include "foundation/logging/ILogger.h"
#include "io/DataChunk.h"
#include "tools/wassp_builder/WasspBuilder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

namespace S3 = Orv::Decode::WASSP::S3;
namespace W = Orv::Tools::WasspBuilder;
using namespace Orv::Decode::WASSP::S3::Translation;

volatile double g_sink = 0.0;

void Sink(double v) { g_sink = g_sink + v; }
void Sink(const SYSTEMTIME& t)
{
    Sink(t.wYear + t.wMonth + t.wDay + t.wHour + t.wMinute + t.wSecond + t.wMilliseconds);
}

class DiscardingLogger : public Orv::Logging::ILogger {
public:
    void Log(int, const std::string& text) override { Sink(static_cast<double>(text.size())); }
};

const CORVTime kNow(2026, 12, 15, 23, 59, 59.9);

void ReadVru(IVruObsDecoder& vru)
{
    Sink(vru.GetCount());
    for (int c = -1; c <= 2; ++c) {
        Sink(static_cast<double>(vru.GetName(c).size()) + vru.HasRoll(c) + vru.GetRoll(c) + vru.GetRollStdDev(c) +
             vru.HasPitch(c) + vru.GetPitch(c) + vru.GetPitchStdDev(c) + vru.HasHeave(c) + vru.GetHeave(c) +
             vru.GetHeaveStdDev(c) + vru.IsValid(c));
        Sink(vru.GetTime(c));
    }
}

void ReadNav(INavObsDecoder& nav)
{
    Sink(nav.GetCount() + nav.SupportsKeyLookup());
    int found = 0;
    Sink(nav.FindIndex("TSS1", found) + found);
    for (int c = -1; c <= nav.GetCount(); ++c) {
        Sink(static_cast<double>(nav.GetName(c).size()) + nav.GetValue(c) + nav.GetStdDev(c) + nav.IsValid(c) +
             nav.HasAngleCorrection(c) + nav.ApplyAngleCorrection(c, 0.5));
        Sink(nav.GetTime(c));
    }
}

void ReadPos(IPosObsDecoder& pos)
{
    Sink(pos.GetCount() + pos.SupportsKeyLookup());
    for (int c = -1; c <= 1; ++c) {
        Sink(pos.IsValid(c) + static_cast<double>(pos.GetName(c).size()) + pos.HasGeographic(c) + pos.GetLatitude(c) +
             pos.GetLongitude(c) + pos.GetHeight(c) + pos.HasGrid(c) + pos.GetEasting(c) + pos.GetNorthing(c) +
             pos.HasCoordinate3(c) + pos.GetCoordinate3X(c) + pos.GetCoordinate3Y(c) + pos.GetCoordinate3Z(c) +
             pos.GetQuality(c) + pos.Get3dStdDev(c) + pos.GetAgeOfCorrections(c) + pos.GetLatitudeStdDev(c) +
             pos.GetLongitudeStdDev(c) + pos.GetHeightStdDev(c) + pos.GetSemiMajor(c) + pos.GetSemiMinor(c) +
             pos.GetOrientation(c) + pos.GetSatelliteCount(c));
        for (int k = -1; k <= 12; ++k) {
            Sink(pos.GetSatelliteId(c, k) + pos.GetDopType(c, k) + pos.GetDopValue(c, k) +
                 pos.GetReferenceStationId(c, k));
        }
        Sink(pos.GetTime(c));
        Sink(pos.GetFixTime(c));
    }
}

void Translate(const W::Bytes& message)
{
    // The builder's messages are never too short: nothing may throw here.
    S3::RawSensorData parsed(std::make_shared<Orv::IO::CDataChunk>(message.data(), message.size(), kNow));
    RawSensorDataTranslator t(parsed, [] { return kNow; });
    Sink(t.GetDecodedFormat() + static_cast<double>(t.GetPashrTokens().size()));
    ReadVru(t);
    ReadNav(t);
    ReadPos(t);
}

std::uint16_t PickFormat(std::uint8_t b)
{
    static const std::uint16_t formats[] = {10, 21, 32, 100};
    return b < 200 ? formats[b % 4] : static_cast<std::uint16_t>(b * 257);
}

std::string Checked(const std::string& body)
{
    unsigned x = 0;
    for (std::size_t i = 1; i < body.size(); ++i) x ^= static_cast<unsigned char>(body[i]);
    static const char hex[] = "0123456789ABCDEF";
    return body + "*" + hex[(x >> 4) & 0xF] + hex[x & 0xF] + "\r\n";
}

// Sentence bodies get their checksum after the damage, so that the damage
// reaches the sentence readers; the TSS lines carry none.
struct Line {
    const char* text;
    bool sentence;
};
const Line kLines[] = {
    {"$GPGGA,123456.789,5230.500,N,00415.250,W,2,08,0.9,10.5,M,46.2,M,3.5,0123", true},
    {"$HEHDT,123.4,T", true},
    {"$PASHR,235959.9996,234.56,T,-1.25,2.50,0.12,0.031,0.032,0.5,1,0,2", true},
    {":12345 -0123F 0150 -0020F\r\n", false},
    {":000A1B  0123F-0250  0075\r\n", false},
};
const std::uint16_t kLineFormats[] = {10, 21, 32, 100, 100};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;

    // 1. The input's bytes as the relayed data.
    W::RawSensor raw;
    raw.sensorCode = data[0] % 4 == 0 ? data[1] : static_cast<std::uint8_t>(1 + data[1] % 16);
    raw.dataFormat = PickFormat(data[2]);
    raw.timeStamp = static_cast<std::uint64_t>(data[3]) * 3'600'000'000'000ull;
    raw.data.assign(data + 4, data + size);
    Translate(W::Build(raw));

    // 2. A good line, damaged: pairs of (position, byte) replace bytes, the
    //    first byte cuts the length.
    const std::size_t which = data[0] % 5;
    std::string line = kLines[which].text;
    const std::size_t changes = (data[0] >> 3) % 4;
    for (std::size_t i = 4, n = 0; i + 1 < size && n < changes; i += 2, ++n) {
        line[data[i] % line.size()] = static_cast<char>(data[i + 1]);
    }
    if (kLines[which].sentence) line = Checked(line);
    if (data[1] & 0x80) line.resize(data[3] % (line.size() + 1));
    W::RawSensor mutated;
    mutated.sensorCode = 1;
    mutated.dataFormat = data[1] & 0x40 ? PickFormat(data[2]) : kLineFormats[which];
    mutated.data = W::ToBytes(line);
    Translate(W::Build(mutated));

    // 3. The whole input as the body of a RAW_SENS frame (its stated data
    //    length hostile) through the parser and the hub.
    DiscardingLogger logger;
    S3::Parser parser(&logger);
    TranslationHub hub(parser, [] { return kNow; });
    hub.SetVruObsCallback([](IVruObsDecoder& d) { ReadVru(d); });
    hub.SetNavObsCallback([](INavObsDecoder& d) { ReadNav(d); });
    hub.SetPosObsCallback([](IPosObsDecoder& d) { ReadPos(d); });
    try {
        const W::Bytes message = W::Build("RAW_SENS", W::Bytes(data, data + size));
        parser.Parse(std::make_shared<Orv::IO::CDataChunk>(message.data(), message.size(), kNow));
    } catch (const S3::ParseException&) {
        // A message too short for its class: the handler logs and goes on.
    }
    return 0;
}
