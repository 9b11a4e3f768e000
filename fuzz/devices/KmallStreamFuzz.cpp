// KMALL framing, partition reassembly and parsing on arbitrary bytes. Each
// input is used three ways: as one datagram for the parser; as a raw stream
// cut into fragments; and as a recipe for a stream of well-formed datagrams
// (partitioned, reordered, then damaged at chosen bytes), so that the deep
// paths are reached too. Every read must stay inside its datagram, nothing
// may loop, and no sender may hold more bytes than the framing allows.
#include "devices/kmall/decode/Parser.h"
#include "devices/kmall/decode/PartitionAssembler.h"
#include "devices/kmall/decode/StreamFramer.h"
#include "foundation/logging/ILogger.h"
#include "foundation/logging/KLog.h"
#include "fuzz/devices/KmallRecipe.h"
#include "io/DataChunk.h"

#include <cstdlib>
#include <string>

namespace {

using namespace Orv::Decode::Kongsberg::KMALL;
namespace B = Orv::Tools::KmallBuilder;
using OrvFuzz::Consumer;
using OrvFuzz::MakeDatagram;

void Check(bool condition)
{
    if (!condition) std::abort();
}

volatile double g_sink = 0.0;

class TouchingListener : public ParserListener {
public:
    void OnMRZ(const MRZDatagram& d) override
    {
        double sum = d.GetPingInfo().GetSoundSpeedAtTxDepth() + d.GetRxInfo().GetSeabedImageSampleRate();
        for (const SectorInfo s : d.GetSectors()) sum += s.GetSectorTransmitDelay() + s.GetTiltAngleReTx();
        for (const SoundingDefinition s : d.GetSoundings())
            sum += s.GetTwoWayTravelTime() + s.GetBeamAngleReRx() + s.GetReflectivity1() + s.GetQualityFactor() +
                   s.GetDetectionType() + s.GetDetectionClass() + s.GetTxSectorNumber();
        g_sink = g_sink + sum;
    }
    void OnMWC(const MWCDatagram& d) override
    {
        double sum = d.GetRxInfo().GetSampleFrequency() + d.GetRxInfo().GetSoundVelocity();
        for (const WaterColumnRxBeamData& b : d.GetBeams()) {
            Check(b.GetSize() <= b.GetAvailable());
            sum += b.GetNumSamples();
        }
        g_sink = g_sink + sum;
    }
    void OnSPO(const SPODatagram& d) override
    {
        const auto& p = d.GetPositionData();
        std::string text(p.GetPositionText());
        g_sink = g_sink + p.GetLatitude() + p.GetLongitude() + static_cast<double>(text.size());
    }
    void OnSKM(const SKMDatagram& d) override
    {
        double sum = 0.0;
        for (const SKMSample s : d.GetSamples())
            sum += s.data.GetRoll() + s.data.GetAccelerationDown() + s.delayedHeave.GetDelayedHeave() +
                   s.data.GetTime().GetSeconds();
        g_sink = g_sink + sum;
    }
    void OnSCL(const SCLDatagram& d) override
    {
        std::string text(d.GetSensorData().GetClockText());
        g_sink = g_sink + static_cast<double>(text.size());
    }
};

class DiscardingLogger : public Orv::Logging::ILogger {
public:
    void Log(int, const std::string& text) override { g_sink = g_sink + static_cast<double>(text.size()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool configured = [] {
        KLog::SetFlags(0);
        KLog::SetLevel(3);
        return true;
    }();
    (void)configured;

    TouchingListener listener;
    Parser parser(&listener);
    DiscardingLogger logger;

    // 1. One datagram.
    parser.Parse(data, size);

    PartitionAssembler assembler([&](std::shared_ptr<Orv::IO::CDataChunk> d) { parser.Parse(d); }, &logger);
    StreamFramer framer(
        [&](std::shared_ptr<Orv::IO::CDataChunk> d) {
            Check(d->bytes.size() >= StreamFramer::kMinDatagramLength);
            assembler.Add(std::move(d));
        },
        &logger);

    // 2. The raw input as a stream, in fragments of 1 to 64 bytes.
    {
        std::size_t at = 0;
        while (at < size) {
            const std::size_t n = std::min<std::size_t>(size - at, 1 + (data[at] % 64));
            framer.OnNewData("10.0.0.1:1", data + at, n);
            at += n;
            Check(framer.GetBufferedBytes("10.0.0.1:1") <= StreamFramer::kMaxDatagramLength + 64);
        }
    }

    // 3. Well-formed datagrams, damaged where the input says.
    {
        Consumer c(data, size);
        B::Bytes stream;
        const std::size_t count = 1 + c.U8() % 6;
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<B::Bytes> partitions;
            MakeDatagram(c, partitions);
            for (const B::Bytes& p : partitions) stream.insert(stream.end(), p.begin(), p.end());
        }
        const std::size_t damage = c.U8() % 6;
        for (std::size_t i = 0; i < damage && !stream.empty(); ++i) stream[c.U16() % stream.size()] = c.U8();
        std::size_t at = 0;
        while (at < stream.size()) {
            const std::size_t n = c.Empty() ? stream.size() - at
                                            : std::min<std::size_t>(stream.size() - at, 1 + c.U16() % 3000);
            framer.OnNewData("10.0.0.2:2", stream.data() + at, n);
            if (c.U8() == 0xFF) framer.ClearSender("10.0.0.2:2");
            at += n;
        }
        framer.ExpireWaits();
        Check(framer.GetSenderCount() <= StreamFramer::kMaxSenders);
        Check(assembler.GetCollectorCount() <= PartitionAssembler::kMaxCollectors);
    }

    // 4. The raw input as UDP packets of 1 to 4096 bytes: nothing is kept.
    {
        framer.SetPacketMode(true);
        std::size_t at = 0;
        while (at < size) {
            const std::size_t n = std::min<std::size_t>(size - at, 1 + (data[at] * 16u) % 4096u);
            framer.OnNewData("10.0.0.3:3", data + at, n);
            at += n;
            Check(framer.GetBufferedBytes("10.0.0.3:3") == 0);
        }
    }
    return 0;
}
