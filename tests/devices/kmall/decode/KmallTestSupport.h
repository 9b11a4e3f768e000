/*
 * Gives the KMALL decoder tests their common ground: two recorders for log lines and short ways to
 * make datagrams, chunks and times. RecordingLogger stands in for a driver logger and keeps what
 * it is handed, while KLogCapture listens to the process-wide KLog and so changes global state for
 * as long as it lives. The Small functions return complete datagrams from the builder, which tests
 * can cut with Slice, mix with Garbage or wrap with Chunk.
 */
#pragma once
// Shared pieces of the KMALL decoder tests: a recording driver logger, a
// capture of the process-wide KLog lines, and datagrams as shared chunks.

#include "foundation/logging/ILogger.h"
#include "foundation/logging/KLog.h"
#include "io/DataChunk.h"
#include "tools/kmall_builder/KmallBuilder.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace KmallTest {

namespace B = Orv::Tools::KmallBuilder;
using Bytes = B::Bytes;

constexpr int kDebug = 0;
constexpr int kInfo = 1;
constexpr int kError = 4;

class RecordingLogger : public Orv::Logging::ILogger {
public:
    void Log(int severity, const std::string& text) override { entries.emplace_back(severity, text); }

    // A negative severity, the default, matches entries of every severity.
    std::size_t Count(const std::string& part, int severity = -1) const
    {
        std::size_t n = 0;
        for (const auto& [s, text] : entries)
            if ((severity < 0 || s == severity) && text.find(part) != std::string::npos) ++n;
        return n;
    }
    std::size_t CountSeverity(int severity) const
    {
        std::size_t n = 0;
        for (const auto& entry : entries)
            if (entry.first == severity) ++n;
        return n;
    }

    std::vector<std::pair<int, std::string>> entries;
};

// Lets every KLog entry through to its signal while alive and records the
// lines (Info and above need level 2, debug 3).
class KLogCapture {
public:
    KLogCapture()
    {
        // Level and flags belong to the whole process, so the former values are kept for the
        // destructor. Captures may overlap, but must end in reverse order of their making for the
        // first values to come back; local variables do so by themselves.
        m_level = KLog::SetLevel(3);
        m_flags = KLog::SetFlags(KLog::kFlagSignal);
        m_connection = KLog::LogSignal.connect(
            [this](KLog::eSeverity severity, const std::string& text) { lines.emplace_back(severity, text); });
    }
    ~KLogCapture()
    {
        // Disconnected first, because the connected lambda writes into this object.
        m_connection.disconnect();
        KLog::SetFlags(m_flags);
        KLog::SetLevel(m_level);
    }
    // A copy would restore the level and flags a second time, and the lambda would still write to
    // the original.
    KLogCapture(const KLogCapture&) = delete;
    KLogCapture& operator=(const KLogCapture&) = delete;

    std::size_t Count(KLog::eSeverity severity) const
    {
        std::size_t n = 0;
        for (const auto& line : lines)
            if (line.first == severity) ++n;
        return n;
    }
    std::vector<std::string> Texts(KLog::eSeverity severity) const
    {
        std::vector<std::string> out;
        for (const auto& line : lines)
            if (line.first == severity) out.push_back(line.second);
        return out;
    }

    std::vector<std::pair<KLog::eSeverity, std::string>> lines;

private:
    int m_level = 0;
    int m_flags = 0;
    KLog::LogSignalType::Connection m_connection;
};

inline CORVTime MjdAt(std::int32_t day, double seconds)
{
    MjdTime record;
    record.day = day;
    record.seconds = seconds;
    return CORVTime(record);
}

// The fixed default time keeps results independent of the clock.
inline std::shared_ptr<Orv::IO::CDataChunk> Chunk(const Bytes& bytes, const CORVTime& time = MjdAt(60000, 0.0))
{
    return std::make_shared<Orv::IO::CDataChunk>(bytes.data(), bytes.size(), time, 0.0);
}

// Takes the bytes from "from" up to but not including "to"; neither is checked, so from <= to <=
// size must hold.
inline Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

inline Bytes Garbage(std::size_t n, std::uint8_t fill = 0x55) { return Bytes(n, fill); }

// A small #SKM, #SPO and #MRZ for streams.
inline Bytes SmallSkm(std::size_t samples = 2)
{
    B::Skm skm;
    skm.samples = B::MakeSamples(samples);
    return B::Build(skm);
}

inline Bytes SmallSpo()
{
    B::Spo spo;
    spo.positionText = "$GPGGA,120000.00,5000.0000,N,00400.0000,E,1,08,0.9,10.0,M,47.0,M,,*4B\r\n";
    return B::Build(spo);
}

inline Bytes SmallMrz(std::uint16_t ping = 1, std::size_t soundings = 8)
{
    B::Mrz mrz;
    mrz.common.pingCounter = ping;
    mrz.soundings = B::MakeSoundings(soundings);
    return B::Build(mrz);
}

}  // namespace KmallTest
