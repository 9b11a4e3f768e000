/*
 * Turns the bytes of one datagram into a typed view and hands it to the listener. The four type
 * characters choose the view, whose constructor checks that its elements fit; then comes an
 * optional trace line, and last the listener call. A datagram that fails to parse is logged as an
 * error and never reaches the listener. The views point into the caller's bytes, so those must
 * stay valid until Parse returns.
 */
#include "devices/kmall/decode/Parser.h"

#include "foundation/logging/KLog.h"
#include "foundation/text/StringUtils.h"
#include "io/DataChunk.h"

#include <cstring>
#include <string>
#include <string_view>

namespace Orv::Decode::Kongsberg::KMALL {

namespace {

constexpr const char* kOperation = "Orv::Decode::Kongsberg::KMALL::Parser::Parse";

// Asked before a trace text is built, so that no times or strings are formatted when the severity
// is off.
bool TraceEnabled() { return KLog::IsSeverityEnabled(KLog::Info); }

// The text goes in as an argument, not as the format, because sensor text may contain percent
// signs.
void Trace(const std::string& text) { KLog::Log(KLog::Info, "%s", text.c_str()); }

// A sensor text as the trace shows it: up to its first zero byte, without
// trailing carriage returns and line feeds.
std::string TraceText(std::string_view text)
{
    // The cut at the zero byte comes first, since line ends may stand before it: "$A\r\n" followed
    // by a zero and more bytes becomes "$A".
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    return std::string(text);
}

std::string TimeText(const CORVTime& time) { return time.ToSimpleString(); }

// The format comes from the caller and must take these eleven arguments in this order and type:
// two strings, five integers, the time as a string, then three integers. Receiver index comes
// before transmitter index.
void TraceMultibeam(const char* format, const std::string& type, const EMdgmHeader& header,
                    const MultibeamBody& common, std::size_t count)
{
    Trace(Orv::printf_to_string(format, kOperation, type.c_str(), static_cast<int>(common.GetPingCounter()),
                                static_cast<int>(common.GetRxFanIndex()),
                                static_cast<int>(common.GetSwathAlongPosition()),
                                static_cast<int>(common.GetRxTransducerIndex()),
                                static_cast<int>(common.GetTxTransducerIndex()), TimeText(header.GetTime()).c_str(),
                                static_cast<int>(count), static_cast<int>(common.GetRxFansPerPing()),
                                static_cast<int>(common.GetSwathsPerPing())));
}

}  // namespace

void Parser::Parse(const std::shared_ptr<Orv::IO::CDataChunk>& datagram)
{
    // A null chunk is ignored without a log entry.
    if (!datagram) return;
    Parse(datagram->bytes.data(), datagram->bytes.size());
}

void Parser::Parse(const std::uint8_t* data, std::size_t length)
{
    // Too short for a header: dropped silently. Past this test the type characters at bytes 4 to 7
    // can be read without a view.
    if (data == nullptr || length < EMdgmHeader::kSize) return;

    const std::string type(reinterpret_cast<const char*>(data) + 4, 4);
    try {
        if (type == "#MRZ") {
            // Built before any tracing or listener call, so a ParseError here skips both.
            const MRZDatagram datagram(data, length);
            if (TraceEnabled())
                TraceMultibeam(
                    "%s Type '%s' Ping %d FanIndex %d SwathPos %d RX %d TX %d Time %s Soundings %d FanCnt %d "
                    "SwathCnt %d",
                    type, datagram.GetHeader(), datagram.GetCommon(), datagram.GetSoundings().size());
            // The listener is optional. The datagram is local to this branch, so a reference to it
            // must not be kept after the call.
            if (m_listener) m_listener->OnMRZ(datagram);
        } else if (type == "#MWC") {
            const MWCDatagram datagram(data, length);
            if (TraceEnabled())
                TraceMultibeam(
                    "%s Type '%s' Ping %d FanIndex %d SwathPos %d RX %d TX %d Time %s Beams %d FanCnt %d SwathCnt %d",
                    type, datagram.GetHeader(), datagram.GetCommon(), datagram.GetBeams().size());
            if (m_listener) m_listener->OnMWC(datagram);
        } else if (type == "#SPO") {
            const SPODatagram datagram(data, length);
            if (TraceEnabled()) {
                const SensorPositionData& position = datagram.GetPositionData();
                const std::string_view text = position.GetPositionText();
                const std::string time = TimeText(datagram.GetHeader().GetTime());
                // Text that starts with '$' is traced as the sensor sent it; otherwise the decoded
                // latitude and longitude are shown.
                if (!text.empty() && text.front() == '$')
                    Trace(Orv::printf_to_string("%s Type '%s' Time %s '%s'", kOperation, type.c_str(), time.c_str(),
                                                TraceText(text).c_str()));
                else
                    Trace(Orv::printf_to_string("%s Type '%s' Time %s Latitude %lf Longitude %lf", kOperation,
                                                type.c_str(), time.c_str(), position.GetLatitude(),
                                                position.GetLongitude()));
            }
            if (m_listener) m_listener->OnSPO(datagram);
        } else if (type == "#SKM") {
            const SKMDatagram datagram(data, length);
            if (TraceEnabled()) {
                const auto& samples = datagram.GetSamples();
                const std::string time = TimeText(datagram.GetHeader().GetTime());
                // The empty case needs its own branch: samples.size() - 1 would wrap around and
                // samples[0] would read an element that was not checked.
                if (samples.empty())
                    Trace(Orv::printf_to_string("%s Type '%s' Time %s Contains NO samples", kOperation, type.c_str(),
                                                time.c_str()));
                else
                    Trace(Orv::printf_to_string("%s Type '%s' Time %s Contains %d samples from %s to %s", kOperation,
                                                type.c_str(), time.c_str(), static_cast<int>(samples.size()),
                                                TimeText(samples[0].data.GetTime()).c_str(),
                                                TimeText(samples[samples.size() - 1].data.GetTime()).c_str()));
            }
            if (m_listener) m_listener->OnSKM(datagram);
        } else if (type == "#SCL") {
            const SCLDatagram datagram(data, length);
            if (TraceEnabled()) {
                const std::string_view text = datagram.GetSensorData().GetClockText();
                // Clock text that does not start with '$' is traced as an empty pair of quotes;
                // the listener still gets the whole datagram.
                const std::string shown = (!text.empty() && text.front() == '$') ? TraceText(text) : std::string();
                Trace(Orv::printf_to_string("%s Type '%s' Time %s '%s'", kOperation, type.c_str(),
                                            TimeText(datagram.GetHeader().GetTime()).c_str(), shown.c_str()));
            }
            if (m_listener) m_listener->OnSCL(datagram);
        } else if (TraceEnabled()) {
            // Other types are no error: they leave a trace line when tracing is on and are
            // otherwise skipped.
            Trace(Orv::printf_to_string("%s Type '%s' Not supported by Kavex", kOperation, type.c_str()));
        }
    } catch (const ParseError& error) {
        // Logged whether or not tracing is on, and not rethrown, so the caller can go on with the
        // next datagram. The try block also spans the listener calls: a ParseError thrown there
        // ends here too, while other exceptions pass through to the caller.
        KLog::Log(KLog::Error, "%s An error occurred while parsing this packet: %s", kOperation, error.what());
    }
}

}  // namespace Orv::Decode::Kongsberg::KMALL
