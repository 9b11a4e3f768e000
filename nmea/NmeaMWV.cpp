/*
 * Stores the wind angle, speed and their letters as sent, and leaves conversion to the getters.
 * The three speed getters choose a factor by the unit letter and pass the number through when no
 * factor applies. GetTrueWind builds on GetSpeedKnots and either returns the measured wind
 * directly or combines it with the ship's motion.
 */
#include "nmea/NmeaMWV.h"

#include "foundation/geometry/TrueWind.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaMWV, CNmeaBase)

int CNmeaMWV::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadDouble(m_angle)) SetField(kAngle);
    f.Next();
    if (f.ReadChar(m_reference)) SetField(kReference);
    f.Next();
    if (f.ReadDouble(m_speed)) SetField(kSpeed);
    f.Next();
    if (f.ReadChar(m_speedUnits)) SetField(kSpeedUnits);
    f.Next();
    if (f.ReadChar(m_status)) SetField(kStatus);
    return 1;
}

bool CNmeaMWV::GetAngle(double& degrees) const { return GetField(kAngle, m_angle, degrees); }
bool CNmeaMWV::GetReference(char& reference) const { return GetField(kReference, m_reference, reference); }
bool CNmeaMWV::GetSpeed(double& speed) const { return GetField(kSpeed, m_speed, speed); }
bool CNmeaMWV::GetSpeedUnits(char& units) const { return GetField(kSpeedUnits, m_speedUnits, units); }
bool CNmeaMWV::GetStatus(char& status) const { return GetField(kStatus, m_status, status); }

// 0 when no unit was sent, even if m_speedUnits keeps an older letter; the switches below then
// take their default.
char CNmeaMWV::Units() const { return HasField(kSpeedUnits) ? m_speedUnits : 0; }

bool CNmeaMWV::GetSpeedKnots(double& knots) const {
    if (!HasField(kSpeed)) return false;
    switch (Units()) {
        // 18.52 km/h give 10 knots; 10 m/s give about 19.44.
        case 'K': knots = m_speed / 1.852; break;
        case 'M': knots = m_speed * 1.9438444924406046; break;
        default: knots = m_speed; break;
    }
    return true;
}

bool CNmeaMWV::GetSpeedMetresPerSecond(double& metresPerSecond) const {
    if (!HasField(kSpeed)) return false;
    switch (Units()) {
        // 36 km/h give 10 m/s; 10 knots give about 5.14.
        case 'K': metresPerSecond = m_speed * 0.2777777777777778; break;
        case 'N': metresPerSecond = m_speed * 0.5144444444444445; break;
        default: metresPerSecond = m_speed; break;
    }
    return true;
}

bool CNmeaMWV::GetSpeedKmh(double& kmh) const {
    if (!HasField(kSpeed)) return false;
    switch (Units()) {
        // 10 m/s give 36 km/h; 10 knots give 18.52.
        case 'M': kmh = m_speed * 3.6; break;
        case 'N': kmh = m_speed * 1.852; break;
        default: kmh = m_speed; break;
    }
    return true;
}

bool CNmeaMWV::GetTrueWind(double shipSpeedKnots, double shipCourse, double shipHeading, double& windSpeedKnots,
                           double& windDirection) const {
    if (!HasField(kStatus) || m_status != 'A' || !HasField(kReference) || !HasField(kSpeed)) return false;
    // The result needs no check, since kSpeed was tested above. From here on windSpeedKnots is
    // overwritten even if the method answers false.
    GetSpeedKnots(windSpeedKnots);
    if (!HasField(kAngle)) return false;
    windDirection = m_angle;
    switch (m_reference) {
        case 'T': return true;
        case 'R': {
            // A copy, because windSpeedKnots is also handed over to receive the result.
            const double relativeSpeed = windSpeedKnots;
            ComputeTrueWind(shipSpeedKnots, shipCourse, shipHeading, 0.0, relativeSpeed, m_angle, true,
                            windSpeedKnots, windDirection);
            return true;
        }
        default: return false;
    }
}
