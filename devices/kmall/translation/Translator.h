#pragma once
// Orv::Decode::Kongsberg::KMALL::Translation::Translator: the parser's
// listener that turns each parsed datagram into the decoder objects of
// Decoders.h and hands them, one listener call each, to its
// TranslatorListener (the KMALL handler), whose input channels read them:
//
//   #MRZ  Multibeam -> OnMultibeam, then RawMultibeam -> OnRawData
//   #MWC  RawWaterColumn -> OnRawData
//   #SPO  Position -> OnPosition (also when its sentence is no valid GGA)
//   #SKM  OnSamplesBegin, per sample one Motion -> OnMotion, then
//         OnNavigation, OnSamplesEnd (also when a call in between throws);
//         after that (also when there is no sample) DelayedHeave -> OnDelayedHeave
//   #SCL  Time -> OnTimetag
//
// The handler sets the current datagram (whose framing time the decoders
// carry), the use-message-time flag and the raw slot ids before it hands the
// datagram to GetParser().Parse.

#include "devices/kmall/decode/Parser.h"
#include "driver/channels/DecoderInterfaces.h"
#include "foundation/logging/LogText.h"
#include "foundation/time/OrvTime.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Orv::IO {
struct CDataChunk;
}

namespace Orv::Decode::Kongsberg::KMALL::Translation {

// The decoders live only during the call: read them, keep nothing of them.
class TranslatorListener {
public:
    virtual ~TranslatorListener() = default;
    virtual void OnMultibeam(IMultibeamDecoderExtended& decoder) {}
    virtual void OnMotion(IVruObsDecoder& decoder) {}
    virtual void OnPosition(IPosObsDecoder& decoder) {}
    virtual void OnRawData(IRawDataDecoder& decoder) {}
    virtual void OnNavigation(INavObsDecoder& decoder) {}
    virtual void OnTimetag(ITimetagDecoder& decoder) {}
    virtual void OnDelayedHeave(IDelayedHeaveDecoder& decoder) {}
    // Around the OnMotion and OnNavigation calls of one #SKM's samples, so
    // that a listener can publish them all under one lock.
    virtual void OnSamplesBegin() {}
    virtual void OnSamplesEnd() {}
};

class Translator : public ParserListener {
public:
    // The listener is not owned and may be null (then nothing is handed on).
    explicit Translator(TranslatorListener* listener);
    ~Translator() override = default;
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // The parser that reports to this translator.
    Parser& GetParser() { return m_parser; }

    // The datagram about to be parsed; its time is the decoders' stored time
    // (invalid while there is none).
    void SetCurrentDatagram(std::shared_ptr<Orv::IO::CDataChunk> datagram) { m_current = std::move(datagram); }
    const std::shared_ptr<Orv::IO::CDataChunk>& GetCurrentDatagram() const { return m_current; }
    // Off: the decoders give the framing time instead of the datagram's own
    // (the #SCL time tag and the delayed-heave times are always the datagram's);
    // of an #SKM the last sample takes it and each earlier sample it less
    // that sample's distance from the last (at most kMaxSampleSpan), but
    // never one not later than the sample before (then that one's time plus
    // kStampStep, unless that lies more than kMaxJitter back).
    static constexpr double kMaxSampleSpan = 60.0;  // seconds
    static constexpr double kMaxJitter = 1.0;       // seconds an #SKM may be framed late
    static constexpr double kStampStep = 0.001;     // the SYSTEMTIME resolution
    void SetUseMessageTime(bool useMessageTime) { m_useMessageTime = useMessageTime; }
    bool GetUseMessageTime() const { return m_useMessageTime; }
    // The slot ids of the raw-data observations.
    void SetRawSlotIds(std::vector<std::string> ids) { m_rawSlotIds = std::move(ids); }
    const std::vector<std::string>& GetRawSlotIds() const { return m_rawSlotIds; }

    // ---- ParserListener
    void OnMRZ(const MRZDatagram& datagram) override;
    void OnMWC(const MWCDatagram& datagram) override;
    void OnSPO(const SPODatagram& datagram) override;
    void OnSKM(const SKMDatagram& datagram) override;
    void OnSCL(const SCLDatagram& datagram) override;

private:
    CORVTime StoredTime() const;
    // The current datagram when `datagram` views its bytes: it keeps them
    // for the raw packets that hold on to them.
    std::shared_ptr<const void> OwnerOf(const Datagram& datagram) const;
    bool UseStoredTime() const { return !m_useMessageTime; }

    TranslatorListener* m_listener;
    Parser m_parser;
    std::shared_ptr<Orv::IO::CDataChunk> m_current;
    bool m_useMessageTime = false;
    std::vector<std::string> m_rawSlotIds;
    // A sample's heading, roll or pitch that cannot be true, said by kind.
    void ReportImpossibleAngles(const SKMSample& sample);
    // The beam and angle errors of every datagram, counted by kind.
    Orv::Logging::CRepeatCounter m_beamErrors;
    CORVTime m_lastSampleStamp;  // of the last #SKM sample given the framing time
};

}  // namespace Orv::Decode::Kongsberg::KMALL::Translation
