// The extended sentence decoders (GGA with GST statistics, TID, TTM, VTG)
// and the split of an NMEA time field on arbitrary bytes. The first byte
// picks the sentence and whether its checksum is right; the rest are its
// fields, so that random bytes reach the field readers. Each decoder is
// decoded from the sentence, stamped with and without the message's own
// time, and read through every operation of its decoder interface. The time
// split gives a whole second and at most 999 milliseconds, or nothing.
#include "fuzz/DecoderTouch.h"
#include "nmea/Nmea0183.h"
#include "nmea/NmeaGST.h"
#include "nmea/decoders/NmeaGGAEx.h"
#include "nmea/decoders/NmeaTIDEx.h"
#include "nmea/decoders/NmeaTTMEx.h"
#include "nmea/decoders/NmeaVTGEx.h"
#include "nmea/decoders/SentenceTime.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// "$<talker><id>,<fields>*hh\r\n", the checksum right or off by one.
std::string Framed(const char* address, const std::string& fields, bool rightChecksum) {
    std::string body = std::string(address) + "," + fields;
    std::uint8_t sum = 0;
    for (const char c : body) sum ^= static_cast<std::uint8_t>(c);
    if (!rightChecksum) ++sum;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

template <class Decoder, class Interface>
void DecodeAndTouch(Decoder& decoder, Interface& view, CNmea0183& sentence, bool useMessageTime) {
    decoder.Reset();
    const int result = decoder.Decode(sentence);
    Check(result == 0 || result == 1);
    SYSTEMTIME stamp{2026, 12, 3, 16, 10, 20, 30, 400};
    decoder.Decode(stamp, useMessageTime);
    OrvFuzz::Touch(view);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t shape = data[0];
    const std::string fields(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool right = (shape & 0x80) == 0;
    const bool useMessageTime = (shape & 0x40) != 0;

    CNmea0183 sentence(true);
    switch (shape % 5) {
    case 0: {
        // GGA fields, then after a '|' those of a GST of the same epoch.
        const std::size_t bar = fields.find('|');
        sentence.SetSentence(Framed("GPGGA", fields.substr(0, bar), right));
        CNmeaGGAEx gga;
        DecodeAndTouch(gga, static_cast<IPosObsDecoder&>(gga), sentence, useMessageTime);
        CNmeaGST gst;
        CNmea0183 gstSentence(true);
        gstSentence.SetSentence(Framed("GPGST", bar == std::string::npos ? fields : fields.substr(bar + 1), right));
        Check(gst.Decode(gstSentence) <= 1);
        SYSTEMTIME stamp{};
        gga.DecodeWithGst(stamp, useMessageTime, gst);
        OrvFuzz::Touch(static_cast<IPosObsDecoder&>(gga));
        break;
    }
    case 1: {
        sentence.SetSentence(Framed("GPTID", fields, right));
        CNmeaTIDEx tid;
        DecodeAndTouch(tid, static_cast<INavObsDecoder&>(tid), sentence, useMessageTime);
        break;
    }
    case 2: {
        sentence.SetSentence(Framed("RATTM", fields, right));
        CNmeaTTMEx ttm;
        DecodeAndTouch(ttm, static_cast<ITargetObsDecoder&>(ttm), sentence, useMessageTime);
        break;
    }
    case 3: {
        sentence.SetSentence(Framed("GPVTG", fields, right));
        CNmeaVTGEx vtg;
        DecodeAndTouch(vtg, static_cast<INavObsDecoder&>(vtg), sentence, useMessageTime);
        break;
    }
    default: {
        // The bytes as the raw sentence, into every decoder.
        sentence.SetSentence(reinterpret_cast<const char*>(data + 1), size - 1);
        CNmeaGGAEx gga;
        DecodeAndTouch(gga, static_cast<IPosObsDecoder&>(gga), sentence, useMessageTime);
        CNmeaTTMEx ttm;
        DecodeAndTouch(ttm, static_cast<ITargetObsDecoder&>(ttm), sentence, useMessageTime);
        break;
    }
    }

    // The time split on every double of the input.
    for (std::size_t at = 1; at + sizeof(double) <= size; at += sizeof(double)) {
        double seconds = 0.0;
        std::memcpy(&seconds, data + at, sizeof seconds);
        std::uint16_t second = 1, millisecond = 1;
        if (Orv::Nmea::SplitSeconds(seconds, second, millisecond)) {
            Check(millisecond <= 999);
            Check(second == static_cast<std::uint16_t>(std::floor(seconds)));
        } else {
            Check(second == 0 && millisecond == 0);
        }
    }
    return 0;
}
