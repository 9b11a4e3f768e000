/*
 * Routes parser messages to the output callbacks. Each handler builds its translator on the stack
 * and passes it by reference, so a receiver must not keep it beyond the call. Callbacks may be set
 * after construction, because the handlers test them when a message arrives. The clock is handed
 * to the translators that must find the day for a time of day.
 */
#include "devices/wassp_s3/translation/TranslationHub.h"

namespace Orv::Decode::WASSP::S3::Translation {

TranslationHub::TranslationHub(Parser& parser, Clock clock) : m_clock(std::move(clock))
{
    parser.SetRawBathyDataCallback([this](const RawBathyData& m) { OnRawBathyData(m); });
    parser.SetSidescanDataCallback([this](const SidescanData& m) { OnSidescanData(m); });
    parser.SetPpsStatusCallback([this](const PpsStatus& m) { OnPpsStatus(m); });
    parser.SetSonarStatusCallback([this](const SonarStatus& m) { OnSonarStatus(m); });
    parser.SetRawSensorDataCallback([this](const RawSensorData& m) { OnRawSensorData(m); });
}

void TranslationHub::OnRawBathyData(const RawBathyData& message)
{
    if (!m_multibeam) return;
    RawBathyDataTranslator translator(message, m_clock);
    m_multibeam(translator);
}

void TranslationHub::OnSidescanData(const SidescanData& message)
{
    if (!m_sidescan) return;
    Sidescan translator(message, m_clock);
    m_sidescan(translator);
}

void TranslationHub::OnPpsStatus(const PpsStatus& message)
{
    // The two outputs are tested apart, so navigation still gets the PPS values when no time tag
    // callback is set.
    if (m_timetag) {
        TimeTagTranslator translator(message, m_clock);
        m_timetag(translator);
    }
    if (m_navObs) {
        MiscellaneousPpsStatusTranslator translator(message);
        m_navObs(translator);
    }
}

void TranslationHub::OnSonarStatus(const SonarStatus& message)
{
    if (!m_navObs) return;
    MiscellaneousSonarStatusTranslator translator(message);
    m_navObs(translator);
}

void TranslationHub::OnRawSensorData(const RawSensorData& message)
{
    RawSensorDataTranslator translator(message, m_clock);
    // A refused angle is reported before the outputs run. The translator goes to them even when
    // nothing was decoded, so receivers have to ask its validity methods first.
    if (m_refusedAngle && !translator.GetRefusedAngle().empty()) m_refusedAngle(translator.GetRefusedAngle());
    if (m_vruObs) m_vruObs(translator);
    if (m_navObs) m_navObs(translator);
    if (m_posObs) m_posObs(translator);
}

}  // namespace Orv::Decode::WASSP::S3::Translation
