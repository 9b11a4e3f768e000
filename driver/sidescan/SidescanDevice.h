#pragma once
// A sidescan system of the survey project: a fixed header and one descriptor
// per acoustic channel (side and frequency). The sidescan input channel loads
// one device per sidescan definition and takes from it the system id, sound
// velocity and channel numbers of its lines.
//
// The project's header list stores a sidescan system in one of three ways,
// tried in this order by LoadFromHeaders:
//   - a multibeam system (types 220 and 243 with the system id at +4) whose
//     intensity beam time series stands in as two 300 kHz channels;
//   - a header record (type 173, the 40-byte sSidescanHeader) with channel
//     records (type 174, the 52-byte sH920n) collected by owning system id;
//   - a bare system id (type 155) for which a default two-channel 455 kHz
//     device is assumed.
// Payloads are read through their recorded size: a record too short for the
// fields read from it is skipped with a logged warning, never read past.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CHdrList;

namespace Orv::Sidescan {

// Side codes.
inline constexpr std::int32_t kSidePort = 0;
inline constexpr std::int32_t kSideStarboard = 1;
inline constexpr std::int32_t kSideForward = 2;
inline constexpr std::int32_t kSideBackward = 3;

// Header-list record types read for sidescan devices.
inline constexpr std::int32_t kHdrSidescanId = 155;
inline constexpr std::int32_t kHdrSidescanHeader = 173;
inline constexpr std::int32_t kHdrSidescanChannel = 174;
inline constexpr std::int32_t kHdrMultibeamReference = 201;
inline constexpr std::int32_t kHdrMultibeamHeader = 220;
inline constexpr std::int32_t kHdrMultibeamSystem = 243;

}  // namespace Orv::Sidescan

// The device header; also the payload of header records of type 173.
struct sSidescanHeader {
    static constexpr std::size_t kSize = 40;

    std::int32_t systemId = 0;            // +0  key of the record
    std::int32_t reference = 0;           // +4  -1 in default devices
    std::int32_t fixedSoundVelocity = 0;  // +8  non-zero: use soundVelocity, not the decoder's
    float soundVelocity = 0.0f;           // +12 m/s
    std::int32_t word16 = 0;              // +16 carried: 1 default, 0 beam time series
    std::int32_t typeCode = 0;            // +20 argument of InitDefault
    std::int32_t word24 = 0;              // +24 carried: 0 default, 2 beam time series
    std::int32_t word28 = 0;              // +28 carried: -1 default, system id in beam time series
    std::int32_t channelCount = 0;        // +32 a line built for the device has this many channels
    std::int32_t word36 = 0;              // +36 carried

    // Null when fewer than kSize bytes are given.
    static std::optional<sSidescanHeader> FromBytes(std::span<const std::uint8_t> bytes);
    void ToBytes(std::span<std::uint8_t, kSize> out) const;
    bool operator==(const sSidescanHeader&) const = default;
};

// A channel descriptor; also the payload of header records of type 174.
struct sH920n {
    static constexpr std::size_t kSize = 52;

    std::int32_t reference = 0;      // +0  carried
    std::int32_t systemId = 0;       // +4  owning sidescan system (key of type-174 records)
    std::int32_t channelNumber = 0;  // +8  0-based
    std::int32_t channelId = 0;      // +12 the number by which a decoder names the channel
    float offset1 = 0.0f;            // +16 carried
    float offset2 = 0.0f;            // +20 carried
    float offset3 = 0.0f;            // +24 carried
    std::int32_t side = 0;           // +28 side code
    std::int32_t word32 = 0;         // +32 carried: 1 in beam-time-series devices
    float frequency = 0.0f;          // +36 kHz
    std::int32_t word40 = 0;         // +40 carried
    std::int32_t word44 = 0;         // +44 carried
    std::int32_t word48 = 0;         // +48 carried

    static std::optional<sH920n> FromBytes(std::span<const std::uint8_t> bytes);
    void ToBytes(std::span<std::uint8_t, kSize> out) const;
    bool operator==(const sH920n&) const = default;
};

class C6041SideScanDevice {
public:
    C6041SideScanDevice() = default;
    C6041SideScanDevice(const C6041SideScanDevice&) = default;
    C6041SideScanDevice& operator=(const C6041SideScanDevice&) = default;
    virtual ~C6041SideScanDevice() = default;

    // Deep copy; the number of channels copied.
    int CopyFrom(const C6041SideScanDevice& other);

    // Copies the header, sets the observation id, clears the from-id-list
    // flag; 1, or 0 for a null header.
    int SetHeader(const sSidescanHeader* header, std::int32_t observationId);
    // Appends a copy; 0 for a null descriptor.
    int AddChannel(const sH920n* channel);

    // 1 when LoadFromSidescanRecords succeeds, else LoadFromIdList's result.
    int LoadFromHeaders(std::int32_t observationId, std::int32_t systemId, const CHdrList* headers);
    // The beam-time-series or 173/174 form; 1 when a device was built. A
    // null or empty list changes nothing; otherwise the descriptors are
    // removed first and stay removed when nothing matches.
    int LoadFromSidescanRecords(std::int32_t observationId, std::int32_t systemId, const CHdrList* headers);
    // The default device of a type-155 record; 1 when one was built. The
    // header's system id and the observation id are left as they were.
    int LoadFromIdList(std::int32_t ignored, std::int32_t systemId, const CHdrList* headers);
    // With createFlag 1, the default header (type code stored) and two
    // channels at 455 kHz (type codes 0, 2), 240 kHz (1) or 0 (others);
    // otherwise only removes the descriptors. Always 0.
    int InitDefault(int createFlag, std::int32_t typeCode);

    // Index of the first descriptor with the side / with either channel id;
    // -1 when none.
    int FindChannelBySide(std::int32_t side) const;
    int FindChannelById(std::int32_t key1, std::int32_t key2) const;
    // "Ch%d %d KHz %s", or "Chan %d %s" for default and beam-time-series
    // devices (whose frequency says nothing of the system); empty outside
    // the descriptors.
    std::string GetChannelCaption(int index, bool abbreviate) const;

    const sSidescanHeader& GetHeader() const { return header_; }
    sSidescanHeader& GetHeader() { return header_; }
    const std::vector<sH920n>& GetChannels() const { return channels_; }
    std::size_t GetChannelCount() const { return channels_.size(); }
    void RemoveChannels() { channels_.clear(); }
    std::int32_t GetObservationId() const { return observationId_; }
    bool IsFromIdList() const { return fromIdList_ != 0; }
    bool IsBeamTimeSeries() const { return beamTimeSeries_ != 0; }
    std::int32_t GetSystemId() const { return header_.systemId; }
    float GetSoundVelocity() const { return header_.soundVelocity; }

private:
    void SetDefaultHeader(std::int32_t typeCode);
    void AddDefaultChannels(float frequency);

    sSidescanHeader header_{};
    std::vector<sH920n> channels_;
    std::int32_t observationId_ = -1;
    std::int32_t fromIdList_ = 0;
    std::int32_t beamTimeSeries_ = 0;
};
