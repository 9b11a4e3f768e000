/*
 * Turns the two kinds of tide header payload into stations, and saves and loads stations as
 * versioned archive records. A payload passes through PayloadReader into a plain record struct,
 * and a CTideStation constructor copies that into the common fields and one of the two entries.
 * The entry type decides which entry is written, and on loading it is read first to make the same
 * choice. Archive records have no field tags, so paired write and read methods must keep the same
 * order. The monthly corrections are also interpolated here for a given date.
 */
#include "tides/TideStation.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace Orv::Tides {

namespace {

constexpr const char* kAdmiraltyRecord = "AdmiraltyTideEntry";
constexpr const char* kHarmonicsRecord = "HarmonicsTideEntry";

// The payload's angle records have the foundation record's layout.
static_assert(sizeof(sDmsAngle) == 16);
static_assert(offsetof(sDmsAngle, degrees) == 0 && offsetof(sDmsAngle, minutes) == 4 &&
              offsetof(sDmsAngle, seconds) == 8 && offsetof(sDmsAngle, hemisphere) == 12);

// Bounded little-endian reads from a header record payload.
class PayloadReader {
public:
    // The length is checked once here, so the read methods below index without checks of their
    // own. The required size must therefore cover the last field read: the simplified layout ends
    // with two doubles at 360, and 360 + 16 = 376 is its kSize.
    PayloadReader(std::span<const std::uint8_t> payload, std::size_t required, const char* recordName)
        : m_payload(payload)
    {
        if (payload.size() < required) {
            throw TideRecordError(std::string(recordName) + " header record too short: " +
                                  std::to_string(payload.size()) + " bytes, " + std::to_string(required) +
                                  " needed");
        }
    }

    std::int32_t Int32(std::size_t offset) const
    {
        // Assembled in unsigned form, so the host's byte order plays no part and no shift reaches
        // a sign bit. Bytes 01 02 00 00 give 1 + 2 * 256 = 513.
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            v |= static_cast<std::uint32_t>(m_payload[offset + i]) << (8 * i);
        }
        return static_cast<std::int32_t>(v);
    }

    double Double(std::size_t offset) const
    {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            v |= static_cast<std::uint64_t>(m_payload[offset + i]) << (8 * i);
        }
        double d = 0.0;
        std::memcpy(&d, &v, sizeof d);
        return d;
    }

    float Float(std::size_t offset) const
    {
        const auto v = static_cast<std::uint32_t>(Int32(offset));
        float f = 0.0F;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }

    char Char(std::size_t offset) const { return static_cast<char>(m_payload[offset]); }

    // Text of a fixed field, up to its first zero byte or the field's end.
    std::string Text(std::size_t offset, std::size_t width) const
    {
        std::size_t n = 0;
        // The width test comes first, so a field filled to its end without a zero byte stops there
        // instead of running into the next field.
        while (n < width && m_payload[offset + n] != 0) {
            ++n;
        }
        return std::string(reinterpret_cast<const char*>(m_payload.data() + offset), n);
    }

    // The 16-byte angle record, field by field (its 3 pad bytes stay zero).
    sDmsAngle Dms(std::size_t offset) const
    {
        sDmsAngle a;
        a.degrees = Int32(offset);
        a.minutes = Int32(offset + 4);
        a.seconds = Float(offset + 8);
        a.hemisphere = Char(offset + 12);
        return a;
    }

    template <std::size_t N>
    void Doubles(std::size_t offset, std::array<double, N>& out) const
    {
        for (std::size_t i = 0; i < N; ++i) {
            out[i] = Double(offset + 8 * i);
        }
    }

private:
    std::span<const std::uint8_t> m_payload;
};

void ReadCommon(const PayloadReader& in, TideHeaderCommon& r)
{
    r.key = in.Int32(0);
    r.meanLevelOption = in.Int32(4);
    // The texts and the latitude adjoin: 20 + 17 = 37 and 37 + 63 = 100. A larger width would pull
    // in bytes of the next field.
    r.stationName = in.Text(20, 17);
    r.secondText = in.Text(37, 63);
    r.latitude = in.Dms(100);
    r.longitude = in.Dms(116);
    r.year = in.Int32(132);
    r.month = in.Int32(136);
    r.day = in.Int32(140);
    r.zoneHours = in.Int32(144);
    r.unitFlag = in.Int32(148);
    r.stationNumber = in.Int32(152);
    r.suffix = in.Char(156);
    r.meanLevel = in.Double(160);
}

}  // namespace

// Has to run before any loop over the count. The readers cast it to size_t, where -1 would become
// an enormous limit, so both ends are tested; a count equal to the capacity passes.
void CheckStoredCount(Orv::IArchive& archive, std::int32_t count, int capacity, const char* owner, const char* what)
{
    if (count > capacity) {
        archive.Error(7, std::string(owner) + " - Too many " + what + " (" + std::to_string(count) + ", at most " +
                             std::to_string(capacity) + ")");
    }
    if (count < 0) {
        archive.Error(7, std::string(owner) + " - Negative number of " + what + " (" + std::to_string(count) + ")");
    }
}

// ---------------------------------------------------------------- parts

void MeanLevel::serialize_to(Orv::IArchive& archive, int) const
{
    archive.WriteDouble(m_z0);
}

void MeanLevel::serialize_from(Orv::IArchive& archive)
{
    archive.ReadDouble(m_z0);
}

void SeasonalCorrections::serialize_to(Orv::IArchive& archive, int) const
{
    archive.WriteInt32(kCount);
    for (double v : m_values) {
        archive.WriteDouble(v);
    }
}

// A stored count of 3 fills January to March and leaves the other months as they were. Loading
// through a station starts from zeros, because the station resets itself first.
void SeasonalCorrections::serialize_from(Orv::IArchive& archive)
{
    std::int32_t count = 0;
    archive.ReadInt32(count);
    CheckStoredCount(archive, count, kCount, m_owner, "seasonal corrections");
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        archive.ReadDouble(m_values[i]);
    }
}

// mjd only selects the calendar date; how far into that day the moment lies comes from dayFraction
// alone.
double SeasonalCorrections::GetValue(double mjd, double dayFraction) const
{
    // Only dates a day number can hold; anything else has no season.
    if (!std::isfinite(mjd) || mjd < std::numeric_limits<std::int32_t>::min() ||
        mjd >= std::numeric_limits<std::int32_t>::max()) {
        return 0.0;
    }
    MjdTime record;
    record.day = static_cast<std::int32_t>(std::floor(mjd));
    record.seconds = std::fmod(mjd, 1.0) * CORVTime::kSecondsPerDay;
    const CORVTime time(record);
    int year = 0;
    int month = 0;
    int day = 0;
    time.GetDate(year, month, day);
    if (month < 1 || month > 12) {
        return 0.0;  // an invalid time (negative MJD with a fraction) has no calendar date
    }
    double days = time.GetDaysInMonth();
    // Keeps the division below from a zero divisor; 30.4375 is 365.25 / 12, the mean length of a
    // month.
    if (days == 0.0) {
        days = 30.4375;
    }
    const double a = m_values[static_cast<std::size_t>(month - 1)];
    // The remainder wraps the year: in December, 12 % 12 = 0 picks January as the next month.
    const double b = m_values[static_cast<std::size_t>(month % 12)];
    // With 0.10 for January and 0.20 for February, noon on 16 January gives (15 + 0.5) / 31 = 0.5
    // and so 0.15. Subtracting 1 from the day makes the month's own value apply exactly at the
    // start of the 1st.
    return a + (b - a) * (day - 1 + dayFraction) / days;
}

// ---------------------------------------------------------------- entries

void CTideEntry::WriteRecord(Orv::IArchive& archive, const Orv::ISerializable& harmonics,
                             const Orv::ISerializable& shallow) const
{
    // The constants arrive as ISerializable, so both entry kinds share this layout although their
    // counts differ.
    archive.WriteUInt8(1);
    archive.WriteInt32(m_unit);
    Orv::WriteArchiveString(archive, m_name);
    Orv::WriteArchiveString(archive, m_code);
    m_meanLevel.serialize_to(archive, 0);
    harmonics.serialize_to(archive, 0);
    shallow.serialize_to(archive, 0);
    m_seasonal.serialize_to(archive, 0);
    archive.WriteDouble(m_extra[0]);
    archive.WriteDouble(m_extra[1]);
}

void CTideEntry::ReadRecord(Orv::IArchive& archive, Orv::ISerializable& harmonics, Orv::ISerializable& shallow)
{
    archive.ReadUInt8(m_version);
    if (m_version != 1) {
        archive.Error(7, std::string(m_recordName) + " - Version unknown");
    }
    archive.ReadInt32(m_unit);
    Orv::ReadArchiveString(archive, m_name);
    Orv::ReadArchiveString(archive, m_code);
    m_meanLevel.serialize_from(archive);
    harmonics.serialize_from(archive);
    shallow.serialize_from(archive);
    m_seasonal.serialize_from(archive);
    archive.ReadDouble(m_extra[0]);
    archive.ReadDouble(m_extra[1]);
}

// The record name goes to the base and to both sets of constants, so that a refused count names
// its record. Only the pointers are kept, so these texts must outlive the entry, as string
// literals do.
CAdmiraltyTideEntry::CAdmiraltyTideEntry()
    : CTideEntry(kAdmiraltyRecord),
      m_harmonics(kAdmiraltyRecord, "harmonic constants"),
      m_shallow(kAdmiraltyRecord, "shallow water constants")
{
}

void CAdmiraltyTideEntry::serialize_to(Orv::IArchive& archive, int) const
{
    WriteRecord(archive, m_harmonics, m_shallow);
}

void CAdmiraltyTideEntry::serialize_from(Orv::IArchive& archive)
{
    ReadRecord(archive, m_harmonics, m_shallow);
}

CHarmonicsTideEntry::CHarmonicsTideEntry()
    : CTideEntry(kHarmonicsRecord),
      m_harmonics(kHarmonicsRecord, "harmonic constants"),
      m_shallow(kHarmonicsRecord, "compound tide constants")
{
}

void CHarmonicsTideEntry::serialize_to(Orv::IArchive& archive, int) const
{
    WriteRecord(archive, m_harmonics, m_shallow);
}

void CHarmonicsTideEntry::serialize_from(Orv::IArchive& archive)
{
    ReadRecord(archive, m_harmonics, m_shallow);
}

// ---------------------------------------------------------- header records

SimplifiedAttRecord ParseSimplifiedAttRecord(std::span<const std::uint8_t> payload)
{
    // Refuses a short payload before the first field is read. A longer one is accepted and its
    // tail ignored.
    const PayloadReader in(payload, SimplifiedAttRecord::kSize, "Simplified ATT");
    SimplifiedAttRecord r;
    ReadCommon(in, r);
    in.Doubles(168, r.phases);
    in.Doubles(200, r.amplitudes);
    in.Doubles(232, r.shallowPhases);
    in.Doubles(248, r.shallowCoefficients);
    in.Doubles(264, r.seasonal);
    in.Doubles(360, r.extra);
    return r;
}

FullHarmonicsAttRecord ParseFullHarmonicsAttRecord(std::span<const std::uint8_t> payload)
{
    const PayloadReader in(payload, FullHarmonicsAttRecord::kSize, "Full Harmonics ATT");
    FullHarmonicsAttRecord r;
    ReadCommon(in, r);
    // The payload has 57 slots for phases and 57 for amplitudes, so the amplitudes start at 168 +
    // 57 * 8 = 624 and the compound phases at 624 + 456 = 1080.
    in.Doubles(168, r.phases);
    in.Doubles(624, r.amplitudes);
    in.Doubles(1080, r.shallowPhases);
    in.Doubles(1288, r.shallowAmplitudes);
    in.Doubles(1496, r.seasonal);
    in.Doubles(1592, r.extra);
    return r;
}

// ----------------------------------------------------------------- station

CTideStation::CTideStation() = default;

CTideStation::CTideStation(const SimplifiedAttRecord& record)
{
    // Must precede FillEntry, which copies the station's name and code from the members set here.
    SetCommon(record, kEntryAdmiralty);
    FillEntry(m_admiralty, record, record.seasonal, record.extra);
    for (int i = 0; i < AdmiraltyHarmonics::kCount; ++i) {
        m_admiralty.Harmonics().Set(i, record.phases[static_cast<std::size_t>(i)],
                                    record.amplitudes[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < AdmiraltyShallow::kCount; ++i) {
        m_admiralty.Shallow().Set(i, record.shallowPhases[static_cast<std::size_t>(i)],
                                  record.shallowCoefficients[static_cast<std::size_t>(i)]);
    }
}

CTideStation::CTideStation(const FullHarmonicsAttRecord& record)
{
    SetCommon(record, kEntryFullHarmonics);
    FillEntry(m_harmonics, record, record.seasonal, record.extra);
    // Runs to 54, the entry's capacity, so the last three of the record's 57 slots are left out;
    // Set would throw on them.
    for (int i = 0; i < FullHarmonics::kCount; ++i) {
        m_harmonics.Harmonics().Set(i, record.phases[static_cast<std::size_t>(i)],
                                    record.amplitudes[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < FullShallow::kCount; ++i) {
        m_harmonics.Shallow().Set(i, record.shallowPhases[static_cast<std::size_t>(i)],
                                  record.shallowAmplitudes[static_cast<std::size_t>(i)]);
    }
}

CTideStation CTideStation::FromSimplifiedAttPayload(std::span<const std::uint8_t> payload)
{
    return CTideStation(ParseSimplifiedAttRecord(payload));
}

CTideStation CTideStation::FromFullHarmonicsAttPayload(std::span<const std::uint8_t> payload)
{
    return CTideStation(ParseFullHarmonicsAttRecord(payload));
}

void CTideStation::SetCommon(const TideHeaderCommon& record, std::int32_t entryType)
{
    m_name = record.stationName;
    m_number = record.stationNumber;
    m_suffix = record.suffix;
    m_reserved.fill(0.0);
    m_latitude = DmsToDegrees(record.latitude);
    m_longitude = DmsToDegrees(record.longitude);
    m_timeZone = static_cast<double>(record.zoneHours);
    // The date is taken at the start of the day. It lives in memory only: serialize_to writes
    // neither it nor the second text, so a reloaded station has both at their defaults.
    m_date = CORVTime(record.year, record.month, record.day, 0, 0, 0.0);
    m_secondText = record.secondText;
    m_entryType = entryType;
}

void CTideStation::FillEntry(CTideEntry& entry, const TideHeaderCommon& record,
                             const std::array<double, 12>& seasonal, const std::array<double, 2>& extra) const
{
    entry.SetMeanLevel(record.meanLevel);
    for (int m = 0; m < SeasonalCorrections::kCount; ++m) {
        entry.Seasonal().SetCorrection(m, seasonal[static_cast<std::size_t>(m)]);
    }
    entry.SetExtra(0, extra[0]);
    entry.SetExtra(1, extra[1]);
    // The payload flag and the entry code number differently: flag 1 means feet and becomes code
    // 2, while other flags become metres, code 1.
    entry.SetHeightUnit(record.unitFlag == 1 ? kTideUnitFeet : kTideUnitMetres);
    entry.SetStation(m_name, GetCode());
}

std::string CTideStation::GetCode() const
{
    std::string code = std::to_string(m_number);
    // isdigit is undefined for negative values, which a plain char above 0x7F can have, hence the
    // unsigned copy.
    const auto c = static_cast<unsigned char>(m_suffix);
    // Number 123 with suffix A gives 123A, and with the default '-' just 123. A digit is left out
    // because it would read as part of the number: 123 with 7 would look like station 1237.
    if (c >= 0x21 && c <= 0x7E && !std::isdigit(c) && c != '-') {
        code += m_suffix;
    }
    return code;
}

void CTideStation::serialize_to(Orv::IArchive& archive, int flags) const
{
    archive.WriteUInt8(kRecordVersion);
    Orv::WriteArchiveString(archive, m_name);
    archive.WriteInt32(m_number);
    for (double r : m_reserved) {
        archive.WriteDouble(r);
    }
    archive.WriteDouble(m_latitude);
    archive.WriteDouble(m_longitude);
    archive.WriteDouble(m_timeZone);
    archive.WriteInt32(m_entryType);
    // Only the entry in use is saved; whatever the other holds is lost on a round trip. Types
    // other than 3, kEntryNone included, take the Admiralty branch, and the reader chooses
    // likewise.
    if (UsesFullHarmonics()) {
        m_harmonics.serialize_to(archive, flags);
    } else {
        m_admiralty.serialize_to(archive, flags);
    }
    archive.WriteInt8(static_cast<std::int8_t>(m_suffix));
}

// The reset matters because a record may hold fewer values than the object: short constant lists,
// the entry not in use and a missing suffix then fall back to defaults, not to the previous
// station's data.
void CTideStation::serialize_from(Orv::IArchive& archive)
{
    *this = CTideStation();
    archive.ReadUInt8(m_version);
    if (m_version < 1 || m_version > 3) {
        archive.Error(7, "Tide File - Version unknown");
    }
    Orv::ReadArchiveString(archive, m_name);
    archive.ReadInt32(m_number);
    for (double& r : m_reserved) {
        archive.ReadDouble(r);
    }
    archive.ReadDouble(m_latitude);
    archive.ReadDouble(m_longitude);
    archive.ReadDouble(m_timeZone);
    archive.ReadInt32(m_entryType);
    if (UsesFullHarmonics()) {
        m_harmonics.serialize_from(archive);
    } else {
        m_admiralty.serialize_from(archive);
    }
    // Earlier versions have no suffix byte, so '-' from the reset stays. m_version keeps the
    // number read, while saving writes kRecordVersion.
    if (m_version == 3) {
        std::int8_t suffix = 0;
        archive.ReadInt8(suffix);
        m_suffix = static_cast<char>(suffix);
    }
}

}  // namespace Orv::Tides
