#include "devices/kmall/translation/Translator.h"

#include "devices/kmall/translation/Decoders.h"
#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/logging/KLog.h"
#include "foundation/text/StringUtils.h"
#include "io/DataChunk.h"

#include <utility>

namespace Orv::Decode::Kongsberg::KMALL::Translation {

Translator::Translator(TranslatorListener* listener) : m_listener(listener), m_parser(this) {}

CORVTime Translator::StoredTime() const { return m_current ? m_current->time : CORVTime(); }

std::shared_ptr<const void> Translator::OwnerOf(const Datagram& datagram) const
{
    // Only the current datagram's own bytes, parsed as they are.
    if (!m_current || datagram.GetData() != m_current->bytes.data() ||
        datagram.GetLength() != m_current->bytes.size())
        return nullptr;
    return m_current;
}

void Translator::OnMRZ(const MRZDatagram& datagram)
{
    if (!m_listener) return;
    {
        Multibeam multibeam(datagram, StoredTime(), UseStoredTime(), &m_beamErrors);
        m_listener->OnMultibeam(multibeam);
    }
    RawMultibeam raw(datagram, StoredTime(), UseStoredTime(), m_rawSlotIds, OwnerOf(datagram));
    m_listener->OnRawData(raw);
}

void Translator::OnMWC(const MWCDatagram& datagram)
{
    if (!m_listener) return;
    RawWaterColumn raw(datagram, StoredTime(), UseStoredTime(), OwnerOf(datagram));
    m_listener->OnRawData(raw);
}

void Translator::OnSPO(const SPODatagram& datagram)
{
    if (!m_listener) return;
    Position position(datagram, StoredTime(), UseStoredTime());
    m_listener->OnPosition(position);
}

void Translator::OnSKM(const SKMDatagram& datagram)
{
    if (!m_listener) return;
    // With the framing time the last sample takes it and each earlier one
    // that time less its own distance from the last, so that the samples
    // keep distinct, ordered times. A distance that is not a plausible one
    // (samples out of order, wild times) leaves the framing time. Framing
    // late by more than a sample step would put the first samples at or
    // before the previous datagram's last: a sample less than a millisecond
    // after the one before it goes a millisecond after it, so that the
    // rings keep it.
    const CORVTime stored = StoredTime();
    const auto& samples = datagram.GetSamples();
    const CORVTime last = samples.empty() ? CORVTime() : samples[samples.size() - 1].data.GetTime();
    struct SamplesEnd {
        TranslatorListener* listener;
        ~SamplesEnd() { listener->OnSamplesEnd(); }
    };
    {
        m_listener->OnSamplesBegin();
        const SamplesEnd end{m_listener};
        for (const SKMSample& sample : samples) {
            CORVTime stamp = stored;
            if (UseStoredTime()) {
                const double before = last - sample.data.GetTime();
                if (before > 0.0 && before <= kMaxSampleSpan) stamp = stored - before;
                // Compared at the millisecond the rings see.
                if (m_lastSampleStamp.IsValid() && stamp.IsValid() && stamp - m_lastSampleStamp < kStampStep &&
                    m_lastSampleStamp - stamp < kMaxJitter)
                    stamp = m_lastSampleStamp + kStampStep;
                m_lastSampleStamp = stamp;
            }
            Motion motion(sample, stamp, UseStoredTime());
            ReportImpossibleAngles(sample);
            m_listener->OnMotion(motion.AsMotion());
            m_listener->OnNavigation(motion.AsNavigation());
        }
    }
    DelayedHeave heave(datagram);
    m_listener->OnDelayedHeave(heave);
}

void Translator::ReportImpossibleAngles(const SKMSample& sample)
{
    const KMBinaryData& data = sample.data;
    const std::pair<const char*, float> angles[] = {
        {"heading", data.GetHeading()}, {"roll", data.GetRoll()}, {"pitch", data.GetPitch()}};
    for (const auto& [name, value] : angles) {
        if (IsPossibleAngle(value)) continue;
        const std::string line = m_beamErrors.Next(
            name, Orv::printf_to_string("#SKM sample %s %g is no angle within +-%g degrees: left out", name,
                                        static_cast<double>(value), kDeviceAngleLimitDeg));
        if (!line.empty()) KLog::Log(KLog::Error, "%s", line.c_str());
    }
}

void Translator::OnSCL(const SCLDatagram& datagram)
{
    if (!m_listener) return;
    Time time(datagram);
    m_listener->OnTimetag(time);
}

}  // namespace Orv::Decode::Kongsberg::KMALL::Translation
