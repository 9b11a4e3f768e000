/*
 * Checks how latitudes and longitudes are written as text in numbered formats, read back, split
 * into degree, minute and second records, and validated. Expected texts for two positions fix the
 * layouts, and random values then show that parsing undoes formatting to within the printed
 * precision. The other tests cover refused input, the carry of seconds near 60, range limits, and
 * the format list of a combo box, recorded by a small class in place of a real control.
 */
#include "foundation/geometry/LatLonFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

// Keeps texts and item data as pairs in insertion order, so the filled list can be checked without
// a window.
class RecordingCombo : public Orv::Platform::IComboBox {
public:
    void ResetContent() override { entries.clear(); }
    int AddString(const std::string& text) override
    {
        // -1 marks an entry whose item data was not set; the tests expect format numbers from 0
        // up.
        entries.emplace_back(text, -1);
        return static_cast<int>(entries.size()) - 1;
    }
    bool SetItemData(int index, std::intptr_t data) override
    {
        if (index < 0 || index >= static_cast<int>(entries.size())) return false;
        entries[static_cast<std::size_t>(index)].second = data;
        return true;
    }
    std::vector<std::pair<std::string, std::intptr_t>> entries;
};

// Half a unit of the last printed digit, in degrees, per format and precision.
double HalfLastDigit(int type, bool high)
{
    // The divisions by 3600 and 60 turn seconds and minutes into degrees: three decimals of a
    // second give 0.0005 / 3600 = 1.4e-7 degrees.
    auto secs = [](int decimals) { return 0.5 * std::pow(10.0, -decimals) / 3600.0; };
    auto mins = [](int decimals) { return 0.5 * std::pow(10.0, -decimals) / 60.0; };
    auto degs = [](int decimals) { return 0.5 * std::pow(10.0, -decimals); };
    switch (type) {
    case 0: case 8: case 10: return secs(high ? 5 : 3);
    case 1: case 9: return mins(high ? 7 : 5);
    case 2: return degs(high ? 9 : 7);
    // Format 4 prints one decimal at both precisions, so high plays no part.
    case 4: return secs(1);
    case 5: case 11: return secs(high ? 7 : 5);
    case 6: return mins(high ? 9 : 7);
    case 7: return degs(high ? 11 : 9);
    default: return 1.0;
    }
}

}  // namespace

// Latitude 52.5125 (52° 30' 45" N) and longitude -4.5 (4° 30' W) in every
// format; the texts are worked out from the printf formats by hand.
TEST(LatLonFormats, EveryFormatAsOneTable)
{
    struct Row { int type; double value; bool latitude; bool high; const char* text; };
    // 0.5125 * 60 = 30.75 minutes and 0.75 * 60 = 45 seconds give the first rows. Format 3 runs
    // the fields together with leading zeros and three degree digits for both kinds, and format 14
    // writes radians: 52.5125 * pi / 180 = 0.91651602. The unknown formats 15 and -1 must give an
    // empty text.
    const Row rows[] = {
        {0, 52.5125, true, false, "52;30;45.000 N"},
        {0, 52.5125, true, true, "52;30;45.00000 N"},
        {0, -4.5, false, false, "  4;30;00.000 W"},
        {1, 52.5125, true, false, "52;30.75000 N"},
        {1, 52.5125, true, true, "52;30.7500000 N"},
        {1, -4.5, false, true, "  4;30.0000000 W"},
        {2, 52.5125, true, false, " 52.5125000"},
        {2, 52.5125, true, true, " 52.512500000"},
        {2, -4.5, false, false, "  -4.5000000"},
        {3, 52.5125, true, false, "0523045.000N"},
        {3, -4.5, false, true, "0043000.000W"},
        {4, 52.5125, true, false, "52;30;45.0 N"},
        {4, 52.99999, true, false, "53;00;00.0 N"},  // 59.964 s reach the limit 59.95 and carry
        {4, -4.5, false, true, "  4;30;00.0 W"},
        {5, 52.5125, true, false, "52;30;45.00000 N"},
        {5, 52.5125, true, true, "52;30;45.0000000 N"},
        {6, 52.5125, true, false, "52;30.7500000 N"},
        {6, 52.5125, true, true, "52;30.750000000 N"},
        {7, 52.5125, true, false, " 52.512500000"},
        {7, 52.5125, true, true, " 52.51250000000"},
        {7, -4.5, false, true, "  -4.50000000000"},
        {8, 52.5125, true, false, "+52;30;45.000"},
        {8, 52.5125, true, true, "+52;30;45.00000"},
        {8, -4.5, false, false, "  -4;30;00.000"},
        {9, 52.5125, true, false, "+52;30.75000"},
        {9, -4.5, false, true, "  -4;30.0000000"},
        {10, 52.5125, true, false, "52;30;45.000N"},
        {10, 52.5125, true, true, "52;30;45.00000N"},
        {10, -4.5, false, false, "004;30;00.000W"},
        {11, 52.5125, true, false, "+52;30;45.00000"},
        {11, -4.5, false, true, "  -4;30;00.0000000"},
        {12, 52.5125, true, false, "5230.750000,N"},
        {12, -4.5, false, false, "  430.000000,W"},
        {13, 52.5125, true, false, "52 30.7500N"},
        {13, -4.5, false, true, "  4 30.0000W"},
        {14, 52.5125, true, false, " 0.9165160235"},
        {14, 52.5125, true, true, " 0.916516023454"},
        {14, -4.5, false, false, "-0.0785398163"},
        {15, 52.5125, true, false, ""},
        {-1, 52.5125, true, false, ""},
    };
    for (const auto& r : rows) {
        // Old content shows whether the text is replaced, above all for unknown formats, where it
        // must end up empty.
        std::string text = "stale";
        FormatDegrees(text, r.type, r.value, r.latitude, r.high);
        EXPECT_EQ(text, r.text) << "type " << r.type << " value " << r.value << " high " << r.high;

        // Types 3 and 12 to 14 are written only.
        if (r.type >= 0 && r.type <= 11 && r.type != 3) {
            double back = 0.0;
            EXPECT_EQ(ParseDegrees(text, back), 1) << "type " << r.type << " text " << text;
            // 2e-5 covers the coarsest case, format 4: half of 0.1 seconds is 1.4e-5 degrees, and
            // 52.99999 read back as 53 is off by 1e-5.
            EXPECT_NEAR(back, r.value, 2e-5) << "type " << r.type;
        }
    }
}

TEST(LatLonFormats, ParseOfFormatGivesTheValueBack)
{
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> latitudes(-90.0, 90.0), longitudes(-180.0, 180.0);
    for (int type : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}) {
        for (bool high : {false, true}) {
            // Half the last digit, plus the single-precision seconds of the record.
            const double tolerance = HalfLastDigit(type, high) + 3e-9;
            for (int i = 0; i < 400; ++i) {
                // Alternates the kind so that both field widths and both pairs of letters are read
                // back.
                const bool latitude = i % 2 == 0;
                const double value = latitude ? latitudes(random) : longitudes(random);
                std::string text;
                FormatDegrees(text, type, value, latitude, high);
                double back = 0.0;
                ASSERT_EQ(ParseDegrees(text, back), 1) << "type " << type << " text " << text;
                // The fixed 3e-9 matters for the finest formats: format 7 at high precision rounds
                // by just 5e-12 degrees, while a float just below 60 seconds can be off by 1.9e-6
                // seconds, or 5e-10 degrees.
                ASSERT_NEAR(back, value, tolerance) << "type " << type << " high " << high << " text " << text;
            }
        }
    }
}

TEST(LatLonFormats, ParseDegreesForms)
{
    struct Case { const char* text; int ok; double degrees; };
    // 45 + 30/60 + 36/3600 = 45.51. A minus sign and the letter S both turn the sign, so together
    // they cancel. Blanks around fields are accepted; an empty field, a negative minute, a fourth
    // field, or a fraction in the degrees when minutes follow is refused.
    const Case cases[] = {
        {"45;30;36 S", 1, -45.51},
        {"-45;30;36 S", 1, 45.51},
        {"  10;30e ", 1, 10.5},  // the letter is not checked against the kind
        {"10.25", 1, 10.25},
        {"+10;15", 1, 10.25},
        {"10; 30 ;36", 1, 10.51},
        {"12;60;x", 0, 0.0},
        {"12.5;30", 0, 0.0},     // integer degrees expected
        {"12;-3;0", 0, 0.0},
        {"1;2;3;4", 0, 0.0},
        {"", 0, 0.0},
        {"N", 0, 0.0},
        {"5230.750000,N", 0, 0.0},
        {"inf", 0, 0.0},
        {"10;;5", 0, 0.0},
    };
    for (const auto& c : cases) {
        // 99 is no expected result, so it shows that refused text sets the output to 0 rather than
        // leaving it alone.
        double degrees = 99.0;
        EXPECT_EQ(ParseDegrees(c.text, degrees), c.ok) << c.text;
        EXPECT_NEAR(degrees, c.degrees, 1e-12) << c.text;
    }
}

TEST(LatLonFormats, RecordsSplitsAndCarry)
{
    sDmsAngle a;
    // The text carries no letter, so the hemisphere comes from the kind: false is a longitude, and
    // a positive one gets E.
    ASSERT_EQ(ParseDms("10.5", a, false), 1);
    EXPECT_EQ(a.degrees, 10);
    EXPECT_EQ(a.minutes, 30);
    EXPECT_FLOAT_EQ(a.seconds, 0.0F);
    EXPECT_EQ(a.hemisphere, 'E');
    // On failure the degrees are cleared, yet the hemisphere is set to the positive letter of the
    // kind.
    EXPECT_EQ(ParseDms("x", a, true), 0);
    EXPECT_EQ(a.degrees, 0);
    EXPECT_EQ(a.hemisphere, 'N');

    // This is 3.6e-7 seconds short of 11 degrees. The seconds are close enough to 60 to carry into
    // the minutes, which reach 60 and carry into the degrees.
    EXPECT_EQ(DegreesToDms(10.9999999999, true, a, kDmsRecordCarryLimit), 'N');
    EXPECT_EQ(a.degrees, 11);
    EXPECT_EQ(a.minutes, 0);
    EXPECT_EQ(a.seconds, 0.0F);
    // The whole degrees are 0 here, so the sign survives in the hemisphere letter alone.
    EXPECT_EQ(DegreesToDms(-0.5, false, a, kDmsRecordCarryLimit), 'W');
    EXPECT_NEAR(DmsToDegrees(a), -0.5, 1e-12);

    int deg = 0, min = 0;
    float sec = 0;
    char h = 0;
    // The same value as above stays at 10 degrees 59 minutes, so code that needs the carry has to
    // use DegreesToDms.
    EXPECT_EQ(SplitDms(10.9999999999, true, deg, min, sec, h), 'N');
    EXPECT_EQ(deg, 10);
    EXPECT_EQ(min, 59);  // no carry
    EXPECT_EQ(SplitDms(-1.0, true, deg, min, sec, h), 'S');

    sDmsAngle s{45, 30, 36.0F, 's', {}};
    EXPECT_NEAR(DmsToDegrees(s), -45.51, 1e-9);
    EXPECT_NEAR(DmsToSignedDegrees(s), -45.51, 1e-9);
    EXPECT_NEAR(DmsToRadians(s), -45.51 * kDegreesToRadians, 1e-12);
    EXPECT_NEAR(DmsPartsToDegrees(45, 30, 36.0F, 'N'), 45.51, 1e-9);
    EXPECT_NEAR(DmsPartsToRadians(45, 30, 36, '-'), -45.51 * kDegreesToRadians, 1e-12);
    EXPECT_NEAR(DmsPartsToRadians(45, 30, 36, '+'), 45.51 * kDegreesToRadians, 1e-12);

    std::string text;
    FormatDmsAuto(text, 0, s, false);  // 's' selects the latitude format
    EXPECT_EQ(text, "45;30;36.000 s");
    // E selects the longitude layout, whose degree field is one wider, hence the leading blank.
    FormatDmsAuto(text, 0, sDmsAngle{45, 30, 36.0F, 'E', {}}, false);
    EXPECT_EQ(text, " 45;30;36.000 E");
    FormatDms(text, 15, s, true, false);
    EXPECT_EQ(text, "");
}

TEST(LatLonFormats, FreeTextAndChecks)
{
    // The letter may stand before or after the numbers: 12 + 30/60 = 12.5, made negative by W.
    EXPECT_NEAR(ParseDmsTextToDegrees("W 12 30 00"), -12.5, 1e-12);
    EXPECT_NEAR(ParseDmsTextToDegrees("12 30 36 N"), 12.51, 1e-12);
    EXPECT_NEAR(ParseDmsTextToDegrees("12d30m36s N"), -12.51, 1e-12);  // the first sign letter is the s of 36s
    EXPECT_NEAR(ParseDmsTextToDegrees("-7.5"), -7.5, 1e-12);
    // Text without a number and a null pointer both give 0, so a caller cannot tell them from a
    // real zero.
    EXPECT_NEAR(ParseDmsTextToDegrees("no digits"), 0.0, 1e-12);
    EXPECT_NEAR(ParseDmsTextToDegrees(nullptr), 0.0, 1e-12);
    EXPECT_NEAR(ParseDmsTextToRadians("S 90"), -90.0 * kDegreesToRadians, 1e-15);

    // The letter must fit the kind, in upper or lower case. The limit itself is valid, one second
    // past it is not.
    EXPECT_EQ(IsValidLatitudeDms(sDmsAngle{10, 0, 0.0F, 'E', {}}), 0);
    EXPECT_EQ(IsValidLatitudeDms(sDmsAngle{90, 0, 0.0F, 's', {}}), 1);
    EXPECT_EQ(IsValidLatitudeDms(sDmsAngle{90, 0, 1.0F, 'N', {}}), 0);
    EXPECT_EQ(IsValidLongitudeDms(sDmsAngle{180, 0, 0.0F, 'w', {}}), 1);
    EXPECT_EQ(IsValidLongitudeDms(sDmsAngle{10, 0, 0.0F, 'N', {}}), 0);
    EXPECT_EQ(IsLatitudeInRange(-90.0), 1);
    EXPECT_EQ(IsLatitudeInRange(90.0001), 0);
    EXPECT_EQ(IsLongitudeInRange(-180.0), 1);
    EXPECT_EQ(IsLongitudeInRange(180.5), 0);
    EXPECT_EQ(IsValidDateRecord(sDateRecord{1980, 1, 1}), 1);
    EXPECT_EQ(IsValidDateRecord(sDateRecord{1979, 12, 31}), 0);
    EXPECT_EQ(IsValidDateRecord(sDateRecord{2024, 13, 1}), 0);
    EXPECT_EQ(IsValidDateRecord(sDateRecord{2024, 2, 0}), 0);
}

TEST(LatLonFormats, DescriptionsAndComboList)
{
    std::string text;
    GetDmsFormatLabel(text, 5, true, true);
    EXPECT_EQ(text, "dd;mm;ss.sssssss H");
    GetDmsFormatMask(text, 12, false, false);
    EXPECT_EQ(text, "#####.######,E");
    // The field of ten holds two digits, the point and seven decimals, as in 30.0000000.
    GetDmsFormatPrintf(text, 9, false, true);
    EXPECT_EQ(text, "%+4d;%010.7lf");
    GetDmsFormatLabel(text, 15, true, true);
    EXPECT_EQ(text, "");

    RecordingCombo combo;
    // Filling must first empty the list, or the size below would be 4.
    combo.AddString("stale");
    FillDmsFormatCombo(combo, 0);
    ASSERT_EQ(combo.entries.size(), 3u);
    EXPECT_EQ(combo.entries[0], (std::pair<std::string, std::intptr_t>{"ddd;mm;ss.sss H", 0}));
    EXPECT_EQ(combo.entries[2], (std::pair<std::string, std::intptr_t>{"+ddd.ddddddd", 2}));
    FillDmsFormatCombo(combo, 1);
    ASSERT_EQ(combo.entries.size(), 6u);
    // In mode 1 the formats 5, 6 and 7 come just before their shorter counterparts 0, 1 and 2. A
    // list position is thus not a format number; the item data has to be read.
    const std::intptr_t order[] = {5, 0, 6, 1, 7, 2};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(combo.entries[i].second, order[i]);
    EXPECT_EQ(combo.entries[0].first, "ddd;mm;ss.sssss H");
    FillDmsFormatCombo(combo, 2);
    EXPECT_EQ(combo.entries[0].first, "ddd;mm;ss.sssssss H");
}
