#pragma once
// Turns arbitrary slices of a byte stream back into whole packets of a
// framing that is described, not coded: a fixed sync pattern opens every
// packet and a length field at a fixed offset from it gives the packet's
// total length. Packets are delivered synchronously inside AddData.

#include "foundation/time/OrvTime.h"
#include "io/Subscription.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Orv::Logging {
class ILogger;
}
namespace Orv::IO {
struct CDataChunk;
}

namespace Orv::IO::Packetizer {

using PacketCallback = std::function<void(std::shared_ptr<CDataChunk>)>;

class Packetizer {
public:
    virtual ~Packetizer() = default;
    virtual void AddData(std::shared_ptr<CDataChunk> chunk) = 0;
    virtual void Reset() = 0;
    virtual std::unique_ptr<Subscription> SubscribeToPacketEvent(PacketCallback callback) = 0;
};

class Packetizer_imp : public Packetizer {
public:
    enum State : int32_t { SearchSync = 0, ReadLength = 1, WaitPacket = 2 };
    using LengthExtractor = std::function<uint32_t(const uint8_t*)>;

    // A length outside [header size, maximum] is taken as a false sync: one
    // byte is dropped and the search goes on, so a bad length can neither
    // stall the stream nor hold it while the buffer grows.
    static constexpr uint32_t kDefaultMaxPacketLength = 16u * 1024u * 1024u;

    // logger, when given, hears about subscribers that throw.
    Packetizer_imp(std::vector<uint8_t> syncPattern, uint32_t lengthOffset, int32_t littleEndian,
                   int32_t lengthAdjustment, LengthExtractor lengthExtractor, uint32_t lengthFieldSize,
                   uint32_t maxPacketLength = kDefaultMaxPacketLength, Logging::ILogger* logger = nullptr);
    ~Packetizer_imp() override;
    Packetizer_imp(const Packetizer_imp&) = delete;
    Packetizer_imp& operator=(const Packetizer_imp&) = delete;

    // The chunk is copied, never changed: other subscribers may share it.
    void AddData(std::shared_ptr<CDataChunk> chunk) override;
    void Reset() override;
    std::unique_ptr<Subscription> SubscribeToPacketEvent(PacketCallback callback) override;

    State GetState() const { return m_state; }
    // Bytes received and not yet framed.
    std::size_t BufferedBytes() const { return m_buffer.size() - m_start; }
    // Sync pattern, length field and everything before it: the least a packet holds.
    uint32_t HeaderSize() const { return m_headerSize; }

private:
    State Step();
    State StepSearchSync();
    State StepReadLength();
    State StepWaitPacket();
    void Emit(std::shared_ptr<CDataChunk> packet);

    struct Signal;

    std::vector<uint8_t> m_syncPattern;
    uint32_t m_lengthOffset;
    int32_t m_lengthAdjustment;
    [[maybe_unused]] int32_t m_littleEndian;
    std::unique_ptr<Signal> m_signal;
    State m_state = SearchSync;
    uint32_t m_packetLength = 0;
    LengthExtractor m_lengthExtractor;
    uint32_t m_lengthFieldSize;
    uint32_t m_headerSize;
    uint32_t m_maxPacketLength;
    Logging::ILogger* m_logger;

    // Unframed bytes are m_buffer[m_start, end): consuming a packet moves
    // m_start instead of copying the tail; the front is reclaimed once it
    // makes up most of the buffer.
    std::vector<uint8_t> m_buffer;
    std::size_t m_start = 0;
    CORVTime m_time;                     // time of the newest chunk appended
    uint64_t m_generation = 0;           // bumped by Reset, also from inside a callback
};

// Packetizer over a length field of integer type T, read little-endian when
// the flag is non-zero and big-endian when it is 0.
template <typename T>
class SizedPacketizer : public Packetizer {
public:
    SizedPacketizer(std::vector<uint8_t> syncPattern, uint32_t lengthOffset, int32_t littleEndian,
                    int32_t lengthAdjustment, uint32_t maxPacketLength = Packetizer_imp::kDefaultMaxPacketLength,
                    Logging::ILogger* logger = nullptr)
        : m_imp(std::move(syncPattern), lengthOffset, littleEndian, lengthAdjustment, MakeExtractor(littleEndian),
                static_cast<uint32_t>(sizeof(T)), maxPacketLength, logger)
    {
    }

    void AddData(std::shared_ptr<CDataChunk> chunk) override { m_imp.AddData(std::move(chunk)); }
    void Reset() override { m_imp.Reset(); }
    std::unique_ptr<Subscription> SubscribeToPacketEvent(PacketCallback callback) override
    {
        return m_imp.SubscribeToPacketEvent(std::move(callback));
    }

    const Packetizer_imp& Impl() const { return m_imp; }

private:
    static Packetizer_imp::LengthExtractor MakeExtractor(int32_t littleEndian)
    {
        return [littleEndian](const uint8_t* p) {
            uint64_t value = 0;
            for (std::size_t i = 0; i < sizeof(T); ++i) {
                const std::size_t shift = littleEndian != 0 ? i : sizeof(T) - 1 - i;
                value |= uint64_t{p[i]} << (8 * shift);
            }
            return static_cast<uint32_t>(value);
        };
    }

    Packetizer_imp m_imp;
};

}  // namespace Orv::IO::Packetizer
