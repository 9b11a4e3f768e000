// The VLOC sentence parser on arbitrary bytes, and on the device simulator's
// sentences damaged at positions the input chooses. Parse must never throw
// and every interface operation afterwards must answer, on any index; a fix
// holds finite numbers only.
#include "devices/forssea_vloc/VLocParser.h"
#include "foundation/logging/ILogger.h"
#include "io/DataChunk.h"
#include "tools/device_sim/lib/UdpDevices.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

using Orv::Decode::Forssea::VLOC::CVLocParser;

void Check(bool condition) {
    if (!condition) std::abort();
}

class NullLogger : public Orv::Logging::ILogger {
public:
    void Log(int, const std::string& text) override { sink += text.size(); }
    std::size_t sink = 0;
};

volatile double g_sink = 0.0;

void TouchEverything(CVLocParser& parser) {
    double sum = 0.0;
    IUsblTargetDecoder& t = parser.Target();
    IVruObsDecoder& m = parser.Motion();
    INavObsDecoder& n = parser.Navigation();
    for (int c = -1; c <= 8; ++c) {
        sum += t.GetCount() + t.GetName(c).size() + t.GetDeltaX(c) + t.GetDeltaY(c) + t.GetDeltaZ(c) +
               t.GetTargetQuality(c) + t.GetTargetValue1(c) + t.GetTargetValue2(c) + t.GetTargetValue3(c) +
               t.GetTime(c).wYear + t.GetDeltaXStdDev(c) + t.GetDeltaYStdDev(c) + t.GetDeltaZStdDev(c) + t.IsValid(c);
        sum += m.GetCount() + m.GetName(c).size() + m.HasRoll(c) + m.GetRoll(c) + m.GetRollStdDev(c) + m.HasPitch(c) +
               m.GetPitch(c) + m.GetPitchStdDev(c) + m.HasHeave(c) + m.GetHeave(c) + m.GetHeaveStdDev(c) +
               m.GetTime(c).wMonth + m.IsValid(c);
        sum += n.GetCount() + n.GetName(c).size() + n.GetValue(c) + n.GetStdDev(c) + n.GetTime(c).wDay + n.IsValid(c) +
               n.HasAngleCorrection(c) + n.ApplyAngleCorrection(c, 1.0) + n.SupportsKeyLookup();
    }
    const bool fix = parser.Fix().has_value();
    Check(t.IsValid(0) == fix);
    Check(n.GetCount() == (fix ? (parser.Fix()->absolute ? 7 : 6) : 0));
    Check(m.GetCount() == (fix && parser.Fix()->absolute ? 1 : 0));
    // No NaN or infinity comes out of device text.
    if (fix) {
        const auto& f = *parser.Fix();
        for (const double v : {f.x, f.y, f.z, f.roll, f.pitch, f.yaw, f.sdX, f.sdY, f.sdZ, f.sdRoll, f.sdPitch, f.sdYaw})
            Check(std::isfinite(v));
        if (f.absolute) Check(std::isfinite(f.absRoll) && std::isfinite(f.absPitch) && std::isfinite(f.absYaw));
    }
    g_sink = g_sink + sum;
}

void ParseOne(CVLocParser& parser, const std::string& text) {
    try {
        (void)CVLocParser::ParseSentence(text);
    } catch (const std::exception&) {
    }
    const Orv::IO::CDataChunk chunk(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                    CORVTime(1700000000.0));
    for (const bool own : {true, false}) {
        const bool ok = parser.Parse(chunk, own);
        Check(ok == parser.Fix().has_value());
        TouchEverything(parser);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NullLogger logger;
    CVLocParser parser(&logger);
    ParseOne(parser, std::string(reinterpret_cast<const char*>(data), size));

    // A simulator sentence (the form and index from the first byte) with
    // the input's later bytes as (position, byte) pairs written into it.
    Orv::Tools::DeviceSim::UdpOptions options;
    options.startTime = 1700000000;
    const std::uint8_t first = size > 0 ? data[0] : 0;
    options.form = static_cast<Orv::Tools::DeviceSim::VlocForm>(first % 3);
    std::string sentence = Orv::Tools::DeviceSim::VlocSentence(options, first);
    if (first & 0x80) sentence = Orv::Tools::DeviceSim::MalformedVloc(options, first, first >> 3);
    for (std::size_t i = 1; i + 1 < size && !sentence.empty(); i += 2)
        sentence[data[i] % sentence.size()] = static_cast<char>(data[i + 1]);
    ParseOne(parser, sentence);
    return 0;
}
