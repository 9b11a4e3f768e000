/*
 * Assembles D1P datagrams byte by byte, together with the sensor text lines they can carry. Build
 * places a 386-byte header, then 10 bytes per beam, then an optional external section made by
 * SectionBytes. Offsets, lengths and counts are worked out from the contents unless the caller
 * supplies its own, and a supplied number changes only the field, not the layout. The sentence
 * functions return plain text for the caller to put into a section's groups.
 */
#include "tools/d1p_builder/D1pBuilder.h"

#include "nmea/Nmea0183.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Orv::Tools::D1pBuilder {

namespace {

constexpr std::size_t kHeaderSize = 386;
constexpr std::size_t kSensorHeaderSize = 256;

void Put8(Bytes& b, std::size_t at, std::uint8_t v) { b[at] = v; }
// Low byte first whatever the host's order: 0x1234 is stored as 34 12. The caller must have sized
// the buffer to cover the whole field.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutI32(Bytes& b, std::size_t at, std::int32_t v) { Put32(b, at, static_cast<std::uint32_t>(v)); }
void PutF32(Bytes& b, std::size_t at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put32(b, at, bits);
}

Bytes SectionBytes(const SensorSection& s) {
    std::string text;
    std::size_t lines = 0;
    // The groups run together in this order with line feeds only between lines, so just the four
    // counts tell where one group ends. Two position lines and one heading line give counts 2, 0,
    // 1, 0 and two line feeds.
    for (const auto* group : {&s.position, &s.motion, &s.heading, &s.further})
        for (const std::string& line : *group) {
            if (lines++ > 0) text += '\n';
            text += line;
        }
    Bytes b(kSensorHeaderSize + text.size() + s.padding, 0);
    const std::array<std::uint16_t, 4> counts =
        s.counts ? *s.counts
                 : std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(s.position.size()),
                                                static_cast<std::uint16_t>(s.motion.size()),
                                                static_cast<std::uint16_t>(s.heading.size()),
                                                static_cast<std::uint16_t>(s.further.size())};
    for (std::size_t i = 0; i < 4; ++i) Put16(b, 30 + 2 * i, counts[i]);
    std::memcpy(b.data() + kSensorHeaderSize, text.data(), text.size());
    return b;
}

std::string Hemisphere(double value, int degreeDigits, char positive, char negative) {
    const double a = std::fabs(value);
    int degrees = static_cast<int>(a);
    double minutes = (a - degrees) * 60.0;
    // From 59.99995 up, four decimals would print 60.0000, so the minutes carry into the degrees:
    // 9.9999999 with two degree digits becomes 1000.0000, not 0960.0000.
    if (minutes >= 59.99995) {
        minutes = 0.0;
        ++degrees;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%0*d%07.4f,%c", degreeDigits, degrees, minutes, value < 0 ? negative : positive);
    return text;
}

std::string Hundredths(double value) {
    // The sign is taken after rounding, so -0.001 gives a blank and 0000. The limit of 9999 keeps
    // the text at five characters: -1.5 gives -0150, and 120 gives a blank and 9999.
    const long v = std::lround(value * 100.0);
    char text[8];
    std::snprintf(text, sizeof text, "%c%04ld", v < 0 ? '-' : ' ', std::min(9999L, std::labs(v)));
    return text;
}

}  // namespace

Bytes Build(const Datagram& d) {
    const std::size_t profileBytes = d.beams.size() * 10;
    // A start below 386 is raised so that the beams cannot overwrite the header; a larger one
    // leaves a gap of zeros.
    const std::size_t profileStart = std::max<std::size_t>(d.profileStart, kHeaderSize);
    Bytes external;
    if (d.external) external = SectionBytes(*d.external);
    const std::size_t externalStart = profileStart + profileBytes;
    Bytes b(externalStart + external.size(), 0);

    b[0] = 'D';
    b[1] = '1';
    b[2] = 'P';
    Put8(b, 3, d.sonarType);
    Put16(b, 8, d.fileVersion);
    // Fills at most bytes 10 to 27, room for the 18 digits of TimeText; byte 28 stays zero.
    for (std::size_t i = 0; i < 18 && i < d.timeText.size(); ++i) b[10 + i] = static_cast<std::uint8_t>(d.timeText[i]);
    for (std::size_t i = 0; i < 33 && i < d.version.size(); ++i) b[29 + i] = static_cast<std::uint8_t>(d.version[i]);
    for (std::size_t i = 0; i < 8; ++i) b[63 + i] = d.status[i];
    // Must follow the copy of the status bytes, which would overwrite this bit.
    if (d.external) b[63] = static_cast<std::uint8_t>(b[63] | 4);

    Put32(b, 79, d.otherSections[0]);
    Put32(b, 83, d.otherSections[1]);
    // With 3 beams and a start of 386, the offset is 386, the length 30 and the external section
    // begins at 416.
    Put32(b, 87, d.profileOffset.value_or(static_cast<std::uint32_t>(profileStart)));
    Put32(b, 91, d.profileLength.value_or(static_cast<std::uint32_t>(profileBytes)));
    Put32(b, 95, d.otherSections[2]);
    Put32(b, 99, d.otherSections[3]);
    Put32(b, 103, d.externalOffset.value_or(d.external ? static_cast<std::uint32_t>(externalStart) : 0));
    Put32(b, 107, d.externalLength.value_or(static_cast<std::uint32_t>(external.size())));
    Put32(b, 111, d.otherSections[4]);
    Put32(b, 115, d.otherSections[5]);
    Put32(b, 119, d.otherSections[6]);
    Put32(b, 123, d.otherSections[7]);

    Put8(b, 319, d.upDownMode);
    Put8(b, 320, d.startGain);
    PutF32(b, 321, d.tiltAngle);
    PutF32(b, 325, d.rangeOffset);
    PutF32(b, 329, d.absorption);
    Put8(b, 333, d.pingsAveraged);
    PutI32(b, 334, d.pulseLength);
    PutF32(b, 338, d.soundVelo);
    PutF32(b, 342, d.frequency);
    PutF32(b, 346, d.repetitionRate);
    Put8(b, 350, d.displayGain);
    Put16(b, 351, d.beamCount.value_or(static_cast<std::uint16_t>(d.beams.size())));
    PutI32(b, 353, d.samplesPerBeam);
    PutF32(b, 357, d.sectorSize);
    PutF32(b, 361, d.startAngle);
    PutF32(b, 365, d.angleIncrement);
    PutF32(b, 369, d.operatingRange);
    PutF32(b, 373, d.rangeResolution);
    PutI32(b, 377, d.pingNumber);
    PutF32(b, 381, d.altitude);
    Put8(b, 385, d.intensityWidth);

    for (std::size_t i = 0; i < d.beams.size(); ++i) {
        // The step of 10 must agree with the size used for profileBytes: two 4-byte values and two
        // flag bytes.
        const std::size_t at = profileStart + 10 * i;
        PutF32(b, at, d.beams[i].range);
        Put32(b, at + 4, d.beams[i].value);
        Put8(b, at + 8, d.beams[i].flag1);
        Put8(b, at + 9, d.beams[i].flag2);
    }
    if (!external.empty()) std::memcpy(b.data() + externalStart, external.data(), external.size());
    Put32(b, 4, d.totalBytes.value_or(static_cast<std::uint32_t>(b.size())));
    return b;
}

// The text puts the day first, unlike the parameters: 5 March 2024, 07:08:09, 45 ms and tenths 3
// give 050320240708090453. The widths are minimums, so a value with more digits shifts what
// follows.
std::string TimeText(int year, int month, int day, int hour, int minute, int second, int milliseconds, int tenths) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%04d%02d%02d%02d%03d%01d", day, month, year, hour, minute, second,
                  milliseconds, tenths);
    return text;
}

std::string SensorLine(const std::string& stamp, const std::string& sentence) { return stamp + sentence; }

// Drops at most one final line feed. If it stayed, SectionBytes would produce an empty line after
// this one and the counts would no longer match the text.
std::string WithChecksum(const std::string& sentence) {
    std::string text = sentence;
    CNmea0183::AppendChecksum(text);
    // A sonar relays the line's carriage return; the line feed separates lines.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string GgaSentence(const std::string& talker, const std::string& time, double latitude, double longitude,
                        int quality, int satellites, double altitude, double geoidSeparation) {
    char text[160];
    // Latitude takes two degree digits and longitude three. The Hemisphere results are temporaries
    // that last until the end of this statement, long enough for their c_str pointers.
    std::snprintf(text, sizeof text, "$%sGGA,%s,%s,%s,%d,%02d,0.9,%.2f,M,%.2f,M,,", talker.c_str(), time.c_str(),
                  Hemisphere(latitude, 2, 'N', 'S').c_str(), Hemisphere(longitude, 3, 'E', 'W').c_str(), quality,
                  satellites, altitude, geoidSeparation);
    return WithChecksum(text);
}

std::string ZdaSentence(const std::string& talker, const std::string& time, int day, int month, int year) {
    char text[96];
    std::snprintf(text, sizeof text, "$%sZDA,%s,%02d,%02d,%04d,00,00", talker.c_str(), time.c_str(), day, month, year);
    return WithChecksum(text);
}

std::string HdtSentence(const std::string& talker, double heading) {
    char text[64];
    std::snprintf(text, sizeof text, "$%sHDT,%.2f,T", talker.c_str(), heading);
    return WithChecksum(text);
}

// Carries no checksum. Heave 0.12, roll -1.5 and pitch 2 give ":000000  0012F-0150  0200"; the
// doubled blanks are a separator followed by the blank that stands for a plus sign.
std::string MotionString(double heave, double roll, double pitch) {
    return ":000000 " + Hundredths(heave) + "F" + Hundredths(roll) + " " + Hundredths(pitch);
}

}  // namespace Orv::Tools::D1pBuilder
