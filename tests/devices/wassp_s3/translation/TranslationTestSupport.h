#pragma once
// Shared pieces of the S3 translation tests: messages built with the S3
// builder as parsed message objects, a fixed clock, and time comparison.

#include "devices/wassp_s3/translation/Translators.h"
#include "tests/devices/kmall/decode/KmallTestSupport.h"
#include "tests/nmea/NmeaTestUtil.h"
#include "tools/wassp_builder/WasspBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace WasspTranslationTest {

namespace W = Orv::Tools::WasspBuilder;
namespace S3 = Orv::Decode::WASSP::S3;
using namespace Orv::Decode::WASSP::S3::Translation;

// Holds the chunk's message; the chunk arrives at `arrival`.
template <class M>
struct Parsed {
    explicit Parsed(const W::Bytes& bytes, const CORVTime& arrival = CORVTime(2026, 12, 15, 10, 0, 0.25))
        : message(KmallTest::Chunk(bytes, arrival))
    {
    }
    M message;
};

inline Clock FixedClock(const CORVTime& now)
{
    return [now] { return now; };
}

inline const CORVTime kNoon(2026, 12, 15, 12, 0, 0.0);

// Nanoseconds of a time of day on an arbitrary day of the sonar's count.
inline std::uint64_t Nanoseconds(int h, int m, double s)
{
    return 20000ull * 86'400'000'000'000ull +
           static_cast<std::uint64_t>(((h * 60 + m) * 60) * 1e9 + s * 1e9 + 0.5);
}

inline ::testing::AssertionResult IsTime(const SYSTEMTIME& t, int y, int mo, int d, int h, int mi, int s, int ms)
{
    if (t.wYear == y && t.wMonth == mo && t.wDay == d && t.wHour == h && t.wMinute == mi && t.wSecond == s &&
        t.wMilliseconds == ms) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour << ":"
                                         << t.wMinute << ":" << t.wSecond << "." << t.wMilliseconds;
}

inline bool IsZero(const SYSTEMTIME& t)
{
    return t.wYear == 0 && t.wMonth == 0 && t.wDay == 0 && t.wDayOfWeek == 0 && t.wHour == 0 && t.wMinute == 0 &&
           t.wSecond == 0 && t.wMilliseconds == 0;
}

// A relayed sensor line as a RAW_SENS message.
inline W::Bytes RawSensor(const std::string& text, std::uint16_t format, std::uint8_t sensorCode = 1,
                          std::uint64_t timeStamp = 0)
{
    W::RawSensor m;
    m.timeStamp = timeStamp;
    m.sensorCode = sensorCode;
    m.dataFormat = format;
    m.data = W::ToBytes(text);
    return W::Build(m);
}

using NmeaTest::Framed;

}  // namespace WasspTranslationTest
