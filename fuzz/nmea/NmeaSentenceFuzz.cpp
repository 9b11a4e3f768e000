// Fuzz target: the sentence tokenizer and the GGA, GLL, GNS, GST, RMC and ZDA
// classes. The input is used twice: as raw bytes, and framed as a sentence of
// one of the six kinds (with a right checksum half of the time) so that random
// bytes also reach the field readers. Properties: nothing crashes or reads
// out of bounds; fields lie inside the text, each after the last; a written
// RMC sentence frames and verifies.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nmea/NmeaGGA.h"
#include "nmea/NmeaGLL.h"
#include "nmea/NmeaGNS.h"
#include "nmea/NmeaGST.h"
#include "nmea/NmeaRMC.h"
#include "nmea/NmeaZDA.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void WalkFields(const CNmea0183& s) {
    int start = 0, end = 0, index = 0;
    for (int n = 0; n < 200; ++n) {
        const int length = s.NextField(index, start, end);
        if (start < 0) {
            Check(end == -1 && length == 0);
            break;
        }
        // Every field found lies after the last one: stepping to its end advances.
        Check(start >= index && end > start && end < s.GetLength());
        Check(length == end - start - 1);
        index = end;
    }
}

template <class T>
void DecodeAll(T& object, CNmea0183& s) {
    const int result = object.Decode(s);
    Check(result == 0 || result == 1);
    if (!s.IsChecksumValid()) Check(result == 0 && object.GetFieldFlags() == 0);
}

void Exercise(CNmea0183& s) {
    s.IsChecksumValid();
    s.IsFrameValid();
    s.IsSentenceType("GGA");
    s.GetCharAt(0);
    s.GetCharAt(-1);
    s.GetCharAt(s.GetLength() / 2);
    WalkFields(s);

    CNmeaGGA gga;
    DecodeAll(gga, s);
    double d = 0;
    int h = 0, m = 0, i = 0;
    double sec = 0;
    char c = 0;
    gga.GetTime(h, m, sec);
    gga.GetLatitude(d);
    gga.GetEllipsoidHeight(d);
    gga.GetStationId(i);

    CNmeaGLL gll;
    DecodeAll(gll, s);
    gll.GetLongitude(d);
    gll.GetMode(c);

    CNmeaGNS gns;
    DecodeAll(gns, s);
    gns.GetCombinedMode(i);
    gns.GetMode(2, i);
    gns.GetNavStatus(i);

    CNmeaGST gst;
    DecodeAll(gst, s);
    gst.GetAltitudeSigma(d);

    CNmeaZDA zda;
    DecodeAll(zda, s);
    zda.GetYear(i);

    CNmeaRMC rmc;
    DecodeAll(rmc, s);
    rmc.GetDate(i, h, m);
    // Whatever was decoded, the written sentence is framed and verifies.
    const std::string text = rmc.Format("GP");
    Check(text.size() >= 8 && text[0] == '$' && text.compare(text.size() - 2, 2, "\r\n") == 0);
    char status = 0;
    const bool plainStatus = !rmc.GetStatus(status) || (status >= 'A' && status <= 'Z');
    if (plainStatus) {
        CNmea0183 written(true);
        Check(written.SetSentence(text) == NMEA_SENTENCE_RMC);
        Check(written.IsChecksumValid());
    }
    CNmea0183::FormatLatitude(d);
    CNmea0183::FormatLongitude(sec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    for (bool checksum : {true, false}) {
        CNmea0183 raw(checksum);
        raw.SetSentence(text, size);
        Exercise(raw);
    }
    if (size == 0) return 0;

    static const char* const kHeads[] = {"$GPGGA,", "$GNGLL,", "$GNGNS,", "$GPGST,", "$GPRMC,", "$GPZDA,"};
    std::string framed = kHeads[data[0] % 6];
    framed.append(text + 1, size - 1);
    if (data[0] & 0x80) {
        CNmea0183::AppendChecksum(framed);
    } else {
        framed += "\r\n";
    }
    CNmea0183 s(true);
    s.SetSentence(framed);
    Exercise(s);
    CNmea0183 copy(false);
    copy = s;
    Check(copy.GetSentence() == s.GetSentence() && copy.GetSentenceId() == s.GetSentenceId());
    return 0;
}
