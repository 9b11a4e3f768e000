/*
 * Keeps timed observation records in a fixed circular store and answers lookups by time, either as
 * whole records or as values interpolated between neighbours. An add or bulk load writes record
 * bytes and a parallel array of slot times, then works out which slot is oldest; lookups turn
 * positions in time order into slots from that. Navigation and motion rings share this base and
 * add their own validity test, interpolation and, for motion, running means over a window.
 * Allocation has to come before the definition's limits are set, because it resets them. A
 * revision counter rises with changes to the store, so that holders of a copy can tell it is out
 * of date.
 */
#include "driver/channels/RingBuffer.h"

#include "foundation/time/OrvTimeConversions.h"
#include "project/definitions/DefinitionPredicates.h"
#include "project/definitions/ObsDef.h"
#include "project/definitions/ObsDefList.h"
#include "project/definitions/ObsTypeDefaults.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// The lookup gap is the type's default time-out, except that codes below -1
// have none; the extrapolation cap is the second per-type time (always 0).
double GetObsDefaultLookupGap(std::int32_t type)
{
    // A result of 0 means no limit in Bracket, so codes below -1 can be looked up at whatever
    // distance from the held records. Code -1, which Init uses when there is no definition, still
    // goes through the default table.
    return type < -1 ? 0.0 : static_cast<double>(GetDefaultObsTimeout(type));
}

double GetObsDefaultExtrapolationCap(std::int32_t type) { return static_cast<double>(GetDefaultObsSecondTime(type)); }

namespace {

// The comparison is written so that NaN fails it and becomes 0.
double PositiveOrZero(double v) { return v > 0.0 ? v : 0.0; }

// NaN and both infinities become 0, not the nearer limit: with limits 0 and 60, 75 gives 60 but
// infinity gives 0.
double ClampFinite(double v, double low, double high) { return std::isfinite(v) ? std::clamp(v, low, high) : 0.0; }

double Calibrated(double value, const sObsDef* definition) { return CObsDefList::ApplyCalibration(value, definition); }

// A scale of 0 means "no scaling" for the values, so it leaves the
// deviations as they are too.
double DeviationScale(const sObsDef* definition)
{
    // The sign is dropped because a negative scale turns the values round but must not turn a
    // deviation negative, which marks a value as invalid.
    return definition->scale != 0.0 ? std::fabs(definition->scale) : 1.0;
}

}  // namespace

// ---------------------------------------------------------------- CRingBuffer

CRingBuffer::CRingBuffer(std::size_t recordSize) : recordSize_(recordSize) {}

void CRingBuffer::Init(const sObsDef* definition, double lookupGap, double extrapolationCap,
                       const LeverArm* leverArmSource)
{
    const std::int32_t type = definition ? definition->type : -1;
    // A negative argument asks for the type's default, while an explicit 0 is kept: a gap of 0
    // removes the limit and a cap of 0 holds the end value. NaN is not below 0, so it skips the
    // default and ends as 0 two lines on.
    if (lookupGap < 0.0) lookupGap = GetObsDefaultLookupGap(type);
    if (extrapolationCap < 0.0) extrapolationCap = GetObsDefaultExtrapolationCap(type);
    lookupGap_ = PositiveOrZero(lookupGap);
    extrapolationCap_ = PositiveOrZero(extrapolationCap);

    // Everything taken from an earlier definition is reset first, so a second Init leaves no old
    // wrap range or lever arm behind. With a null definition these resets stand and only the gap
    // and cap are set.
    latency_ = 0.0;
    window_ = 0.0;
    rotationOrder_ = 0;
    wrapLow_ = wrapHigh_ = wrapWidth_ = 0.0;
    leverArm_.reset();
    if (!definition) return;

    if (IsVruObsType(definition)) {
        window_ = ClampFinite(definition->nominalVelocity, 0.0, 60.0);  // the motion window field
        latency_ = ClampFinite(definition->parameter, -0.2, 2.0);       // the motion latency field
    }
    rotationOrder_ = definition->reference;

    // The wrap range is in unscaled units because Interpolate wraps before it multiplies by the
    // scale. A scale of 0.1 gives an angle range of 0 to 3600, and a scale of 0 counts as 1.
    const double scale = definition->scale != 0.0 ? definition->scale : 1.0;
    if (IsAngleObsType(definition)) {
        const double w = 360.0 / scale;
        // With a negative scale w is negative; ordering the two ends keeps the width positive. A
        // scale of -1 gives the range -360 to 0.
        wrapLow_ = std::min(0.0, w);
        wrapHigh_ = std::max(0.0, w);
    } else if (IsRotationObsType(definition)) {
        const double h = 180.0 / scale;
        wrapLow_ = std::min(-h, h);
        wrapHigh_ = std::max(-h, h);
    }
    // A width of 0, for types that are neither angles nor rotations, switches wrapping off in
    // Interpolate.
    wrapWidth_ = wrapHigh_ - wrapLow_;

    if (leverArmSource && !leverArmSource->IsZero() && GetObsVerticalSign(definition) != 0)
        leverArm_ = *leverArmSource;
}

// This also wipes what Init set, so Init must follow it; the constructors call them in that order.
// The revision is raised and not reset, so a copy made before the allocation is still seen as
// stale.
void CRingBuffer::Allocate(int capacity)
{
    capacity_ = std::max(capacity, 0);
    writeIndex_ = 0;
    held_ = 0;
    rotationOrder_ = 0;
    latency_ = window_ = lookupGap_ = extrapolationCap_ = 0.0;
    wrapLow_ = wrapHigh_ = wrapWidth_ = 0.0;
    leverArm_.reset();
    flags_ = kDefaultFlags;
    oldest_ = CORVTime();
    newest_ = CORVTime();
    storage_.assign(static_cast<std::size_t>(capacity_) * recordSize_, 0);
    times_.assign(static_cast<std::size_t>(capacity_), CORVTime());
    oldestSlot_ = 0;
    ++revision_;
}

// Unlike Allocate, this keeps the flags, limits, wrap range and lever arm. With the capacity at 0,
// AddRecord refuses records until Allocate is called again.
void CRingBuffer::Release()
{
    capacity_ = 0;
    writeIndex_ = 0;
    held_ = 0;
    storage_.clear();
    storage_.shrink_to_fit();
    times_.clear();
    oldestSlot_ = 0;
    ++revision_;
    oldest_ = CORVTime();
    newest_ = CORVTime();
}

// Empties the ring but keeps its capacity, flags and everything Init set, so it can be filled
// again at once. AddRecord relies on this when it restarts the history.
void CRingBuffer::Clear()
{
    held_ = 0;
    writeIndex_ = 0;
    oldest_ = CORVTime();
    newest_ = CORVTime();
    std::fill(storage_.begin(), storage_.end(), 0);
    std::fill(times_.begin(), times_.end(), CORVTime());
    oldestSlot_ = 0;
    ++revision_;
}

// No record is moved: only the starting slot of the time order and the two end times are set, so
// the cost does not grow with the ring. With five slots full and the write index at 2, the order
// is slots 2, 3, 4, 0, 1.
void CRingBuffer::Sort()
{
    // From the write index to the last held slot, then from 0: while the ring
    // has not wrapped the write index is the number held and this is simply
    // 0 .. held - 1.
    oldestSlot_ = writeIndex_ < held_ ? writeIndex_ : 0;
    if (held_ == 0) {
        oldest_ = CORVTime();
        newest_ = CORVTime();
        return;
    }
    oldest_ = times_[static_cast<std::size_t>(SlotOf(0))];
    newest_ = times_[static_cast<std::size_t>(SlotOf(held_ - 1))];
}

// A loaded block carries no write index, so it is recovered from the times: the first slot earlier
// than slot 0 is where the oldest record sits. Times 50, 60, 20, 30, 40 give index 2 and the order
// 20, 30, 40, 50, 60. If no slot is earlier, the records have not wrapped and the index is the
// number held.
void CRingBuffer::Reindex()
{
    writeIndex_ = held_;
    for (int s = 1; s < held_; ++s) {
        if (times_[static_cast<std::size_t>(s)] < times_[0]) {
            writeIndex_ = s;
            break;
        }
    }
    if (writeIndex_ == capacity_) writeIndex_ = 0;
    Sort();
}

int CRingBuffer::IsCompatible(const CRingBuffer*) const { return 0; }

CORVTime CRingBuffer::RecordTime(const std::uint8_t* record)
{
    SYSTEMTIME st;
    // The bytes are copied out because the record pointer carries no promise of alignment for a
    // SYSTEMTIME.
    std::memcpy(&st, record, sizeof st);
    if (st.wYear == 0) return CORVTime();  // never filled
    // The channels of one sample (ten navigation rings and the motion ring
    // of an attitude sample) add records of one time in a row: the last
    // conversion is kept rather than done for each.
    thread_local SYSTEMTIME lastSystemTime{};
    // Each thread has its own pair, so no lock is needed. The zeroed starting key cannot match,
    // since a year of 0 has already returned above, so the unset time is not handed out by
    // mistake.
    thread_local CORVTime lastTime;
    if (std::memcmp(&st, &lastSystemTime, sizeof st) != 0) {
        lastTime = CORVTime(SystemTimeToMjdTime(st));
        lastSystemTime = st;
    }
    return lastTime;
}

// A position outside the held records gives a default time instead of reading a slot.
CORVTime CRingBuffer::TimeAt(int position) const
{
    if (position < 0 || position >= held_) return CORVTime();
    return times_[static_cast<std::size_t>(SlotOf(position))];
}

// There is no range check here, so callers must pass a position from 0 to Count() - 1; GetAt makes
// that check for the typed lookups.
const std::uint8_t* CRingBuffer::RecordAt(int position) const
{
    return storage_.data() + static_cast<std::size_t>(SlotOf(position)) * recordSize_;
}

std::uint8_t* CRingBuffer::RecordAt(int position)
{
    return storage_.data() + static_cast<std::size_t>(SlotOf(position)) * recordSize_;
}

bool CRingBuffer::AddRecord(const void* record, bool valid, bool* stored)
{
    if (stored) *stored = false;
    if (capacity_ == 0) return false;
    const CORVTime t = RecordTime(static_cast<const std::uint8_t*>(record));
    // A record without a time cannot take a place in the time order, whatever
    // the flags say.
    if (!t.IsValid()) return false;
    // An equal time is refused as well, so with this flag set the times rise strictly and no two
    // records share one.
    if ((flags_ & kFlagRefuseNotLater) && held_ > 0 && t <= newest_) return false;

    if (held_ > 0) {
        // Reached only with kFlagRefuseNotLater clear. A record older than all those held starts a
        // new history, and the revision then rises twice, once in Clear and once below, which
        // tells a holder of a copy that one slot is not enough.
        if (t < oldest_) Clear();
        else if (writeIndex_ == capacity_) writeIndex_ = 0;
    }
    std::memcpy(storage_.data() + static_cast<std::size_t>(writeIndex_) * recordSize_, record, recordSize_);
    times_[static_cast<std::size_t>(writeIndex_)] = t;
    ++writeIndex_;
    held_ = std::min(held_ + 1, capacity_);
    // Sort reads the write index, the count and the slot times, so all three must be up to date
    // before it runs.
    Sort();
    ++revision_;
    if (stored) *stored = true;
    // False here does not mean the record was dropped: it is in the ring but failed the deviation
    // check. Callers who need the difference use `stored`.
    return !((flags_ & kFlagCheckDeviations) && !valid);
}

// The input must not point into this ring's own storage, since Clear zeroes that before anything
// is copied. A null input leaves the ring empty, a negative count is taken as 0, and records past
// the capacity are ignored.
void CRingBuffer::LoadRecords(const void* records, int count)
{
    Clear();
    if (!records) return;
    const int n = std::clamp(count, 0, capacity_);
    const auto* in = static_cast<const std::uint8_t*>(records);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* r = in + static_cast<std::size_t>(i) * recordSize_;
        // Skipped records leave no hole: the kept ones are packed from slot 0 in their incoming
        // order, as the lookups expect slots 0 to held - 1 to be filled and Reindex looks for the
        // fall in time in that order.
        if (LoadsOnlyValid() && !IsRecordValid(r)) continue;
        std::memcpy(storage_.data() + static_cast<std::size_t>(kept) * recordSize_, r, recordSize_);
        times_[static_cast<std::size_t>(kept)] = RecordTime(r);
        ++kept;
    }
    held_ = kept;
    ++revision_;
    Reindex();
}

// Binary search over time-order positions, so the times must rise with position. For 10, 20, 30
// and t = 20 the bounds close on 2, the first later position, and the result is 1; for t = 5 they
// close on 0 and the result is -1.
int CRingBuffer::LargestAtOrBefore(const CORVTime& t) const
{
    int lo = 0, hi = held_;  // first position later than t lies in [lo, hi]
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (TimeAt(mid) <= t) lo = mid + 1;
        else hi = mid;
    }
    return lo - 1;
}

// When 0 is returned for an empty ring, an invalid time or a time inside the range with no match,
// `position` is left as it was. For a time beyond either end it is set even when the result is 0.
int CRingBuffer::Locate(const CORVTime& time, int& position, int mode) const
{
    if (held_ == 0 || !time.IsValid()) return 0;
    if (time > newest_) {
        position = held_ - 1;
        return (mode == kAtOrBefore || mode == kBefore) ? 3 : 0;
    }
    if (time < oldest_) {
        position = 0;
        return (mode == kAtOrAfter || mode == kAfter) ? 3 : 0;
    }
    const int k = LargestAtOrBefore(time);  // >= 0: time is not before the oldest
    const bool exact = TimeAt(k) == time;
    // With times 10, 20, 30, a time of 20 picks position 1 for the first two modes, 0 for kBefore
    // and 2 for kAfter. A time of 25 picks 1, 2, 1 and 2. A time of 10 with kBefore leaves -1 and
    // so finds nothing.
    int pick = -1;
    switch (mode) {
    case kAtOrBefore: pick = k; break;
    // Without an exact match the time is earlier than the newest, so k + 1 is a held position.
    case kAtOrAfter: pick = exact ? k : k + 1; break;
    case kBefore: pick = exact ? k - 1 : k; break;
    case kAfter: pick = k + 1 < held_ ? k + 1 : -1; break;
    default: return 0;
    }
    if (pick < 0 || pick >= held_) return 0;
    position = pick;
    return 2;
}

bool CRingBuffer::Covers(const CORVTime& time, int) const
{
    return held_ > 0 && time.IsValid() && time >= oldest_ && time <= newest_;
}

// Asks for at least `count` records on each side of the time, one at the time itself counting for
// both. With 10 held and a count of 3, the time must lie between positions 2 and 7. With fewer
// than `count` held, the plain range test decides alone.
bool CRingBuffer::CoversCount(const CORVTime& time, int count) const
{
    // The class name is needed: the derived Covers overrides call this method, and a virtual call
    // here would come back without end.
    if (!CRingBuffer::Covers(time, count)) return false;
    if (count <= 0 || held_ < count) return true;
    return time <= TimeAt(held_ - count) && time >= TimeAt(count - 1);
}

int CRingBuffer::Bracket(const CORVTime& t, int& a, int& b) const
{
    if (!t.IsValid() || held_ == 0) return 0;
    if (t == newest_) {
        a = b = held_ - 1;
        return 1;
    }
    if (t > newest_ || t < oldest_) {
        const bool after = t > newest_;
        const double beyond = after ? t - newest_ : oldest_ - t;
        // A gap of 0 sets no limit. With a gap of 5 and the newest record at 100, a time of 105 is
        // still accepted and 106 is not.
        if (lookupGap_ != 0.0 && beyond > lookupGap_) return 0;
        if (held_ == 1) {
            a = b = 0;
            return 1;
        }
        // The two records nearest the end are returned even though t lies outside them, so that
        // InterpolationWeights can extend their slope. With five held, a later time gives 3 and 4,
        // an earlier one 0 and 1.
        a = after ? held_ - 2 : 0;
        b = a + 1;
        return 3;
    }
    const int k = LargestAtOrBefore(t);
    if (TimeAt(k) == t) {
        a = b = k;
        return 1;
    }
    // The time is earlier than the newest here, so k + 1 is held too.
    a = k;
    b = k + 1;
    return 2;
}

// The two weights add up to 1, also beyond the ends, where one turns negative. With a at 10, b at
// 20 and a cap of 2, t = 23 counts as 22 and gives -0.2 and 1.2, while t = 7 counts as 8 and gives
// 1.2 and -0.2. A cap of 0 gives the end record's value unchanged.
void CRingBuffer::InterpolationWeights(const CORVTime& ta, const CORVTime& tb, const CORVTime& t, double cap,
                                       double& weightA, double& weightB)
{
    const double span = tb - ta;
    // Equal times would divide by zero, and the negated test catches a NaN span too; b then counts
    // alone.
    if (!(span > 0.0)) {
        weightA = 0.0;
        weightB = 1.0;
        return;
    }
    const double d = t - ta;
    if (d <= 0.0) weightB = std::max(-cap, d) / span;
    else if (d >= span) weightB = 1.0 + std::min(cap, d - span) / span;
    else weightB = d / span;
    weightA = 1.0 - weightB;
}

double CRingBuffer::InducedHeave(double a1, double a2, int order) const
{
    if (!leverArm_) return 0.0;
    // The leading :: picks the free function, which the method of the same name would otherwise
    // hide. A negative order is passed on as given.
    return ::InducedHeave(*leverArm_, a1, a2, order >= 0 ? rotationOrder_ : order);
}

double CRingBuffer::HeaveChange(double a1, double a2, double b1, double b2, int order) const
{
    if (!leverArm_) return 0.0;
    return ::HeaveChange(*leverArm_, a1, a2, b1, b2, order >= 0 ? rotationOrder_ : order);
}

double CRingBuffer::CorrectedHeave(double a1, double a2, double heave, double b1, double b2, double offset,
                                   int order) const
{
    if (!leverArm_) return heave;
    return ::CorrectedHeave(*leverArm_, a1, a2, heave, b1, b2, offset, order >= 0 ? rotationOrder_ : order);
}

double CRingBuffer::HeavePlusChange(double a1, double a2, double heave, double b1, double b2, int order) const
{
    if (!leverArm_) return heave;
    return ::HeavePlusChange(*leverArm_, a1, a2, heave, b1, b2, order >= 0 ? rotationOrder_ : order);
}

double CRingBuffer::ValueToReference(double value, bool signFlag, double a1, double a2, int order) const
{
    if (!leverArm_) return value;
    return ::ValueToReference(*leverArm_, value, signFlag, a1, a2, order >= 0 ? rotationOrder_ : order);
}

double CRingBuffer::ValueFromReference(double value, bool signFlag, double a1, double a2, int order) const
{
    if (!leverArm_) return value;
    return ::ValueFromReference(*leverArm_, value, signFlag, a1, a2, order >= 0 ? rotationOrder_ : order);
}

// ---------------------------------------------------------- typed lookups

template <typename Record>
bool CTypedRingBuffer<Record>::GetAt(int position, Record& record) const
{
    // On failure the caller's record is left untouched.
    if (position < 0 || position >= Count()) return false;
    std::memcpy(&record, RecordAt(position), sizeof record);
    return true;
}

template <typename Record>
bool CTypedRingBuffer<Record>::GetNewestNotLaterThan(const CORVTime& t, Record& record) const
{
    int position = 0;
    // Locate also returns 0 for an invalid time, so that gives the oldest record as well; an empty
    // ring is caught by GetAt.
    if (Locate(t, position, kAtOrBefore) == 0) position = 0;
    return GetAt(position, record);
}

template <typename Record>
std::vector<Record> CTypedRingBuffer<Record>::GetAll() const
{
    std::vector<Record> all(static_cast<std::size_t>(Count()));
    for (int p = 0; p < Count(); ++p) GetAt(p, all[static_cast<std::size_t>(p)]);
    return all;
}

// Each end is located on its own and the run between them is copied, both ends included. With
// records at 10, 20, 30, 40 and the times 15 and 35, flags 3 give 20 and 30, and flags 15 give all
// four. The one-before and one-after flags do nothing without their matching from or to flag.
template <typename Record>
std::vector<Record> CTypedRingBuffer<Record>::GetBetween(const CORVTime& t1, const CORVTime& t2, int flags) const
{
    int first = 0, last = 0;
    int found = 0;
    if ((flags & kBetweenFromT1) && (flags & kBetweenOneBefore)) {
        found = Locate(t1, first, kBefore);
        // Covers a t1 at or before the oldest record, where nothing earlier exists; without the
        // fall-back flag the result is then empty.
        if (found == 0 && (flags & kBetweenFallBack)) found = Locate(t1, first, kAtOrAfter);
    } else {
        found = Locate(t1, first, (flags & kBetweenFromT1) ? kAtOrAfter : kAfter);
    }
    if (found == 0) return {};
    if ((flags & kBetweenToT2) && (flags & kBetweenOneAfter)) {
        found = Locate(t2, last, kAfter);
        if (found == 0 && (flags & kBetweenFallBack)) found = Locate(t2, last, kAtOrBefore);
    } else {
        found = Locate(t2, last, (flags & kBetweenToT2) ? kAtOrBefore : kBefore);
    }
    // The ends can cross when no record lies between the times: with records at 20 and 30, flags 0
    // and those same two times, the start is 30 and the end 20.
    if (found == 0 || last < first) return {};
    std::vector<Record> records(static_cast<std::size_t>(last - first + 1));
    for (int p = first; p <= last; ++p) GetAt(p, records[static_cast<std::size_t>(p - first)]);
    return records;
}

// The template bodies are in this source file, so a ring of another record type needs its own line
// here to link.
template class CTypedRingBuffer<NavObsRecord>;
template class CTypedRingBuffer<VruObsRecord>;

// ---------------------------------------------------------- navigation ring

CNavRingBuffer::CNavRingBuffer() = default;

CNavRingBuffer::CNavRingBuffer(const sObsDef* definition, int capacity, double lookupGap, double extrapolationCap,
                               const LeverArm* leverArmSource)
{
    Allocate(capacity);
    Init(definition, lookupGap, extrapolationCap, leverArmSource);
}

// A NaN deviation counts as valid here, since only a value below 0 fails; Add uses the same test.
// This ring leaves LoadsOnlyValid false, so a bulk load keeps invalid records too.
bool CNavRingBuffer::IsRecordValid(const std::uint8_t* record) const
{
    float stdDev;
    std::memcpy(&stdDev, record + offsetof(NavObsRecord, stdDev), sizeof stdDev);
    return !(stdDev < 0.0F);
}

bool CNavRingBuffer::Add(const NavObsRecord& record)
{
    return AddRecord(&record, !(record.stdDev < 0.0F));
}

bool CNavRingBuffer::Covers(const CORVTime& time, int count) const { return CoversCount(time, count); }

// The order of the steps matters: weighting, offsets and wrapping work in the recorder's units,
// the scale comes after them, and the lever arm last. `value` is written only on success.
bool CNavRingBuffer::Interpolate(const CORVTime& t, double& value, const sObsDef* definition, double a1, double a2,
                                 int leverOrder) const
{
    int a = 0, b = 0;
    if (Bracket(t, a, b) == 0) return false;
    NavObsRecord ra, rb;
    GetAt(a, ra);
    GetAt(b, rb);
    // These weights serve the case where both positions are the same record, which is then taken
    // as it is.
    double wa = 0.0, wb = 1.0;
    if (a != b) InterpolationWeights(TimeAt(a), TimeAt(b), t, ExtrapolationCap(), wa, wb);

    const double w = WrapWidth();
    const double va = ra.value;
    double vb = rb.value;
    // With a width of 360, 350 and 10 are 340 apart, so 10 becomes 370 and the midpoint is 360,
    // which the wrap below turns into 0. Plain weighting would give 180.
    if (w > 0.0 && std::fabs(vb - va) > w / 2.0) vb += vb > va ? -w : w;  // the short way round
    double v = va * wa + vb * wb;
    if (definition) v += definition->offset + definition->offset2;
    // Taking the floor brings a value back from either side and from several turns away: 190 in a
    // range from -180 to 180 becomes -170. This follows the offsets because they can push the
    // value out of range.
    if (w > 0.0) v -= w * std::floor((v - WrapLow()) / w);
    if (definition && definition->scale != 0.0) v *= definition->scale;
    // The default leverOrder of -1 leaves the value at the sensor. Since the order passed on is 0
    // or more, ValueToReference uses the ring's own rotation order.
    if (GetLeverArm() && definition && leverOrder >= 0) {
        const std::int32_t sign = GetObsVerticalSign(definition);
        if (sign != 0) v = ValueToReference(v, sign > 0, a1, a2, leverOrder);
    }
    value = v;
    return true;
}

// ---------------------------------------------------------- motion ring

CVRURingBuffer::CVRURingBuffer() = default;

CVRURingBuffer::CVRURingBuffer(const sObsDef* definition, int capacity, double lookupGap, double extrapolationCap,
                               const LeverArm* leverArmSource)
{
    Allocate(capacity);
    Init(definition, lookupGap, extrapolationCap, leverArmSource);
}

namespace {

// A value needs both its presence flag and a deviation of 0 or more; unlike in the navigation
// ring, a NaN deviation fails.
bool HasValid(const VruObsRecord& r, std::int32_t flag, float stdDev) { return (r.flags & flag) && stdDev >= 0.0F; }

// One usable value of the three is enough, so a record with valid heave but no pitch or roll still
// counts as valid.
bool AnyValid(const VruObsRecord& r)
{
    return HasValid(r, kVruHasPitch, r.pitchStdDev) || HasValid(r, kVruHasRoll, r.rollStdDev) ||
           HasValid(r, kVruHasHeave, r.heaveStdDev);
}

}  // namespace

bool CVRURingBuffer::IsRecordValid(const std::uint8_t* record) const
{
    VruObsRecord r;
    std::memcpy(&r, record, sizeof r);
    return AnyValid(r);
}

bool CVRURingBuffer::Add(VruObsRecord& record)
{
    bool stored = false;
    const bool result = AddRecord(&record, AnyValid(record), &stored);
    // This hangs on `stored` and not on the result, because a record kept as invalid needs its
    // means too. A refused record comes back with its means unchanged.
    if (stored) ComputeMeans(record);
    return result;
}

// Runs after the new record is in the ring, so that record is part of its own means. Without a
// window, the means and the window field are all written as 0.
void CVRURingBuffer::ComputeMeans(VruObsRecord& record)
{
    VruObsRecord newest{};
    GetAt(Count() - 1, newest);
    const double w = Window();
    double meanPitch = 0.0, meanRoll = 0.0, meanHeave = 0.0, window = 0.0;
    if (w > 0.0) {
        const CORVTime from = NewestTime() - w;
        double sumPitch = 0.0, sumRoll = 0.0, sumHeave = 0.0;
        int n = 0;
        // Runs over up to the whole ring at every add: the three values are
        // read in place rather than each record copied out, walking the
        // slots from the newest down (SlotOf's order backwards) rather than
        // mapping each position to its slot.
        const int held = Count();
        const CORVTime* times = SlotTimes();
        const std::uint8_t* storage = StorageData();
        const std::size_t size = RecordSize();
        // CORVTime's operator< to the bit, (t - from) < 0, without a call
        // per record.
        const std::int64_t fromDay = from.GetDay();
        const double fromSeconds = from.GetSeconds();
        const auto beforeFrom = [&](const CORVTime& t) {
            // The day numbers are subtracted as integers first, so the large day count does not
            // cost precision in the seconds.
            return static_cast<double>(static_cast<std::int64_t>(t.GetDay()) - fromDay) * CORVTime::kSecondsPerDay +
                       (t.GetSeconds() - fromSeconds) <
                   0.0;
        };
        int slot = NewestSlot();
        // Times fall along this walk, so the first record older than the window ends it, and one
        // exactly at its start is still included. The newest record always passes because the
        // window is positive, so n is at least 1 for the divisions below.
        for (int p = held - 1; p >= 0 && !beforeFrom(times[slot]); --p, slot = slot == 0 ? held - 1 : slot - 1) {
            const std::uint8_t* r = storage + static_cast<std::size_t>(slot) * size;
            double pitch, roll, heave;
            std::memcpy(&pitch, r + offsetof(VruObsRecord, pitch), sizeof pitch);
            std::memcpy(&roll, r + offsetof(VruObsRecord, roll), sizeof roll);
            std::memcpy(&heave, r + offsetof(VruObsRecord, heave), sizeof heave);
            sumPitch += pitch;
            sumRoll += roll;
            sumHeave += heave;
            ++n;
        }
        meanPitch = sumPitch / n;
        meanRoll = sumRoll / n;
        // The mean heave fades out while the ring fills and is 0 once it is full.
        const bool full = Count() >= Capacity() || Capacity() < 2;
        // With five slots the factor is 1 at the first record, 0.5 at the third and 0.25 at the
        // fourth. The test for a capacity below 2 keeps the divisor from reaching 0.
        meanHeave = full ? 0.0
                         : sumHeave / n * (1.0 - static_cast<double>(Count() - 1) / (Capacity() - 1));
        window = w;
    }
    for (VruObsRecord* r : {&newest, &record}) {
        r->meanPitch = meanPitch;
        r->meanRoll = meanRoll;
        r->meanHeave = meanHeave;
        r->window = window;
    }
    // Only the newest slot changes and the revision is not raised again, so a copy of the storage
    // must be taken after Add returns to hold the means.
    std::memcpy(RecordAt(Count() - 1), &newest, sizeof newest);
}

bool CVRURingBuffer::Covers(const CORVTime& time, int count) const { return CoversCount(time, count); }

// True means only that t could be bracketed. A value whose records are not both valid stays 0 with
// its bit clear, so callers must look at `bits`. The rotation order is filled in even on failure.
bool CVRURingBuffer::Interpolate(const CORVTime& t, const sObsDef* pitchDefinition, const sObsDef* rollDefinition,
                                 const sObsDef* heaveDefinition, VruInterpolation& result) const
{
    result = VruInterpolation{};
    result.rotationOrder = RotationOrder();
    int a = 0, b = 0;
    if (!t.IsValid() || Bracket(t, a, b) == 0) return false;
    VruObsRecord ra, rb;
    GetAt(a, ra);
    GetAt(b, rb);
    double wa = 0.0, wb = 1.0;
    if (a != b) InterpolationWeights(TimeAt(a), TimeAt(b), t, ExtrapolationCap(), wa, wb);
    const bool withMeans = Window() > 0.0;

    // Both records must carry a valid pitch, even where one has a weight of 0, because a missing
    // value on either side would be mixed into the result.
    if (pitchDefinition && HasValid(ra, kVruHasPitch, ra.pitchStdDev) && HasValid(rb, kVruHasPitch, rb.pitchStdDev)) {
        result.pitch = Calibrated(wa * ra.pitch + wb * rb.pitch, pitchDefinition);
        if (withMeans) result.meanPitch = Calibrated(wa * ra.meanPitch + wb * rb.meanPitch, pitchDefinition);
        result.pitchStdDev = DeviationScale(pitchDefinition) * (wa * ra.pitchStdDev + wb * rb.pitchStdDev);
        result.bits |= kVruHasPitch;
    }
    if (rollDefinition && HasValid(ra, kVruHasRoll, ra.rollStdDev) && HasValid(rb, kVruHasRoll, rb.rollStdDev)) {
        result.roll = Calibrated(wa * ra.roll + wb * rb.roll, rollDefinition);
        if (withMeans) result.meanRoll = Calibrated(wa * ra.meanRoll + wb * rb.meanRoll, rollDefinition);
        result.rollStdDev = DeviationScale(rollDefinition) * (wa * ra.rollStdDev + wb * rb.rollStdDev);
        result.bits |= kVruHasRoll;
    }
    if (heaveDefinition) {
        // Heave is taken at the time its sensor measured it.
        int ha = a, hb = b;
        double hwa = wa, hwb = wb;
        bool bracketed = true;
        if (Latency() != 0.0) {
            // A latency of 0.2 looks up heave at 99.8 for t = 100; a negative one looks later and
            // may pass the newest record, where the lookup gap applies again.
            const CORVTime th = t - Latency();
            bracketed = Bracket(th, ha, hb) != 0;
            // The weights found for t do not fit the new pair of records, so they are set back to
            // the single-record case first.
            hwa = 0.0;
            hwb = 1.0;
            if (bracketed && ha != hb) InterpolationWeights(TimeAt(ha), TimeAt(hb), th, ExtrapolationCap(), hwa, hwb);
        }
        VruObsRecord xa, xb;
        // Failing to bracket the shifted time drops heave alone; pitch and roll keep their
        // results.
        if (bracketed && GetAt(ha, xa) && GetAt(hb, xb) && HasValid(xa, kVruHasHeave, xa.heaveStdDev) &&
            HasValid(xb, kVruHasHeave, xb.heaveStdDev)) {
            result.heave = Calibrated(hwa * xa.heave + hwb * xb.heave, heaveDefinition);
            if (withMeans) result.meanHeave = Calibrated(hwa * xa.meanHeave + hwb * xb.meanHeave, heaveDefinition);
            result.heaveStdDev = DeviationScale(heaveDefinition) * (hwa * xa.heaveStdDev + hwb * xb.heaveStdDev);
            result.bits |= kVruHasHeave;
        }
    }
    const int all = kVruHasPitch | kVruHasRoll | kVruHasHeave;
    // The correction needs both angles as well as heave, so if one of the three is missing, heave
    // is left uncorrected.
    if (const LeverArm* arm = GetLeverArm(); arm && (result.bits & all) == all) {
        const double b1 = withMeans ? result.meanPitch : 0.0;
        const double b2 = withMeans ? result.meanRoll : 0.0;
        const double offset = withMeans ? result.meanHeave : 0.0;
        // The free function is called directly with order -1, so the ring's rotation order is not
        // put in its place as the method of that name would do for an order of 0 or more.
        result.heave = ::CorrectedHeave(*arm, result.pitch, result.roll, result.heave, b1, b2, offset, -1);
    }
    return true;
}

// The outputs are written on failure too, as zeros with the ring's rotation order. The means and
// deviations are not passed on.
bool CVRURingBuffer::Interpolate(const CORVTime& t, const sObsDef* pitchDefinition, const sObsDef* rollDefinition,
                                 const sObsDef* heaveDefinition, double& pitch, double& roll, double& heave,
                                 int& rotationOrder, int& bits) const
{
    VruInterpolation r;
    const bool ok = Interpolate(t, pitchDefinition, rollDefinition, heaveDefinition, r);
    pitch = r.pitch;
    roll = r.roll;
    heave = r.heave;
    rotationOrder = r.rotationOrder;
    bits = r.bits;
    return ok;
}
