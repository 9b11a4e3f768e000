#pragma once
// Builds KMALL datagrams for tests and the device simulator: every kind the
// driver reads (#MRZ, #MWC, #SPO, #SKM, #SCL), any other type with a given
// body, partitions of #MRZ and #MWC as a processing unit splits them, and
// corrupted forms on request.
//
// Every element is written with exactly the length or stride that the
// datagram states for it: a field that does not fit into its stated length
// is left out, bytes beyond the fields are zero. Counts are written from the
// lists unless an override says otherwise (so a datagram can claim more than
// it holds). The length is written at the start and repeated at the end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orv::Tools::KmallBuilder {

using Bytes = std::vector<std::uint8_t>;

struct Header {
    std::string type;  // four characters, such as "#MRZ"
    std::uint8_t version = 0;
    std::uint8_t systemId = 0;
    std::uint16_t echoSounderId = 2040;
    std::uint32_t seconds = 1700000000;  // since 1970-01-01
    std::uint32_t nanoseconds = 0;
};

// Header, body and the repeated length: 20 + body + 4 bytes.
Bytes Build(const Header& header, const Bytes& body);

// ---- #MRZ and #MWC ---------------------------------------------------------------------------

struct PartitionInfo {
    std::uint16_t numberOfPartitions = 1;
    std::uint16_t partitionNumber = 1;
};

struct Common {
    std::uint16_t length = 12;
    std::uint16_t pingCounter = 0;
    std::uint8_t rxFansPerPing = 1;
    std::uint8_t rxFanIndex = 0;
    std::uint8_t swathsPerPing = 1;
    std::uint8_t swathAlongPosition = 0;
    std::uint8_t txTransducerIndex = 0;
    std::uint8_t rxTransducerIndex = 0;
    std::uint8_t numRxTransducers = 1;
    std::uint8_t algorithmType = 0;
};

struct MrzSector {
    std::uint8_t txSectorNumber = 0;
    std::uint8_t txArrayNumber = 0;
    std::uint8_t txSubArray = 0;
    float sectorTransmitDelay = 0.0f;  // s
    float tiltAngleReTx = 0.0f;        // degrees
};

struct MrzSounding {
    std::uint16_t soundingIndex = 0;
    std::uint8_t txSectorNumber = 0;
    std::uint8_t detectionType = 0;  // 0 normal, 1 extra detection, 2 rejected
    std::uint8_t detectionClass = 0;
    float qualityFactor = 0.0f;
    float reflectivity1 = 0.0f;    // dB
    float beamAngleReRx = 0.0f;    // degrees
    float twoWayTravelTime = 0.0f;  // s
};

struct Mrz {
    Header header{"#MRZ", 3};
    PartitionInfo partition;
    Common common;
    std::uint16_t pingInfoLength = 104;
    float soundSpeedAtTxDepth = 1500.0f;
    std::uint16_t bytesPerTxSector = 36;
    std::vector<MrzSector> sectors = std::vector<MrzSector>(1);
    std::optional<std::uint16_t> numTxSectors;  // stated count; default sectors.size()
    std::uint16_t rxInfoLength = 32;
    float seabedImageSampleRate = 10000.0f;  // Hz
    std::uint16_t bytesPerSounding = 120;
    std::uint16_t numExtraDetectionClasses = 0;
    std::uint16_t bytesPerClass = 16;
    // Main soundings first, then the extra detections (the last
    // numExtraDetections entries).
    std::vector<MrzSounding> soundings;
    std::uint16_t numExtraDetections = 0;
    std::optional<std::uint16_t> maxNumMainSoundings;  // default soundings.size() - numExtraDetections
    Bytes seabedImage;
};

Bytes Build(const Mrz& mrz);

// `count` soundings with distinct, recognisable values, spread over the
// sectors of the datagram; the last `extra` are extra detections of class 3.
std::vector<MrzSounding> MakeSoundings(std::size_t count, std::size_t extra = 0, std::size_t sectors = 1);

struct MwcTxSector {
    float tiltAngleReTx = 0.0f;
    float centreFrequency = 300000.0f;
    float txBeamWidthAlong = 1.0f;
    std::uint16_t txSectorNumber = 0;
};

struct MwcBeam {
    float beamPointAngleReVertical = 0.0f;
    std::uint16_t startRangeSampleNum = 0;
    std::uint16_t detectedRangeInSamples = 0;
    std::uint16_t beamTxSectorNum = 0;
    std::vector<std::int8_t> amplitude;  // one per sample
    // Phase bytes after the amplitudes: as many as the phase flag asks
    // (samples for flag 1, 2 x samples for flag 2), padded with zeros or cut.
    Bytes phase;
    std::optional<std::uint16_t> numSamples;  // stated count; default amplitude.size()
};

struct Mwc {
    Header header{"#MWC", 2};
    PartitionInfo partition;
    Common common;
    std::uint16_t txInfoLength = 12;
    std::uint16_t bytesPerTxSector = 16;
    std::vector<MwcTxSector> txSectors = std::vector<MwcTxSector>(1);
    std::optional<std::uint16_t> numTxSectors;
    std::uint16_t rxInfoLength = 16;
    std::uint8_t bytesPerBeamEntry = 16;
    std::uint8_t phaseFlag = 0;
    float sampleFrequency = 20000.0f;  // Hz
    float soundVelocity = 1500.0f;     // m/s
    std::vector<MwcBeam> beams;
    std::optional<std::uint16_t> numBeams;
};

Bytes Build(const Mwc& mwc);

// `count` beams of `samples` samples each, amplitudes counting up.
std::vector<MwcBeam> MakeBeams(std::size_t count, std::size_t samples);

// ---- sensor datagrams ------------------------------------------------------------------------

struct Spo {
    Header header{"#SPO", 0};
    std::uint16_t sensorCommonLength = 8;  // written and stated
    std::uint8_t sensorSystem = 0;
    std::uint8_t sensorStatus = 0;
    std::uint32_t timeFromSensorSeconds = 1700000000;
    std::uint32_t timeFromSensorNanoseconds = 0;
    float posFixQuality = 0.5f;
    double latitude = 0.0;
    double longitude = 0.0;
    float speedOverGround = 0.0f;
    float courseOverGround = 0.0f;
    float ellipsoidHeightReRefPoint = 0.0f;
    std::string positionText;  // the sensor's text as received, such as "$GPGGA,...*hh\r\n"
};

Bytes Build(const Spo& spo);

struct SkmSample {
    std::uint32_t seconds = 1700000000;
    std::uint32_t nanoseconds = 0;
    std::uint32_t status = 0;
    double latitude = 0.0;
    double longitude = 0.0;
    float ellipsoidHeight = 0.0f;
    float roll = 0.0f, pitch = 0.0f, heading = 0.0f, heave = 0.0f;
    float rollRate = 0.0f, pitchRate = 0.0f, yawRate = 0.0f;
    float velocityNorth = 0.0f, velocityEast = 0.0f, velocityDown = 0.0f;
    float rollError = 0.0f, pitchError = 0.0f, headingError = 0.0f, heaveError = 0.0f;
    float accelerationNorth = 0.0f, accelerationEast = 0.0f, accelerationDown = 0.0f;
    std::uint32_t delayedHeaveSeconds = 0;
    std::uint32_t delayedHeaveNanoseconds = 0;
    float delayedHeave = 0.0f;
};

struct Skm {
    Header header{"#SKM", 1};
    std::uint16_t infoLength = 12;
    std::uint8_t sensorSystem = 0;
    std::uint8_t sensorStatus = 0;
    std::uint16_t sensorInputFormat = 1;
    std::uint16_t bytesPerSample = 132;
    std::vector<SkmSample> samples;
    std::optional<std::uint16_t> numSamples;
};

Bytes Build(const Skm& skm);

// `count` samples 10 ms apart from the given time, values counting up.
std::vector<SkmSample> MakeSamples(std::size_t count, std::uint32_t seconds = 1700000000);

struct Scl {
    Header header{"#SCL", 0};
    std::uint16_t sensorCommonLength = 8;  // written and stated
    std::uint8_t sensorSystem = 0;
    std::uint8_t sensorStatus = 0;
    float offset = 0.0f;                 // s
    std::int32_t clockDeviationPu = 0;   // microseconds
    std::string clockText;               // the sensor's text
    std::size_t clockTextBytes = 0;      // pad the text with zeros to this size (0: as it is)
};

Bytes Build(const Scl& scl);

// ---- partitions --------------------------------------------------------------------------------

// 36 for #MRZ from version 3 and #MWC from version 2 (they repeat the common
// part), else 24.
std::size_t PartitionHeaderSize(const Bytes& datagram);

// Splits a complete #MRZ or #MWC into `count` partitions as a processing
// unit does: each repeats the header and the partition information (count,
// number), the later versions also the common part; the rest of the body is
// cut into nearly equal pieces.
std::vector<Bytes> SplitIntoPartitions(const Bytes& datagram, std::size_t count);
// As many partitions as needed so that none is longer than maxLength.
std::vector<Bytes> SplitBySize(const Bytes& datagram, std::size_t maxLength);

// ---- corruption --------------------------------------------------------------------------------

void PatchU8(Bytes& bytes, std::size_t offset, std::uint8_t value);
void PatchU16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void PatchU32(Bytes& bytes, std::size_t offset, std::uint32_t value);
std::uint16_t ReadU16(const Bytes& bytes, std::size_t offset);
std::uint32_t ReadU32(const Bytes& bytes, std::size_t offset);

enum class Fault {
    BadStart,       // byte 4 is not '#'
    LowerCaseType,  // the type letters in lower case
    BadTail,        // the repeated length is one more than the length
    Truncated,      // the last byte is missing (the lengths still say the full size)
};

Bytes Corrupt(Bytes datagram, Fault fault);

// Concatenation, for streams of several datagrams.
Bytes Concat(const std::vector<Bytes>& parts);

}  // namespace Orv::Tools::KmallBuilder
