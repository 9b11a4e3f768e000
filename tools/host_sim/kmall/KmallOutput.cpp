/*
 * Gathers the distinct records from repeated reads of an output buffer and turns them into text
 * lines. Read walks the blocks, picks a branch by block type, copies each record out and skips
 * unset ones and those seen before; the rest goes into summary_. Pings, positions and motion are
 * kept sorted by time, and FormatSummary relies on that when it takes front and back as first and
 * last. The key sets are not pruned, so they grow with each distinct record.
 */
#include "tools/host_sim/kmall/KmallOutput.h"

#include "driver/channels/MotionChannel.h"
#include "driver/channels/MultibeamChannel.h"
#include "driver/channels/NavigationChannel.h"
#include "driver/channels/ObservationRecords.h"
#include "driver/channels/PositionChannel.h"
#include "driver/channels/RawDataChannel.h"
#include "driver/channels/TimeTagChannel.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/time/OrvTimeConversions.h"
#include "project/common/FixedText.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Orv::HostSim::Kmall {
namespace {

constexpr std::int32_t kHeadingType = 11;

// The records that a block holds: all of a plain block's count, and of a
// ring no more than its slots.
int RecordsHeld(const MultiIPCBuffer& b, int index) {
    // A negative count is taken as none, and a ring's count is capped at its slots: a count of 40
    // in a ring of 25 gives 25.
    std::int32_t n = b.GetRecordCount(index);
    if (n < 0) n = 0;
    if (b.IsRingBlock(index)) n = std::min<std::int32_t>(n, static_cast<std::int32_t>(b.GetRingCapacity(index)));
    // Never past the block's bytes.
    const std::uint32_t recordSize = b.GetRecordSize(index);
    if (recordSize == 0) return 0;
    return std::min<std::int32_t>(n, static_cast<std::int32_t>(b.GetBlockSize(index) / recordSize));
}

// Copies a record of at least sizeof(T) bytes; false for a shorter one.
template <typename T>
bool RecordAs(const MultiIPCBuffer& b, int index, int record, T& out) {
    // The size test keeps the copy inside the record. A longer record passes and only its leading
    // sizeof(T) bytes are taken, so T must be trivially copyable.
    if (b.GetRecordSize(index) < sizeof(T)) return false;
    std::memcpy(&out, b.GetRecordPointer(index, record), sizeof(T));
    return true;
}

bool Earlier(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    // Compares from year down to millisecond; wDayOfWeek takes no part. Equal times are not
    // earlier either way, which the sorted inserts need.
    return std::tie(a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute, a.wSecond, a.wMilliseconds) <
           std::tie(b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute, b.wSecond, b.wMilliseconds);
}

std::string TimeText(const SYSTEMTIME& t) { return t.wYear == 0 ? "no time" : FormatDateTime(t, 3); }

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer text is cut to 511 characters plus the terminator.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The sign moves into the letter: -33.5 becomes "33.500000 S", and 0 counts as N.
std::string LatitudeText(double degrees) { return Format("%.6f %c", std::fabs(degrees), degrees < 0 ? 'S' : 'N'); }
std::string LongitudeText(double degrees) { return Format("%.6f %c", std::fabs(degrees), degrees < 0 ? 'W' : 'E'); }

}  // namespace

std::set<std::int32_t> KmallSummary::PingNumbers() const {
    std::set<std::int32_t> numbers;
    for (const PingSeen& p : pings) numbers.insert(p.pingNumber);
    return numbers;
}

std::set<std::int32_t> KmallSummary::BeamCounts() const {
    std::set<std::int32_t> counts;
    for (const PingSeen& p : pings) counts.insert(p.beams);
    return counts;
}

std::optional<NavigationSeen> KmallSummary::Heading() const {
    // The map runs by ascending observation id, so with several headings the one with the lowest
    // id is returned, whatever their times.
    for (const auto& [id, seen] : navigation)
        if (seen.type == kHeadingType) return seen;
    return std::nullopt;
}

namespace {

// Each new record goes to its place, after those equal to it (first seen
// first), so that a long run does not sort all it has seen on every read.
// Records arrive nearly in time order: the place is at or near the end.
template <typename T, typename Before>
void InsertInOrder(std::vector<T>& seen, T item, Before before) {
    // std::move only casts here, so upper_bound still compares an intact item whichever argument
    // is evaluated first; the move itself happens inside insert.
    seen.insert(std::upper_bound(seen.begin(), seen.end(), item, before), std::move(item));
}

bool PingBefore(const PingSeen& a, const PingSeen& b) {
    if (Earlier(a.time, b.time)) return true;
    // Neither time earlier means they are equal, and only then does the ping number decide.
    if (Earlier(b.time, a.time)) return false;
    return a.pingNumber < b.pingNumber;
}

template <typename T>
bool ByTime(const T& a, const T& b) {
    return Earlier(a.time, b.time);
}

}  // namespace

KmallOutput::KmallOutput(const std::vector<sObsDef>& definitions) {
    for (const sObsDef& d : definitions) typeOfId_[d.id] = d.type;
}

KmallOutput::TimeKey KmallOutput::KeyOf(const SYSTEMTIME& t) {
    // Uses the same seven fields as Earlier, so two times share a key exactly when neither is
    // earlier.
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

std::size_t KmallOutput::Read(const CIpcBuffer& buffer) {
    const MultiIPCBuffer& b = buffer.Buffer();
    std::size_t added = 0;
    ++summary_.reads;
    for (int i = 0; i < b.GetBlockCount(); ++i) {
        const std::int32_t type = b.GetBlockType(i);
        const int held = RecordsHeld(b, i);
        for (int r = 0; r < held; ++r) {
            if (type == CDrvInputMultibeamX::kBlockType) {
                MultibeamPingHeader h{};
                // Year 0 is taken as no time. The record is skipped without storing a key, so a
                // later read can still add it once it has a time.
                if (!RecordAs(b, i, r, h) || h.time.wYear == 0) continue;
                // emplace reports false when the key is already there, so this one call both tests
                // for the ping and remembers it.
                if (!pingKeys_.emplace(KeyOf(h.time), h.pingNumber, h.obsId).second) continue;
                PingSeen p;
                p.pingNumber = h.pingNumber;
                p.time = h.time;
                p.obsId = h.obsId;
                p.soundVelocity = h.soundVelocity;
                // RecordAs has made sure the record is no shorter than the header, so the
                // subtraction cannot wrap. With room for 3 beams, a header claiming 5 gives 3 and
                // one claiming -1 gives 0.
                const std::uint32_t room = (b.GetRecordSize(i) - sizeof h) / sizeof(MultibeamBeam);
                p.beams = std::clamp<std::int32_t>(h.beamCount, 0, static_cast<std::int32_t>(room));
                if (p.beams > 0) {
                    MultibeamBeam beam{};
                    std::memcpy(&beam, b.GetRecordPointer(i, r) + sizeof h, sizeof beam);
                    p.firstBeamNumber = beam.v44;
                    p.firstRange = beam.v8;
                    p.firstAngle = beam.v24;
                }
                InsertInOrder(summary_.pings, p, PingBefore);
            } else if (type == CDrvInputPosObs::kBlockType) {
                PosObsRecord rec{};
                if (!RecordAs(b, i, r, rec) || rec.time.wYear == 0) continue;
                // The latitude id keeps apart positions that share a time but not their id.
                if (!positionKeys_.emplace(KeyOf(rec.time), rec.latitudeId).second) continue;
                InsertInOrder(summary_.positions, {rec.time, rec.latitude, rec.longitude, rec.height, rec.fixQuality},
                              ByTime<PositionSeen>);
            } else if (type == CDrvInputVruObs::kBlockType || type == CDrvInputVruObs::kRingBlockType) {
                VruObsRecord rec{};
                if (!RecordAs(b, i, r, rec) || rec.time.wYear == 0 || rec.flags == 0) continue;
                // The key is the time alone and is shared by the plain block and its rings, so a
                // sample found in both is added once.
                if (!motionKeys_.insert(KeyOf(rec.time)).second) continue;
                InsertInOrder(summary_.motion, {rec.time, rec.roll, rec.pitch, rec.heave, rec.flags},
                              ByTime<MotionSeen>);
            } else if (type == CDrvInputNavObs::kBlockType) {
                NavObsRecord rec{};
                if (!RecordAs(b, i, r, rec) || rec.time.wYear == 0) continue;
                // operator[] creates an entry with year 0 for a new id, which lets the first value
                // through the test below. After that only a strictly later time replaces the
                // value, so the same record read again is skipped.
                NavigationSeen& seen = summary_.navigation[rec.obsId];
                if (seen.time.wYear != 0 && !Earlier(seen.time, rec.time)) continue;
                const auto t = typeOfId_.find(rec.obsId);
                // An id without a definition gets type 0, so Heading does not pick it.
                seen = {rec.time, rec.obsId, t == typeOfId_.end() ? 0 : t->second, rec.value};
            } else if (type == CDrvInputTimetag::kBlockType) {
                TimetagRecord rec{};
                // Either time is enough here; a tag with only a PPS time is keyed by its zero
                // message time and its text.
                if (!RecordAs(b, i, r, rec) || (rec.messageTime.wYear == 0 && rec.ppsTime.wYear == 0)) continue;
                std::string text(Orv::Project::FieldText(rec.text));
                if (!timetagKeys_.emplace(KeyOf(rec.messageTime), text).second) continue;
                // Appended in the order read, without sorting, so back() is the tag added last.
                summary_.timetags.push_back({rec.messageTime, rec.ppsTime, std::move(text)});
            } else if (type == CDrvInputRaw::kBlockTypeRaw || type == CDrvInputRaw::kBlockTypeWaterColumn) {
                RawRecordHeader h{};
                if (!RecordAs(b, i, r, h) || h.time.wYear == 0) continue;
                // Only a count is kept for raw packets; the data size in the key separates packets
                // that share time, id and ping number.
                if (!rawKeys_.emplace(KeyOf(h.time), h.obsId, h.pingNumber, h.dataSize).second) continue;
                ++summary_.rawPackets;
            } else {
                // The type holds for the whole block, so its first record settles it; only the
                // record loop ends and the next block follows.
                break;  // not a block of ours
            }
            // The skips above use continue, so this is reached only for a record that was added or
            // that replaced an older navigation value.
            ++added;
        }
    }
    return added;
}

std::vector<std::string> FormatSummary(const KmallSummary& s, BeamRange range) {
    std::vector<std::string> lines;
    // Pings and beams per ping.
    if (s.pings.empty()) {
        lines.push_back("pings: none reached block 55");
    } else {
        const std::set<std::int32_t> beams = s.BeamCounts();
        const std::set<std::int32_t> numbers = s.PingNumbers();
        // A single distinct count of 400 gives "400 beams per ping"; counts of 256 and 400 give
        // "beams per ping 256 to 400".
        const std::string perPing = beams.size() == 1
                                        ? std::to_string(*beams.begin()) + " beams per ping"
                                        : "beams per ping " + std::to_string(*beams.begin()) + " to " +
                                              std::to_string(*beams.rbegin());
        lines.push_back(Format("pings: %zu in block 55, %s, ping numbers %d to %d", s.pings.size(), perPing.c_str(),
                               *numbers.begin(), *numbers.rbegin()));
        for (const PingSeen* p : {&s.pings.front(), &s.pings.back()}) {
            // The range argument only selects label and precision; the stored value is not
            // converted.
            const std::string value = range == BeamRange::Samples ? Format("range %.1f samples", p->firstRange)
                                                                  : Format("travel time %.6f s", p->firstRange);
            lines.push_back(Format("  ping %d at %s: %d beams, sound velocity %.1f m/s, beam %d %s angle %.2f deg",
                                   p->pingNumber, TimeText(p->time).c_str(), p->beams, p->soundVelocity,
                                   p->firstBeamNumber, value.c_str(), p->firstAngle));
            // With one ping, front and back are the same element, and the break keeps it from
            // being listed twice.
            if (s.pings.size() == 1) break;
        }
    }
    // Positions.
    if (s.positions.empty()) {
        lines.push_back("positions: none reached block 35");
    } else {
        lines.push_back(Format("positions: %zu in block 35", s.positions.size()));
        for (const PositionSeen* p : {&s.positions.front(), &s.positions.back()}) {
            lines.push_back(Format("  %s: %s %s, height %.2f m, fix quality %d", TimeText(p->time).c_str(),
                                   LatitudeText(p->latitude).c_str(), LongitudeText(p->longitude).c_str(), p->height,
                                   p->fixQuality));
            if (s.positions.size() == 1) break;
        }
    }
    // Attitude: the motion samples and the heading.
    const std::optional<NavigationSeen> heading = s.Heading();
    if (s.motion.empty()) {
        lines.push_back("attitude: no motion reached block 40");
    } else {
        const MotionSeen& m = s.motion.back();
        lines.push_back(Format("attitude: %zu samples in blocks 40/49, last at %s: roll %.3f deg, pitch %.3f deg, "
                               "heave %.3f m",
                               s.motion.size(), TimeText(m.time).c_str(), m.roll, m.pitch, m.heave));
    }
    // navigation.size() counts observation ids, since each id keeps one value, and not the
    // readings seen.
    lines.push_back(heading ? Format("  heading %.2f deg at %s (block 11, %zu navigation values)", heading->value,
                                     TimeText(heading->time).c_str(), s.navigation.size())
                            : Format("  heading: none in block 11 (%zu navigation values)", s.navigation.size()));
    // Time tags.
    if (s.timetags.empty()) {
        lines.push_back("time tags: none reached block 115");
    } else {
        const TimetagSeen& t = s.timetags.back();
        lines.push_back(Format("time tags: %zu in block 115, last clock %s, PPS %s, \"%s\"", s.timetags.size(),
                               TimeText(t.messageTime).c_str(), TimeText(t.ppsTime).c_str(), t.text.c_str()));
    }
    lines.push_back(Format("raw data: %llu packets", static_cast<unsigned long long>(s.rawPackets)));
    return lines;
}

}  // namespace Orv::HostSim::Kmall
