#pragma once
// Position records exchanged by the survey computations: fixed-size byte
// images of the project data, read and written by offset, little-endian.

#include "foundation/geometry/LatLonFormats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "records are stored in host order");

// A byte image of N bytes with typed access at fixed offsets.
template <std::size_t N>
struct ByteRecord {
    std::array<std::uint8_t, N> bytes{};

    template <typename T>
    T Get(std::size_t at) const {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        if (at + sizeof(T) <= N) std::memcpy(&value, bytes.data() + at, sizeof(T));
        return value;
    }
    template <typename T>
    void Set(std::size_t at, T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (at + sizeof(T) <= N) std::memcpy(bytes.data() + at, &value, sizeof(T));
    }
    // A zero-terminated text of a field of `field` bytes: at most field - 1
    // characters are kept.
    std::string GetText(std::size_t at, std::size_t field) const {
        std::string out;
        for (std::size_t i = 0; i + 1 < field && at + i < N && bytes[at + i] != 0; ++i)
            out.push_back(static_cast<char>(bytes[at + i]));
        return out;
    }
    void SetText(std::size_t at, std::size_t field, const std::string& text) {
        if (at >= N || field == 0) return;
        field = std::min(field, N - at);
        std::memset(bytes.data() + at, 0, field);
        std::memcpy(bytes.data() + at, text.data(), std::min(text.size(), field - 1));
    }
};

// An item with one position (types 1 and 2) or a polar observation (4).
struct PositionItem : ByteRecord<128> {
    enum : std::size_t {
        kSourceId = 0, kId = 4, kName = 12, kNameField = 61, kBuilt = 73, kStatus = 74, kKind = 75,
        kType = 76, kObservation = 80, kDatum = 84, kCoordinates = 88, kSd1 = 112, kSd2 = 116, kPolarValue = 120
    };
    double Coordinate(int i) const { return Get<double>(kCoordinates + 8 * i); }
    void SetCoordinate(int i, double v) { Set<double>(kCoordinates + 8 * i, v); }
};
static_assert(sizeof(PositionItem) == 128);

// One computed position in all its forms.
struct PositionResultRecord : ByteRecord<496> {
    enum : std::size_t {
        kSize = 0, kType = 4, kIds = 8, kConvergence = 24, kLatitudeCopy = 48, kLongitudeCopy = 56,
        kEastingCopy = 64, kNorthingCopy = 72, kLocalCovariance = 80, kLatitude = 160, kLongitude = 168,
        kEasting = 176, kNorthing = 184, kGridCovariance = 192, kGridHeight = 264, kWgs84Latitude = 272,
        kWgs84Longitude = 280, kWgs84Height = 288, kGridHeightCopy = 296, kGeographicHeight = 304,
        kGridPositionHeight = 312, kScale = 344, kScale2 = 352, kSpeed = 364, kCourse = 368,
        kCopied1 = 376, kCopied2 = 472
    };
    static constexpr std::int32_t kRecordSize = 496;
    static constexpr std::int32_t kRecordType = 258;
};
static_assert(sizeof(PositionResultRecord) == 496);

// A point definition: kind 0 geographic (degree-minute-second fields), 1
// or 9 grid. The name runs up to the kind word.
struct PointDefinition : ByteRecord<688> {
    enum : std::size_t {
        kId = 0, kName = 4, kNameField = 20, kKind = 24, kDatum = 32, kLatitude = 608, kLongitude = 624,
        kNorthing = 640, kEasting = 648, kHeight = 656, kFurtherHeight1 = 664, kFurtherHeight2 = 672,
        kStatus = 680
    };
    sDmsAngle Dms(std::size_t at) const { return Get<sDmsAngle>(at); }
};
static_assert(sizeof(PointDefinition) == 688);

// The shorter layout: a 1-based datum number, degree-minute-second
// position and height. The name runs up to the datum number.
struct ShortPointDefinition : ByteRecord<64> {
    enum : std::size_t { kId = 4, kName = 8, kNameField = 12, kDatumNumber = 20, kLatitude = 24, kLongitude = 40, kHeight = 56 };
};
static_assert(sizeof(ShortPointDefinition) == 64);

// The source of a position with covariance: a cartesian position and a
// packed 4 x 4 covariance of (X, Y, Z, a fourth quantity).
struct CovarianceSource : ByteRecord<168> {
    enum : std::size_t {
        kIds = 0, kComponents = 16, kDatum = 20, kPosition = 24, kCovariance = 56, kCopied1 = 136, kCopied2 = 152
    };
};
static_assert(sizeof(CovarianceSource) == 168);

// A polar observation from the reference point.
struct PolarObservation {
    std::int32_t id = 0;
    std::string name;
    std::int32_t number = 0;
    double range = 0.0;
    double bearing = 0.0;  // degrees
    double height = 0.0;
    float sdRange = 0.0F;
    float sdBearing = 0.0F;  // degrees
    std::int32_t value = 0;
};
