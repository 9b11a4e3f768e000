#pragma once
// Imagenex D1P datagrams for tests, the fuzz target and the device
// simulator: the header fields, the beam records of the profile section and
// an external sensor section with its counts and lines. Any offset, length,
// count or nTotalBytes can be forced to a hostile value; Build then writes
// exactly what was asked, whatever it means.
//
//   Datagram d;
//   d.beams.assign(256, Beam{10.0f, 100, 1, 0});
//   d.external = SensorSection{{SensorLine(stamp, GgaSentence(...))}, {}, {}, {}};
//   Bytes bytes = Build(d);

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Orv::Tools::D1pBuilder {

using Bytes = std::vector<std::uint8_t>;

struct Beam {
    float range = 0.0f;        // divided by the sound velocity by the decoder
    std::uint32_t value = 0;   // fifth number of the beam entry
    std::uint8_t flag1 = 0;
    std::uint8_t flag2 = 0;
};

// The external sensor section: position and time lines (A), motion lines
// (B), heading lines (C) and further lines (D), each a stamp and a sentence
// (SensorLine). The counts are the groups' sizes unless forced.
struct SensorSection {
    SensorSection() = default;
    SensorSection(std::vector<std::string> a, std::vector<std::string> b = {}, std::vector<std::string> c = {},
                  std::vector<std::string> d = {})
        : position(std::move(a)), motion(std::move(b)), heading(std::move(c)), further(std::move(d)) {}

    std::vector<std::string> position;
    std::vector<std::string> motion;
    std::vector<std::string> heading;
    std::vector<std::string> further;
    std::optional<std::array<std::uint16_t, 4>> counts;
    // Bytes after the text (the first one is the text's zero end); the
    // section's length covers them.
    std::size_t padding = 1;
};

struct Datagram {
    std::uint8_t sonarType = 0;  // byte 3: the head
    std::uint16_t fileVersion = 1;
    std::string timeText = "151220261200000000";  // DDMMYYYYHHMMSSmmmh; 18 characters written
    std::string version = "D1P beamformer 1.0";  // zero-terminated at byte 29, 34 bytes at most
    std::array<std::uint8_t, 8> status{};        // status byte 1 bit 4 is set for an external section
    std::uint8_t upDownMode = 0;
    std::uint8_t startGain = 10;
    float tiltAngle = 0.0f;
    float rangeOffset = 0.0f;
    float absorption = 0.06f;
    std::uint8_t pingsAveraged = 1;
    std::int32_t pulseLength = 50;
    float soundVelo = 1500.0f;
    float frequency = 260000.0f;
    float repetitionRate = 10.0f;
    std::uint8_t displayGain = 5;
    std::int32_t samplesPerBeam = 500;
    float sectorSize = 120.0f;
    float startAngle = -60.0f;
    float angleIncrement = 0.5f;
    float operatingRange = 50.0f;
    float rangeResolution = 0.02f;
    std::int32_t pingNumber = 1;
    float altitude = 0.0f;
    std::uint8_t intensityWidth = 2;

    std::vector<Beam> beams;
    std::optional<SensorSection> external;

    std::uint32_t profileStart = 1024;  // where the beam records are written
    // Forced header values (otherwise what the layout gives).
    std::optional<std::uint16_t> beamCount;
    std::optional<std::uint32_t> profileOffset, profileLength;
    std::optional<std::uint32_t> externalOffset, externalLength;
    std::optional<std::uint32_t> totalBytes;
    std::array<std::uint32_t, 8> otherSections{};  // device list, internal sensors, sound velocity profile, tide: offset, length
};

Bytes Build(const Datagram& datagram);

// DDMMYYYYHHMMSSmmmh.
std::string TimeText(int year, int month, int day, int hour, int minute, int second, int milliseconds, int tenths = 0);
// A sensor line: its 18-character stamp, then the sentence.
std::string SensorLine(const std::string& stamp, const std::string& sentence);

// NMEA sentences as a sonar relays them: "*hh" and a carriage return (the
// line feed separates the lines). `time` is the hhmmss.sss field as given.
std::string GgaSentence(const std::string& talker, const std::string& time, double latitude, double longitude,
                        int quality, int satellites, double altitude, double geoidSeparation);
std::string ZdaSentence(const std::string& talker, const std::string& time, int day, int month, int year);
std::string HdtSentence(const std::string& talker, double heading);
// Appends "*hh" and a carriage return to "$...".
std::string WithChecksum(const std::string& sentence);
// A TSS1 motion string: heave (m), roll and pitch (degrees) in hundredths at
// columns 8, 14 and 20.
std::string MotionString(double heave, double roll, double pitch);

}  // namespace Orv::Tools::D1pBuilder
