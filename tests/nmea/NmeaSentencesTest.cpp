// The sentence class contract and the position and time sentences.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nmea/NmeaGGA.h"
#include "nmea/NmeaGLL.h"
#include "nmea/NmeaGNS.h"
#include "nmea/NmeaGST.h"
#include "nmea/NmeaRMC.h"
#include "nmea/NmeaZDA.h"
#include "tests/nmea/NmeaContract.h"
#include "tests/nmea/NmeaTestUtil.h"

using NmeaTest::ContractCase;
using NmeaTest::DecodeInto;
using NmeaTest::Framed;
using NmeaTest::NmeaContract;

namespace {

// Runs once per ContractCase, also for the cases instantiated in NmeaTargetTest.cpp, so a change
// here binds the target classes too. One object goes through the whole sequence, because most
// checks are about what an earlier decode leaves behind: flags must follow the last sentence, not
// pile up.
TEST_P(NmeaContract, DecodeChecksumEmptyFieldsClearFlagsAndClassRecord) {
    const ContractCase& c = GetParam();
    auto object = c.make();

    EXPECT_EQ(DecodeInto(*object, c.full), 1);
    EXPECT_EQ(object->GetFieldFlags(), c.fullFlags);

    // A wrong checksum rejects the sentence and clears what an earlier one set.
    CNmea0183 bad(true);
    bad.SetSentence(c.full + "*00\r\n");
    // Should a case's text happen to have the checksum 00, the rejection below would prove
    // nothing, so the test stops here instead.
    ASSERT_FALSE(bad.IsChecksumValid());
    EXPECT_EQ(object->Decode(bad), 0);
    EXPECT_EQ(object->GetFieldFlags(), 0u);

    // The rejected decode left no flags, so the full sentence is read again to give the empty one
    // bits to clear.
    EXPECT_EQ(DecodeInto(*object, c.full), 1);
    // The result depends on the class: GST returns 0 for a sentence of empty fields, the other
    // classes listed here return 1. The flags are compared either way.
    EXPECT_EQ(DecodeInto(*object, c.empty), c.emptyResult);
    EXPECT_EQ(object->GetFieldFlags(), c.emptyFlags);

    // Bits are set once more, otherwise ClearFlags would have nothing to clear and the check would
    // pass without it working.
    EXPECT_EQ(DecodeInto(*object, c.full), 1);
    object->ClearFlags();
    EXPECT_EQ(object->GetFieldFlags(), 0u);
    EXPECT_EQ(object->GetText(), "");

    // With checking off the same wrong checksum decodes.
    CNmea0183 unchecked(false);
    // ClearFlags has just emptied the object, so the full mask checked below can come only from
    // this decode.
    unchecked.SetSentence(c.full + "*00\r\n");
    EXPECT_EQ(object->Decode(unchecked), 1);
    EXPECT_EQ(object->GetFieldFlags(), c.fullFlags);

    // The class record has no create function, so an object cannot be made through it; the cases
    // build theirs with make instead. The parent must be CNmeaBase itself, and CNmea0183, which
    // holds the sentence, must not count as an ancestor.
    const auto* cls = object->GetRuntimeClass();
    EXPECT_STREQ(cls->className, c.className);
    EXPECT_EQ(cls->schema, 0xFFFFu);
    EXPECT_EQ(cls->createObject, nullptr);
    EXPECT_EQ(cls->baseClass, CNmeaBase::GetThisClass());
    EXPECT_TRUE(object->IsKindOf(CNmeaBase::GetThisClass()));
    EXPECT_FALSE(object->IsKindOf(CNmea0183::GetThisClass()));
}

// A row gives the name, the factory, the class name, a full sentence with its mask, and an empty
// sentence with its result. The sentences carry no checksum, since the test appends its own
// ending. The mask has one bit per value, not per comma: GGA fills fourteen fields but sets ten
// bits (0x3FF), because hemispheres and units belong to the value before them. A class that gains
// a value needs a wider mask here.
INSTANTIATE_TEST_SUITE_P(
    AllClasses, NmeaContract,
    ::testing::Values(
        ContractCase{"GGA", [] { return std::make_unique<CNmeaGGA>(); }, "CNmeaGGA",
                     "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,2.5,0031", 0x3FF,
                     "$GPGGA,,,,,,,,,,,,,,", 1},
        ContractCase{"GLL", [] { return std::make_unique<CNmeaGLL>(); }, "CNmeaGLL",
                     "$GPGLL,4916.45,N,12311.12,W,225444,A,D", 0x1F, "$GPGLL,,,,,,,", 1},
        ContractCase{"GNS", [] { return std::make_unique<CNmeaGNS>(); }, "CNmeaGNS",
                     "$GNGNS,112257.00,3844.24011,N,00908.43828,W,AAN,12,0.8,120.5,45.2,1.5,0123,S", 0x7FF,
                     "$GNGNS,,,,,,,,,,,,,", 1},
        ContractCase{"GST", [] { return std::make_unique<CNmeaGST>(); }, "CNmeaGST",
                     "$GPGST,172814.0,0.006,0.023,0.020,273.6,0.023,0.020,0.031", 0xFF, "$GPGST,,,,,,,,", 0},
        ContractCase{"RMC", [] { return std::make_unique<CNmeaRMC>(); }, "CNmeaRMC",
                     "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,A", 0x1FF,
                     "$GPRMC,,,,,,,,,,,,", 1},
        ContractCase{"ZDA", [] { return std::make_unique<CNmeaZDA>(); }, "CNmeaZDA",
                     "$GPZDA,201530.00,04,07,2002,-05,00", 0x3F, "$GPZDA,,,,,,", 1}),
    NmeaTest::ContractCaseName);

// Plain TEST and TEST_P can share this suite name because the parameterised tests are registered
// with the instantiation prefix, as AllClasses/NmeaContract. The same object decodes a sentence
// with HDOP and then one without, so a stale 0.9 would show up.
TEST(NmeaContract, EmptyFieldLeavesGetterFalseAndOutputUntouched) {
    CNmeaGGA gga;
    ASSERT_EQ(DecodeInto(gga, "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 1);
    double hdop = 0;
    ASSERT_TRUE(gga.GetHdop(hdop));
    EXPECT_DOUBLE_EQ(hdop, 0.9);
    ASSERT_EQ(DecodeInto(gga, "$GPGGA,123519,4807.038,N,01131.000,E,1,08,,545.4,M,46.9,M,,"), 1);
    // A value no sentence here contains, so any write by the failing getter would be seen.
    hdop = -7;
    EXPECT_FALSE(gga.GetHdop(hdop));
    EXPECT_EQ(hdop, -7);
    int satellites = 0;
    EXPECT_TRUE(gga.GetSatellites(satellites)) << "the fields after the empty one are still read";
    EXPECT_EQ(satellites, 8);
}

// ---- GGA ---------------------------------------------------------------------

TEST(NmeaGGA, FullSentenceValues) {
    // South, west and a negative altitude are used together so that a lost sign shows in three
    // places.
    CNmeaGGA gga;
    ASSERT_EQ(DecodeInto(gga, "$GPGGA,123519.25,4807.038,S,01131.000,W,4,08,0.9,-545.4,M,46.9,M,2.5,0031"), 1);
    int h = 0, m = 0, quality = 0, satellites = 0, station = 0;
    double s = 0, lat = 0, lon = 0, hdop = 0, alt = 0, sep = 0, age = 0, height = 0;
    ASSERT_TRUE(gga.GetTime(h, m, s));
    EXPECT_EQ(h, 12);
    EXPECT_EQ(m, 35);
    EXPECT_DOUBLE_EQ(s, 19.25);
    ASSERT_TRUE(gga.GetLatitude(lat));
    // The field packs degrees and minutes: 4807.038 is 48 degrees and 7.038 minutes, so 48.1173,
    // negated for S.
    EXPECT_NEAR(lat, -(48 + 7.038 / 60), 1e-12);
    ASSERT_TRUE(gga.GetLongitude(lon));
    // Longitude has three degree digits, so 01131.000 splits into 011 and 31.000. Splitting after
    // two digits, as for latitude, would give 1 degree.
    EXPECT_NEAR(lon, -(11 + 31.0 / 60), 1e-12);
    ASSERT_TRUE(gga.GetQuality(quality));
    EXPECT_EQ(quality, 4);
    ASSERT_TRUE(gga.GetSatellites(satellites));
    EXPECT_EQ(satellites, 8);
    ASSERT_TRUE(gga.GetHdop(hdop));
    EXPECT_DOUBLE_EQ(hdop, 0.9);
    ASSERT_TRUE(gga.GetAltitude(alt));
    EXPECT_DOUBLE_EQ(alt, -545.4);
    ASSERT_TRUE(gga.GetGeoidSeparation(sep));
    EXPECT_DOUBLE_EQ(sep, 46.9);
    ASSERT_TRUE(gga.GetDifferentialAge(age));
    EXPECT_DOUBLE_EQ(age, 2.5);
    ASSERT_TRUE(gga.GetStationId(station));
    // The leading zeros do not make the number octal: 0031 is 31, not 25.
    EXPECT_EQ(station, 31);
    // Ellipsoid height has no field of its own. It is the altitude plus the geoid separation, here
    // -545.4 + 46.9 = -498.5.
    ASSERT_TRUE(gga.GetEllipsoidHeight(height));
    EXPECT_DOUBLE_EQ(height, -545.4 + 46.9);
}

// A missing separation counts as zero in the sum, so the height is still reported as 545.4 while
// GetGeoidSeparation returns false. A caller who must know whether the height was corrected has to
// ask for the separation as well.
TEST(NmeaGGA, EmptyGeoidSeparationGivesAltitudeAsEllipsoidHeight) {
    CNmeaGGA gga;
    ASSERT_EQ(DecodeInto(gga, "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,M,,"), 1);
    double alt = 0, height = 0, sep = 0;
    EXPECT_TRUE(gga.GetAltitude(alt));
    EXPECT_TRUE(gga.GetEllipsoidHeight(height));
    EXPECT_DOUBLE_EQ(height, 545.4);
    EXPECT_FALSE(gga.GetGeoidSeparation(sep));
}

// The altitude counts only with the exact unit M, and an empty unit is refused like a wrong one.
// The ellipsoid height falls with it, since it is built on the altitude, but the separation has
// its own bit and survives.
TEST(NmeaGGA, AltitudeUnitMustBeUpperCaseM) {
    for (const char* unit : {"m", "", "F"}) {
        CNmeaGGA gga;
        ASSERT_EQ(DecodeInto(gga, std::string("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,") + unit +
                                      ",46.9,M,,"),
                  1);
        double alt = 0, height = 0, sep = 0;
        EXPECT_FALSE(gga.GetAltitude(alt)) << "unit '" << unit << "'";
        EXPECT_FALSE(gga.GetEllipsoidHeight(height));
        EXPECT_TRUE(gga.GetGeoidSeparation(sep)) << "the walk goes on after the altitude";
    }
}

// GGA refuses the time 12345 without rejecting the sentence, whereas GST reads the same text as
// 12:34:05. The getter must leave its outputs at -1.
TEST(NmeaGGA, FiveCharacterTimeIsNotATime) {
    CNmeaGGA gga;
    ASSERT_EQ(DecodeInto(gga, "$GPGGA,12345,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 1);
    int h = -1, m = -1;
    double s = -1, lat = 0;
    EXPECT_FALSE(gga.GetTime(h, m, s));
    EXPECT_EQ(h, -1);
    EXPECT_TRUE(gga.GetLatitude(lat));
    // The first eight values make 0xFF and the time is bit 0x1, which leaves 0xFE. The
    // differential age and the station are empty here, so their bits are not expected.
    EXPECT_EQ(gga.GetFieldFlags(), 0xFFu - 0x1u);
}

// The letter only decides the sign, and an unknown one does not make the coordinate invalid. The
// input stays the same throughout: 4807.038 gives 48.1173 and 01130.000 gives 11.5.
TEST(NmeaGGA, HemisphereLetters) {
    struct Case {
        const char* lat;
        const char* lon;
        double latitude, longitude;
    };
    const Case cases[] = {
        {"N", "E", 48.1173, 11.5},
        {"", "", 48.1173, 11.5},     // an empty hemisphere field is taken as north and east
        {"s", "w", -48.1173, -11.5},  // lower-case letters count
        {"X", "S", 48.1173, 11.5},   // only 'S' turns a latitude, only 'W' a longitude
    };
    for (const Case& c : cases) {
        CNmeaGGA gga;
        // The sentence stops after the satellites. Reading them at the end of the loop shows that
        // an odd hemisphere letter does not upset the fields behind it.
        ASSERT_EQ(DecodeInto(gga, std::string("$GPGGA,123519,4807.038,") + c.lat + ",01130.000," + c.lon + ",1,08"), 1);
        double lat = 0, lon = 0;
        ASSERT_TRUE(gga.GetLatitude(lat));
        ASSERT_TRUE(gga.GetLongitude(lon));
        EXPECT_NEAR(lat, c.latitude, 1e-12) << c.lat;
        EXPECT_NEAR(lon, c.longitude, 1e-12) << c.lon;
        int satellites = 0;
        EXPECT_TRUE(gga.GetSatellites(satellites));
    }
}

TEST(NmeaGGA, TruncatedSentenceLeavesLaterFieldsUnset) {
    // The sentence ends after the latitude's hemisphere. Field 1 must not be
    // read again as the quality, nor field 2 as the satellites.
    CNmeaGGA gga;
    CNmea0183 sentence(true);
    // The sentence has no checksum at all, although checking is on. It still decodes with result
    // 1, unlike one whose checksum is wrong.
    sentence.SetSentence("$GPGGA,123519,4807.038,N\r\n");
    ASSERT_EQ(gga.Decode(sentence), 1);
    EXPECT_EQ(gga.GetFieldFlags(), CNmeaGGA::kTime | CNmeaGGA::kLatitude);
    int quality = -1, satellites = -1;
    EXPECT_FALSE(gga.GetQuality(quality));
    EXPECT_FALSE(gga.GetSatellites(satellites));

    CNmeaRMC rmc;
    // Here the sentence ends right after the longitude's number. An absent hemisphere field leaves
    // the longitude unset, while an empty one would be taken as east.
    sentence.SetSentence("$GPRMC,123519,A,4807.038,N,01131.000\r\n");
    ASSERT_EQ(rmc.Decode(sentence), 1);
    EXPECT_EQ(rmc.GetFieldFlags(), CNmeaRMC::kTime | CNmeaRMC::kStatus | CNmeaRMC::kLatitude);
}

// A result of 1 means that the sentence was accepted, not that its values were read: five fields
// fail here and the decode still succeeds. Callers have to look at the flags or at the getters'
// results.
TEST(NmeaGGA, UnreadableFieldsStayUnset) {
    CNmeaGGA gga;
    ASSERT_EQ(DecodeInto(gga, "$GPGGA,12:35:19,48,N,abc,E,x,8.5,-,545.4,M,46.9,M,,12a"), 1);
    // The time does not read ("12", then ":3"), the latitude lacks its minutes,
    // the longitude is no number, nor the quality and the HDOP. "%d" takes the
    // leading digits of "8.5" and "12a".
    EXPECT_EQ(gga.GetFieldFlags(), CNmeaGGA::kSatellites | CNmeaGGA::kAltitude | CNmeaGGA::kGeoidSeparation |
                                       CNmeaGGA::kStationId);
    int satellites = 0, station = 0;
    ASSERT_TRUE(gga.GetSatellites(satellites));
    EXPECT_EQ(satellites, 8);
    ASSERT_TRUE(gga.GetStationId(station));
    EXPECT_EQ(station, 12);
}

// Six fields hold such forms and their bits must be clear, leaving four. The quality shows why
// refusing matters: reading 0x4 as 0 would report a plausible quality that was never sent.
TEST(NmeaGGA, NumbersThatAreNotDecimalStayUnset) {
    CNmeaGGA gga;
    ASSERT_EQ(DecodeInto(gga, "$GPGGA,123519,4807.038,N,01131.000,E,0x4,08,nan,inf,M,-infinity,M,0x1p3,0x12"), 1);
    // Where "%lf" and "%d" would take a hexadecimal form, NaN or an infinity
    // (or the 0 of "0x4"), the field holds no number.
    EXPECT_EQ(gga.GetFieldFlags(), CNmeaGGA::kTime | CNmeaGGA::kLatitude | CNmeaGGA::kLongitude |
                                       CNmeaGGA::kSatellites);
}

// ---- GLL ---------------------------------------------------------------------

TEST(NmeaGLL, Values) {
    CNmeaGLL gll;
    ASSERT_EQ(DecodeInto(gll, "$GPGLL,4916.45,N,12311.12,W,225444,A,D"), 1);
    double lat = 0, lon = 0, s = 0;
    int h = 0, m = 0;
    char status = 0, mode = 0;
    ASSERT_TRUE(gll.GetLatitude(lat));
    EXPECT_NEAR(lat, 49 + 16.45 / 60, 1e-12);
    ASSERT_TRUE(gll.GetLongitude(lon));
    EXPECT_NEAR(lon, -(123 + 11.12 / 60), 1e-12);
    ASSERT_TRUE(gll.GetTime(h, m, s));
    // Hour and minute are packed into one number, 22 * 10000 + 54 * 100 = 225400, so a swap of the
    // two would fail the check.
    EXPECT_EQ(h * 10000 + m * 100, 225400);
    EXPECT_DOUBLE_EQ(s, 44);
    ASSERT_TRUE(gll.GetStatus(status));
    EXPECT_EQ(status, 'A');
    ASSERT_TRUE(gll.GetMode(mode));
    EXPECT_EQ(mode, 'D');
}

// ---- GNS ---------------------------------------------------------------------

TEST(NmeaGNS, ModeSlotsAndCombinedMode) {
    // The expected slots give the letter codes: N 0, A 1, D 2, P 3, R 4, F 5 and E 6. The combined
    // mode is a ranking and not the largest code: FRA has 5, 4 and 1 but yields 4, and EAN has 6,
    // 1 and 0 but yields 1.
    struct Case {
        const char* modes;
        int slot0, slot1, slot2;
        bool combinedValid;
        int combined;
    };
    const Case cases[] = {
        {"AN", 1, 0, 0, true, 1},
        {"NNN", 0, 0, 0, false, -1},
        {"ADR", 1, 2, 4, true, 4},
        {"FRA", 5, 4, 1, true, 4},
        {"DDD", 2, 2, 2, true, 2},
        {"NNF", 0, 0, 5, true, 5},
        {"EAN", 6, 1, 0, true, 1},
        {"RFPDA", 4, 5, 3, true, 4},  // characters after the third are ignored
    };
    for (const Case& c : cases) {
        CNmeaGNS gns;
        ASSERT_EQ(DecodeInto(gns, std::string("$GNGNS,112257.00,3844.24011,N,00908.43828,W,") + c.modes +
                                      ",12,0.8,120.5,45.2,,,S"),
                  1);
        int q = -9;
        ASSERT_TRUE(gns.GetMode(0, q));
        EXPECT_EQ(q, c.slot0) << c.modes;
        ASSERT_TRUE(gns.GetMode(1, q));
        EXPECT_EQ(q, c.slot1) << c.modes;
        // An indicator of two letters, as in AN, still has a readable third slot, which holds 0.
        ASSERT_TRUE(gns.GetMode(2, q));
        EXPECT_EQ(q, c.slot2) << c.modes;
        // Slots run from 0 to 2, and an index outside that range is refused even though the mode
        // field was read.
        EXPECT_FALSE(gns.GetMode(3, q));
        EXPECT_FALSE(gns.GetMode(-1, q));
        int combined = -9;
        // With NNN no slot has a mode, so the getter returns false. It still writes -1 over the
        // -9, unlike the getters that leave their output alone on failure.
        EXPECT_EQ(gns.GetCombinedMode(combined), c.combinedValid) << c.modes;
        EXPECT_EQ(combined, c.combined) << c.modes;
    }
}

// The first sentence gives the slots 1, 1, 4 and a combined 4. The second must give 1, 0, 0 and a
// combined 1; a slot left at 4 would win the ranking and report a mode that no system has any
// more.
TEST(NmeaGNS, ShortModeIndicatorClearsTheSlotsOfEarlierSentences) {
    // A system that has fallen out of the indicator must not keep its earlier
    // RTK mode and win the combined mode.
    CNmeaGNS gns;
    ASSERT_EQ(DecodeInto(gns, "$GNGNS,112257.00,3844.24011,N,00908.43828,W,AAR,12"), 1);
    int combined = 0;
    ASSERT_TRUE(gns.GetCombinedMode(combined));
    EXPECT_EQ(combined, 4);
    ASSERT_EQ(DecodeInto(gns, "$GNGNS,112258.00,3844.24011,N,00908.43828,W,AN,12"), 1);
    int slot2 = -1;
    ASSERT_TRUE(gns.GetMode(2, slot2));
    EXPECT_EQ(slot2, 0);
    ASSERT_TRUE(gns.GetCombinedMode(combined));
    EXPECT_EQ(combined, 1);
    // Without a mode field there is no mode at all.
    ASSERT_EQ(DecodeInto(gns, "$GNGNS,112258.00,3844.24011,N,00908.43828,W,,12"), 1);
    // An empty mode field differs from a short one: the mode bit is clear, so even slot 0 is
    // refused instead of returning 0.
    EXPECT_FALSE(gns.GetMode(0, slot2));
    EXPECT_FALSE(gns.GetCombinedMode(combined));
}

TEST(NmeaGNS, ValuesAndNavStatus) {
    CNmeaGNS gns;
    ASSERT_EQ(DecodeInto(gns, "$GNGNS,112257.00,3844.24011,N,00908.43828,W,AAN,12,0.8,120.5,45.2,1.5,0123,U"), 1);
    double alt = 0, sep = 0, age = 0, lon = 0;
    int station = 0, nav = 0;
    ASSERT_TRUE(gns.GetLongitude(lon));
    EXPECT_NEAR(lon, -(9 + 8.43828 / 60), 1e-12);
    ASSERT_TRUE(gns.GetAltitude(alt));
    EXPECT_DOUBLE_EQ(alt, 120.5);
    ASSERT_TRUE(gns.GetGeoidSeparation(sep));
    EXPECT_DOUBLE_EQ(sep, 45.2);
    ASSERT_TRUE(gns.GetDifferentialAge(age));
    EXPECT_DOUBLE_EQ(age, 1.5);
    ASSERT_TRUE(gns.GetStationId(station));
    EXPECT_EQ(station, 123);
    ASSERT_TRUE(gns.GetNavStatus(nav));
    // The navigation status arrives as a letter and is handed out as a number: U is 2 and, in the
    // sentence below, V is 3.
    EXPECT_EQ(nav, 2);
    ASSERT_EQ(DecodeInto(gns, "$GNGNS,112257.00,3844.24011,N,00908.43828,W,AAN,12,0.8,120.5,45.2,1.5,0123,V"), 1);
    ASSERT_TRUE(gns.GetNavStatus(nav));
    EXPECT_EQ(nav, 3);
}

// ---- GST ---------------------------------------------------------------------

TEST(NmeaGST, AllSevenValuesInOnePass) {
    // The seven values are unnamed numbers in a row, and some repeat (0.023 and 0.020 occur
    // twice). The ones that occur once, 0.006, 273.6 and 0.031, are what would reveal a shift by
    // one field.
    CNmeaGST gst;
    ASSERT_EQ(DecodeInto(gst, "$GPGST,172814.0,0.006,0.023,0.020,273.6,0.023,0.020,0.031"), 1);
    EXPECT_EQ(gst.GetFieldFlags(), 0xFFu);
    double v = 0;
    ASSERT_TRUE(gst.GetRangeRms(v));
    EXPECT_DOUBLE_EQ(v, 0.006);
    ASSERT_TRUE(gst.GetSemiMajorSigma(v));
    EXPECT_DOUBLE_EQ(v, 0.023);
    ASSERT_TRUE(gst.GetSemiMinorSigma(v));
    EXPECT_DOUBLE_EQ(v, 0.020);
    ASSERT_TRUE(gst.GetSemiMajorOrientation(v));
    EXPECT_DOUBLE_EQ(v, 273.6);
    ASSERT_TRUE(gst.GetLatitudeSigma(v));
    EXPECT_DOUBLE_EQ(v, 0.023);
    ASSERT_TRUE(gst.GetLongitudeSigma(v));
    EXPECT_DOUBLE_EQ(v, 0.020);
    ASSERT_TRUE(gst.GetAltitudeSigma(v));
    EXPECT_DOUBLE_EQ(v, 0.031);
}

// The semi-minor value is empty and the longitude value is the letter x, and both lose just their
// own bit. The orientation after the gap must still be 273.6 and the altitude value 0.031, so
// neither failure moves or stops the reading.
TEST(NmeaGST, OneEmptyValueReadsTheOthersOneByOne) {
    CNmeaGST gst;
    ASSERT_EQ(DecodeInto(gst, "$GPGST,172814.0,0.006,0.023,,273.6,0.023,x,0.031"), 1);
    EXPECT_EQ(gst.GetFieldFlags(), 0xFFu & ~CNmeaGST::kSemiMinorSigma & ~CNmeaGST::kLongitudeSigma);
    double v = 0;
    ASSERT_TRUE(gst.GetAltitudeSigma(v));
    EXPECT_DOUBLE_EQ(v, 0.031);
    ASSERT_TRUE(gst.GetSemiMajorOrientation(v));
    EXPECT_DOUBLE_EQ(v, 273.6);
}

TEST(NmeaGST, TimeFieldLengthAndEmptyRms) {
    CNmeaGST gst;
    ASSERT_EQ(DecodeInto(gst, "$GPGST,12345,0.006,0.023,0.020,273.6,0.023,0.020,0.031"), 1);
    int h = 0, m = 0;
    double s = 0;
    ASSERT_TRUE(gst.GetTime(h, m, s)) << "GST accepts a five-character time";
    EXPECT_EQ(h, 12);
    EXPECT_EQ(m, 34);
    EXPECT_DOUBLE_EQ(s, 5);

    // Four characters are too few even for GST. Unlike in GGA, a time that cannot be read rejects
    // the whole sentence, so the seven good values behind it are not taken.
    EXPECT_EQ(DecodeInto(gst, "$GPGST,1234,0.006,0.023,0.020,273.6,0.023,0.020,0.031"), 0);
    EXPECT_EQ(gst.GetFieldFlags(), 0u);

    // An empty RMS field rejects the sentence after its time was read.
    EXPECT_EQ(DecodeInto(gst, "$GPGST,172814.0,,0.023,0.020,273.6,0.023,0.020,0.031"), 0);
    // A result of 0 therefore does not promise empty flags: the time bit is set and the time can
    // be fetched although the sentence was refused.
    EXPECT_EQ(gst.GetFieldFlags(), CNmeaGST::kTime);
}

// ---- RMC ---------------------------------------------------------------------

TEST(NmeaRMC, ValuesAndTwoDigitYears) {
    struct Case {
        const char* date;
        int year;
    };
    // Two-digit years turn at 80: values up to 80 belong to 2000 and later, 81 and above to the
    // 1900s. So 80 gives 2080 and 81 gives 1981.
    const Case cases[] = {{"230380", 2080}, {"230381", 1981}, {"230300", 2000}, {"230399", 1999}, {"230321", 2021}};
    for (const Case& c : cases) {
        CNmeaRMC rmc;
        ASSERT_EQ(DecodeInto(rmc, std::string("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,") + c.date +
                                      ",003.1,W,D"),
                  1);
        int day = 0, month = 0, year = 0;
        ASSERT_TRUE(rmc.GetDate(day, month, year));
        EXPECT_EQ(day, 23);
        EXPECT_EQ(month, 3);
        EXPECT_EQ(year, c.year) << c.date;
    }
    CNmeaRMC rmc;
    // The date 23038 is one character short and loses only its own value. The variation behind it
    // is still read, and E leaves it positive.
    ASSERT_EQ(DecodeInto(rmc, "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,23038,003.1,E,D"), 1);
    int day = 0, month = 0, year = 0;
    EXPECT_FALSE(rmc.GetDate(day, month, year)) << "a date needs six characters";
    double variation = 0, speed = 0, course = 0;
    char status = 0, mode = 0;
    ASSERT_TRUE(rmc.GetMagneticVariation(variation));
    EXPECT_DOUBLE_EQ(variation, 3.1);
    ASSERT_TRUE(rmc.GetSpeed(speed));
    EXPECT_DOUBLE_EQ(speed, 22.4);
    ASSERT_TRUE(rmc.GetCourse(course));
    EXPECT_DOUBLE_EQ(course, 84.4);
    ASSERT_TRUE(rmc.GetStatus(status));
    EXPECT_EQ(status, 'A');
    ASSERT_TRUE(rmc.GetMode(mode));
    EXPECT_EQ(mode, 'D');
    ASSERT_EQ(DecodeInto(rmc, "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230321,003.1,w,D"), 1);
    ASSERT_TRUE(rmc.GetMagneticVariation(variation));
    // West makes the variation negative, and the lower-case w counts as well, as with the
    // hemisphere letters.
    EXPECT_DOUBLE_EQ(variation, -3.1);
}

TEST(NmeaRMC, FormatWritesTheDecodedSentence) {
    CNmeaRMC rmc;
    ASSERT_EQ(DecodeInto(rmc, "$GPRMC,123519.5,A,4807.038,N,01131.000,W,022.4,084.4,230321,003.1,W,D"), 1);
    const std::string text = rmc.Format("GN");
    // The talker comes from the argument, so GP turns into GN. Time, speed and course get two
    // decimals and the minutes six, and the stored negative longitude turns back into a positive
    // number with the letter W.
    const std::string body = "$GNRMC,123519.50,A,4807.038000,N,01131.000000,W,22.40,84.40,230321,,";
    EXPECT_EQ(text, Framed(body));

    // Written and read again, the values survive.
    CNmea0183 sentence(true);
    ASSERT_EQ(sentence.SetSentence(text), NMEA_SENTENCE_RMC);
    ASSERT_TRUE(sentence.IsChecksumValid());
    CNmeaRMC again;
    ASSERT_EQ(again.Decode(sentence), 1);
    double lon = 0;
    int day = 0, month = 0, year = 0;
    ASSERT_TRUE(again.GetLongitude(lon));
    // Minutes with six decimals can be off by 0.0000005, about 8e-9 degrees. The 31.000000 minutes
    // used here are exact, so the tighter 1e-9 holds; another position might need more room.
    EXPECT_NEAR(lon, -(11 + 31.0 / 60), 1e-9);
    ASSERT_TRUE(again.GetDate(day, month, year));
    EXPECT_EQ(year, 2021);
    double variation = 0;
    EXPECT_FALSE(again.GetMagneticVariation(variation)) << "variation and mode are written empty";

    // A never-decoded object writes a void sentence of zeros.
    EXPECT_EQ(CNmeaRMC().Format("GP"), Framed("$GPRMC,000000.00,V,0000.000000,N,00000.000000,E,0.00,0.00,000000,,"));
}

// ---- ZDA ---------------------------------------------------------------------

TEST(NmeaZDA, ValuesAndBitsOutOfFieldOrder) {
    CNmeaZDA zda;
    ASSERT_EQ(DecodeInto(zda, "$GPZDA,201530.00,04,07,2002,-05,30"), 1);
    int h = 0, m = 0, day = 0, month = 0, year = 0, zh = 0, zm = 0;
    double s = 0;
    ASSERT_TRUE(zda.GetTime(h, m, s));
    EXPECT_EQ(h, 20);
    EXPECT_EQ(m, 15);
    EXPECT_DOUBLE_EQ(s, 30);
    ASSERT_TRUE(zda.GetDay(day));
    ASSERT_TRUE(zda.GetMonth(month));
    ASSERT_TRUE(zda.GetYear(year));
    EXPECT_EQ(day, 4);
    EXPECT_EQ(month, 7);
    EXPECT_EQ(year, 2002);
    ASSERT_TRUE(zda.GetZoneHours(zh));
    ASSERT_TRUE(zda.GetZoneMinutes(zm));
    // The sign belongs to the hours alone: -05,30 is handed out as -5 and +30. Code that joins the
    // two has to carry the sign over to the minutes itself.
    EXPECT_EQ(zh, -5);
    EXPECT_EQ(zm, 30);

    struct Case {
        const char* body;
        std::uint32_t flags;
    };
    // Day, month and year come in that order in the sentence, but their bits run the other way:
    // 0x8, 0x4 and 0x2. The last row also shows that a field of 00 counts as present, since zero
    // is a value and not a gap.
    const Case cases[] = {
        {"$GPZDA,,04,,,,", 0x8},
        {"$GPZDA,,,07,,,", 0x4},
        {"$GPZDA,,,,2002,,", 0x2},
        {"$GPZDA,201530,,,,,", 0x1},
        {"$GPZDA,,,,,-05,", 0x10},
        {"$GPZDA,,,,,,00", 0x20},
    };
    for (const Case& c : cases) {
        // The same object takes the rows one after another, so the exact mask also proves that the
        // previous row's bit is gone.
        ASSERT_EQ(DecodeInto(zda, c.body), 1);
        EXPECT_EQ(zda.GetFieldFlags(), c.flags) << c.body;
    }
}

}  // namespace
