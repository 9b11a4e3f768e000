/*
 * Turns one GST sentence into a time and seven doubles, each with its own presence bit. Decode
 * clears the bits before it tests the checksum, so after a rejected sentence GetTime answers false
 * even though the members still hold older numbers. The seven values are tried in one quick pass,
 * with a field by field pass as the fallback.
 */
#include "nmea/NmeaGST.h"

#include "nmea/NmeaScan.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaGST, CNmeaBase)

namespace Scan = Orv::Nmea::Scan;

int CNmeaGST::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.Length() < 5) return 0;
    if (f.ReadTime(m_hours, m_minutes, m_seconds, 5)) SetField(kTime);
    f.Next();
    if (!f.Present()) return 0;

    // Usually all seven values are there: read them in one pass.
    const char* p = f.FieldBegin();
    const char* end = f.TextEnd();
    double values[kValues] = {};
    bool all = true;
    // Results go to a local array, so a pass that breaks off halfway leaves m_values and the bits
    // untouched.
    for (int i = 0; i < kValues && all; ++i) {
        all = (i == 0 || Scan::Literal(p, end, ',')) && Scan::Double(p, end, values[i]);
    }
    if (all) {
        for (int i = 0; i < kValues; ++i) {
            m_values[i] = values[i];
            // The shift keeps bit and index in step: i = 3 gives 0x2 << 3 = 0x10,
            // kSemiMajorOrientation.
            SetField(kRangeRms << i);
        }
        return 1;
    }
    // Otherwise field by field, each with its own bit.
    for (int i = 0; i < kValues; ++i) {
        // The quick pass moved only p, so the cursor still stands on the RMS field.
        if (i > 0) f.Next();
        if (f.ReadDouble(m_values[i])) SetField(kRangeRms << i);
    }
    return 1;
}

bool CNmeaGST::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    if (!HasField(kTime)) return false;
    hours = m_hours;
    minutes = m_minutes;
    seconds = m_seconds;
    return true;
}

bool CNmeaGST::GetRangeRms(double& value) const { return GetField(kRangeRms, m_values[0], value); }
bool CNmeaGST::GetSemiMajorSigma(double& value) const { return GetField(kSemiMajorSigma, m_values[1], value); }
bool CNmeaGST::GetSemiMinorSigma(double& value) const { return GetField(kSemiMinorSigma, m_values[2], value); }
bool CNmeaGST::GetSemiMajorOrientation(double& value) const { return GetField(kSemiMajorOrientation, m_values[3], value); }
bool CNmeaGST::GetLatitudeSigma(double& value) const { return GetField(kLatitudeSigma, m_values[4], value); }
bool CNmeaGST::GetLongitudeSigma(double& value) const { return GetField(kLongitudeSigma, m_values[5], value); }
bool CNmeaGST::GetAltitudeSigma(double& value) const { return GetField(kAltitudeSigma, m_values[6], value); }
