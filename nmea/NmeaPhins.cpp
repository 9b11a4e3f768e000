/*
 * Reads the "$PIXSE" sentences into members guarded by presence bits. Each Decode clears the bits
 * and tests the checksum before it touches a field, and passes over field 1 without using its text
 * as a value. The two triple classes do the reading for position, speed and the deviations, and
 * the classes built on them only give names to the three slots. Heave and the status word stand
 * outside the bits and survive later sentences.
 */
#include "nmea/NmeaPhins.h"

// The two triple classes declare no runtime class of their own, so the classes derived from them
// name CNmeaBase as their base here.
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaPhinsATT, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaPhinsPOS, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaPhinsSPD, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaPhinsSTDPOS, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaPhinsSTDSPD, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaPhinsSTDHRP, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaPhinsSTATUS, CNmeaBase)

namespace {
constexpr char kHeavePrefix[] = "$PIXSE,HEAVE_";
// Leaves out the terminating zero, so the comparison covers just the 13 visible characters.
constexpr std::size_t kHeavePrefixLength = sizeof kHeavePrefix - 1;
}  // namespace

// ---- attitude and heave -------------------------------------------------------

int CNmeaPhinsATT::Decode(CNmea0183& sentence) {
    ClearFlags();  // the heave indicator stays
    if (!sentence.IsChecksumValid()) return 0;
    // The bits are already cleared at this point, so a heave sentence makes GetRoll and GetPitch
    // give false until the next attitude sentence. A text shorter than the prefix compares unequal
    // and is read as attitude.
    if (sentence.GetSentence().compare(0, kHeavePrefixLength, kHeavePrefix) == 0) return DecodeHeave(sentence);
    CNmeaFieldCursor f(sentence);
    f.First();
    f.Next();
    if (f.ReadAngleDegrees(m_roll)) SetField(kRoll);
    f.Next();
    if (f.ReadAngleDegrees(m_pitch)) SetField(kPitch);
    return 1;
}

int CNmeaPhinsATT::DecodeHeave(CNmea0183& sentence) {
    CNmeaFieldCursor f(sentence);
    // Steps through fields 1, 2 and 3, stopping at the first empty one; the heave itself is field
    // 4.
    if (f.First() <= 0 || f.Next() <= 0 || f.Next() <= 0) return 0;
    f.Next();
    // An unreadable heave still answers 1 and keeps the earlier value and indicator, so GetHeave
    // may go on giving an older reading.
    if (f.ReadDouble(m_heave)) m_heavePresent = 1;
    return 1;
}

bool CNmeaPhinsATT::GetRoll(double& degrees) const { return GetField(kRoll, m_roll, degrees); }
bool CNmeaPhinsATT::GetPitch(double& degrees) const { return GetField(kPitch, m_pitch, degrees); }

bool CNmeaPhinsATT::GetHeave(double& metres) const {
    if (!m_heavePresent) return false;
    metres = m_heave;
    return true;
}

// ---- three values ---------------------------------------------------------------

int CNmeaPhinsTriple::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    for (int n = 0; n < 3; ++n) {
        f.Next();
        // Slot n holds field n + 2 and has bit 1 << n: 0x1, 0x2, 0x4, matching kFirst to kThird.
        // An empty field 3 leaves only 0x2 clear, and field 4 still lands in slot 2.
        if (f.ReadDouble(m_values[n])) SetField(1u << n);
    }
    return 1;
}

int CNmeaPhinsFloatTriple::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    for (int n = 0; n < 3; ++n) {
        f.Next();
        // Read into a local double and narrowed only on success, so a failed read leaves the
        // stored float as it was.
        double value = 0.0;
        if (f.ReadDouble(value)) {
            m_values[n] = static_cast<float>(value);
            SetField(1u << n);
        }
    }
    return 1;
}

bool CNmeaPhinsPOS::GetLatitude(double& degrees) const { return GetField(kFirst, m_values[0], degrees); }
bool CNmeaPhinsPOS::GetLongitude(double& degrees) const { return GetField(kSecond, m_values[1], degrees); }
bool CNmeaPhinsPOS::GetAltitude(double& metres) const { return GetField(kThird, m_values[2], metres); }

bool CNmeaPhinsSPD::GetSpeed1(double& speed) const { return GetField(kFirst, m_values[0], speed); }
bool CNmeaPhinsSPD::GetSpeed2(double& speed) const { return GetField(kSecond, m_values[1], speed); }
bool CNmeaPhinsSPD::GetSpeed3(double& speed) const { return GetField(kThird, m_values[2], speed); }

namespace {
// Stands in for GetField where the stored value is a double and the caller wants a float; out is
// not written when the value is absent.
bool SinglePrecision(bool present, double value, float& out) {
    if (!present) return false;
    out = static_cast<float>(value);
    return true;
}
}  // namespace

bool CNmeaPhinsSTDPOS::GetLatitudeSigma(float& metres) const {
    return SinglePrecision(HasField(kFirst), m_values[0], metres);
}
bool CNmeaPhinsSTDPOS::GetLongitudeSigma(float& metres) const {
    return SinglePrecision(HasField(kSecond), m_values[1], metres);
}
bool CNmeaPhinsSTDPOS::GetAltitudeSigma(float& metres) const {
    return SinglePrecision(HasField(kThird), m_values[2], metres);
}

bool CNmeaPhinsSTDSPD::GetSpeedSigma1(float& sigma) const { return GetField(kFirst, m_values[0], sigma); }
bool CNmeaPhinsSTDSPD::GetSpeedSigma2(float& sigma) const { return GetField(kSecond, m_values[1], sigma); }
bool CNmeaPhinsSTDSPD::GetSpeedSigma3(float& sigma) const { return GetField(kThird, m_values[2], sigma); }

bool CNmeaPhinsSTDHRP::GetHeadingSigma(float& degrees) const { return GetField(kFirst, m_values[0], degrees); }
bool CNmeaPhinsSTDHRP::GetRollSigma(float& degrees) const { return GetField(kSecond, m_values[1], degrees); }
bool CNmeaPhinsSTDHRP::GetPitchSigma(float& degrees) const { return GetField(kThird, m_values[2], degrees); }

// ---- status ----------------------------------------------------------------------

int CNmeaPhinsSTATUS::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    f.Next();
    // The result is ignored, so the 1 returned says that the checksum held, not that a new word
    // was read.
    f.ReadHex(m_statusWord);
    return 1;
}
