/*
 * Checks how CHdrList finds, renumbers and merges ellipsoids and the records that refer to them,
 * and how it delivers projection parameters, the survey unit, height references and datum epochs.
 * Ellipsoids are named in two ways: GNSS system, DGPS and datum link records hold the id, while
 * position records hold a zero-based index, which is the id minus one. Much of the arithmetic in
 * the tests comes from that difference. Records are built with the helpers below, and results are
 * read from payloads by offset, often through pointers kept from before the call. The unit tests
 * also change the process-wide unit library and therefore have a fixture of their own.
 */
#include "foundation/time/OrvTime.h"
#include "platform/units/UnitLibrary.h"
#include "project/definitions/SysDef.h"
#include "project/header/HdrGeodetic.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"
#include "tests/project/header/HdrRecordBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace Units = Orv::Platform::Units;

// The two inverse flattenings differ by only about 0.0000015 and the axis is the same, so a match
// on parameters has to be tight enough to keep WGS 84 and GRS 1980 apart.
constexpr double kWgsF = 298.257223563;
constexpr double kGrsF = 298.257222101;

// Builds a complete ellipsoid record. The two names fill +4 to +22 and +23 to +47, directly before
// the doubles at +48, +56 and +64.
HdrRecord Ellipsoid(std::int32_t id, const char* datum, const char* ellipsoid, double inverseFlattening,
                    double axis = 6378137.0, double unit = 1.0) {
    return HdrRecord(13)
        .Int(0, id)
        .FieldText(4, 19, datum)
        .FieldText(23, 25, ellipsoid)
        .Double(48, axis)
        .Double(56, unit)
        .Double(64, inverseFlattening);
}
HdrRecord Wgs84(std::int32_t id) { return Ellipsoid(id, "WGS 84", "WGS 84", kWgsF); }
HdrRecord Grs80(std::int32_t id, const char* datum) { return Ellipsoid(id, datum, "GRS 1980", kGrsF); }
// Holds the Airy 1830 figures under the datum OSGB36. Axis and flattening both differ from the
// other helpers, so it serves as the ellipsoid that matches none of them.
HdrRecord Clarke(std::int32_t id) { return Ellipsoid(id, "OSGB36", "Airy 1830", 299.3249646, 6377563.396); }

std::int32_t IntOf(const std::uint8_t* p, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}
// Copies the bytes for the same reason as IntOf: the offset need not be aligned for a double.
double DoubleOf(const std::uint8_t* p, std::size_t offset) {
    double v;
    std::memcpy(&v, p + offset, 8);
    return v;
}

// The three keys have to agree with those in a position record for the system to be found. Passing
// another type gives a definition that is not a position system although its keys fit.
sSysDef PositionSystem(std::int32_t k1, std::int32_t k2, std::int32_t k3,
                       std::int32_t type = kSysTypePositionNavigation) {
    return SystemDefinition(type, 1, k1, k2, k3);
}

// The three ellipsoid indexes of the position records.
struct IndexLayout {
    std::int32_t type;
    std::size_t at[3];
};
// The order matters. Tests pair the i-th record they add with the i-th layout, and the range test
// takes entry 0 as the 204 layout with indexes at +32, +36 and +308.
constexpr IndexLayout kIndexLayouts[] = {{204, {32, 36, 308}}, {258, {32, 36, 308}}, {205, {16, 20, 292}}};

HdrRecord WithIndexes(const IndexLayout& l, std::int32_t a, std::int32_t b, std::int32_t c) {
    return HdrRecord(l.type).Int(l.at[0], a).Int(l.at[1], b).Int(l.at[2], c);
}

}  // namespace

TEST(HdrGeodetic, DatumLinksAreFoundInEitherOrder) {
    struct Case {
        std::int32_t type;
        std::function<std::uint8_t*(const CHdrList&, std::int32_t, std::int32_t)> find;
    };
    const Case cases[] = {
        {206, [](const CHdrList& l, std::int32_t a, std::int32_t b) { return l.FindDatumShiftRecord(a, b); }},
        {188, [](const CHdrList& l, std::int32_t a, std::int32_t b) { return l.FindDatumShiftRecord188(a, b); }},
        {246, [](const CHdrList& l, std::int32_t a, std::int32_t b) { return l.FindDatumEpochRecord(a, b); }},
        {247, [](const CHdrList& l, std::int32_t a, std::int32_t b) { return l.FindDatumEpochRecord247(a, b); }},
    };
    for (const Case& c : cases) {
        CHdrList list;
        // Sixteen bytes hold both ids, so this record would be the first hit if its length were
        // not checked.
        HdrRecord(c.type, 16).Int(0, 2).Int(4, 5).AddTo(list);  // too short for its layout: passed by
        const std::uint8_t* first = HdrRecord(c.type).Int(0, 2).Int(4, 5).Int(8, 1).AddTo(list);
        // The same pair the other way round. Both query orders must still return the earlier
        // record, so position in the list decides and not the order of the ids.
        HdrRecord(c.type).Int(0, 5).Int(4, 2).Int(8, 2).AddTo(list);
        EXPECT_EQ(c.find(list, 5, 2), first) << c.type;
        EXPECT_EQ(c.find(list, 2, 5), first) << c.type;
        // One shared id is not enough; both ends of the link have to agree.
        EXPECT_EQ(c.find(list, 2, 3), nullptr) << c.type;
    }

    CHdrList list;
    // The pair 1 and 7 exists in full only as a 188, and 2 and 5 only as a 206. Each query must
    // therefore look at its own record type and not accept the other.
    HdrRecord(206, 16).Int(0, 1).Int(4, 7).AddTo(list);  // too short: no link
    HdrRecord(206).Int(0, 2).Int(4, 5).AddTo(list);
    HdrRecord(188).Int(0, 7).Int(4, 1).AddTo(list);
    EXPECT_TRUE(list.HasDatumShiftRecord(5, 2));
    EXPECT_FALSE(list.HasDatumShiftRecord(1, 7));
    EXPECT_TRUE(list.HasDatumShiftRecord188(1, 7));
    EXPECT_FALSE(list.HasDatumShiftRecord188(2, 5));
}

TEST(HdrGeodetic, GlobalEllipsoidIds) {
    {
        CHdrList list;
        Wgs84(3).AddTo(list);
        Wgs84(2).AddTo(list);
        std::int32_t id = -5;
        EXPECT_TRUE(list.FindWgs84EllipsoidId(&id, false));
        // Two records qualify, and the lower id wins although it was added later. The index is
        // then 2 - 1 = 1.
        EXPECT_EQ(id, 2);
        EXPECT_EQ(list.GetWgs84EllipsoidIndex(false), 1);
    }
    {
        // Only the same ellipsoid (GRS 80 under a non-ITRF datum): a fallback.
        CHdrList list;
        Grs80(6, "ETRS89").AddTo(list);
        std::int32_t id = -5;
        EXPECT_TRUE(list.FindWgs84EllipsoidId(&id, true));
        EXPECT_EQ(id, 6);
        // The flag decides whether a substitute is acceptable. Without it the search fails, and
        // the failure overwrites the id with 0 instead of leaving the 6 from the call before.
        EXPECT_FALSE(list.FindWgs84EllipsoidId(&id, false));
        EXPECT_EQ(id, 0);
        EXPECT_EQ(list.GetWgs84EllipsoidIndex(false), -1);
    }
    {
        // An ITRF datum is the better fallback, whatever the ids.
        CHdrList list;
        Grs80(2, "ETRS89").AddTo(list);
        Grs80(8, "ITRF2014").AddTo(list);
        Grs80(5, "ITRF2008").AddTo(list);
        Clarke(1).AddTo(list);
        std::int32_t id = 0;
        EXPECT_TRUE(list.FindWgs84EllipsoidId(&id, true));
        // Of the candidates 2, 8 and 5, the ITRF datums 8 and 5 go before ETRS89, and the lower of
        // them wins. Clarke has the lowest id but is a different ellipsoid.
        EXPECT_EQ(id, 5);

        // Here the ETRS89 record is the proper answer, not a substitute.
        EXPECT_TRUE(list.FindGrs80EllipsoidId(&id, false));
        EXPECT_EQ(id, 2);
        // A given name must fit the realisation, so 8 is found although 5 is lower.
        EXPECT_TRUE(list.FindItrfEllipsoidId(&id, "ITRF2014"));
        EXPECT_EQ(id, 8);
        EXPECT_TRUE(list.FindItrfEllipsoidId(&id, nullptr));  // any realisation
        EXPECT_EQ(id, 5);
        EXPECT_FALSE(list.FindItrfEllipsoidId(&id, "ITRF2005"));
        EXPECT_EQ(id, 0);
    }
    {
        CHdrList list;
        Grs80(6, "ITRF2014").AddTo(list);
        Wgs84(4).AddTo(list);
        std::int32_t id = 0;
        // GRS 1980 under an ITRF datum is accepted only with the flag set, and then goes before
        // WGS 84 with its lower id 4.
        EXPECT_TRUE(list.FindGrs80EllipsoidId(&id, true));
        EXPECT_EQ(id, 6);
        EXPECT_FALSE(list.FindGrs80EllipsoidId(&id, false));
        EXPECT_EQ(id, 0);
    }
    {
        // A record shorter than its layout takes no part.
        CHdrList list;
        // The layout needs 72 bytes. The id can still be read from 60, and it stays reserved,
        // while the searches ignore the record. The null output pointer is allowed here.
        HdrRecord(13, 60).Int(0, 1).AddTo(list);
        EXPECT_FALSE(list.FindWgs84EllipsoidId(nullptr, true));
        EXPECT_EQ(list.FindDatumEllipsoidRecord(1), nullptr);
        EXPECT_EQ(list.FindEllipsoidIndexOne(), -1);
        EXPECT_FALSE(list.HasEllipsoidOne());
        EXPECT_EQ(list.NextEllipsoidId(), 2);  // its id is not given out again
    }
}

TEST(HdrGeodetic, EllipsoidIdsAndMatches) {
    CHdrList list;
    EXPECT_EQ(list.NextEllipsoidId(), 1);
    const std::uint8_t* wgs = Wgs84(1).AddTo(list);
    const std::uint8_t* local = Ellipsoid(2, "Local", "WGS 84", kWgsF).AddTo(list);
    const std::uint8_t* other = Ellipsoid(4, "Other", "Other", kWgsF).AddTo(list);
    const std::uint8_t* etrs = Grs80(3, "ETRS89").AddTo(list);
    // One above the highest id in the list, which is 4; the last record has 3.
    EXPECT_EQ(list.NextEllipsoidId(), 5);
    EXPECT_EQ(list.FindDatumEllipsoidRecord(4), other);
    // Looks for the ellipsoid with id 1 and gives its index, hence 0.
    EXPECT_EQ(list.FindEllipsoidIndexOne(), 0);
    EXPECT_TRUE(list.HasEllipsoidOne());

    // The id 9 plays no part in the match. Three records share these parameters, but only this one
    // also has the same names, and that is preferred over the later ones.
    EXPECT_EQ(list.FindMatchingEllipsoidRecord(Wgs84(9).Bytes().data()), wgs);
    // Only the parameters agree: the last such record.
    EXPECT_EQ(list.FindMatchingEllipsoidRecord(Ellipsoid(9, "Mine", "Mine", kWgsF).Bytes().data()), other);
    EXPECT_EQ(list.FindMatchingEllipsoidRecord(Clarke(9).Bytes().data()), nullptr);
    EXPECT_EQ(list.FindMatchingEllipsoidRecord(nullptr), nullptr);

    // The name occupies the 12 bytes at +4 and the ellipsoid id follows at +16.
    auto system = [](std::int32_t ellipsoid, const char* name) {
        return HdrRecord(71).Int(0, 5).FieldText(4, 12, name).Int(16, ellipsoid);
    };
    EXPECT_EQ(list.FindEllipsoidRecordForGnssSystem(system(2, "Local").Bytes().data()), local);
    // No ellipsoid has id 9, so the system name alone leads to the datum.
    EXPECT_EQ(list.FindEllipsoidRecordForGnssSystem(system(9, "ETRS89").Bytes().data()), etrs);
    // Names only: the last ellipsoid whose datum words the system name holds.
    EXPECT_EQ(list.FindEllipsoidRecordForGnssSystem(system(9, "WGS 84").Bytes().data()), wgs);
    // Ellipsoid 1 exists, but the name fits no datum, and the id by itself does not make a match.
    EXPECT_EQ(list.FindEllipsoidRecordForGnssSystem(system(1, "Beidou").Bytes().data()), nullptr);
    EXPECT_EQ(list.FindEllipsoidRecordForGnssSystem(nullptr), nullptr);

    EXPECT_EQ(CHdrList::GetSurveyDatumName(3), "Survey Datum");
    EXPECT_EQ(CHdrList::GetSurveyDatumNameOfIndex(0), "Survey Datum");
}

TEST(HdrGeodetic, GnssSystemsAndTheirEllipsoids) {
    CHdrList empty;
    // Systems 2 and 3 lead to ellipsoid 1 even without a record, whereas a missing system 6 gives
    // -1 further down.
    EXPECT_EQ(empty.GetEllipsoidIdForGnssSystem(2), 1);
    EXPECT_EQ(empty.NextGnssSystemId(), 4);
    EXPECT_EQ(empty.GetGnssSystemIdForEllipsoid(0), 4);

    CHdrList list;
    HdrRecord(71).Int(0, 2).Int(16, 1).AddTo(list);
    // New ids start at 4 even though the highest one in use is 2; the numbers below are not handed
    // out.
    EXPECT_EQ(list.NextGnssSystemId(), 4);
    HdrRecord(71).Int(0, 7).Int(16, 3).AddTo(list);
    HdrRecord(71).Int(0, 5).Int(16, 3).AddTo(list);
    const std::uint8_t* ellipsoid3 = Grs80(3, "ETRS89").AddTo(list);
    // Above that floor the highest id counts: 7 + 1 = 8.
    EXPECT_EQ(list.NextGnssSystemId(), 8);
    EXPECT_EQ(list.GetGnssSystemIdForEllipsoid(3), 7);
    EXPECT_EQ(list.GetGnssSystemIdForEllipsoid(9), -1);
    EXPECT_EQ(list.GetEllipsoidIdForGnssSystem(5), 3);
    EXPECT_EQ(list.GetEllipsoidIdForGnssSystem(3), 1);
    EXPECT_EQ(list.GetEllipsoidIdForGnssSystem(6), -1);

    // A position system names its GNSS system by the first device key.
    HdrRecord(258).Int(8, 5).Int(12, 2).Int(16, 3).AddTo(list);
    HdrRecord(205).Int(0, 9).Int(4, 2).Int(8, 3).AddTo(list);  // GNSS system 9 does not exist
    const sSysDef gnss = PositionSystem(5, 2, 3);
    // The lookup runs in steps: the keys 5, 2, 3 find the 258 record, its first key finds GNSS
    // system 5, and +16 of that system gives ellipsoid 3. The index is therefore 2.
    EXPECT_EQ(list.GetEllipsoidIdOfPositionSystem(&gnss), 3);
    EXPECT_EQ(list.GetEllipsoidIndexOfPositionSystem(&gnss), 2);
    EXPECT_EQ(list.FindEllipsoidRecordForPositionSystem(&gnss), ellipsoid3);

    // Three ways to fail: a position record exists but its GNSS system does not, the type is not a
    // position system, or no record has these keys.
    const sSysDef unknown = PositionSystem(9, 2, 3);
    const sSysDef notPosition = PositionSystem(5, 2, 3, 3);
    const sSysDef noRecord = PositionSystem(5, 2, 4);
    for (const sSysDef* s : {&unknown, &notPosition, &noRecord, static_cast<const sSysDef*>(nullptr)}) {
        EXPECT_EQ(list.GetEllipsoidIdOfPositionSystem(s), -1);
        // On failure the index is 0 and not -1, the same value that ellipsoid 1 gives. A caller
        // that has to tell the two apart must ask for the id.
        EXPECT_EQ(list.GetEllipsoidIndexOfPositionSystem(s), 0);
        EXPECT_EQ(list.FindEllipsoidRecordForPositionSystem(s), nullptr);
    }
}

TEST(HdrGeodetic, ChangeEllipsoidIdRenumbersEveryReference) {
    CHdrList list;
    std::uint8_t* ellipsoid = Wgs84(3).AddTo(list);
    std::uint8_t* otherEllipsoid = Wgs84(4).AddTo(list);
    // The system's own id equals the ellipsoid id on purpose, to show that renumbering goes by the
    // meaning of a field and not by its value. The DGPS record does the same with +16.
    std::uint8_t* system = HdrRecord(71).Int(0, 3).Int(16, 3).AddTo(list);
    std::uint8_t* dgps = HdrRecord(200).Int(16, 3).Int(20, 3).AddTo(list);
    std::vector<std::uint8_t*> links;
    for (std::int32_t type : {188, 206, 246, 247}) {
        // Each type gets the id once at +0 and once at +4, which is why the checks below walk the
        // pointers in pairs.
        links.push_back(HdrRecord(type).Int(0, 3).Int(4, 1).AddTo(list));
        links.push_back(HdrRecord(type).Int(0, 1).Int(4, 3).AddTo(list));
    }
    std::vector<std::uint8_t*> positions;
    // Index 2 stands for id 3 and has to become 6 for id 7. The 0 in the middle belongs to
    // ellipsoid 1 and must not move.
    for (const IndexLayout& l : kIndexLayouts) positions.push_back(WithIndexes(l, 2, 0, 2).AddTo(list));
    // A record with a 3 at +0 that is no ellipsoid reference, so it has to stay as it is.
    std::uint8_t* surveyUnit = HdrRecord(153).Int(0, 3).AddTo(list);

    list.ChangeEllipsoidId(3, 7);

    EXPECT_EQ(IntOf(ellipsoid, 0), 7);
    EXPECT_EQ(IntOf(otherEllipsoid, 0), 4);
    EXPECT_EQ(IntOf(system, 0), 3);  // the GNSS system's own id stays
    EXPECT_EQ(IntOf(system, 16), 7);
    EXPECT_EQ(IntOf(dgps, 16), 3);
    EXPECT_EQ(IntOf(dgps, 20), 7);
    for (std::size_t i = 0; i < links.size(); i += 2) {
        EXPECT_EQ(IntOf(links[i], 0), 7);
        EXPECT_EQ(IntOf(links[i], 4), 1);
        EXPECT_EQ(IntOf(links[i + 1], 0), 1);
        EXPECT_EQ(IntOf(links[i + 1], 4), 7);
    }
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const IndexLayout& l = kIndexLayouts[i];
        EXPECT_EQ(IntOf(positions[i], l.at[0]), 6) << l.type;
        EXPECT_EQ(IntOf(positions[i], l.at[1]), 0) << l.type;
        EXPECT_EQ(IntOf(positions[i], l.at[2]), 6) << l.type;
    }
    EXPECT_EQ(IntOf(surveyUnit, 0), 3);

    // Ids at the ends of the range, as a file or the host may hold them.
    CHdrList extremes;
    std::uint8_t* fixedNode = WithIndexes(kIndexLayouts[0], INT32_MAX, INT32_MIN, 0).AddTo(extremes);
    Wgs84(INT32_MAX).AddTo(extremes);
    // The index of id INT32_MIN wraps round to INT32_MAX, which is the value at +32, and id 1
    // turns it into 0. Signed overflow is undefined in C++, so the subtraction must not be a plain
    // one on int32_t.
    extremes.ChangeEllipsoidId(INT32_MIN, 1);
    EXPECT_EQ(IntOf(fixedNode, 32), 0);
    // The wrap on the new side: the old index is INT32_MIN, found at +36, and the new one becomes
    // INT32_MAX.
    extremes.ChangeEllipsoidId(INT32_MIN + 1, INT32_MIN);
    EXPECT_EQ(IntOf(fixedNode, 36), INT32_MAX);
    // With the highest id already in use, the next id stays at INT32_MAX instead of overflowing to
    // a negative number.
    EXPECT_EQ(extremes.NextEllipsoidId(), INT32_MAX);
    HdrRecord(71).Int(0, INT32_MAX).AddTo(extremes);
    EXPECT_EQ(extremes.NextGnssSystemId(), INT32_MAX);
}

TEST(HdrGeodetic, MergeEllipsoidIdsMapsOtherProjectsIds) {
    CHdrList list;
    Wgs84(1).AddTo(list);
    Grs80(4, "ETRS89").AddTo(list);
    std::uint8_t* systemToMapped = HdrRecord(71).Int(0, 4).Int(16, 2).AddTo(list);
    HdrRecord(71).Int(0, 5).Int(16, 3).AddTo(list);  // names the unmatched ellipsoid: removed
    std::uint8_t* systemUnchanged = HdrRecord(71).Int(0, 6).Int(16, 1).AddTo(list);
    // A second system to remove, separated from the first by one that stays, so removal must
    // neither skip an entry nor take a neighbour.
    HdrRecord(71).Int(0, 8).Int(16, 3).AddTo(list);
    std::uint8_t* dgpsMapped = HdrRecord(200).Int(20, 2).AddTo(list);
    // A DGPS record is kept when its ellipsoid is unmatched and falls back to id 1, unlike a GNSS
    // system, which is removed.
    std::uint8_t* dgpsUnmatched = HdrRecord(200).Int(20, 3).AddTo(list);
    std::uint8_t* dgpsUnchanged = HdrRecord(200).Int(20, 1).AddTo(list);
    std::vector<std::uint8_t*> positions;
    // The indexes 1, 2 and 0 stand for the other project's ids 2, 3 and 1. These map to 4, 1 and
    // 1, which gives the indexes 3, 0 and 0.
    for (const IndexLayout& l : kIndexLayouts) positions.push_back(WithIndexes(l, 1, 2, 0).AddTo(list));

    // The other project: its ellipsoid 1 is ours, 2 is our 4, 3 we lack.
    CHdrSubList others;
    others.AddTail(Wgs84(1).Bytes());
    others.AddTail(Grs80(2, "ETRS89").Bytes());
    others.AddTail(Clarke(3).Bytes());
    ASSERT_TRUE(list.MergeEllipsoidIds(others));

    ASSERT_EQ(list.CountRecords(71), 2);
    // The surviving systems are compared by address: they keep their order and their storage.
    EXPECT_EQ(list.FindRecord(71, 1), systemToMapped);
    EXPECT_EQ(list.FindRecord(71, 2), systemUnchanged);
    EXPECT_EQ(IntOf(systemToMapped, 16), 4);
    EXPECT_EQ(IntOf(systemUnchanged, 16), 1);
    EXPECT_EQ(IntOf(dgpsMapped, 20), 4);
    EXPECT_EQ(IntOf(dgpsUnmatched, 20), 1);
    EXPECT_EQ(IntOf(dgpsUnchanged, 20), 1);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const IndexLayout& l = kIndexLayouts[i];
        EXPECT_EQ(IntOf(positions[i], l.at[0]), 3) << l.type;  // ellipsoid 2 became 4
        EXPECT_EQ(IntOf(positions[i], l.at[1]), 0) << l.type;  // ellipsoid 3 fell back to 1
        EXPECT_EQ(IntOf(positions[i], l.at[2]), 0) << l.type;
    }
    EXPECT_EQ(list.CountRecords(13), 2);  // the ellipsoids themselves stay

    // Every id already agrees: nothing to map.
    CHdrSubList same;
    same.AddTail(Wgs84(1).Bytes());
    // False means that nothing had to be mapped, and an empty list of other ellipsoids counts as
    // that too.
    EXPECT_FALSE(list.MergeEllipsoidIds(same));
    EXPECT_FALSE(list.MergeEllipsoidIds(CHdrSubList()));
}

TEST(HdrGeodetic, ProjectionParameterBlock) {
    // Payload byte k of a method record is (k + type) mod 251, so every copied byte names its source.
    auto method = [](std::int32_t type) {
        HdrRecord r(type);
        for (std::size_t k = 0; k < r.Bytes().size(); ++k) {
            // For example, byte 32 of an 18 record holds 50. Adding the type makes records of
            // different types differ at the same offset.
            const auto b = static_cast<std::uint8_t>((k + static_cast<std::size_t>(type)) % 251);
            r.Raw(k, &b, 1);
        }
        return r;
    };
    // Where a method record keeps the 32-byte run and the three doubles that go into the common
    // block.
    struct Layout {
        std::int32_t type;
        std::size_t bytes, first, second, third;
    };
    const Layout layouts[] = {{18, 0, 32, 40, 48}, {19, 32, 64, 72, 80}, {20, 0, 80, 88, 96},
                              {21, 0, 48, 56, 64}, {22, 0, 32, 40, 48}, {237, 0, 32, 40, 48}};

    std::uint8_t projection[80], grid[176], block[64];
    {
        CHdrList list;
        HdrRecord(16).Int(0, 31).AddTo(list);
        const std::vector<std::uint8_t> tm = method(17).Bytes();
        method(17).AddTo(list);
        ASSERT_TRUE(list.GetProjectionParameters(projection, grid, block));
        // A 17 record already has the layout of the block, so its first 64 bytes are copied
        // unchanged.
        EXPECT_EQ(std::memcmp(block, tm.data(), 64), 0);
        EXPECT_EQ(IntOf(projection, 0), 31);
        // Without a Local Grid record the grid buffer is cleared, yet the call still succeeds.
        EXPECT_EQ(std::vector<std::uint8_t>(grid, grid + 176), std::vector<std::uint8_t>(176, 0));
    }
    for (const Layout& l : layouts) {
        CHdrList list;
        HdrRecord(16).Int(0, 31).AddTo(list);
        HdrRecord(236).Int(0, 12).AddTo(list);
        const std::vector<std::uint8_t> src = method(l.type).Bytes();
        method(l.type).AddTo(list);
        ASSERT_TRUE(list.GetProjectionParameters(projection, grid, block)) << l.type;
        // The run goes to +4 and the doubles to +40, +48 and +56. The gaps at +0 and +36 are not
        // taken from the record and must be zero.
        std::vector<std::uint8_t> want(64, 0);
        std::memcpy(want.data() + 4, src.data() + l.bytes, 32);
        std::memcpy(want.data() + 40, src.data() + l.first, 8);
        std::memcpy(want.data() + 48, src.data() + l.second, 8);
        std::memcpy(want.data() + 56, src.data() + l.third, 8);
        EXPECT_EQ(std::vector<std::uint8_t>(block, block + 64), want) << l.type;
        EXPECT_EQ(IntOf(grid, 0), 12);
    }
    // Several methods: the order of preference, not the list order.
    const struct {
        std::vector<std::int32_t> types;  // in list order
        std::int32_t chosen;
    } several[] = {{{237, 21, 19}, 19}, {{19, 18}, 18}, {{18, 19}, 18}, {{22, 20}, 20}};
    for (const auto& c : several) {
        CHdrList list;
        for (const std::int32_t type : c.types) method(type).AddTo(list);
        HdrRecord(16).Int(0, 31).AddTo(list);
        ASSERT_TRUE(list.GetProjectionParameters(projection, grid, block)) << c.chosen;
        // The result is dereferenced unchecked, so a chosen type must have an entry in layouts; 17
        // has none.
        const Layout& l = *std::find_if(std::begin(layouts), std::end(layouts),
                                        [&](const Layout& x) { return x.type == c.chosen; });
        const std::vector<std::uint8_t> src = method(c.chosen).Bytes();
        EXPECT_EQ(std::memcmp(block + 4, src.data() + l.bytes, 32), 0) << c.chosen;
        EXPECT_EQ(std::memcmp(block + 40, src.data() + l.first, 8), 0) << c.chosen;
    }
    {
        // A method without a Projection record, and a Projection without a method.
        CHdrList list;
        HdrRecord(236).Int(0, 12).AddTo(list);
        method(18).AddTo(list);
        // Filled with a pattern so that the zeros checked below can only come from the call. A
        // failed call clears its outputs and does not leave old content behind.
        std::memset(block, 0xAA, sizeof block);
        std::memset(projection, 0xAA, sizeof projection);
        EXPECT_FALSE(list.GetProjectionParameters(projection, grid, block));
        EXPECT_EQ(std::vector<std::uint8_t>(block, block + 64), std::vector<std::uint8_t>(64, 0));
        EXPECT_EQ(std::vector<std::uint8_t>(projection, projection + 80), std::vector<std::uint8_t>(80, 0));
        // The grid is delivered even though the call fails for want of a Projection record.
        EXPECT_EQ(IntOf(grid, 0), 12);
        EXPECT_EQ(list.GetProjectionKey(), -1);
        EXPECT_EQ(list.GetLocalGridKey(), 12);

        CHdrList projectionOnly;
        HdrRecord(16).Int(0, 31).AddTo(projectionOnly);
        HdrRecord(18, 40).AddTo(projectionOnly);  // too short for its layout: not a method
        // Grid and block may be null when the caller does not need them. The projection is filled
        // in although no usable method makes the call return false.
        EXPECT_FALSE(projectionOnly.GetProjectionParameters(projection, nullptr, nullptr));
        EXPECT_EQ(IntOf(projection, 0), 31);
        EXPECT_EQ(projectionOnly.GetProjectionKey(), 31);
        EXPECT_EQ(projectionOnly.GetLocalGridKey(), -1);
    }
}

// A separate suite name is needed because GoogleTest does not allow TEST and TEST_F in one suite.
// Only these tests touch the shared unit library.
class HdrGeodeticUnits : public ::testing::Test {
protected:
    void SetUp() override { Units::ResetUnitLibrary(); }
    void TearDown() override { Units::ResetUnitLibrary(); }
};

TEST_F(HdrGeodeticUnits, ApplySurveyUnit) {
    const double usFoot = 1200.0 / 3937.0;
    CHdrList list;
    const std::uint8_t* record = HdrRecord(153).FieldText(0, 40, "US Survey Foot").Double(40, usFoot).AddTo(list);
    // Set to something other than degrees, so that the check below shows that applying the unit
    // also resets the angular unit.
    Units::SetAngUnit(Units::kRadian);
    EXPECT_TRUE(list.ApplySurveyUnit());
    EXPECT_EQ(Units::GetUnitName(), "US Survey Foot");
    EXPECT_DOUBLE_EQ(Units::GetConvToMeters(), usFoot);
    EXPECT_EQ(Units::GetAngUnit(), Units::kDegree);

    // The whole record: 40 bytes of name and the 8-byte factor.
    std::uint8_t copy[48];
    ASSERT_TRUE(list.GetSurveyUnitRecord(copy));
    EXPECT_EQ(std::memcmp(copy, record, 48), 0);

    // Without the record: back to the metre.
    CHdrList none;
    Units::SetAngUnit(Units::kGrad);
    // False reports only that there was no record. The library is changed all the same, to metre
    // and degree, so an earlier project's unit does not remain in force.
    EXPECT_FALSE(none.ApplySurveyUnit());
    EXPECT_EQ(Units::GetUnitConstant(), Units::kMetre);
    EXPECT_DOUBLE_EQ(Units::GetConvToMeters(), 1.0);
    EXPECT_EQ(Units::GetAngUnit(), Units::kDegree);
    std::memset(copy, 0xAA, sizeof copy);
    EXPECT_FALSE(none.GetSurveyUnitRecord(copy));
    EXPECT_EQ(std::vector<std::uint8_t>(copy, copy + 48), std::vector<std::uint8_t>(48, 0));

    // A name that fills its field is read inside it.
    const HdrRecord full = HdrRecord(153).Fill(0, 40, 'x').Double(40, 20.1168);
    EXPECT_TRUE(ApplySurveyUnitRecord(full.Bytes().data(), 0));
    EXPECT_EQ(Units::GetUnitName(), std::string(40, 'x'));
    // A null record acts like a missing one and replaces the factor 20.1168 with 1.
    EXPECT_FALSE(ApplySurveyUnitRecord(nullptr, 0));
    EXPECT_DOUBLE_EQ(Units::GetConvToMeters(), 1.0);
}

TEST_F(HdrGeodeticUnits, TitlesAndUnitNames) {
    EXPECT_EQ(GetCoordinateTypeTitle(0, true), "Geographic Coordinates");
    EXPECT_EQ(GetCoordinateTypeTitle(9, false), "Projection");
    // A code without a title gives a text and not an empty string, unlike the unit names below.
    EXPECT_EQ(GetCoordinateTypeTitle(77, true), "Undefined Coordinates");

    EXPECT_EQ(GetUnitNameOfUnitType(0, true), "Meters");
    EXPECT_EQ(GetUnitNameOfUnitType(1, true), "Feet");
    // The flag chooses between the full name and the abbreviation.
    EXPECT_EQ(GetUnitNameOfUnitType(1, false), "ft");
    EXPECT_EQ(GetUnitNameOfUnitType(26, true), "");  // no library unit
    // Has to come before the query: type 25 has no fixed name and returns that of the unit
    // currently set.
    Units::SetUnit("Chain", 20.1168, 1);
    EXPECT_EQ(GetUnitNameOfUnitType(25, true), "Chain");  // the survey unit follows the library
}

TEST(HdrGeodetic, ChartDatumHeightReference) {
    CHdrList list;
    sHeightReference block;
    EXPECT_FALSE(list.GetChartDatumHeightReference(&block, false));
    // A failed call still writes the block, so the caller does not see uninitialised data.
    EXPECT_EQ(block.firstWord, 0);

    // The word at +16 is present, but the record ends before the second block does, and so it is
    // refused even when only the first block is asked for.
    HdrRecord(228, 1000).Int(16, 5).AddTo(list);  // too short for its layout
    EXPECT_FALSE(list.GetChartDatumHeightReference(&block, false));
    // The record holds two blocks, at +16 and at +592. The flag selects the second, and the
    // different values in each show which one was read.
    HdrRecord(228).Int(16, 11).Int(16 + 8, 42).Int(592, 22).Double(592 + 552, 1.5).AddTo(list);
    ASSERT_TRUE(list.GetChartDatumHeightReference(&block, false));
    EXPECT_EQ(block.firstWord, 11);
    EXPECT_EQ(block.geoidModelCode, 42);
    ASSERT_TRUE(list.GetChartDatumHeightReference(&block, true));
    EXPECT_EQ(block.firstWord, 22);
    EXPECT_EQ(block.value1, 1.5);
}

TEST(HdrGeodetic, StampDatumEpochs) {
    auto build = [](CHdrList& list) {
        // In a 247 record the kind is at +8 and the epoch year at +32, where 0 means not set.
        HdrRecord(247).Int(0, 1).Int(8, 2).EventOffset(70).AddTo(list);                  // kind 2, not set
        HdrRecord(13).AddTo(list);
        HdrRecord(247).Int(0, 2).Int(8, 2).Double(32, 2010.5).EventOffset(71).AddTo(list);  // kind 2, set
        HdrRecord(247).Int(0, 3).Int(8, 1).EventOffset(72).AddTo(list);                  // another kind
    };
    auto epochs = [](const CHdrList& list) {
        std::vector<double> years;
        for (int n = 1; n <= list.CountRecords(247); ++n) years.push_back(DoubleOf(list.FindRecord(247, n), 32));
        return years;
    };
    {
        CHdrList list;
        build(list);
        // A year of 1899.5 is refused outright, even with overwriting allowed, and no record
        // changes.
        EXPECT_FALSE(list.StampDatumEpochsWith(1899.5, true));
        EXPECT_EQ(epochs(list), (std::vector<double>{0.0, 2010.5, 0.0}));
        // Without overwriting, only the unset epoch is filled; 2010.5 stays.
        EXPECT_TRUE(list.StampDatumEpochsWith(2024.25, false));
        EXPECT_EQ(epochs(list), (std::vector<double>{2024.25, 2010.5, 0.0}));
        EXPECT_FALSE(list.StampDatumEpochsWith(2025.0, false));  // none left unset
        // With overwriting, both records of kind 2 take the new year. The one of kind 1 stays at 0
        // throughout.
        EXPECT_TRUE(list.StampDatumEpochsWith(2025.0, true));
        EXPECT_EQ(epochs(list), (std::vector<double>{2025.0, 2025.0, 0.0}));
        // The entries keep their places and event offsets.
        ASSERT_EQ(list.GetCount(), 4u);
        EXPECT_EQ(list.GetAt(0)->eventOffset, 70);
        EXPECT_EQ(list.GetAt(1)->type, 13);
        EXPECT_EQ(list.GetAt(2)->eventOffset, 71);
        EXPECT_EQ(list.GetAt(3)->eventOffset, 72);
    }
    {
        CHdrList list;
        build(list);
        // The call takes the current time itself, so the stamped year cannot be known exactly.
        // Reading the clock before and after gives the bounds it must lie between.
        const double before = GetUtcNowDecimalYear();
        EXPECT_TRUE(list.StampDatumEpochs(false));
        const double after = GetUtcNowDecimalYear();
        const double stamped = epochs(list)[0];
        EXPECT_GE(stamped, before);
        EXPECT_LE(stamped, after);
        EXPECT_EQ(epochs(list)[1], 2010.5);
    }
}
