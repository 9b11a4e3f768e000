/*
 * Picks four numbers out of a longer sentence by position, each with its own presence bit.
 */
#include "nmea/NmeaVNYCM.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaVNYCM, CNmeaBase)

int CNmeaVNYCM::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    // The length is tested first, so a short field never reaches m_firstValue: "-12.3" has five
    // characters and is passed over, "-012.3" has six and is read.
    if (f.Length() > 5 && f.ReadDouble(m_firstValue)) SetField(kFirstValue);
    f.Next();
    if (f.ReadDouble(m_secondValue)) SetField(kSecondValue);
    f.Next();
    if (f.ReadDouble(m_thirdValue)) SetField(kThirdValue);
    // Ten steps from field 3 end on field 13; changing either bound moves the fourth value to
    // another field.
    for (int field = 4; field <= 13; ++field) f.Next();
    if (f.ReadDouble(m_fourthValue)) SetField(kFourthValue);
    return 1;
}

bool CNmeaVNYCM::GetFirstValue(double& value) const { return GetField(kFirstValue, m_firstValue, value); }
bool CNmeaVNYCM::GetSecondValue(double& value) const { return GetField(kSecondValue, m_secondValue, value); }
bool CNmeaVNYCM::GetThirdValue(double& value) const { return GetField(kThirdValue, m_thirdValue, value); }
bool CNmeaVNYCM::GetFourthValue(double& value) const { return GetField(kFourthValue, m_fourthValue, value); }
