/*
 * Feeds byte sequences through a KMALL translator and keeps what comes out in plain structs that
 * tests can compare. A test sets handlers on the recorder, then calls Feed, which hands the
 * translator a datagram and runs its parser over it. The translator reports to the recorder, which
 * notes the call's name and passes the decoder on to the handler, if one is set. Inside the
 * handler, Copy turns a multibeam or raw data decoder into values that own their strings and
 * vectors, so they can be checked after Feed returns.
 */
#pragma once
// A translator listener for the translation tests: it records the order of
// the calls and copies out what each decoder offers while it is alive.

#include "devices/kmall/translation/Translator.h"
#include "tests/devices/kmall/decode/KmallTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace KmallTranslationTest {

using namespace Orv::Decode::Kongsberg::KMALL::Translation;

// Compares field by field and leaves out wDayOfWeek, so two times that differ only in that field
// count as equal.
inline bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

// Values a beam entry starts with, so that an untouched output shows.
struct Beam {
    std::int32_t soundingIndex = -77;
    double transmitDelay = -77.0;
    double range = -77.0;
    double tilt = -77.0;
    double beamAngle = -77.0;
    double reflectivity = -77.0;
    std::uint8_t quality = 77;
    std::uint8_t extra = 77;
    std::uint8_t subArray = 77;
};

struct MultibeamCopy {
    int count = 0;
    std::string name;
    SYSTEMTIME time{};
    int beamCount = 0;
    int pingNumber = 0;
    int sampleRate = 0;
    int kind = -1;
    double soundVelocity = 0.0;
    int flags = -1;
    std::vector<Beam> beams;
};

// Reads index 0 only, whatever GetCount returns; count is kept so that a test can check it
// separately.
inline MultibeamCopy Copy(IMultibeamDecoderExtended& d)
{
    MultibeamCopy c;
    c.count = d.GetCount();
    c.name = d.GetName(0);
    c.time = d.GetTime(0);
    c.beamCount = d.GetBeamCount(0);
    c.pingNumber = d.GetPingNumber(0);
    c.sampleRate = d.GetPingValueInt1(0);
    c.kind = d.GetBeamDataKind(0);
    c.soundVelocity = d.GetSoundVelocity(0);
    c.flags = d.GetPingFlags(0);
    // Each pass starts from a fresh Beam, so an output that GetBeamEx leaves alone reads -77 or 77
    // and not the previous beam's value. With a beamCount of 0 or less, beams stays empty.
    for (int b = 0; b < c.beamCount; ++b) {
        Beam e;
        d.GetBeamEx(0, b, e.soundingIndex, e.transmitDelay, e.range, e.tilt, e.beamAngle, e.reflectivity,
                    e.quality, e.extra, e.subArray);
        c.beams.push_back(e);
    }
    return c;
}

struct RawChannel {
    std::string name;
    bool valid = false;
    int kind = 0;
    SYSTEMTIME time{};
    int manufacturer = 0, device = 0, packetType = 0, pingNumber = 0;
    double value1 = 0.0, value2 = 0.0;
    std::vector<std::uint8_t> data;
    bool flag100 = false;
};

struct RawCopy {
    int count = 0;
    bool hasPing = false, hasValue1 = false, hasValue2 = false, flag80 = true;
    std::vector<RawChannel> channels;
};

inline RawCopy Copy(IRawDataDecoder& d)
{
    RawCopy c;
    c.count = d.GetCount();
    c.hasPing = d.HasPingNumber();
    c.hasValue1 = d.HasValue1();
    c.hasValue2 = d.HasValue2();
    c.flag80 = d.IsBigEndian();
    // Unlike the multibeam copy, this takes every index, so channels ends up with count entries in
    // the decoder's order.
    for (int i = 0; i < c.count; ++i) {
        RawChannel ch;
        ch.name = d.GetName(i);
        ch.valid = d.IsValid(i);
        ch.kind = d.GetCategory(i);
        ch.time = d.GetTime(i);
        ch.manufacturer = d.GetManufacturerId(i);
        ch.device = d.GetDeviceId(i);
        ch.packetType = d.GetPacketType(i);
        ch.pingNumber = d.GetPingNumber(i);
        ch.value1 = d.GetValue1(i);
        ch.value2 = d.GetValue2(i);
        // The range is built from two GetData calls, so both must return the same buffer for the
        // same index. The bytes are copied; a size of 0 gives an empty vector.
        ch.data.assign(d.GetData(i), d.GetData(i) + d.GetDataSize(i));
        ch.flag100 = d.IsPartial(i);
        c.channels.push_back(ch);
    }
    return c;
}

struct Recorder : TranslatorListener {
    // Names in order of arrival, added up over all feeds; nothing here clears them. Each is added
    // before its handler runs, so a handler already finds its own call at the end.
    std::vector<std::string> calls;
    // Handlers are optional: calling an empty std::function throws, hence the test before each
    // call.
    std::function<void(IMultibeamDecoderExtended&)> onMultibeam;
    std::function<void(IVruObsDecoder&)> onMotion;
    std::function<void(IPosObsDecoder&)> onPosition;
    std::function<void(IRawDataDecoder&)> onRawData;
    std::function<void(INavObsDecoder&)> onNavigation;
    std::function<void(ITimetagDecoder&)> onTimetag;
    std::function<void(IDelayedHeaveDecoder&)> onDelayedHeave;
    std::function<void()> onSamplesBegin;
    std::function<void()> onSamplesEnd;

    void OnMultibeam(IMultibeamDecoderExtended& d) override
    {
        calls.push_back("Multibeam");
        if (onMultibeam) onMultibeam(d);
    }
    void OnMotion(IVruObsDecoder& d) override
    {
        calls.push_back("Motion");
        if (onMotion) onMotion(d);
    }
    void OnPosition(IPosObsDecoder& d) override
    {
        calls.push_back("Position");
        if (onPosition) onPosition(d);
    }
    void OnRawData(IRawDataDecoder& d) override
    {
        calls.push_back("RawData");
        if (onRawData) onRawData(d);
    }
    void OnNavigation(INavObsDecoder& d) override
    {
        calls.push_back("Navigation");
        if (onNavigation) onNavigation(d);
    }
    void OnTimetag(ITimetagDecoder& d) override
    {
        calls.push_back("Timetag");
        if (onTimetag) onTimetag(d);
    }
    void OnDelayedHeave(IDelayedHeaveDecoder& d) override
    {
        calls.push_back("DelayedHeave");
        if (onDelayedHeave) onDelayedHeave(d);
    }
    // Not in `calls`: the tests of the calls' order name them where they matter.
    void OnSamplesBegin() override
    {
        if (onSamplesBegin) onSamplesBegin();
    }
    void OnSamplesEnd() override
    {
        if (onSamplesEnd) onSamplesEnd();
    }
};

// A translator over a recorder, fed the way the handler feeds it.
struct Translation {
    // Member order matters: members are built from top to bottom and destroyed in reverse. The log
    // capture is therefore in place before the translator is built, and the recorder whose address
    // the translator receives outlives it.
    KmallTest::KLogCapture log;
    Recorder recorder;
    Translator translator{&recorder};

    void Feed(const KmallTest::Bytes& bytes, const CORVTime& framed, bool useMessageTime = false)
    {
        translator.SetCurrentDatagram(KmallTest::Chunk(bytes, framed));
        // Set on every feed, so a call without the argument goes back to false after one that
        // passed true.
        translator.SetUseMessageTime(useMessageTime);
        // Parses the datagram the translator holds, so SetCurrentDatagram has to come first.
        translator.GetParser().Parse(translator.GetCurrentDatagram());
    }
    std::vector<std::string> Errors() const { return log.Texts(KLog::Error); }
};

}  // namespace KmallTranslationTest
