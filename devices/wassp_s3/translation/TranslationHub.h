#pragma once
// Orv::Decode::WASSP::S3::Translation::TranslationHub: subscribes to the five
// message kinds of the S3 parser that carry observations, builds one
// translator per message and hands it to the output callback set for its
// interface. An empty callback is skipped. The hub must outlive the parser's
// use of it and is neither copied nor moved (the parser holds its address).

#include "devices/wassp_s3/decode/Parser.h"
#include "devices/wassp_s3/translation/Translators.h"

#include <functional>
#include <string>

namespace Orv::Decode::WASSP::S3::Translation {

class TranslationHub {
public:
    template <class I>
    using Output = std::function<void(I&)>;

    // Sets the parser's RawBathyData, SidescanData, PpsStatus, SonarStatus and
    // RawSensorData callbacks to the hub's handlers.
    explicit TranslationHub(Parser& parser, Clock clock = DefaultClock());
    TranslationHub(const TranslationHub&) = delete;
    TranslationHub& operator=(const TranslationHub&) = delete;

    void SetMultibeamCallback(Output<IMultibeamDecoder> callback) { m_multibeam = std::move(callback); }
    void SetSidescanCallback(Output<ISidescanDecoder> callback) { m_sidescan = std::move(callback); }
    void SetTimetagCallback(Output<ITimetagDecoder> callback) { m_timetag = std::move(callback); }
    void SetNavObsCallback(Output<INavObsDecoder> callback) { m_navObs = std::move(callback); }
    void SetVruObsCallback(Output<IVruObsDecoder> callback) { m_vruObs = std::move(callback); }
    void SetPosObsCallback(Output<IPosObsDecoder> callback) { m_posObs = std::move(callback); }
    // Told which angle made a relayed sensor line refused (GetRefusedAngle).
    void SetRefusedAngleCallback(std::function<void(const std::string&)> callback) { m_refusedAngle = std::move(callback); }

    void OnRawBathyData(const RawBathyData& message);
    void OnSidescanData(const SidescanData& message);
    // The time tag first, then the PPS values as navigation.
    void OnPpsStatus(const PpsStatus& message);
    void OnSonarStatus(const SonarStatus& message);
    // One translator: motion, navigation, position, in that order.
    void OnRawSensorData(const RawSensorData& message);

private:
    Clock m_clock;
    Output<IMultibeamDecoder> m_multibeam;
    Output<ISidescanDecoder> m_sidescan;
    Output<ITimetagDecoder> m_timetag;
    Output<INavObsDecoder> m_navObs;
    Output<IVruObsDecoder> m_vruObs;
    Output<IPosObsDecoder> m_posObs;
    std::function<void(const std::string&)> m_refusedAngle;
};

}  // namespace Orv::Decode::WASSP::S3::Translation
