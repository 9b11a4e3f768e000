// Sentences per second through the tokenizer and the sentence classes, for a
// mixed stream as a GNSS receiver with heading, course and depth sentences
// sends it, and the field walk of one long sentence.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "nmea/NmeaDBT.h"
#include "nmea/NmeaGGA.h"
#include "nmea/NmeaGLL.h"
#include "nmea/NmeaGNS.h"
#include "nmea/NmeaGST.h"
#include "nmea/NmeaHDT.h"
#include "nmea/NmeaRMC.h"
#include "nmea/NmeaVTG.h"
#include "nmea/NmeaZDA.h"

namespace {

std::vector<std::string> MixedStream() {
    const char* bodies[] = {
        "$GPGGA,123519.00,4807.0381234,N,01131.0004567,E,4,12,0.7,545.412,M,46.903,M,1.2,0031",
        "$GPRMC,123519.00,A,4807.0381234,N,01131.0004567,E,022.4,084.4,230321,003.1,W,R",
        "$GPZDA,123519.00,23,03,2021,00,00",
        "$GPGST,123519.00,0.006,0.023,0.020,273.6,0.023,0.020,0.031",
        "$GNGNS,123519.00,4807.0381234,N,01131.0004567,E,RRN,24,0.6,545.412,46.903,1.2,0031,S",
        "$GPGLL,4807.0381234,N,01131.0004567,E,123519.00,A,R",
        "$GPHDT,274.07,T",
        "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A",
        "$SDDBT,0036.8,f,0011.2,M,0006.1,F",
        "$HEHDT,274.12,T",
        "$GPVTG,,,,,005.5,N,,,D",  // only the knots pair and the mode
        "$GPGGA,123520.00,4807.03,N,,,",  // short, with empty fields
    };
    std::vector<std::string> stream;
    for (const char* body : bodies) {
        std::string s = body;
        CNmea0183::AppendChecksum(s);
        stream.push_back(s);
    }
    stream.push_back("$GPRMC,123519.00,A,4807.038,N,01131.000,E,022.4,084.4,230321,,*00\r\n");  // bad checksum
    return stream;
}

void BM_MixedStream(benchmark::State& state) {
    const std::vector<std::string> stream = MixedStream();
    CNmeaGGA gga;
    CNmeaRMC rmc;
    CNmeaZDA zda;
    CNmeaGST gst;
    CNmeaGNS gns;
    CNmeaGLL gll;
    CNmeaHDT hdt;
    CNmeaVTG vtg;
    CNmeaDBT dbt;
    CNmea0183 sentence(true);
    std::int64_t count = 0;
    for (auto _ : state) {
        for (const std::string& text : stream) {
            int decoded = 0;
            switch (sentence.SetSentence(text)) {
                case NMEA_SENTENCE_GGA: decoded = gga.Decode(sentence); break;
                case NMEA_SENTENCE_RMC: decoded = rmc.Decode(sentence); break;
                case NMEA_SENTENCE_ZDA: decoded = zda.Decode(sentence); break;
                case NMEA_SENTENCE_GST: decoded = gst.Decode(sentence); break;
                case NMEA_SENTENCE_GNS: decoded = gns.Decode(sentence); break;
                case NMEA_SENTENCE_GLL: decoded = gll.Decode(sentence); break;
                case NMEA_SENTENCE_HDT: decoded = hdt.Decode(sentence); break;
                case NMEA_SENTENCE_VTG: decoded = vtg.Decode(sentence); break;
                case NMEA_SENTENCE_DBT: decoded = dbt.Decode(sentence); break;
                default: decoded = sentence.IsChecksumValid(); break;
            }
            benchmark::DoNotOptimize(decoded);
        }
        count += static_cast<std::int64_t>(stream.size());
    }
    state.SetItemsProcessed(count);
    state.SetLabel("sentences");
}
BENCHMARK(BM_MixedStream);

void BM_IdentifyOnly(benchmark::State& state) {
    const std::vector<std::string> stream = MixedStream();
    CNmea0183 sentence(true);
    std::int64_t count = 0;
    for (auto _ : state) {
        for (const std::string& text : stream) benchmark::DoNotOptimize(sentence.SetSentence(text));
        count += static_cast<std::int64_t>(stream.size());
    }
    state.SetItemsProcessed(count);
}
BENCHMARK(BM_IdentifyOnly);

void BM_FormatRmc(benchmark::State& state) {
    CNmea0183 sentence(true);
    std::string text = "$GPRMC,123519.00,A,4807.0381234,N,01131.0004567,E,022.4,084.4,230321,003.1,W,R";
    CNmea0183::AppendChecksum(text);
    sentence.SetSentence(text);
    CNmeaRMC rmc;
    rmc.Decode(sentence);
    for (auto _ : state) benchmark::DoNotOptimize(rmc.Format("GP"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatRmc);

// Every field of one sentence, walked as the sentence classes walk it: the
// walk is linear in the sentence's length, whatever number of fields it has.
void BM_FieldWalk(benchmark::State& state) {
    const auto fields = static_cast<std::size_t>(state.range(0));
    std::string text = "$GPGGA";
    text.reserve(text.size() + 2 * fields + 8);
    for (std::size_t i = 0; i < fields; ++i) text += i % 2 ? ",7" : ",";
    CNmea0183::AppendChecksum(text);
    CNmea0183 sentence(true);
    sentence.SetSentence(text);
    std::int64_t walked = 0;
    for (auto _ : state) {
        int start = -1, end = -1;
        int length = sentence.NextField(0, start, end);
        std::int64_t count = 0;
        while (end >= 0) {
            benchmark::DoNotOptimize(length);
            ++count;
            length = sentence.NextField(end, start, end);
        }
        walked += count;
    }
    state.SetItemsProcessed(walked);
    state.SetLabel("fields");
}
BENCHMARK(BM_FieldWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
