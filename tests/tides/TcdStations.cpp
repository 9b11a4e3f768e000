/*
 * Finds one reference station by walking the variable-length records that follow the constituent
 * tables. The header and string tables give the start, the packed tables are jumped over by
 * computed size, and each record is then decoded field by field until a type 1 record with the
 * wanted name prefix turns up. Field order and widths must match the file exactly, because a value
 * is located only by the bits read before it.
 */
#include "tests/tides/TcdStations.h"

#include "tests/tides/TcdFormat.h"

#include <stdexcept>

namespace OrvTest {

using namespace Tcd;

std::optional<TcdStation> FindTcdReferenceStation(const std::vector<std::uint8_t>& bytes,
                                                  const std::string& namePrefix)
{
    const Header h = ParseHeader(bytes);
    const Tables tables = ReadTables(bytes, h);
    const std::vector<std::string>& names = tables.constituentNames;
    const std::uint64_t count = names.size();
    const std::uint64_t levelTable = tables.levelTable;
    const std::uint64_t levelTypes = tables.levelTypes;
    const std::uint64_t levelSize = tables.levelSize;
    std::uint64_t offset = tables.afterNames;

    // Skip the three packed constituent tables, each ending on a byte boundary.
    const auto years = static_cast<std::uint64_t>(Number(h, "NUMBER OF YEARS", 1, 10000));
    // Rounds bits up to whole bytes: 37 values of 31 bits are 1147 bits, and (1147 + 7) / 8 = 144
    // bytes.
    const auto packed = [](std::uint64_t values, int bits) { return (values * static_cast<std::uint64_t>(bits) + 7) / 8; };
    offset += packed(count, Width(h, "SPEED BITS"));
    offset += packed(count * years, Width(h, "EQUILIBRIUM BITS"));
    offset += packed(count * years, Width(h, "NODE BITS"));

    const auto records = Number(h, "NUMBER OF RECORDS", 0, 10000000);
    const double latScale = static_cast<double>(Number(h, "LATITUDE SCALE", 1, 1LL << 40));
    const double lonScale = static_cast<double>(Number(h, "LONGITUDE SCALE", 1, 1LL << 40));
    const double datumScale = static_cast<double>(Number(h, "DATUM OFFSET SCALE", 1, 1LL << 40));
    const double ampScale = static_cast<double>(Number(h, "AMPLITUDE SCALE", 1, 1LL << 40));
    const double epochScale = static_cast<double>(Number(h, "EPOCH SCALE", 1, 1LL << 40));
    for (long long r = 0; r < records; ++r) {
        Bits b(bytes, offset);
        const std::uint32_t size = b.Unsigned(Width(h, "RECORD SIZE BITS"));
        // A size of 0 would leave offset on the same record for the rest of the loop.
        if (size == 0) {
            Fail("empty station record");
        }
        TcdStation s;
        s.recordType = static_cast<int>(b.Unsigned(Width(h, "RECORD TYPE BITS")));
        s.latitude = static_cast<double>(b.Signed(Width(h, "LATITUDE BITS"))) / latScale;
        s.longitude = static_cast<double>(b.Signed(Width(h, "LONGITUDE BITS"))) / lonScale;
        // Fields with no place in TcdStation are still read, since that moves the cursor to the
        // next one.
        b.Unsigned(Width(h, "TZFILE BITS"));
        s.name = b.Text();
        b.Signed(Width(h, "STATION BITS"));  // reference station
        b.Unsigned(Width(h, "COUNTRY BITS"));
        b.Text();  // source
        b.Unsigned(Width(h, "RESTRICTION BITS"));
        b.Text();  // comments
        b.Text();  // notes
        b.Unsigned(Width(h, "LEGALESE BITS"));
        b.Text();  // station id context
        b.Text();  // station id
        b.Unsigned(Width(h, "DATE BITS"));
        b.Text();  // extra fields
        b.Unsigned(Width(h, "DIRECTION UNIT BITS"));
        b.Unsigned(Width(h, "DIRECTION BITS"));
        b.Unsigned(Width(h, "DIRECTION BITS"));
        const std::uint32_t level = b.Unsigned(Width(h, "LEVEL UNIT BITS"));
        // An index past the table leaves levelUnits empty and the search goes on.
        if (level < levelTypes) {
            s.levelUnits = FixedText(bytes, levelTable + level * levelSize, levelSize);
        }
        // rfind with position 0 matches only at the start of the name, so an empty prefix takes
        // the first type 1 record.
        if (s.recordType == 1 && s.name.rfind(namePrefix, 0) == 0) {
            s.datumOffset = static_cast<double>(b.Signed(Width(h, "DATUM OFFSET BITS"))) / datumScale;
            b.Unsigned(Width(h, "DATUM BITS"));
            s.zoneOffset = static_cast<int>(b.Signed(Width(h, "TIME BITS")));
            b.Unsigned(Width(h, "DATE BITS"));  // expiration
            b.Unsigned(Width(h, "MONTHS ON STATION BITS"));
            b.Unsigned(Width(h, "DATE BITS"));  // last date on station
            b.Unsigned(Width(h, "CONFIDENCE VALUE BITS"));
            const int constituentBits = Width(h, "CONSTITUENT BITS");
            const std::uint32_t n = b.Unsigned(constituentBits);
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint32_t index = b.Unsigned(constituentBits);
                const double amplitude = b.Unsigned(Width(h, "AMPLITUDE BITS")) / ampScale;
                const double epoch = b.Unsigned(Width(h, "EPOCH BITS")) / epochScale;
                // Checked before names is indexed with a value taken from the file.
                if (index >= names.size()) {
                    Fail("constituent index out of range in " + s.name);
                }
                // A constituent listed twice keeps its last pair.
                s.constituents[names[index]] = {amplitude, epoch};
            }
            // Both sides are byte positions in the file. A record may end before its stated size,
            // but not after it.
            if (b.ByteOffset() > offset + size) {
                Fail("station record longer than its size: " + s.name);
            }
            return s;
        }
        // Advances by the stated size, not by the cursor, so the unread tail of a skipped record
        // does not matter.
        offset += size;
    }
    return std::nullopt;
}

}  // namespace OrvTest
