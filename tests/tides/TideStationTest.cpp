/*
 * Checks how a tide station is built from attribute payloads and how it is stored in and reloaded
 * from an archive. A byte builder produces two kinds of input: payloads with fields at fixed
 * offsets, and records appended field by field with length-prefixed strings and counted arrays.
 * The payload builders feed the station's factory functions, whose result goes through Write and
 * Read and is compared by value and byte for byte. Tests of damaged input patch or cut a good
 * record and expect an archive error. The last test is independent of this and checks the monthly
 * correction's interpolation by date.
 */
#include "tides/TideStation.h"

#include "foundation/archive/ByteVectorArchive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Orv::Tides;
using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

// Little-endian byte builder for expected records and header payloads.
class ByteWriter {
public:
    // Size 0 starts an empty stream for the chained appenders. A record size starts a zero-filled
    // payload for the Put methods, so offsets nobody writes stay zero.
    explicit ByteWriter(std::size_t size = 0) : m_bytes(size, 0) {}

    ByteWriter& U8(std::uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    // The cast to unsigned before the shift gives the two's complement bytes of a negative value:
    // 1 becomes 01 00 00 00 and -1 becomes FF FF FF FF.
    ByteWriter& I32(std::int32_t v)
    {
        for (int i = 0; i < 4; ++i) {
            m_bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        }
        return *this;
    }
    ByteWriter& F64(double d)
    {
        std::uint64_t v = 0;
        // Copies the bit pattern rather than converting the number. The shifts below then emit the
        // low byte first whatever the host's byte order.
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i) {
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    ByteWriter& Zeros(std::size_t n)
    {
        m_bytes.insert(m_bytes.end(), n, 0);
        return *this;
    }
    ByteWriter& Str(const std::string& s)  // short strings: one length byte
    {
        U8(static_cast<std::uint8_t>(s.size()));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }

    // Writes at a fixed offset of a pre-sized payload.
    void PutI32(std::size_t at, std::int32_t v)
    {
        for (std::size_t i = 0; i < 4; ++i) {
            m_bytes.at(at + i) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
        }
    }
    // Like PutI32, goes through at(), so an offset beyond the pre-sized payload throws instead of
    // growing it.
    void PutF64(std::size_t at, double d)
    {
        std::uint64_t v = 0;
        std::memcpy(&v, &d, 8);
        for (std::size_t i = 0; i < 8; ++i) {
            m_bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    void PutF32(std::size_t at, float f)
    {
        std::uint32_t v = 0;
        std::memcpy(&v, &f, 4);
        // The signed cast only fits the parameter; PutI32 casts back to unsigned, so the float's
        // bits arrive unchanged.
        PutI32(at, static_cast<std::int32_t>(v));
    }
    // Writes no terminator: the zero-filled payload supplies it as long as the text is shorter
    // than its field. The caller must keep the offset plus the length within the payload.
    void PutText(std::size_t at, const std::string& s) { std::memcpy(m_bytes.data() + at, s.data(), s.size()); }
    void PutChar(std::size_t at, char c) { m_bytes.at(at) = static_cast<std::uint8_t>(c); }

    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

Bytes Write(const CTideStation& station)
{
    Bytes bytes;
    Orv::ByteVectorArchive archive(bytes);
    station.serialize_to(archive, 0);
    return bytes;
}

// Lets the archive's exceptions through, which the tests of damaged records rely on.
CTideStation Read(const Bytes& bytes)
{
    CTideStation station;
    Orv::ByteVectorArchive archive(bytes);
    station.serialize_from(archive);
    return station;
}

// Fills the header that both payload kinds share, up to offset 168, where their own arrays begin.
// The name field runs from 20 to 36 and the second text from 37 to 99, so a name must stay below
// 17 characters to remain terminated.
void FillCommon(ByteWriter& w, const std::string& name, std::int32_t number, char suffix)
{
    w.PutI32(0, 7);  // key
    w.PutI32(4, 1);  // add mean level
    w.PutText(20, name);
    w.PutText(37, "Second text");
    w.PutI32(100, 51);
    w.PutI32(104, 7);
    w.PutF32(108, 12.0F);
    w.PutChar(112, 'N');
    w.PutI32(116, 1);
    w.PutI32(120, 19);
    w.PutF32(124, 0.5F);
    // Lower case on purpose, while the latitude's letter is upper case, so the sign must not
    // depend on the case.
    w.PutChar(128, 'w');
    w.PutI32(132, 2020);
    w.PutI32(136, 3);
    w.PutI32(140, 4);
    w.PutI32(144, -1);
    w.PutI32(148, 1);  // feet
    w.PutI32(152, number);
    w.PutChar(156, suffix);
    w.PutF64(160, 3.25);
}

// Every array slot gets its own value, so a swapped array or a shifted index shows up. The phases
// are 10 to 13 and the amplitudes 1 to 4, hence slot 3 (O1) must come back with phase 13 and slot
// 0 (M2) with amplitude 1.
Bytes SimplifiedPayload(const std::string& name = "DOVER", std::int32_t number = 12, char suffix = 'A')
{
    ByteWriter w(SimplifiedAttRecord::kSize);
    FillCommon(w, name, number, suffix);
    for (int i = 0; i < 4; ++i) {
        w.PutF64(168 + 8 * i, 10.0 + i);  // g
        w.PutF64(200 + 8 * i, 1.0 + i);   // H
    }
    for (int i = 0; i < 2; ++i) {
        w.PutF64(232 + 8 * i, 20.0 + i);
        w.PutF64(248 + 8 * i, 0.01 * (i + 1));
    }
    for (int m = 0; m < 12; ++m) {
        w.PutF64(264 + 8 * m, 0.1 * (m + 1));
    }
    w.PutF64(360, 5.5);
    w.PutF64(368, 6.5);
    return w.bytes();
}

// Carries 57 harmonic slots, three more than the entry keeps. The phases take 57 * 8 = 456 bytes
// from 168, which puts the amplitudes at 624 and the shallow water phases at 1080. Slots 54 to 56
// must be skipped without moving what follows them.
Bytes FullPayload()
{
    ByteWriter w(FullHarmonicsAttRecord::kSize);
    FillCommon(w, "HARWICH", 44, 'c');
    for (int i = 0; i < 57; ++i) {
        w.PutF64(168 + 8 * i, 100.0 + i);
        w.PutF64(624 + 8 * i, 0.001 * (i + 1));
    }
    for (int i = 0; i < 26; ++i) {
        w.PutF64(1080 + 8 * i, 200.0 + i);
        w.PutF64(1288 + 8 * i, 0.0001 * (i + 1));
    }
    for (int m = 0; m < 12; ++m) {
        w.PutF64(1496 + 8 * m, -0.01 * m);
    }
    w.PutF64(1592, 7.5);
    w.PutF64(1600, 8.5);
    return w.bytes();
}

// The entry record of a default entry with N and M pairs.
void DefaultEntryRecord(ByteWriter& w, int n, int m)
{
    w.U8(1).I32(1).Str("").Str("").F64(0.0);
    // One pair is a phase and an amplitude, two doubles or 16 bytes.
    w.I32(n).Zeros(16 * static_cast<std::size_t>(n));
    w.I32(m).Zeros(16 * static_cast<std::size_t>(m));
    w.I32(12).Zeros(96);
    w.Zeros(16);
}

TEST(TideStation, DefaultStationWritesExactBytes)
{
    ByteWriter w;
    // Version, empty name, number, 48 bytes of fixed fields and the entry type. Type 0 is stored
    // with the Admiralty entry, which explains the 4 and 2 pairs below.
    w.U8(3).Str("").I32(999).Zeros(48).I32(0);
    DefaultEntryRecord(w, 4, 2);
    w.U8('-');
    const Bytes written = Write(CTideStation());
    // 58 bytes before the entry, 235 for the entry (15 + 68 + 36 + 100 + 16) and 1 for the suffix
    // make 294.
    EXPECT_EQ(written.size(), 294U);
    EXPECT_EQ(written, w.bytes());

    const CTideStation station;
    EXPECT_EQ(station.GetCode(), "999");
    EXPECT_EQ(station.GetEntryType(), 0);
    EXPECT_EQ(station.GetSuffix(), '-');
    EXPECT_EQ(station.GetAdmiraltyEntry().GetHeightUnit(), kTideUnitMetres);
}

TEST(TideStation, FromSimplifiedAttPayload)
{
    const CTideStation s = CTideStation::FromSimplifiedAttPayload(SimplifiedPayload());
    EXPECT_EQ(s.GetName(), "DOVER");
    EXPECT_EQ(s.GetNumber(), 12);
    EXPECT_EQ(s.GetSuffix(), 'A');
    EXPECT_EQ(s.GetCode(), "12A");
    EXPECT_EQ(s.GetEntryType(), CTideStation::kEntryAdmiralty);
    // Degrees, minutes and seconds become decimal degrees: 51 + 7/60 + 12/3600 = 51.12. The letter
    // sets the sign, so west gives a negative longitude.
    EXPECT_NEAR(s.GetLatitude(), 51.0 + 7.0 / 60 + 12.0 / 3600, 1e-12);
    EXPECT_NEAR(s.GetLongitude(), -(1.0 + 19.0 / 60 + 0.5 / 3600), 1e-12);  // 'w' in lower case
    EXPECT_EQ(s.GetTimeZone(), -1.0);
    EXPECT_EQ(s.GetDate(), CORVTime(2020, 3, 4, 0, 0, 0.0));
    EXPECT_EQ(s.GetSecondText(), "Second text");
    EXPECT_EQ(s.GetEmptyText(), "");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.GetReserved(i), 0.0);
    }

    const CAdmiraltyTideEntry& e = s.GetAdmiraltyEntry();
    EXPECT_EQ(e.GetHeightUnit(), kTideUnitFeet);
    EXPECT_EQ(e.GetStationName(), "DOVER");
    EXPECT_EQ(e.GetStationCode(), "12A");
    EXPECT_EQ(e.GetMeanLevel(), 3.25);
    EXPECT_EQ(e.GetHarmonics().GetPhase(CATT::Harmonic::O1), 13.0);
    EXPECT_EQ(e.GetHarmonics().GetAmplitude(CATT::Harmonic::M2), 1.0);
    EXPECT_EQ(e.GetShallow().GetPhase(CATT::Shallow::SixthDiurnal), 21.0);
    EXPECT_EQ(e.GetShallow().GetAmplitude(CATT::Shallow::QuarterDiurnal), 0.01);
    EXPECT_DOUBLE_EQ(e.GetSeasonalCorrections().GetCorrection(11), 1.2);
    EXPECT_EQ(e.GetExtra(0), 5.5);
    EXPECT_EQ(e.GetExtra(1), 6.5);
    EXPECT_EQ(e.GetVersion(), 1);
    // The other entry stays default.
    EXPECT_EQ(s.GetHarmonicsEntry().GetMeanLevel(), 0.0);
    EXPECT_EQ(s.GetHarmonicsEntry().GetStationName(), "");

    // Metres unless the flag is exactly 1.
    Bytes metres = SimplifiedPayload();
    // Changes the low byte of the little-endian flag at 148, turning 1 into 2.
    metres[148] = 2;
    EXPECT_EQ(CTideStation::FromSimplifiedAttPayload(metres).GetAdmiraltyEntry().GetHeightUnit(), kTideUnitMetres);
}

TEST(TideStation, FromFullHarmonicsAttPayloadTakesTheFirst54Slots)
{
    const CTideStation s = CTideStation::FromFullHarmonicsAttPayload(FullPayload());
    EXPECT_EQ(s.GetEntryType(), CTideStation::kEntryFullHarmonics);
    EXPECT_EQ(s.GetCode(), "44c");
    const CHarmonicsTideEntry& e = s.GetHarmonicsEntry();
    EXPECT_EQ(e.GetHarmonics().GetPhase(CHTT::Harmonic::Sa), 100.0);
    // M3 is slot 53, the last one kept, so its phase is 100 + 53.
    EXPECT_EQ(e.GetHarmonics().GetPhase(CHTT::Harmonic::M3), 153.0);
    EXPECT_DOUBLE_EQ(e.GetHarmonics().GetAmplitude(CHTT::Harmonic::M2), 0.001 * 41);
    EXPECT_EQ(e.GetShallow().GetPhase(CHTT::Shallow::M8), 225.0);
    EXPECT_DOUBLE_EQ(e.GetShallow().GetAmplitude(CHTT::Shallow::MKS2), 0.0001);
    EXPECT_DOUBLE_EQ(e.GetSeasonalCorrections().GetCorrection(3), -0.03);
    EXPECT_EQ(e.GetExtra(1), 8.5);
    EXPECT_EQ(s.GetAdmiraltyEntry().GetHarmonics().GetAmplitude(0), 0.0);

    // Written with the full entry, read back the same.
    const CTideStation back = Read(Write(s));
    EXPECT_EQ(back.GetHarmonicsEntry().GetHarmonics().GetPhases(), e.GetHarmonics().GetPhases());
    EXPECT_EQ(back.GetHarmonicsEntry().GetShallow().GetAmplitudes(), e.GetShallow().GetAmplitudes());
    EXPECT_EQ(back.GetHarmonicsEntry().GetStationCode(), "44c");
    EXPECT_EQ(back.GetSuffix(), 'c');
    // Comparing the written bytes also covers stored fields that have no check of their own above.
    EXPECT_EQ(Write(back), Write(s));
}

TEST(TideStation, ShortPayloadsAreErrorsAndTextsStayInsideTheirFields)
{
    // Includes the size just one byte short, to pin the limit itself.
    for (std::size_t size : {std::size_t{0}, std::size_t{100}, SimplifiedAttRecord::kSize - 1}) {
        const Bytes p(size, 0);
        EXPECT_THROW(ParseSimplifiedAttRecord(p), TideRecordError) << size;
    }
    // A payload that is long enough for the simplified record must still be refused as a full one.
    for (std::size_t size : {std::size_t{0}, SimplifiedAttRecord::kSize, FullHarmonicsAttRecord::kSize - 1}) {
        const Bytes p(size, 0);
        EXPECT_THROW(ParseFullHarmonicsAttRecord(p), TideRecordError) << size;
    }
    // A longer payload is fine.
    Bytes longer = SimplifiedPayload();
    // The extra bytes are not zero, so reading past the record's end would be more likely to show.
    longer.resize(longer.size() + 40, 0xEE);
    EXPECT_EQ(CTideStation::FromSimplifiedAttPayload(longer).GetName(), "DOVER");

    // Unterminated texts are cut at their field's end.
    Bytes p = SimplifiedPayload();
    // Overwrites both text fields, 17 + 63 = 80 bytes, and with them each terminator. Each text
    // must stop at its own field's end: the first must not run on into the second, nor the second
    // into the number at 100.
    std::memset(p.data() + 20, 'X', 80);
    const SimplifiedAttRecord r = ParseSimplifiedAttRecord(p);
    EXPECT_EQ(r.stationName, std::string(17, 'X'));
    EXPECT_EQ(r.secondText, std::string(63, 'X'));
}

// The code is the number in decimal, followed by the suffix only if that is a usable character. A
// '-' stands for no suffix, and the digit is dropped too: 12 with '7' would otherwise read as 127.
// '!' and '~' are the first and last printable ASCII characters after the space and are kept,
// while their neighbours, space and 0x7F, are dropped.
TEST(TideStation, CodeTable)
{
    struct Case {
        std::int32_t number;
        char suffix;
        const char* code;
    };
    for (const Case& c : {Case{12, 'A', "12A"}, Case{12, '-', "12"}, Case{12, '7', "12"}, Case{-5, 'b', "-5b"},
                          Case{12, ' ', "12"}, Case{12, '\x7F', "12"}, Case{12, '~', "12~"}, Case{12, '!', "12!"},
                          Case{12, '\0', "12"}, Case{0, '\xC4', "0"}}) {
        CTideStation s;
        s.SetNumber(c.number);
        s.SetSuffix(c.suffix);
        // Prints the suffix as a number, since some of these characters are unprintable.
        EXPECT_EQ(s.GetCode(), c.code) << c.number << " " << static_cast<int>(c.suffix);
    }
}

class StationRecord : public ::testing::Test {
protected:
    // Built afresh for each test, so a test may alter its record freely.
    void SetUp() override { v3 = Write(CTideStation::FromSimplifiedAttPayload(SimplifiedPayload())); }

    // Same record as an older version: no trailing suffix byte.
    Bytes Older(std::uint8_t version) const
    {
        // The suffix is the record's last byte and the version its first, so dropping one and
        // patching the other is enough.
        Bytes b(v3.begin(), v3.end() - 1);
        b[0] = version;
        return b;
    }

    static void ExpectArchiveError(const Bytes& bytes, const std::string& text)
    {
        try {
            Read(bytes);
            ADD_FAILURE() << "no error for " << text;
        } catch (const Orv::IArchiveException& e) {
            // Both the code and the text are checked, so an error raised for another reason, such
            // as a record that ends early, does not pass for the expected one. Other exception
            // types are not caught and fail the test.
            EXPECT_EQ(e.code(), 7);
            EXPECT_THAT(e.what(), HasSubstr(text));
        }
    }

    Bytes v3;
};

TEST_F(StationRecord, RoundTripKeepsEverythingStored)
{
    const CTideStation s = Read(v3);
    EXPECT_EQ(s.GetVersion(), 3);
    EXPECT_EQ(s.GetName(), "DOVER");
    EXPECT_EQ(s.GetSuffix(), 'A');
    EXPECT_EQ(s.GetEntryType(), 2);
    EXPECT_NEAR(s.GetLatitude(), 51.12, 1e-12);
    EXPECT_EQ(s.GetAdmiraltyEntry().GetStationCode(), "12A");
    EXPECT_EQ(s.GetAdmiraltyEntry().GetHeightUnit(), kTideUnitFeet);
    EXPECT_EQ(s.GetAdmiraltyEntry().GetShallow().GetAmplitude(1), 0.02);
    // Neither the date nor the second text is in the record.
    EXPECT_FALSE(s.GetDate().IsValid());
    EXPECT_EQ(s.GetSecondText(), "");
    // Holds although the date and second text are lost, because neither is written.
    EXPECT_EQ(Write(s), v3);
}

TEST_F(StationRecord, Versions1And2HaveNoSuffixAndAreWrittenAsVersion3)
{
    for (std::uint8_t version : {1, 2}) {
        const CTideStation s = Read(Older(version));
        // The station remembers the version it was read from, but writing does not use it.
        EXPECT_EQ(s.GetVersion(), version);
        EXPECT_EQ(s.GetSuffix(), '-');
        EXPECT_EQ(s.GetName(), "DOVER");
        EXPECT_EQ(s.GetAdmiraltyEntry().GetHarmonics().GetAmplitude(3), 4.0);
        Bytes expected = v3;
        // Only the trailing suffix differs. The entry inside still holds the code "12A" as text,
        // so writing must keep that stored string rather than rebuild it from the number and the
        // new suffix.
        expected.back() = '-';
        EXPECT_EQ(Write(s), expected);
    }
}

TEST_F(StationRecord, UnknownVersionsAreRefused)
{
    for (std::uint8_t version : {0, 4, 255}) {
        Bytes b = v3;
        b[0] = version;
        ExpectArchiveError(b, "Tide File - Version unknown");
    }
    // Entry version: right after the entry type.
    const std::size_t entryAt = 1 + 1 + 5 + 4 + 48 + 4;
    Bytes b = v3;
    // Stops the test if the layout has moved, instead of patching some unrelated byte.
    ASSERT_EQ(b[entryAt], 1);
    b[entryAt] = 2;
    ExpectArchiveError(b, "AdmiraltyTideEntry - Version unknown");

    Bytes full = Write(CTideStation::FromFullHarmonicsAttPayload(FullPayload()));
    const std::size_t fullEntryAt = 1 + 1 + 7 + 4 + 48 + 4;
    ASSERT_EQ(full[fullEntryAt], 1);
    full[fullEntryAt] = 0;
    ExpectArchiveError(full, "HarmonicsTideEntry - Version unknown");
}

// Counts beyond an array's capacity are refused before anything is read
// into the arrays; fewer pairs fill the first slots.
TEST_F(StationRecord, StoredCountsOutsideTheCapacityAreRefused)
{
    // Builds a record whose counts match the data that follows, so an oversized count is refused
    // for its value and not because the bytes run out. A negative count is stored as it is, with
    // no pairs after it.
    auto record = [](std::int32_t type, int n, int m, int seasonal) {
        ByteWriter w;
        w.U8(3).Str("X").I32(1).Zeros(48).I32(type);
        w.U8(1).I32(1).Str("X").Str("1").F64(0.5);
        w.I32(n);
        for (int i = 0; i < std::max(n, 0); ++i) {
            w.F64(i).F64(i + 0.5);
        }
        w.I32(m);
        for (int i = 0; i < std::max(m, 0); ++i) {
            w.F64(i).F64(i + 0.25);
        }
        w.I32(seasonal);
        for (int i = 0; i < std::max(seasonal, 0); ++i) {
            w.F64(0.1 * i);
        }
        w.F64(1.0).F64(2.0).U8('Z');
        return w.bytes();
    };
    struct Case {
        std::int32_t type;
        int n;
        int m;
        int seasonal;
        const char* text;
    };
    // The capacities are 4, 2 and 12 for the Admiralty entry and 54, 26 and 12 for the harmonics
    // entry. Each case breaks one of them and keeps the others at their limit, so the message
    // names the count at fault.
    for (const Case& c : {Case{2, 5, 2, 12, "AdmiraltyTideEntry - Too many harmonic constants"},
                          Case{0, 4, 3, 12, "AdmiraltyTideEntry - Too many shallow water constants"},
                          Case{2, 4, 2, 13, "AdmiraltyTideEntry - Too many seasonal corrections"},
                          Case{2, -1, 2, 12, "AdmiraltyTideEntry - Negative number of harmonic constants"},
                          Case{3, 55, 26, 12, "HarmonicsTideEntry - Too many harmonic constants"},
                          Case{3, 54, 27, 12, "HarmonicsTideEntry - Too many compound tide constants"},
                          Case{3, 54, 26, 1000000, "HarmonicsTideEntry - Too many seasonal corrections"}}) {
        ExpectArchiveError(record(c.type, c.n, c.m, c.seasonal), c.text);
    }

    // Two harmonic pairs, one shallow water pair and three corrections. Slot 1 gets amplitude 1 +
    // 0.5, and slot 2 keeps its default of 0.
    const CTideStation few = Read(record(2, 2, 1, 3));
    const auto& e = few.GetAdmiraltyEntry();
    EXPECT_EQ(e.GetHarmonics().GetAmplitude(1), 1.5);
    EXPECT_EQ(e.GetHarmonics().GetAmplitude(2), 0.0);
    EXPECT_EQ(e.GetShallow().GetAmplitude(0), 0.25);
    EXPECT_EQ(e.GetShallow().GetPhase(1), 0.0);
    EXPECT_DOUBLE_EQ(e.GetSeasonalCorrections().GetCorrection(2), 0.2);
    EXPECT_EQ(e.GetSeasonalCorrections().GetCorrection(3), 0.0);
    // This value and the suffix come after the short arrays, so they are right only if the reader
    // consumed exactly the stored counts.
    EXPECT_EQ(e.GetExtra(1), 2.0);
    EXPECT_EQ(few.GetSuffix(), 'Z');
}

TEST_F(StationRecord, EveryTruncationIsAnArchiveErrorAndReadingReplacesTheState)
{
    // The longest cut lacks only the suffix byte. Versions 1 and 2 may end there, but version 3
    // may not.
    for (std::size_t n = 0; n < v3.size(); ++n) {
        const Bytes cut(v3.begin(), v3.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(Read(cut), Orv::IArchiveException) << n;
    }
    // Starts from a filled harmonics entry and reads a record that holds only the Admiralty one,
    // so values left over from before would be seen.
    CTideStation s = CTideStation::FromFullHarmonicsAttPayload(FullPayload());
    // The cast makes the vector const, as it is in Read, so that the same archive constructor is
    // chosen.
    Orv::ByteVectorArchive archive(static_cast<const Bytes&>(v3));
    s.serialize_from(archive);
    EXPECT_EQ(s.GetEntryType(), 2);
    EXPECT_EQ(s.GetHarmonicsEntry().GetMeanLevel(), 0.0);  // reset before reading
    EXPECT_EQ(s.GetHarmonicsEntry().GetHarmonics().GetPhase(0), 0.0);
}

// Each month's value applies at 0 h on its first day, and between two firsts the result moves in
// proportion to the days elapsed over the month's length. The second argument passes the fraction
// of the day.
TEST(SeasonalCorrections, LinearFromTheFirstOfOneMonthToTheNext)
{
    SeasonalCorrections s;
    for (int m = 0; m < 12; ++m) {
        s.SetCorrection(m, 0.1 * (m + 1));
    }
    const double mar1 = CORVTime(2021, 3, 1, 0, 0, 0.0).GetMjd();
    EXPECT_DOUBLE_EQ(s.GetValue(mar1, 0.0), 0.3);
    // Half-way through March (31 days): day 16 at 12 h.
    EXPECT_NEAR(s.GetValue(mar1 + 15.5, 0.5), 0.3 + 0.1 * 15.5 / 31.0, 1e-12);
    // During 31 December it approaches January's value.
    const double dec31 = CORVTime(2021, 12, 31, 0, 0, 0.0).GetMjd();
    // December's successor is January, index 0: from 1.2 back to 0.1. With 30.999 of 31 days gone,
    // about 0.10004 is left; at the start of the day it is about 0.1355.
    EXPECT_NEAR(s.GetValue(dec31 + 0.999, 0.999), 0.1 + (1.2 - 0.1) * (1.0 - 30.999 / 31.0), 1e-12);
    EXPECT_NEAR(s.GetValue(dec31, 0.0), 1.2 + (0.1 - 1.2) * 30.0 / 31.0, 1e-12);
    // February of a leap year has 29 days.
    const double feb1 = CORVTime(2024, 2, 1, 0, 0, 0.0).GetMjd();
    // 28 days after 1 February is the 29th, still inside the month: 28/29 of the way from 0.2 to
    // 0.3.
    EXPECT_NEAR(s.GetValue(feb1 + 28.0, 0.0), 0.2 + 0.1 * 28.0 / 29.0, 1e-12);
    // No calendar date, no seasonal term.
    EXPECT_EQ(s.GetValue(-0.5, 0.5), 0.0);
    // Exact zero also shows that the NaN does not pass into the result.
    EXPECT_EQ(s.GetValue(std::nan(""), 0.0), 0.0);
    EXPECT_EQ(s.GetValue(1e300, 0.0), 0.0);
}

}  // namespace
