#include "io/Packetizer.h"

#include "foundation/logging/ILogger.h"
#include "io/DataChunk.h"
#include "io/detail/BoostSignalsSubscription.h"

#include <boost/signals2/signal.hpp>

#include <algorithm>
#include <cstring>
#include <exception>

namespace Orv::IO::Packetizer {

struct Packetizer_imp::Signal {
    boost::signals2::signal<void(std::shared_ptr<CDataChunk>)> packet;
};

namespace {
// Reclaiming the consumed front costs one move of the rest; doing it only
// when the front is large and outweighs the rest keeps it amortised.
constexpr std::size_t kCompactThreshold = 64 * 1024;
}  // namespace

Packetizer_imp::Packetizer_imp(std::vector<uint8_t> syncPattern, uint32_t lengthOffset, int32_t littleEndian,
                               int32_t lengthAdjustment, LengthExtractor lengthExtractor, uint32_t lengthFieldSize,
                               uint32_t maxPacketLength, Logging::ILogger* logger)
    : m_syncPattern(std::move(syncPattern)),
      m_lengthOffset(lengthOffset),
      m_lengthAdjustment(lengthAdjustment),
      m_littleEndian(littleEndian),
      m_signal(std::make_unique<Signal>()),
      m_lengthExtractor(std::move(lengthExtractor)),
      m_lengthFieldSize(lengthFieldSize),
      m_logger(logger)
{
    const uint64_t header = std::max<uint64_t>(m_syncPattern.size(), uint64_t{lengthOffset} + lengthFieldSize);
    m_headerSize = static_cast<uint32_t>(std::clamp<uint64_t>(header, 1, UINT32_MAX));
    m_maxPacketLength = std::max(maxPacketLength, m_headerSize);
}

Packetizer_imp::~Packetizer_imp() = default;

void Packetizer_imp::AddData(std::shared_ptr<CDataChunk> chunk)
{
    if (!chunk)
        return;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start >= kCompactThreshold && m_start >= m_buffer.size() - m_start) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), chunk->bytes.begin(), chunk->bytes.end());
    m_time = chunk->time;

    // A callback may Reset or feed us again; either bumps the generation,
    // and this call then leaves the state to that inner call.
    const uint64_t generation = ++m_generation;
    for (;;) {
        const State current = m_state;
        const State next = Step();
        if (generation != m_generation)
            return;
        if (next == current)
            break;
        m_state = next;
    }
}

void Packetizer_imp::Reset()
{
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_start = 0;
    m_state = SearchSync;
    m_packetLength = 0;
    ++m_generation;
}

std::unique_ptr<Subscription> Packetizer_imp::SubscribeToPacketEvent(PacketCallback callback)
{
    Logging::ILogger* logger = m_logger;
    auto guarded = [callback = std::move(callback), logger](std::shared_ptr<CDataChunk> packet) {
        // A failing subscriber must not make the packet come again, nor keep
        // it from the others.
        try {
            callback(std::move(packet));
        } catch (const std::exception& e) {
            if (logger)
                logger->Log(4, std::string("Orv::IO::Packetizer::Packetizer_imp::AddData packet subscriber failed: ") +
                                   e.what());
        } catch (...) {
            if (logger)
                logger->Log(4, "Orv::IO::Packetizer::Packetizer_imp::AddData packet subscriber failed");
        }
    };
    return std::make_unique<BoostSignalsSubsciption>(m_signal->packet.connect(std::move(guarded)));
}

Packetizer_imp::State Packetizer_imp::Step()
{
    switch (m_state) {
    case SearchSync:
        return StepSearchSync();
    case ReadLength:
        return StepReadLength();
    case WaitPacket:
        return StepWaitPacket();
    }
    return SearchSync;
}

Packetizer_imp::State Packetizer_imp::StepSearchSync()
{
    const std::size_t available = m_buffer.size() - m_start;
    const std::size_t patternSize = m_syncPattern.size();
    if (patternSize == 0)
        return ReadLength;

    const uint8_t* begin = m_buffer.data() + m_start;
    const uint8_t* end = begin + available;
    const uint8_t first = m_syncPattern[0];
    const uint8_t* p = begin;
    while (static_cast<std::size_t>(end - p) >= patternSize) {
        p = static_cast<const uint8_t*>(std::memchr(p, first, static_cast<std::size_t>(end - p) - patternSize + 1));
        if (p == nullptr)
            break;
        if (std::memcmp(p, m_syncPattern.data(), patternSize) == 0) {
            m_start += static_cast<std::size_t>(p - begin);
            return ReadLength;
        }
        ++p;
    }
    // No pattern: only the last bytes can still be the start of one.
    if (available >= patternSize)
        m_start += available - (patternSize - 1);
    return SearchSync;
}

Packetizer_imp::State Packetizer_imp::StepReadLength()
{
    const std::size_t available = m_buffer.size() - m_start;
    if (available < uint64_t{m_lengthOffset} + m_lengthFieldSize)
        return ReadLength;
    const uint32_t length =
        m_lengthExtractor(m_buffer.data() + m_start + m_lengthOffset) + static_cast<uint32_t>(m_lengthAdjustment);
    if (length < m_headerSize || length > m_maxPacketLength) {
        // A false sync (or a corrupt header): skip its first byte, search on.
        ++m_start;
        return SearchSync;
    }
    m_packetLength = length;
    return WaitPacket;
}

Packetizer_imp::State Packetizer_imp::StepWaitPacket()
{
    const std::size_t available = m_buffer.size() - m_start;
    if (available < m_packetLength)
        return WaitPacket;
    auto packet = std::make_shared<CDataChunk>(m_buffer.data() + m_start, m_packetLength, m_time);
    // The packet is taken before it is delivered, so that whatever a
    // subscriber does, it is delivered once.
    m_start += m_packetLength;
    m_packetLength = 0;
    m_state = SearchSync;
    Emit(std::move(packet));
    return SearchSync;
}

void Packetizer_imp::Emit(std::shared_ptr<CDataChunk> packet)
{
    m_signal->packet(std::move(packet));
}

}  // namespace Orv::IO::Packetizer
