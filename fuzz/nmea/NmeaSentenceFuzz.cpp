// Fuzz target: the sentence tokenizer and every sentence class. The input is
// used twice: as raw bytes, and framed as a sentence of one of the kinds
// (with a right checksum half of the time) so that random bytes also reach
// the field readers. Properties: nothing crashes or reads out of bounds;
// fields lie inside the text, each after the last; every getter answers; the
// written RMC, HDT, ROT, XDR, RRT, CPMMSI and NDR sentences hold no NUL byte,
// and frame and verify when the decoded texts hold no framing characters.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "nmea/NmeaGGA.h"
#include "nmea/NmeaGLL.h"
#include "nmea/NmeaGNS.h"
#include "nmea/NmeaGST.h"
#include "nmea/NmeaRMC.h"
#include "nmea/NmeaRRT.h"
#include "nmea/NmeaZDA.h"
#include "tests/nmea/NmeaReaders.h"
#include "tests/nmea/NmeaReceiverReaders.h"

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

// A written sentence: no NUL byte; when plain is true (nothing decoded into
// it can move the frame) it frames as the given id and verifies.
void CheckWritten(const std::string& text, std::int32_t id, bool plain) {
    Check(text.find('\0') == std::string::npos);
    Check(text.size() >= 8 && text[0] == '$' && text.compare(text.size() - 2, 2, "\r\n") == 0);
    if (!plain) return;
    CNmea0183 written(true);
    Check(written.SetSentence(text) == id);
    Check(written.IsChecksumValid());
}

// Characters that a decoded member can carry into a written sentence without
// changing where its frame, fields or checksum are found.
bool Plain(std::string_view text) {
    for (const char c : text) {
        if (c == '$' || c == '*' || c == '\r' || c == '\n' || c == ',') return false;
    }
    return true;
}

bool PlainChar(bool present, char c) { return !present || Plain(std::string_view(&c, 1)); }

// Decodes with the class and reads every getter.
template <class T>
void DecodeAndRead(T& object, CNmea0183& s) {
    const int result = object.Decode(s);
    Check(result == 0 || result == 1);
    if (!s.IsChecksumValid()) Check(result == 0 && object.GetFieldFlags() == 0);
    const NmeaTest::Fields fields = NmeaTest::Read(object);
    std::size_t present = 0;
    for (const auto& entry : fields) present += entry.second.has_value();
    Check((present == 0) == (object.GetFieldFlags() == 0));
}

void ExerciseNewClasses(CNmea0183& s) {
    double d = 0, e = 0;
    char c = 0;
    std::string text;

    CNmeaDBT dbt;
    DecodeAndRead(dbt, s);
    CNmeaDPT dpt;
    DecodeAndRead(dpt, s);
    CNmeaHDM hdm;
    DecodeAndRead(hdm, s);
    CNmeaHDG hdg;
    DecodeAndRead(hdg, s);
    hdg.GetMagneticHeading(d);
    hdg.GetTrueHeading(d);
    CNmeaMWD mwd;
    DecodeAndRead(mwd, s);
    CNmeaMWV mwv;
    DecodeAndRead(mwv, s);
    mwv.GetSpeedKnots(d);
    mwv.GetSpeedMetresPerSecond(d);
    mwv.GetSpeedKmh(d);
    mwv.GetTrueWind(10.0, 45.0, 50.0, d, e);
    CNmeaVBW vbw;
    DecodeAndRead(vbw, s);
    CNmeaVHW vhw;
    DecodeAndRead(vhw, s);
    CNmeaVTG vtg;
    DecodeAndRead(vtg, s);
    CNmeaTLL tll;
    DecodeAndRead(tll, s);
    char name[CNmeaTLL::kNameSize];
    if (tll.GetName(name)) Check(name[CNmeaTLL::kNameSize - 1] == '\0');
    CNmeaTTM ttm;
    DecodeAndRead(ttm, s);
    if (ttm.GetFieldFlags() != 0) Check(s.IsSentenceType("TTM"));
    ttm.GetStatusText(text);
    CNmeaTMQ tmq;
    DecodeAndRead(tmq, s);
    CNmeaTID tid;
    DecodeAndRead(tid, s);
    CNmeaTXT txt;
    DecodeAndRead(txt, s);

    CNmeaRDID rdid;
    const int bits = rdid.Decode(s);
    Check(bits == static_cast<int>(rdid.GetFieldFlags()) && bits >= 0 && bits <= 7);
    NmeaTest::Read(rdid);

    CNmeaHDT hdt;
    DecodeAndRead(hdt, s);
    CheckWritten(hdt.Format("GP"), NMEA_SENTENCE_HDT, true);

    CNmeaROT rot;
    DecodeAndRead(rot, s);
    const bool rotPlain = PlainChar(rot.GetStatus(c), c);
    CheckWritten(rot.Format("TI", true), NMEA_SENTENCE_ROT, rotPlain);
    CheckWritten(rot.Format("TI", false), NMEA_SENTENCE_ROT, rotPlain);

    CNmeaXDR xdr;
    DecodeAndRead(xdr, s);
    bool xdrPlain = PlainChar(xdr.GetType(c), c) && PlainChar(xdr.GetUnit(c), c);
    if (xdr.GetName(text)) xdrPlain = xdrPlain && Plain(text);
    CheckWritten(xdr.Format("II"), NMEA_SENTENCE_XDR, xdrPlain);

    CNmeaRRT rrt;
    const int rrtResult = rrt.Decode(s);
    Check((rrtResult == 0 || rrtResult == 1) && rrt.GetFieldFlags() == 0);
    Check(rrt.GetFirstText().size() <= CNmeaRRT::kFirstTextWidth);
    Check(rrt.GetSecondText().size() <= CNmeaRRT::kSecondTextWidth);
    Check(rrt.GetThirdText().size() <= CNmeaRRT::kThirdTextWidth);
    bool rrtPlain = true;
    for (const std::string* t : {&rrt.GetFirstText(), &rrt.GetSecondText(), &rrt.GetThirdText()}) {
        rrtPlain = rrtPlain && Plain(*t);
    }
    CheckWritten(rrt.Format("EC"), NMEA_SENTENCE_RRT, rrtPlain);
    rrt.Set(rrt.GetMessageKind(), rrt.GetThirdText(), rrt.GetFirstText(), rrt.GetSecondText(), rrt.GetSecondState(),
            rrt.GetFirstState());
    Check(rrt.GetFirstText().size() <= CNmeaRRT::kFirstTextWidth);
    Check(rrt.GetThirdText().size() <= CNmeaRRT::kThirdTextWidth);
}

// ---- quality, CBN, AIS, inertial-system and device report sentences ----

void ExerciseReportClasses(CNmea0183& s) {
    double d = 0;
    float fl = 0;
    std::int32_t h = 0, m = 0, i = 0, j = 0, k = 0;
    std::string text;

    CNmeaQUAL qual;
    DecodeAndRead(qual, s);
    if (s.GetTalkerId() != NMEA_TALKER_PROPRIETARY && s.GetTalkerId() != 41) Check(qual.GetFieldFlags() == 0);
    CNmeaCBN cbn;
    DecodeAndRead(cbn, s);
    Check((cbn.GetFieldFlags() & 0x2) == 0);
    CNmeaAIS0x01 ais01;
    DecodeAndRead(ais01, s);
    if (ais01.GetField3(d)) Check(d >= -127 && d <= 127);
    if (ais01.GetField9(d)) Check(d >= 0 && d < 360);
    CNmeaAIS0x09 ais09;
    DecodeAndRead(ais09, s);
    CNmeaAIS0x0A ais0a;  // a time without a date reads as nothing
    Check(ais0a.Decode(s) <= 1);
    NmeaTest::Read(ais0a);
    CNmeaAIS0x0B ais0b;
    DecodeAndRead(ais0b, s);
    if (ais0b.GetField2(i)) Check(i < 255);
    CNmeaAIS0x0C ais0c;
    DecodeAndRead(ais0c, s);
    CNmeaAIS0x0E ais0e;
    DecodeAndRead(ais0e, s);
    Check((ais0e.GetFieldFlags() & 0x8) == 0);

    CNmeaPhinsATT att;
    const int attResult = att.Decode(s);
    Check(attResult == 0 || attResult == 1);
    NmeaTest::Read(att);
    att.DecodeHeave(s);
    att.GetHeave(d);
    CNmeaPhinsPOS pos;
    DecodeAndRead(pos, s);
    CNmeaPhinsSPD spd;
    DecodeAndRead(spd, s);
    CNmeaPhinsSTDPOS stdpos;
    DecodeAndRead(stdpos, s);
    CNmeaPhinsSTDSPD stdspd;
    DecodeAndRead(stdspd, s);
    CNmeaPhinsSTDHRP stdhrp;
    DecodeAndRead(stdhrp, s);
    stdhrp.GetPitchSigma(fl);
    CNmeaPhinsSTATUS status;
    Check(status.Decode(s) <= 1 && status.GetFieldFlags() == 0);
    status.GetStatusWord();

    CNmeaNavicomCP cp;
    Check(cp.Decode(s) <= 1 && cp.GetKind() >= -1 && cp.GetKind() <= 3);
    CNmeaNavicomCPMMSI mmsi;
    DecodeAndRead(mmsi, s);
    CheckWritten(mmsi.Format("GP"), NMEA_SENTENCE_AUX, true);
    if (mmsi.GetMmsi(i)) {
        CNmea0183 written(true);
        written.SetSentence(mmsi.Format("GP"));
        CNmeaNavicomCPMMSI again;
        Check(again.Decode(written) == 1 && again.GetMmsi(j) && j == i);
    }
    CNmeaNavicomCPBAT bat;
    DecodeAndRead(bat, s);
    CNmeaNavicomCPHTT htt;
    DecodeAndRead(htt, s);
    CNmeaNavicomPNDR ndr;
    DecodeAndRead(ndr, s);
    ndr.GetNoIndicator();
    bool ndrPlain = true;
    if (ndr.GetName(text)) ndrPlain = Plain(text) && text.find('\0') == std::string::npos;
    const std::string ndrText = ndr.Format();
    if (ndrPlain) CheckWritten(ndrText, NMEA_SENTENCE_NDR, true);
    CNmeaNavicomPSAT::Identify(s);
    CNmeaNavicomPitchRoll hpr;
    DecodeAndRead(hpr, s);
    CNmeaNavicomDebug debug;
    DecodeAndRead(debug, s);
    debug.GetTimeOfDay(h, m, d);
    debug.GetFields24To26(i, j, k);
    CNmeaADNavigationADQ1HeartBeat adq1;
    DecodeAndRead(adq1, s);
    if (adq1.GetValue(i)) Check(i <= 100);
    CNmeaADNavigationHeartBeat hb;
    DecodeAndRead(hb, s);
    if (hb.GetValue(i)) Check(i <= 100);
}

// ---- end of quality, CBN, AIS, inertial-system and device report sentences ----
// ---- receiver position and attitude; ADX and ADN families ----------------------

// A written ADX message: empty, or framed; when its values hold no framing
// character (decoded texts may) it is an ADX sentence and verifies.
void CheckAdxWritten(const std::string& text) {
    if (text.empty()) return;
    Check(text.size() >= 8 && text.compare(0, 6, "$PADX,") == 0 && text.compare(text.size() - 2, 2, "\r\n") == 0);
    const std::string_view values(text.data(), text.size() - 5);
    if (values.find_first_of(std::string_view("$*\r\n\0", 5)) != std::string_view::npos) return;
    CNmea0183 written(true);
    Check(written.SetSentence(text) == NMEA_SENTENCE_ADX);
    Check(written.IsChecksumValid());
}

// every: each kind with every command, with and without a response status;
// otherwise each kind once, with the identified command.
void ExerciseAdx(CNmea0183& s, bool every) {
    CNmeaADX id;
    const int identified = id.Decode(s);
    Check(identified == 0 || identified == 1);
    Check(id.GetKind() >= NMEA_ADX_NONE && id.GetKind() <= NMEA_ADX_BSTAT);
    if (identified == 0) Check(id.GetKind() == 0 && id.GetCommand() == 0);
    CNmeaADX::CommandAndKindText(id.GetCommand(), id.GetKind());

    for (std::int32_t kind = NMEA_ADX_PWR; kind <= NMEA_ADX_BSTAT; ++kind) {
        for (std::int32_t command = every ? 0 : id.GetCommand(); command <= (every ? 3 : id.GetCommand()); ++command) {
            for (bool withStatus : {false, true}) {
                if (!every && withStatus != (kind % 2 == 0)) continue;
                auto message = NmeaTest::MakeAdx(kind, command);
                message->SetReportWithStatus(withStatus);
                const int result = message->Decode(s);
                Check(result == 0 || result == 1);
                if (!s.IsChecksumValid()) Check(result == 0 && message->IsError() && message->GetFieldFlags() == 0);
                if (result == 1) Check(!message->IsError() && message->GetStation() >= 0 && message->GetStation() <= 1);
                if (message->IsError()) Check(result == 0);
                NmeaTest::ReadAdx(*message);
                message->IsReserved();
                std::string text;
                message->WriteGet(text);
                message->WriteSet(text);
                message->WriteReport(text);
                CheckAdxWritten(message->Format());
            }
        }
    }
}

void ExerciseAdn(CNmea0183& s) {
    CNmeaADN id;
    const int identified = id.Decode(s);
    Check(identified == (id.GetMessageCode() != NMEA_ADN_NONE ? 1 : 0));

    CNmeaADNBatteryStatus battery;
    CNmeaADNHeartBeat heartbeat;
    for (CNmeaADNMessage* message : {static_cast<CNmeaADNMessage*>(&battery), static_cast<CNmeaADNMessage*>(&heartbeat)}) {
        const int result = message->Decode(s);
        Check(result == 0 || result == 1);
        if (!s.IsChecksumValid()) Check(result == 0 && message->IsError() && message->GetFieldFlags() == 0);
        if (result == 1) Check(!message->IsError());
        // Only the message the identification named decodes.
        if (result == 1 && identified == 1) Check(id.GetMessageCode() == message->GetExpectedMessage());
    }
    NmeaTest::Read(battery);
    NmeaTest::Read(heartbeat);
    std::int32_t fix = 0;
    if (heartbeat.GetFixClass(8, fix)) Check(fix >= 0 && fix <= 6);
    if (heartbeat.GetFixClass(11, fix)) Check(fix >= 0 && fix <= 6);
}

// For classes whose getters answer groups of bits (BLM's two values, ADNav's
// two accuracies): a getter that answers has its bits, not the converse.
template <class T>
void DecodeAndReadGrouped(T& object, CNmea0183& s) {
    const int result = object.Decode(s);
    Check(result == 0 || result == 1);
    if (!s.IsChecksumValid()) Check(result == 0 && object.GetFieldFlags() == 0);
    std::size_t present = 0;
    for (const auto& entry : NmeaTest::Read(object)) present += entry.second.has_value();
    if (object.GetFieldFlags() == 0) Check(present == 0);
}

void ExerciseReceiverClasses(CNmea0183& s, bool everyAdxCommand = false) {
    // LLQ runs no checksum test.
    CNmeaLLQ llq;
    Check(llq.Decode(s) == 1);
    NmeaTest::Read(llq);

    CNmeaGGK ggk;
    DecodeAndRead(ggk, s);
    const int start = CNmeaGGK::FieldSearchStart(s);
    Check(start == 0 || start == 6);
    CNmeaBLM blm;
    DecodeAndReadGrouped(blm, s);
    CNmeaSVI svi;
    DecodeAndRead(svi, s);
    CNmeaVNYCM ycm;
    DecodeAndRead(ycm, s);
    CNmeaADNavATT adnav;
    DecodeAndReadGrouped(adnav, s);
    adnav.IsSameTime(12, 0, 0.0);

    CNmeaJavadATT att;
    DecodeAndRead(att, s);
    att.IsSameTime(12, 0, 0.0);

    CNmeaJavadPPU ppu;
    DecodeAndRead(ppu, s);
    ppu.IsSameTime(12, 0, 0.0);
    Check(ppu.GetTwoLetterCode().size() == 0 || ppu.GetTwoLetterCode().size() == 2);

    ExerciseAdx(s, everyAdxCommand);
    ExerciseAdn(s);
}

// The input framed as a sentence of one of these kinds.
void FrameReceiverSentence(const std::uint8_t* data, std::size_t size) {
    static const char* const kHeads[] = {
        "$GPLLQ,", "$PTNL,GGK,", "$GPGGK,", "$ptnl,GGK,", "$GPBLM,", "$GPSVI,", "$PJATT,", "$PJATT,1,V,",
        "$PJPPU,", "$PADNA,ATT,", "$VNYCM,", "$PADX,DS,", "$PADX,", "$PADX,MPU,R", "$PADN,ADQ2,HB,",
        "$PADN,DUO,HB,", "$PADN,XR,HB,", "$PADN,", "$PADN,X,BATT,",
    };
    constexpr std::size_t kHeadCount = sizeof kHeads / sizeof kHeads[0];
    std::string framed = kHeads[(data[0] & 0x7F) % kHeadCount];
    framed.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 0x80) {
        CNmea0183::AppendChecksum(framed);
    } else {
        framed += "\r\n";
    }
    CNmea0183 s(true);
    s.SetSentence(framed);
    ExerciseReceiverClasses(s, true);
}
// ---- end receiver position and attitude; ADX and ADN ---------------------------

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

    ExerciseNewClasses(s);
    ExerciseReportClasses(s);  // quality, CBN, AIS, inertial-system, device reports
    ExerciseReceiverClasses(s);  // receiver position and attitude; ADX and ADN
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

    static const char* const kHeads[] = {
        "$GPGGA,", "$GNGLL,", "$GNGNS,", "$GPGST,", "$GPRMC,", "$GPZDA,", "$SDDBT,", "$SDDPT,",
        "$HEHDT,", "$HCHDM,", "$HCHDG,", "$TIROT,", "$WIMWD,", "$WIMWV,", "$VMVBW,", "$VWVHW,",
        "$GPVTG,", "$RATLL,", "$RATTM,", "$GPTMQ,", "$SPTID,", "$GPTXT,", "$PRDID,", "$IIXDR,",
        "$ECRRT,",
        // quality, CBN, AIS, inertial-system and device report sentences
        "$PQUAL,", "$GQQUAL,", "$GPCBN,", "$AIAIS,01,", "$AIAIS,09,", "$AIAIS,0A,", "$AIAIS,0B,",
        "$AIAIS,0C,", "$AIAIS,0E,", "$PIXSE,ATITUD,", "$PIXSE,HEAVE_,", "$PIXSE,POSITI,", "$PIXSE,STATUS,",
        "$GPAUX,", "$GPAUX,MMSI,", "$PNDR,", "$PSAT,HPR,", "$PSAT,VDBG,", "$ADQ1,", "$PADN,ADQ2,HB,",
    };
    constexpr std::size_t kHeadCount = sizeof kHeads / sizeof kHeads[0];
    std::string framed = kHeads[(data[0] & 0x7F) % kHeadCount];
    framed.append(text + 1, size - 1);
    if (data[0] & 0x80) {
        CNmea0183::AppendChecksum(framed);
    } else {
        framed += "\r\n";
    }
    CNmea0183 s(true);
    s.SetSentence(framed);
    Exercise(s);
    FrameReceiverSentence(data, size);  // receiver position and attitude; ADX and ADN
    CNmea0183 copy(false);
    copy = s;
    Check(copy.GetSentence() == s.GetSentence() && copy.GetSentenceId() == s.GetSentenceId());
    return 0;
}
