// The KMALL translation on arbitrary bytes: each parsed datagram becomes the
// decoders that the handler's input channels read, and every operation of
// them is called. The input is used two ways: as one datagram as it came,
// and as a recipe for well-formed datagrams (damaged at chosen bytes), with
// the message time on or off and a few raw-data slot ids, so that the
// translators' deep paths (sample times, delayed heave, raw data) are reached.
#include "devices/kmall/translation/Translator.h"
#include "foundation/logging/KLog.h"
#include "fuzz/DecoderTouch.h"
#include "fuzz/devices/KmallRecipe.h"
#include "io/DataChunk.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Orv::Decode::Kongsberg::KMALL::Translation;
using OrvFuzz::Touch;

class TouchingListener : public TranslatorListener {
public:
    void OnMultibeam(IMultibeamDecoderExtended& d) override { Touch(d); }
    void OnMotion(IVruObsDecoder& d) override { Touch(d); }
    void OnPosition(IPosObsDecoder& d) override { Touch(d); }
    void OnRawData(IRawDataDecoder& d) override { Touch(d); }
    void OnNavigation(INavObsDecoder& d) override { Touch(d); }
    void OnTimetag(ITimetagDecoder& d) override { Touch(d); }
    void OnDelayedHeave(IDelayedHeaveDecoder& d) override { Touch(d); }
};

void Translate(Translator& translator, const std::uint8_t* data, std::size_t size, double time) {
    auto chunk = std::make_shared<Orv::IO::CDataChunk>(data, size, CORVTime(time));
    translator.SetCurrentDatagram(chunk);
    translator.GetParser().Parse(chunk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool configured = [] {
        KLog::SetFlags(0);
        KLog::SetLevel(3);
        return true;
    }();
    (void)configured;

    OrvFuzz::Consumer c(data, size);
    const std::uint8_t flags = c.U8();
    TouchingListener listener;
    Translator translator(&listener);
    translator.SetUseMessageTime(flags & 1);
    std::vector<std::string> slots;
    for (int i = 0; i < (flags >> 1) % 4; ++i) slots.push_back("R" + std::to_string(i));
    translator.SetRawSlotIds(slots);

    // 1. The input after its first byte as one datagram, twice: the second
    // time its samples follow those of the first.
    if (size > 1) {
        Translate(translator, data + 1, size - 1, 1700000000.0);
        Translate(translator, data + 1, size - 1, 1700000000.5);
    }
    // 2. Well-formed datagrams, damaged where the input says, framed at
    // times that may go back.
    const std::size_t count = 1 + c.U8() % 4;
    double time = 1700000000.0;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<OrvFuzz::B::Bytes> partitions;
        OrvFuzz::B::Bytes datagram = OrvFuzz::MakeDatagram(c, partitions);
        const std::size_t damage = c.U8() % 4;
        for (std::size_t k = 0; k < damage && !datagram.empty(); ++k) datagram[c.U16() % datagram.size()] = c.U8();
        time += (static_cast<int>(c.U8()) - 64) * 0.01;
        Translate(translator, datagram.data(), datagram.size(), time);
    }
    return 0;
}
