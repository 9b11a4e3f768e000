/*
 * Builds the description of a sidescan system from the project's header list and answers questions
 * about its channels. LoadFromHeaders tries the multibeam form, then the 173/174 records, then the
 * bare system id; the first two share LoadFromSidescanRecords. A successful load fills header_ and
 * channels_ and sets two flags, fromIdList_ and beamTimeSeries_, which later decide how
 * GetChannelCaption words its text. With a non-empty list the descriptors are cleared before the
 * search, so a failed load can leave an old header with no channels.
 */
#include "driver/sidescan/SidescanDevice.h"

#include "driver/sidescan/SidescanBytes.h"
#include "driver/sidescan/SidescanHeaderRecords.h"
#include "driver/sidescan/SidescanNames.h"
#include "project/header/HdrList.h"

#include <cmath>
#include <cstdio>
#include <limits>

using namespace Orv::Sidescan;
using namespace Orv::Sidescan::Bytes;

// ---- records ----

std::optional<sSidescanHeader> sSidescanHeader::FromBytes(std::span<const std::uint8_t> b) {
    // Only the first 40 bytes are read, field by field as little endian, so host byte order and
    // struct padding do not matter and a longer record is accepted.
    if (b.size() < kSize) return std::nullopt;
    sSidescanHeader h;
    h.systemId = LoadI32LE(&b[0]);
    h.reference = LoadI32LE(&b[4]);
    h.fixedSoundVelocity = LoadI32LE(&b[8]);
    h.soundVelocity = LoadF32LE(&b[12]);
    h.word16 = LoadI32LE(&b[16]);
    h.typeCode = LoadI32LE(&b[20]);
    h.word24 = LoadI32LE(&b[24]);
    h.word28 = LoadI32LE(&b[28]);
    h.channelCount = LoadI32LE(&b[32]);
    h.word36 = LoadI32LE(&b[36]);
    return h;
}

void sSidescanHeader::ToBytes(std::span<std::uint8_t, kSize> b) const {
    StoreI32LE(&b[0], systemId);
    StoreI32LE(&b[4], reference);
    StoreI32LE(&b[8], fixedSoundVelocity);
    StoreF32LE(&b[12], soundVelocity);
    StoreI32LE(&b[16], word16);
    StoreI32LE(&b[20], typeCode);
    StoreI32LE(&b[24], word24);
    StoreI32LE(&b[28], word28);
    StoreI32LE(&b[32], channelCount);
    StoreI32LE(&b[36], word36);
}

std::optional<sH920n> sH920n::FromBytes(std::span<const std::uint8_t> b) {
    if (b.size() < kSize) return std::nullopt;
    sH920n c;
    // The owning system id sits at +4 here, after the reference, while sSidescanHeader has it at
    // +0.
    c.reference = LoadI32LE(&b[0]);
    c.systemId = LoadI32LE(&b[4]);
    c.channelNumber = LoadI32LE(&b[8]);
    c.channelId = LoadI32LE(&b[12]);
    c.offset1 = LoadF32LE(&b[16]);
    c.offset2 = LoadF32LE(&b[20]);
    c.offset3 = LoadF32LE(&b[24]);
    c.side = LoadI32LE(&b[28]);
    c.word32 = LoadI32LE(&b[32]);
    c.frequency = LoadF32LE(&b[36]);
    c.word40 = LoadI32LE(&b[40]);
    c.word44 = LoadI32LE(&b[44]);
    c.word48 = LoadI32LE(&b[48]);
    return c;
}

void sH920n::ToBytes(std::span<std::uint8_t, kSize> b) const {
    StoreI32LE(&b[0], reference);
    StoreI32LE(&b[4], systemId);
    StoreI32LE(&b[8], channelNumber);
    StoreI32LE(&b[12], channelId);
    StoreF32LE(&b[16], offset1);
    StoreF32LE(&b[20], offset2);
    StoreF32LE(&b[24], offset3);
    StoreI32LE(&b[28], side);
    StoreI32LE(&b[32], word32);
    StoreF32LE(&b[36], frequency);
    StoreI32LE(&b[40], word40);
    StoreI32LE(&b[44], word44);
    StoreI32LE(&b[48], word48);
}

// ---- device ----

int C6041SideScanDevice::CopyFrom(const C6041SideScanDevice& other) {
    if (this != &other) *this = other;
    return static_cast<int>(channels_.size());
}

// Leaves channels_ and beamTimeSeries_ alone; LoadFromSidescanRecords has cleared both by the time
// it calls this.
int C6041SideScanDevice::SetHeader(const sSidescanHeader* header, std::int32_t observationId) {
    if (header == nullptr) return 0;
    header_ = *header;
    observationId_ = observationId;
    fromIdList_ = 0;
    return 1;
}

// header_.channelCount is not raised, so a caller building a device by hand has to keep it in
// step.
int C6041SideScanDevice::AddChannel(const sH920n* channel) {
    if (channel == nullptr) return 0;
    channels_.push_back(*channel);
    return 1;
}

int C6041SideScanDevice::LoadFromHeaders(std::int32_t observationId, std::int32_t systemId, const CHdrList* headers) {
    if (LoadFromSidescanRecords(observationId, systemId, headers) == 1) return 1;
    // The observation id is not handed on, so a device built from the id list keeps whatever id it
    // held before.
    return LoadFromIdList(0, systemId, headers);
}

int C6041SideScanDevice::LoadFromSidescanRecords(std::int32_t observationId, std::int32_t systemId,
                                                 const CHdrList* headers) {
    if (headers == nullptr || headers->IsEmpty()) return 0;
    channels_.clear();

    // A multibeam system whose intensity beam time series is offered as sidescan.
    const Payload mb =
        LookedUpPayload(*headers, kHdrMultibeamHeader, systemId, headers->FindMultibeamRecord(systemId));
    // Both lookups must give a payload; if either is empty, the load goes on to the 173/174 form.
    if (!mb.empty() &&
        !LookedUpPayload(*headers, kHdrMultibeamSystem, systemId, headers->FindSnippetsRecord(systemId)).empty()) {
        // A reference of 10025 gives refNumber 25, while 25 stays 25; FindNodeRecord still gets
        // the full value.
        const std::int32_t mbReference = LoadI32LE(&mb[kMb220Reference]);
        // The node number as the 201 record holds it, for the short-record log.
        const std::int32_t refNumber = mbReference >= 10000 ? mbReference % 10000 : mbReference;
        const Payload ref =
            LookedUpPayload(*headers, kHdrMultibeamReference, refNumber, headers->FindNodeRecord(mbReference));
        // Starting from an empty header drops the values of an earlier load; word16 and typeCode
        // keep the 0 set here.
        header_ = sSidescanHeader{};
        header_.systemId = systemId;
        header_.reference = ref.empty() ? 0 : LoadI32LE(ref.data());
        header_.fixedSoundVelocity = LoadI32LE(&mb[kMb220FixedSoundVelocity]);
        header_.soundVelocity = LoadF32LE(&mb[kMb220SoundVelocity]);
        header_.word24 = 2;
        header_.word28 = systemId;
        header_.channelCount = 2;
        header_.word36 = 1;
        // One descriptor is pushed twice with only number and side changed in between; channelId
        // stays 0 in both, so FindChannelById cannot tell them apart.
        sH920n c;
        c.reference = mbReference;
        c.systemId = systemId;
        c.offset1 = LoadF32LE(&mb[kMb220Offset1]);
        c.offset2 = LoadF32LE(&mb[kMb220Offset2]);
        c.offset3 = LoadF32LE(&mb[kMb220Offset3]);
        c.word32 = 1;
        c.frequency = 300.0f;
        c.channelNumber = 0;
        c.side = kSidePort;
        channels_.push_back(c);
        c.channelNumber = 1;
        c.side = kSideStarboard;
        channels_.push_back(c);
        observationId_ = 0;
        fromIdList_ = 0;
        beamTimeSeries_ = 1;
        return 1;
    }

    beamTimeSeries_ = 0;
    const std::vector<Payload> heads = CollectPayloads(*headers, kHdrSidescanHeader, sSidescanHeader::kSize);
    const std::vector<Payload> descriptors = CollectPayloads(*headers, kHdrSidescanChannel, sH920n::kSize);
    // At least one channel record, of whatever system, must be present, or a matching header is
    // not even looked at.
    if (heads.empty() || descriptors.empty()) return 0;
    for (const Payload& p : heads) {
        const std::optional<sSidescanHeader> h = sSidescanHeader::FromBytes(p);
        if (!h || h->systemId != systemId) continue;
        SetHeader(&*h, observationId);
        for (const Payload& d : descriptors) {
            const std::optional<sH920n> c = sH920n::FromBytes(d);
            // Channels keep their list order. The load succeeds even when none belongs to the
            // system, and their number is not compared with the header's channelCount.
            if (c && c->systemId == systemId) channels_.push_back(*c);
        }
        return 1;
    }
    return 0;
}

// Every field but systemId is written, so nothing else of an earlier header survives.
void C6041SideScanDevice::SetDefaultHeader(std::int32_t typeCode) {
    header_.reference = -1;
    header_.fixedSoundVelocity = 0;
    header_.soundVelocity = 1465.0f;
    header_.word16 = 1;
    header_.typeCode = typeCode;
    header_.word24 = 0;
    header_.word28 = -1;
    header_.channelCount = 2;
    header_.word36 = 1;
}

// Appends without clearing, so callers empty channels_ first; systemId and channelId stay 0 in
// both descriptors.
void C6041SideScanDevice::AddDefaultChannels(float frequency) {
    sH920n c;
    c.frequency = frequency;
    c.channelNumber = 0;
    c.side = kSidePort;
    channels_.push_back(c);
    c.channelNumber = 1;
    c.side = kSideStarboard;
    channels_.push_back(c);
}

int C6041SideScanDevice::LoadFromIdList(std::int32_t /*ignored*/, std::int32_t systemId, const CHdrList* headers) {
    if (headers == nullptr || headers->IsEmpty()) return 0;
    channels_.clear();
    for (const Payload& p : CollectPayloads(*headers, kHdrSidescanId, 4)) {
        if (LoadI32LE(p.data()) != systemId) continue;
        SetDefaultHeader(0);
        AddDefaultChannels(455.0f);
        beamTimeSeries_ = 0;
        fromIdList_ = 1;
        return 1;
    }
    return 0;
}

// The two flags and the observation id keep their earlier values, so the caption form does too.
// The result is 0 on both paths and says nothing of success.
int C6041SideScanDevice::InitDefault(int createFlag, std::int32_t typeCode) {
    channels_.clear();
    if (createFlag != 1) return 0;
    SetDefaultHeader(typeCode);
    const float frequency = (typeCode == 0 || typeCode == 2) ? 455.0f : typeCode == 1 ? 240.0f : 0.0f;
    AddDefaultChannels(frequency);
    return 0;
}

int C6041SideScanDevice::FindChannelBySide(std::int32_t side) const {
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        if (channels_[i].side == side) return static_cast<int>(i);
    }
    return -1;
}

// Descriptor order decides, not key order: with ids 7 and 5, the keys (5, 7) find index 0.
int C6041SideScanDevice::FindChannelById(std::int32_t key1, std::int32_t key2) const {
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        if (channels_[i].channelId == key1 || channels_[i].channelId == key2) return static_cast<int>(i);
    }
    return -1;
}

namespace {

// The frequency truncated towards zero, without undefined conversions.
long long TruncatedKHz(float f) {
    if (!std::isfinite(f)) return 0;
    const double t = std::trunc(static_cast<double>(f));
    // A long long ends near 9.22e18 and casting a larger double is undefined, so values from
    // 9.0e18 on are pinned to the limit; 455.9 simply gives 455.
    if (t >= 9.0e18) return std::numeric_limits<long long>::max();
    if (t <= -9.0e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(t);
}

}  // namespace

std::string C6041SideScanDevice::GetChannelCaption(int index, bool abbreviate) const {
    // The -1 of a failed FindChannelBySide or FindChannelById lands here too and gives an empty
    // caption.
    if (index < 0 || static_cast<std::size_t>(index) >= channels_.size()) return {};
    const sH920n& c = channels_[static_cast<std::size_t>(index)];
    // Widened before adding 1, so the largest 32-bit channel number does not overflow; channel 0
    // shows as 1.
    const long long n = static_cast<long long>(c.channelNumber) + 1;
    const std::string side = GetSidescanSideName(c.side, abbreviate);
    char text[128];
    if (fromIdList_ == 0 && beamTimeSeries_ == 0) {
        std::snprintf(text, sizeof text, "Ch%lld %lld KHz %s", n, TruncatedKHz(c.frequency), side.c_str());
    } else {
        std::snprintf(text, sizeof text, "Chan %lld %s", n, side.c_str());
    }
    return text;
}
