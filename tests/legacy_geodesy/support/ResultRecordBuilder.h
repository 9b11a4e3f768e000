/*
 * Builds position result records for tests and compares two of them byte by byte. A test chains
 * the setters it needs, takes a copy with Build, runs an operation on it and passes both states to
 * ChangedOutside, where an empty result means that no other byte differs.
 */
#pragma once
// Position result records for the record tests: every byte starts as a fill
// pattern, so that a field an operation writes by mistake shows.

#include "legacy_geodesy/trafo/PositionRecords.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace RecordTest {

class ResultRecordBuilder {
public:
    // Pass 0 where unset fields must read as zero, as the position checks need.
    explicit ResultRecordBuilder(std::uint8_t fill = 0xA5) { record.bytes.fill(fill); }
    // Leaves the flag at offset 32 at the fill, so with fill 0 a test must set it before the
    // record counts as having a position.
    ResultRecordBuilder& Geographic(double latitude, double longitude, double height) {
        record.Set<double>(PositionResultRecord::kLatitude, latitude);
        record.Set<double>(PositionResultRecord::kLongitude, longitude);
        record.Set<double>(PositionResultRecord::kGeographicHeight, height);
        return *this;
    }
    // Sets kGridHeight but not kGridHeightCopy, which keeps the fill.
    ResultRecordBuilder& Grid(double easting, double northing, double height) {
        record.Set<double>(PositionResultRecord::kEasting, easting);
        record.Set<double>(PositionResultRecord::kNorthing, northing);
        record.Set<double>(PositionResultRecord::kGridHeight, height);
        return *this;
    }
    ResultRecordBuilder& Motion(float speed, float course) {
        record.Set<float>(PositionResultRecord::kSpeed, speed);
        record.Set<float>(PositionResultRecord::kCourse, course);
        return *this;
    }
    ResultRecordBuilder& Factors(float convergence, double scale, double scale2) {
        record.Set<float>(PositionResultRecord::kConvergence, convergence);
        record.Set<double>(PositionResultRecord::kScale, scale);
        record.Set<double>(PositionResultRecord::kScale2, scale2);
        return *this;
    }
    PositionResultRecord Build() const { return record; }

private:
    PositionResultRecord record;
};

// Byte offsets where two records differ, outside the fields (offset, size)
// allowed to change.
inline std::vector<std::size_t> ChangedOutside(const PositionResultRecord& before, const PositionResultRecord& after,
                                               const std::vector<std::pair<std::size_t, std::size_t>>& fields) {
    std::set<std::size_t> allowed;
    // Each range is half open: (40, 8) allows offsets 40 to 47. Overlapping ranges merge in the
    // set.
    for (const auto& [at, size] : fields)
        for (std::size_t i = 0; i < size; ++i) allowed.insert(at + i);
    std::vector<std::size_t> out;
    // Compares bytes, not values, so 0.0 against -0.0 counts as a change.
    for (std::size_t i = 0; i < before.bytes.size(); ++i)
        if (before.bytes[i] != after.bytes[i] && allowed.count(i) == 0) out.push_back(i);
    return out;
}

}  // namespace RecordTest
