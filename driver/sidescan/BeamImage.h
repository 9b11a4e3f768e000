#pragma once
// A multibeam ping as beam images: per beam a short series of intensity
// samples around its bottom detection, with the detection position and the
// beam angle. A line of two sidescan channels is built from it by slant-range
// stacking, ground-range stacking or the beams in sequence (SidescanLine.h).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CBeamImage {
public:
    virtual ~CBeamImage() = default;

    void CopyFrom(const CBeamImage& other);
    // 0 for a negative count; else the array takes count entries, copied from
    // values when given. The sample count field stays as it is.
    int SetSamples(int count, const std::uint16_t* values);

    std::int32_t beamNumber = 0;
    std::int32_t reversed = 0;         // samples stored from the far end
    std::int32_t referenceSample = 0;  // the sample at the detection position
    std::int32_t sampleCount = 0;      // samples the conversions use
    float detectionPosition = 0.0f;    // range x sample rate / sound velocity
    float beamValue = 0.0f;
    float beamAngle = 0.0f;            // degrees across track, negative to port
    std::vector<std::uint16_t> samples;
};

class CMBEImage {
public:
    CMBEImage() { Reset(); }
    CMBEImage(const CMBEImage&) = delete;
    CMBEImage& operator=(const CMBEImage&) = delete;
    virtual ~CMBEImage() = default;

    void Reset();
    void CopyFrom(const CMBEImage& other);
    // Copies of the other's beams; their detection positions rescaled to this
    // image's sample rate when both rates are known and differ.
    void AppendBeams(const CMBEImage& other);
    int SetBeamCount(int count);
    std::size_t GetBeamCount() const { return beams.size(); }
    CBeamImage* GetBeam(std::size_t index) const { return index < beams.size() ? beams[index].get() : nullptr; }

    // Sample x1 shows as y1 and x2 as y2.
    void SetAmplitudeScale(double y1, double y2, double x1, double x2);
    // Linear, or decibels of 4095 (mode 1) or 65535 (mode 2); a scaled value
    // of 0 or below counts as 1 in the decibel modes.
    double GetAmplitude(std::uint16_t sample) const;
    void GetBeamExtents(double& minPosition, double& maxPosition, double& minAngle, double& maxAngle) const;
    bool HasBeamGeometry() const;
    bool HasBeamAngles() const;
    // Angles and detection ranges (m) per beam, by index when the counts
    // agree, else by beam number.
    void SetBeamGeometry(const float* angles, const float* ranges, const std::uint32_t* numbers, int count);
    // The same from a multibeam ping record (header and 48-byte beam
    // records); false, nothing changed, for another ping number, a sample
    // rate of 0 or a header too short. No record past `beamRecords` is read.
    bool SetBeamGeometryFromPing(std::span<const std::uint8_t> ping, std::span<const std::uint8_t> beamRecords,
                                 double angleOffset);
    // Beams without a detection position between two with one get positions
    // and angles interpolated between them.
    void InterpolateMissingBeams();

    std::vector<std::unique_ptr<CBeamImage>> beams;  // port to starboard
    double amplitudeScale = 1.0;
    double amplitudeOffset = 0.0;
    std::int32_t pingNumber = 0;
    double sampleRate = 0.0;     // Hz
    double soundVelocity = 0.0;  // m/s
    std::int32_t amplitudeMode = 0;
    std::int32_t reserved = 0;
};
