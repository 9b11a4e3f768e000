#pragma once
// Time-ordered histories of the observation records of one definition, with
// the definition's lookup limits, angle wrapping and lever arm. The
// navigation and motion channels add every published record and copy the
// storage into their ring blocks (86 and 49); a ring can be refilled from
// such a block and interpolated at a time.
//
// Records are kept in a fixed array of `capacity` slots written round; the
// storage is what a ring block holds (number held x record size, in slot
// order). Positions passed to and returned by the lookups count in time
// order: 0 is the oldest held record, Count() - 1 the newest. Every record
// begins with its UTC SYSTEMTIME.

#include "driver/channels/LeverArm.h"
#include "driver/channels/ObservationRecords.h"
#include "foundation/time/OrvTime.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct sObsDef;
namespace Orv {
class MultiIPCBuffer;
}

// The lookup gap of an observation type (seconds a lookup may reach beyond
// the held records; 0 = no limit) and its extrapolation cap (always 0).
double GetObsDefaultLookupGap(std::int32_t type);
double GetObsDefaultExtrapolationCap(std::int32_t type);

class CRingBuffer {
public:
    static constexpr int kDefaultCapacity = 500;

    // Option flags.
    static constexpr int kFlagCheckDeviations = 1;   // records with negative deviations add as invalid
    static constexpr int kFlagRefuseNotLater = 2;    // records not later than the newest are refused
    static constexpr int kDefaultFlags = 3;

    // Locate modes: the record at or before, at or after, strictly before,
    // strictly after the time.
    static constexpr int kAtOrBefore = 0;
    static constexpr int kAtOrAfter = 1;
    static constexpr int kBefore = 2;
    static constexpr int kAfter = 3;

    // GetBetween flags.
    static constexpr int kBetweenFromT1 = 1;        // start at or after t1 (else after)
    static constexpr int kBetweenToT2 = 2;          // end at or before t2 (else before)
    static constexpr int kBetweenOneBefore = 4;     // with kBetweenFromT1: start one record before t1
    static constexpr int kBetweenOneAfter = 8;      // with kBetweenToT2: end one record after t2
    static constexpr int kBetweenFallBack = 16;     // when there is no such outer record, use the inner one

    virtual ~CRingBuffer() = default;
    CRingBuffer(const CRingBuffer&) = default;
    CRingBuffer& operator=(const CRingBuffer&) = default;

    // Limits from the definition: a negative lookup gap or extrapolation cap
    // takes the type's default, one that is not positive becomes 0. Motion
    // types take the definition's window (clamped to [0, 60] s) and latency
    // ([-0.2, 2] s); angle types wrap in [0, 360 / scale], rotation types in
    // [-180 / scale, 180 / scale]. A lever-arm source whose offsets are not
    // all 0 is kept for types with a vertical sign.
    virtual void Init(const sObsDef* definition, double lookupGap, double extrapolationCap,
                      const LeverArm* leverArmSource);
    // Resets every field (flags 3) and allocates `capacity` zeroed slots.
    virtual void Allocate(int capacity);
    virtual void Release();
    // Nothing held, storage zeroed, times invalid.
    virtual void Clear();
    // After a bulk load: the write index follows the first fall in time.
    virtual void Reindex();
    // Rebuilds the time order from the write index.
    virtual void Sort();
    virtual int IsCompatible(const CRingBuffer* other) const;
    // 0 when empty or when the mode finds no record; 2 with the position of
    // the record found; a time past the newest gives the newest and 3 for
    // modes 0 and 2, one before the oldest the oldest and 3 for modes 1 and 3
    // (0 for the other modes, with the same position).
    virtual int Locate(const CORVTime& time, int& position, int mode) const;
    // The time lies within [oldest, newest].
    virtual bool Covers(const CORVTime& time, int count) const;

    // Replaces the contents with `count` records of RecordSize() bytes from
    // a ring block (at most the capacity), then Reindex.
    void LoadRecords(const void* records, int count);

    // The two records around t, as positions: 1 for one record (t equals a
    // held time, or only one is held), 2 for two neighbours, 3 for the two
    // records at the end that t lies beyond (within the lookup gap); 0 for an
    // invalid t, an empty ring or a t beyond the lookup gap.
    int Bracket(const CORVTime& t, int& a, int& b) const;
    // Weights of a and b at t, extrapolating at most `cap` seconds beyond
    // them; (0, 1) when b is not later than a.
    static void InterpolationWeights(const CORVTime& ta, const CORVTime& tb, const CORVTime& t, double cap,
                                     double& weightA, double& weightB);

    // ---- lever-arm corrections with the ring's arm; an order of 0 or more
    // is replaced by the ring's rotation order. Without an arm: 0, or the
    // heave or value given.
    double InducedHeave(double a1, double a2, int order) const;
    double HeaveChange(double a1, double a2, double b1, double b2, int order) const;
    double CorrectedHeave(double a1, double a2, double heave, double b1, double b2, double offset, int order) const;
    double HeavePlusChange(double a1, double a2, double heave, double b1, double b2, int order) const;
    double ValueToReference(double value, bool signFlag, double a1, double a2, int order) const;
    double ValueFromReference(double value, bool signFlag, double a1, double a2, int order) const;

    // ---- state
    int Capacity() const { return capacity_; }
    int Count() const { return held_; }
    int WriteIndex() const { return writeIndex_; }
    int Flags() const { return flags_; }
    void SetFlags(int flags) { flags_ = flags; }
    int RotationOrder() const { return rotationOrder_; }
    double Latency() const { return latency_; }
    double Window() const { return window_; }
    double LookupGap() const { return lookupGap_; }
    double ExtrapolationCap() const { return extrapolationCap_; }
    double WrapLow() const { return wrapLow_; }
    double WrapHigh() const { return wrapHigh_; }
    double WrapWidth() const { return wrapWidth_; }
    const LeverArm* GetLeverArm() const { return leverArm_ ? &*leverArm_ : nullptr; }
    const CORVTime& OldestTime() const { return oldest_; }
    const CORVTime& NewestTime() const { return newest_; }
    // Time of the record at a time-order position.
    CORVTime TimeAt(int position) const;

    std::size_t RecordSize() const { return recordSize_; }
    // The storage as a ring block holds it: Count() records in slot order.
    const std::uint8_t* StorageData() const { return storage_.data(); }
    std::size_t StorageBytes() const { return static_cast<std::size_t>(held_) * recordSize_; }
    // Counts the changes to the storage. An add that stores a record into the
    // ring as it was raises it by exactly one and changes only the newest
    // record's slot (with the count), so a copy of the storage taken at
    // revision n is brought to n + 1 by copying that slot alone; any other
    // change (clear, load, allocate) raises it too.
    std::uint64_t Revision() const { return revision_; }
    // Slot of the newest record; -1 when empty.
    int NewestSlot() const { return held_ > 0 ? SlotOf(held_ - 1) : -1; }

protected:
    explicit CRingBuffer(std::size_t recordSize);

    // Stores a record. False when it was refused, and also when it was
    // stored as invalid (kFlagCheckDeviations set and `valid` false);
    // `stored` tells the two apart.
    bool AddRecord(const void* record, bool valid, bool* stored = nullptr);
    const std::uint8_t* RecordAt(int position) const;
    std::uint8_t* RecordAt(int position);
    // The time of each slot (Count() of them), for a walk by slot.
    const CORVTime* SlotTimes() const { return times_.data(); }
    // Whether a record of this kind has valid deviations.
    virtual bool IsRecordValid(const std::uint8_t* record) const = 0;
    // When a bulk load keeps only valid records.
    virtual bool LoadsOnlyValid() const { return false; }
    // Refills the ring from the first ring block of `blockType` whose first
    // record carries `obsId` at byte 16; takes the buffer's shared lock for
    // it unless `locked`. False when there is no such block, its record size
    // is not the ring's, or the lock is not obtained.
    bool LoadFromRingBlock(std::int32_t obsId, Orv::MultiIPCBuffer& buffer, bool locked, std::int32_t blockType);
    // Copies the record of `obsId` (at byte 16) out of the first block of
    // `blockType` into `record` (RecordSize() bytes); false when none.
    bool ReadBlockRecord(std::int32_t obsId, Orv::MultiIPCBuffer& buffer, bool locked, std::int32_t blockType,
                         void* record) const;
    // Counted version of Covers for the derived rings.
    bool CoversCount(const CORVTime& time, int count) const;
    int SlotOf(int position) const
    {
        const int slot = oldestSlot_ + position;
        return slot < held_ ? slot : slot - held_;
    }

private:
    static CORVTime RecordTime(const std::uint8_t* record);
    int LargestAtOrBefore(const CORVTime& t) const;  // -1 when none

    std::size_t recordSize_;
    int capacity_ = 0;
    int writeIndex_ = 0;
    int held_ = 0;
    int rotationOrder_ = 0;
    double latency_ = 0.0;
    double window_ = 0.0;
    double lookupGap_ = 0.0;
    double extrapolationCap_ = 0.0;
    double wrapLow_ = 0.0;
    double wrapHigh_ = 0.0;
    double wrapWidth_ = 0.0;
    std::optional<LeverArm> leverArm_;
    int flags_ = kDefaultFlags;
    CORVTime oldest_;
    CORVTime newest_;
    std::vector<std::uint8_t> storage_;
    std::vector<CORVTime> times_;    // per slot
    int oldestSlot_ = 0;             // the time order runs from here round the held slots
    std::uint64_t revision_ = 0;
};

// Lookups common to the typed rings.
template <typename Record>
class CTypedRingBuffer : public CRingBuffer {
public:
    bool GetAt(int position, Record& record) const;
    bool GetNewest(Record& record) const { return GetAt(Count() - 1, record); }
    bool GetOldest(Record& record) const { return GetAt(0, record); }
    // The newest record not later than t; the oldest when every record is later.
    bool GetNewestNotLaterThan(const CORVTime& t, Record& record) const;
    std::vector<Record> GetAll() const;
    // The records between t1 <= t2 as the kBetween* flags select.
    std::vector<Record> GetBetween(const CORVTime& t1, const CORVTime& t2, int flags) const;

protected:
    CTypedRingBuffer() : CRingBuffer(sizeof(Record)) {}
};

class CNavRingBuffer : public CTypedRingBuffer<NavObsRecord> {
public:
    CNavRingBuffer();
    // Allocate(capacity), then Init.
    explicit CNavRingBuffer(const sObsDef* definition, int capacity = kDefaultCapacity, double lookupGap = -1.0,
                            double extrapolationCap = -1.0, const LeverArm* leverArmSource = nullptr);

    // Stores the record; false when refused, or stored with a negative
    // deviation while kFlagCheckDeviations is set.
    bool Add(const NavObsRecord& record);
    bool Covers(const CORVTime& time, int count) const override;

    // From ring block 86 of the observation (see LoadFromRingBlock).
    bool LoadFromIpc(std::int32_t obsId, Orv::MultiIPCBuffer& buffer, bool locked);
    // Adds the observation's record of block 11 when it is valid or the ring
    // does not check deviations.
    bool AddFromIpc(std::int32_t obsId, Orv::MultiIPCBuffer& buffer, bool locked);

    // The value at t: weighted between the bracketing records (bearings
    // across the wrap taken the short way), the definition's two additive
    // corrections, wrapped into the ring's range, times the definition's
    // scale (when not 0), and with a lever arm, a definition with a vertical
    // sign and leverOrder >= 0, referred to the arm's origin with the two
    // angles given. False when t cannot be bracketed.
    bool Interpolate(const CORVTime& t, double& value, const sObsDef* definition = nullptr, double a1 = 0.0,
                     double a2 = 0.0, int leverOrder = -1) const;

protected:
    bool IsRecordValid(const std::uint8_t* record) const override;
};

// What a motion interpolation gives.
struct VruInterpolation {
    double pitch = 0.0;
    double roll = 0.0;
    double heave = 0.0;
    double meanPitch = 0.0;
    double meanRoll = 0.0;
    double meanHeave = 0.0;
    int rotationOrder = 0;
    int bits = 0;  // kVruHas* of the values computed
    double pitchStdDev = 0.0;
    double rollStdDev = 0.0;
    double heaveStdDev = 0.0;
};

class CVRURingBuffer : public CTypedRingBuffer<VruObsRecord> {
public:
    CVRURingBuffer();
    explicit CVRURingBuffer(const sObsDef* definition, int capacity = kDefaultCapacity, double lookupGap = -1.0,
                            double extrapolationCap = -1.0, const LeverArm* leverArmSource = nullptr);

    // Stores the record and computes the means over the window for it: the
    // newest stored record and `record` both receive them. False when
    // refused, or stored without any present value with a valid deviation
    // while kFlagCheckDeviations is set.
    bool Add(VruObsRecord& record);
    bool Covers(const CORVTime& time, int count) const override;

    // From ring block 49 whose first record carries the pitch id `obsId`;
    // only valid records while the ring checks deviations.
    bool LoadFromIpc(std::int32_t obsId, Orv::MultiIPCBuffer& buffer, bool locked);
    // Adds the record of block 40 whose pitch id is `obsId`.
    bool AddFromIpc(std::int32_t obsId, Orv::MultiIPCBuffer& buffer, bool locked);

    // Pitch, roll and heave at t, each for its definition (null: not asked),
    // corrected by the definition; heave at t - latency, and with the ring's
    // lever arm corrected for the induced heave. False when t cannot be
    // bracketed.
    bool Interpolate(const CORVTime& t, const sObsDef* pitchDefinition, const sObsDef* rollDefinition,
                     const sObsDef* heaveDefinition, VruInterpolation& result) const;
    bool Interpolate(const CORVTime& t, const sObsDef* pitchDefinition, const sObsDef* rollDefinition,
                     const sObsDef* heaveDefinition, double& pitch, double& roll, double& heave, int& rotationOrder,
                     int& bits) const;

protected:
    bool IsRecordValid(const std::uint8_t* record) const override;
    bool LoadsOnlyValid() const override { return (Flags() & kFlagCheckDeviations) != 0; }

private:
    void ComputeMeans(VruObsRecord& record);
};
