/*
 * Builds lists of synthetic header records and checks which payload each look-up of CHdrList and
 * CHdrSubList returns. In the fixture tests SetUp appends the records and Add keeps the address of
 * every stored payload under a label, so that expectations compare addresses and a record with
 * equal bytes elsewhere does not pass. List order matters throughout, because several records
 * share keys and the first match is usually the expected one. Other tests work on lists of their
 * own to cover empty lists, short records and elements held as copies.
 */
#include "project/header/HdrLookups.h"

#include "project/header/HdrList.h"
#include "tests/project/header/HdrRecordBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>

namespace {

// One header list with records of every looked-up type; each payload is
// known by a label.
class HdrLookups : public ::testing::Test {
protected:
    // Runs before each fixture test, so a test may change or extend the list without affecting the
    // others. The order of the Add calls is part of the expectations: moving a record changes what
    // the wildcard and first-match look-ups must return.
    void SetUp() override {
        Add("object5", HdrRecord(166).Int(40, 5));
        Add("object6", HdrRecord(166).Int(40, 6));
        Add("objectBase", HdrRecord(267).Int(40, 5));
        Add("shape1", HdrRecord(268).Int(0, 2).Int(4, 1));
        Add("shape2", HdrRecord(268).Int(0, 2).Int(4, 2));
        Add("streamer", HdrRecord(167).Int(40, 8));
        Add("gunArray", HdrRecord(168).Int(40, 9));
        Add("towedBuoy", HdrRecord(169).Int(40, 10));
        Add("pipeBundle", HdrRecord(229).Int(0, 11));
        // node5 and node7 agree in the number at +28 and in the floats at +32 and +36. Only the
        // sign at +40 separates them for the look-up by offsets, so that look-up has to compare
        // the last float too.
        Add("node5", HdrRecord(201).Int(4, 5).Int(28, 1).Float(32, 1.5f).Float(36, 2.5f).Float(40, -3.0f));
        Add("node7", HdrRecord(201).Int(4, 7).Int(28, 1).Float(32, 1.5f).Float(36, 2.5f).Float(40, 3.0f));
        // Carries the same key 22 as the full-size record added two lines below. Since it comes
        // first, a look-up that ignored the size would return it instead of obs22.
        Add("obs22short", HdrRecord(65, 40).Int(4, 22));  // shorter than its type: never found
        Add("obs21", HdrRecord(65).Int(4, 21));
        Add("obs22", HdrRecord(65).Int(4, 22));
        Add("obsSetup", HdrRecord(68).Int(4, 21));
        // att1 and att2 share 3 at +12 and differ at +8, so -1 as the second key must give att1
        // and 2 must give att2. The harmonics record repeats att2's keys under type 245, which
        // shows that the type is compared as well.
        Add("att1", HdrRecord(244).Int(12, 3).Int(8, 1));
        Add("att2", HdrRecord(244).Int(12, 3).Int(8, 2));
        Add("harmonics", HdrRecord(245).Int(12, 3).Int(8, 2));
        // Number 4 occurs in three record types. Types 73 and 205 hold their keys at +4 and +8,
        // type 258 at +12 and +16, so reading the wrong layout finds nothing or the wrong record.
        Add("oldGnss", HdrRecord(73).Int(4, 4).Int(8, 1));
        Add("gnss205a", HdrRecord(205).Int(4, 4).Int(8, 1));
        Add("gnss205b", HdrRecord(205).Int(4, 4).Int(8, 2));
        Add("gnss258", HdrRecord(258).Int(12, 4).Int(16, 2));
        // Node 4 is in all three links, at +0 in the first and third and at +4 in the second.
        // Counting its links must therefore look at both ends: link 1 leads to 9, link 2 to 2 and
        // link 3 to 1.
        Add("link4-9", HdrRecord(230).Int(0, 4).Int(4, 9));
        Add("link2-4", HdrRecord(230).Int(0, 2).Int(4, 4));
        Add("link4-1", HdrRecord(230).Int(0, 4).Int(4, 1));
        // Systems 1 and 2 both hold 1 at +16. When number 7 is not found and the default is 1, the
        // second of them is expected, not the first.
        Add("gnssSystem1", HdrRecord(71).Int(0, 1).Int(16, 1));
        Add("gnssSystem2", HdrRecord(71).Int(0, 2).Int(16, 1));
        Add("gnssSystem3", HdrRecord(71).Int(0, 3).Int(16, 2));
        // The number at +44 decides which record is the latest. dredging2 and dredging3 tie at 9,
        // and the earlier one in the list is expected to win.
        Add("dredging1", HdrRecord(207).Int(0, 1).Int(44, 5));
        Add("dredging2", HdrRecord(207).Int(0, 2).Int(44, 9));
        Add("dredging3", HdrRecord(207).Int(0, 3).Int(44, 9));
        Add("r208", HdrRecord(208).Int(4, 1));
        Add("r209", HdrRecord(209).Int(4, 1));
        // The first argument of this type's look-up is compared at +8 and the second at +4, so (1,
        // 2) matches while (2, 1) must not.
        Add("r217", HdrRecord(217).Int(8, 1).Int(4, 2));
        Add("r225", HdrRecord(225).Int(4, 1));
        Add("dumping", HdrRecord(264).Int(4, 1));
        Add("control", HdrRecord(231).Int(4, 1));
        // From here to type 273 the records get event offsets 100 to 104, all different, so that
        // an offset taken from another entry would show.
        Add("waterColumn", HdrRecord(240).Int(4, 1), 100);
        Add("snippets", HdrRecord(243).Int(4, 1), 101);
        Add("multibeam", HdrRecord(220).Int(4, 1), 102);
        Add("adcp", HdrRecord(262).Int(4, 1), 103);
        Add("fls", HdrRecord(273).Int(4, 1), 104);
        Add("raw70", HdrRecord(234).Int(4, 70).Int(8, 71));
        Add("raw5", HdrRecord(234).Int(4, 5).Int(8, 6));
        Add("singlebeam", HdrRecord(219).Int(4, 5).Int(8, 6));
    }

    // Stores the pointer that the list returns, not a copy of the bytes. Labels must be unique: a
    // repeated one would replace the earlier pointer while both records stay in the list.
    void Add(const std::string& label, const HdrRecord& record, std::int32_t eventOffset = -1) {
        payloads[label] = record.AddTo(headers, eventOffset);
    }

    CHdrList headers;
    // The pointers are borrowed from the payloads in headers and are usable only as long as those
    // entries exist.
    std::map<std::string, std::uint8_t*> payloads;
};

// Table-driven: each row names a call and the label of the record it must return. Adding a record
// to SetUp can change the expected label of a wildcard row here.
TEST_F(HdrLookups, FirstMatchByKeyNumbersAndWildcards) {
    // NaN compares unequal to everything, itself included, so a node look-up with it as an offset
    // must find nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::uint8_t> keyRecord(80, 0);  // another record carrying the raw-data keys at +68, +72
    // The bytes are the little-endian numbers 70 (0x46) and 71 (0x47), the keys of raw70. They end
    // at 68 + 8 = 76, so the row that passes a size of 75 cuts the second key by one byte and
    // expects no record.
    std::memcpy(keyRecord.data() + 68, "\x46\0\0\0\x47\0\0\0", 8);
    // Serves as the pattern for both the raw-data and the single-beam look-up, whose records hold
    // the same keys 5 and 6. The second key ends at 8 + 4 = 12, so a size of 11 is one byte too
    // short.
    const auto raw5 = HdrRecord(234).Int(4, 5).Int(8, 6).Bytes();

    struct Case {
        const char* what;
        // Deferred: the look-up runs in the loop below, not while the table is built. The lambdas
        // capture locals by reference and so must be called within this test.
        std::function<std::uint8_t*()> find;
        const char* expected;  // label, or "" for none
    };
    const CHdrList& h = headers;
    // Two rules recur in the rows. A negative first key takes the first record of the type and
    // ignores the rest, as in FindShapeRecord(-1, 9), whereas -1 as a second key still needs the
    // first to match. Node numbers count modulo 10000: 20007 finds node 7 and 40004 finds number
    // 4, but 10000 leaves 0, which no node has. The object look-ups have no such row, so do not
    // assume it for them.
    const Case cases[] = {
        {"FindObjectRecord(6)", [&] { return h.FindObjectRecord(6); }, "object6"},
        {"FindObjectRecord(-1)", [&] { return h.FindObjectRecord(-1); }, "object5"},
        {"FindObjectRecord(7)", [&] { return h.FindObjectRecord(7); }, ""},
        {"FindObjectBaseRecord(5)", [&] { return h.FindObjectBaseRecord(5); }, "objectBase"},
        {"FindObjectBaseRecord(-3)", [&] { return h.FindObjectBaseRecord(-3); }, "objectBase"},
        {"FindShapeRecord(2, 2)", [&] { return h.FindShapeRecord(2, 2); }, "shape2"},
        {"FindShapeRecord(2, 3)", [&] { return h.FindShapeRecord(2, 3); }, ""},
        {"FindShapeRecord(-1, 9)", [&] { return h.FindShapeRecord(-1, 9); }, "shape1"},
        {"FindStreamerRecord(8)", [&] { return h.FindStreamerRecord(8); }, "streamer"},
        {"FindStreamerRecord(9)", [&] { return h.FindStreamerRecord(9); }, ""},
        {"FindGunArrayRecord(9)", [&] { return h.FindGunArrayRecord(9); }, "gunArray"},
        {"FindTowedBuoyRecord(-1)", [&] { return h.FindTowedBuoyRecord(-1); }, "towedBuoy"},
        {"FindPipeBundleRecord(11)", [&] { return h.FindPipeBundleRecord(11); }, "pipeBundle"},
        {"FindPipeBundleRecord(12)", [&] { return h.FindPipeBundleRecord(12); }, ""},
        {"FindNodeRecordByOffsets(1, 1.5, 2.5, -3)", [&] { return h.FindNodeRecordByOffsets(1, 1.5f, 2.5f, -3.0f); },
         "node5"},
        {"FindNodeRecordByOffsets(1, 1.5, 2.5, 3)", [&] { return h.FindNodeRecordByOffsets(1, 1.5f, 2.5f, 3.0f); },
         "node7"},
        {"FindNodeRecordByOffsets(2, ...)", [&] { return h.FindNodeRecordByOffsets(2, 1.5f, 2.5f, 3.0f); }, ""},
        {"FindNodeRecordByOffsets(NaN)", [&] { return h.FindNodeRecordByOffsets(1, nan, 2.5f, 3.0f); }, ""},
        {"FindNodeRecord(5)", [&] { return h.FindNodeRecord(5); }, "node5"},
        {"FindNodeRecord(10005)", [&] { return h.FindNodeRecord(10005); }, "node5"},
        {"FindNodeRecord(20007)", [&] { return h.FindNodeRecord(20007); }, "node7"},
        {"FindNodeRecord(10000)", [&] { return h.FindNodeRecord(10000); }, ""},
        {"FindObservationRecord(21)", [&] { return h.FindObservationRecord(21); }, "obs21"},
        {"FindObservationRecord(22)", [&] { return h.FindObservationRecord(22); }, "obs22"},
        {"FindObservationSetupRecord(21)", [&] { return h.FindObservationSetupRecord(21); }, "obsSetup"},
        {"FindSimplifiedAttRecord(3, 2)", [&] { return h.FindSimplifiedAttRecord(3, 2); }, "att2"},
        {"FindSimplifiedAttRecord(3, -1)", [&] { return h.FindSimplifiedAttRecord(3, -1); }, "att1"},
        {"FindSimplifiedAttRecord(3, 5)", [&] { return h.FindSimplifiedAttRecord(3, 5); }, ""},
        {"FindSimplifiedAttRecord(4, -1)", [&] { return h.FindSimplifiedAttRecord(4, -1); }, ""},
        {"FindFullHarmonicsAttRecord(3, -1)", [&] { return h.FindFullHarmonicsAttRecord(3, -1); }, "harmonics"},
        {"FindOldGnssPositionRecord(10004, -1)", [&] { return h.FindOldGnssPositionRecord(10004, -1); }, "oldGnss"},
        {"FindOldGnssPositionRecord(4, 2)", [&] { return h.FindOldGnssPositionRecord(4, 2); }, ""},
        {"FindGnssPositionRecord(4, 2)", [&] { return h.FindGnssPositionRecord(4, 2); }, "gnss205b"},
        {"FindGnssPositionRecord(10004, -1)", [&] { return h.FindGnssPositionRecord(10004, -1); }, "gnss205a"},
        {"FindGnssRecord(40004, 2)", [&] { return h.FindGnssRecord(40004, 2); }, "gnss258"},
        {"FindGnssRecord(4, -1)", [&] { return h.FindGnssRecord(4, -1); }, "gnss258"},
        {"FindGnssRecord(4, 3)", [&] { return h.FindGnssRecord(4, 3); }, ""},
        {"FindNodeLinkRecord(4, -1)", [&] { return h.FindNodeLinkRecord(4, -1); }, "link4-9"},
        {"FindNodeLinkRecord(4, 2)", [&] { return h.FindNodeLinkRecord(4, 2); }, "link2-4"},
        {"FindNodeLinkRecord(10004, 3)", [&] { return h.FindNodeLinkRecord(10004, 3); }, "link4-1"},
        {"FindNodeLinkRecord(4, 4)", [&] { return h.FindNodeLinkRecord(4, 4); }, ""},
        {"FindNodeLinkRecord(4, 0)", [&] { return h.FindNodeLinkRecord(4, 0); }, ""},
        {"FindNodeLinkRecord(1, -1)", [&] { return h.FindNodeLinkRecord(1, -1); }, "link4-1"},
        {"FindGnssSystemRecord(2)", [&] { return h.FindGnssSystemRecord(2); }, "gnssSystem2"},
        {"FindGnssSystemOrDefault(3, 1)", [&] { return h.FindGnssSystemOrDefault(3, 1); }, "gnssSystem3"},
        {"FindGnssSystemOrDefault(7, 1)", [&] { return h.FindGnssSystemOrDefault(7, 1); }, "gnssSystem2"},
        {"FindGnssSystemOrDefault(7, 5)", [&] { return h.FindGnssSystemOrDefault(7, 5); }, ""},
        {"FindDredgingRecord(2)", [&] { return h.FindDredgingRecord(2); }, "dredging2"},
        {"FindDredgingRecord(-1)", [&] { return h.FindDredgingRecord(-1); }, "dredging1"},
        {"FindDredgingRecord(4)", [&] { return h.FindDredgingRecord(4); }, ""},
        {"FindFirstDredgingRecord()", [&] { return h.FindFirstDredgingRecord(); }, "dredging1"},
        {"FindLatestDredgingRecord()", [&] { return h.FindLatestDredgingRecord(); }, "dredging2"},
        {"FindDredgingRecord208(1)", [&] { return h.FindDredgingRecord208(1); }, "r208"},
        {"FindDredgingRecord209(1)", [&] { return h.FindDredgingRecord209(1); }, "r209"},
        {"FindDredgingRecord209(2)", [&] { return h.FindDredgingRecord209(2); }, ""},
        {"FindDredgingRecord217(1, 2)", [&] { return h.FindDredgingRecord217(1, 2); }, "r217"},
        {"FindDredgingRecord217(2, 1)", [&] { return h.FindDredgingRecord217(2, 1); }, ""},
        {"FindDredgingRecord225(1)", [&] { return h.FindDredgingRecord225(1); }, "r225"},
        {"FindDumpingRecord(1)", [&] { return h.FindDumpingRecord(1); }, "dumping"},
        {"FindControlRecord(1)", [&] { return h.FindControlRecord(1); }, "control"},
        {"FindControlRecord(0)", [&] { return h.FindControlRecord(0); }, ""},
        {"FindWaterColumnRecord(1)", [&] { return h.FindWaterColumnRecord(1); }, "waterColumn"},
        {"FindSnippetsRecord(1)", [&] { return h.FindSnippetsRecord(1); }, "snippets"},
        {"FindMultibeamRecord(1)", [&] { return h.FindMultibeamRecord(1); }, "multibeam"},
        {"FindAdcpRecord(1)", [&] { return h.FindAdcpRecord(1); }, "adcp"},
        {"FindRecord273(1)", [&] { return h.FindRecord273(1); }, "fls"},
        {"FindRecord273(2)", [&] { return h.FindRecord273(2); }, ""},
        {"FindRawDataRecordFor(keys 70, 71)", [&] { return h.FindRawDataRecordFor(keyRecord.data(), 80); }, "raw70"},
        {"FindRawDataRecordFor(short)", [&] { return h.FindRawDataRecordFor(keyRecord.data(), 75); }, ""},
        {"FindRawDataRecordFor(null)", [&] { return h.FindRawDataRecordFor(nullptr, 80); }, ""},
        {"FindRawDataRecordLike(5, 6)", [&] { return h.FindRawDataRecordLike(raw5.data(), raw5.size()); }, "raw5"},
        {"FindSinglebeamRecordLike(5, 6)", [&] { return h.FindSinglebeamRecordLike(raw5.data(), raw5.size()); },
         "singlebeam"},
        {"FindSinglebeamRecordLike(short)", [&] { return h.FindSinglebeamRecordLike(raw5.data(), 11); }, ""},
    };
    for (const Case& c : cases) {
        // at() throws on a label that SetUp did not add. With operator[] a misspelt label would
        // give a null pointer and pass for a row where nothing is found.
        const std::uint8_t* want = *c.expected ? payloads.at(c.expected) : nullptr;
        EXPECT_EQ(c.find(), want) << c.what << " should give " << (*c.expected ? c.expected : "none");
    }
}

TEST_F(HdrLookups, EventOffsetsAndInPlaceChanges) {
    // A start value that is neither a stored offset nor -1, the value for no event, so that a
    // write by the look-up can be told from no write.
    std::int32_t offset = -7;
    EXPECT_EQ(headers.FindSnippetsRecord(1, &offset), payloads["snippets"]);
    EXPECT_EQ(offset, 101);
    EXPECT_EQ(headers.FindRecord273(1, &offset), payloads["fls"]);
    EXPECT_EQ(offset, 104);
    offset = -7;
    EXPECT_EQ(headers.FindMultibeamRecord(9, &offset), nullptr);
    EXPECT_EQ(offset, -7);  // untouched without a match

    // The payload is the list's own: a change through it is seen by the next
    // look-up.
    std::uint8_t* node = headers.FindNodeRecord(7);
    // Stops the test here on failure, because the next steps write through the pointer.
    ASSERT_NE(node, nullptr);
    const std::int32_t renumbered = 17;
    // Overwrites the node number at +4, turning 7 into 17. Afterwards 10017 must find the record,
    // as 10017 modulo 10000 is 17, and 7 must find nothing.
    std::memcpy(node + 4, &renumbered, 4);
    EXPECT_EQ(headers.FindNodeRecord(10017), payloads["node7"]);
    EXPECT_EQ(headers.FindNodeRecord(7), nullptr);
}

TEST_F(HdrLookups, EmptyListAndShortRecordsOnly) {
    const CHdrList empty;
    EXPECT_EQ(empty.FindObjectRecord(-1), nullptr);
    EXPECT_EQ(empty.FindLatestDredgingRecord(), nullptr);
    EXPECT_EQ(empty.GetLinkedNode(4, -1), -1);
    EXPECT_FALSE(empty.IsNodeLinked(4, 3));

    // Records shorter than their type (the host may send such) are passed by
    // by every look-up, the first-of-type forms included.
    CHdrList shortOnly;
    // 44 bytes still hold the whole key at +40, and the next two records likewise hold all the
    // numbers set in them. A check that the key is readable would let them through; they are
    // rejected for being shorter than the type's size.
    HdrRecord(166, 44).Int(40, 5).AddTo(shortOnly);
    HdrRecord(207, 48).Int(0, 1).Int(44, 3).AddTo(shortOnly);
    HdrRecord(230, 8).Int(0, 4).Int(4, 9).AddTo(shortOnly);
    EXPECT_EQ(shortOnly.FindObjectRecord(5), nullptr);
    EXPECT_EQ(shortOnly.FindObjectRecord(-1), nullptr);
    EXPECT_EQ(shortOnly.FindDredgingRecord(-1), nullptr);
    EXPECT_EQ(shortOnly.FindLatestDredgingRecord(), nullptr);
    EXPECT_EQ(shortOnly.GetLinkedNode(4, -1), -1);
    EXPECT_FALSE(shortOnly.IsNodeLinked(4, 3));
    // Asks for node 0 as well, so that a short record cannot count as a link whose node numbers
    // are zero.
    EXPECT_FALSE(shortOnly.IsNodeLinked(0, 3));
}

TEST_F(HdrLookups, LinkedNodes) {
    struct Case {
        std::int32_t node;
        // Which of the node's links to follow, counted from 1 in list order over both ends; -1
        // takes the first.
        int k;
        // The node at the other end of that link, or -1 if there is none.
        std::int32_t linked;
    };
    // Node 14 has no link, which shows that numbers are reduced modulo 10000 and not by a smaller
    // step. For node 4, k = 4 is past its three links, and -2 is not accepted as a wildcard the
    // way -1 is.
    const Case cases[] = {{4, -1, 9}, {4, 1, 9}, {4, 2, 2}, {4, 3, 1}, {4, 4, -1}, {14, 2, -1},
                          {10004, 2, 2}, {9, -1, 4}, {1, 1, 4}, {2, -1, 4}, {3, -1, -1}, {4, -2, -1}};
    for (const Case& c : cases) EXPECT_EQ(headers.GetLinkedNode(c.node, c.k), c.linked) << c.node << " " << c.k;

    // Bit 0: the node at +0; bit 1: the node at +4.
    EXPECT_TRUE(headers.IsNodeLinked(4, 1));
    // Node 4 stands at +4 in link 2-4 only; the other two links have it at +0. Each bit thus needs
    // a link of its own to succeed.
    EXPECT_TRUE(headers.IsNodeLinked(4, 2));
    EXPECT_TRUE(headers.IsNodeLinked(10009, 2));
    EXPECT_FALSE(headers.IsNodeLinked(9, 1));
    EXPECT_TRUE(headers.IsNodeLinked(2, 1));
    EXPECT_FALSE(headers.IsNodeLinked(2, 2));
    // With neither bit set no end is compared, so even a linked node gives false.
    EXPECT_FALSE(headers.IsNodeLinked(4, 0));

    // A given list of links is scanned instead of the header list.
    CHdrSubList links;
    links.AddTail(HdrRecord(230).Int(0, 6).Int(4, 7).Bytes());
    links.AddTail(std::vector<std::uint8_t>(2, 0));  // too short to hold a number
    EXPECT_TRUE(headers.IsNodeLinked(7, 2, &links));
    // Node 4 has three links in the header list, but the given list holds only 6-7. A true result
    // would mean that the header list was searched as well.
    EXPECT_FALSE(headers.IsNodeLinked(4, 3, &links));
}

TEST_F(HdrLookups, DredgingRecords210) {
    // The number at +4 is the key; the one at +8 numbers the three records, so that the result
    // shows which were collected and in what order.
    HdrRecord(210).Int(4, 5).Int(8, 1).AddTo(headers);
    HdrRecord(210).Int(4, 6).Int(8, 2).AddTo(headers);
    HdrRecord(210).Int(4, 5).Int(8, 3).AddTo(headers);
    CHdrSubList list;
    // A leftover element of foreign bytes. If it survived, the count below would be 3 and not 2.
    list.AddTail(std::vector<std::uint8_t>(64, 0xEE));  // emptied first
    headers.CollectDredgingRecords210(5, list);
    // Must hold before the loop reads elements 0 and 1.
    ASSERT_EQ(list.GetCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(list.GetAt(i).size(), 64u);
        // Looks at the low byte of the little-endian number at +8: the first and third records are
        // expected, in list order.
        EXPECT_EQ(list.GetAt(i)[8], i == 0 ? 1 : 3);
    }
    // A key without a match must also empty the list, so the two records from the previous call
    // may not remain.
    headers.CollectDredgingRecords210(9, list);
    EXPECT_EQ(list.GetCount(), 0u);
}

// Look-ups over a list of copies.
TEST(HdrSubListLookups, FirstMatchByKeyNumbersAndWildcards) {
    // Makes 16 bytes of four numbers at +0, +4, +8 and +12. The type 0 passed to the builder is
    // not part of Bytes(), so these elements carry no type.
    auto element = [](std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
        return HdrRecord(0, 16).Int(0, a).Int(4, b).Int(8, c).Int(12, d).Bytes();
    };
    CHdrSubList list;
    list.AddTail(element(1, 2, 3, 4));      // e0
    list.AddTail(element(1, 2, 5, 6));      // e1
    // Tells the look-ups at +0 apart: FindById compares the number as it is and finds 10000, while
    // FindByNumber must not find it.
    list.AddTail(element(10000, 7, 8, 9));  // e2
    // Six bytes hold the number at +0 but only half of the one at +4. FindById(11) must still find
    // it, while the pair (11, 0) must fail and not take the unreadable number for zero.
    list.AddTail(HdrRecord(0, 6).Int(0, 11).Bytes());  // e3: only +0 readable
    // All keys are zero here. FindByKeyAt4, FindByKeyAt8, FindByKeyAt12 and FindByNumber must
    // refuse zero despite this element, whereas FindByKeyPairAt8(0, 0) has to return it.
    list.AddTail(element(0, 0, 0, 0));      // e4
    const CHdrSubList& c = list;
    // Gives the address of an element's bytes. It is used after the last AddTail, so the addresses
    // stay comparable.
    auto e = [&](std::size_t i) { return c.GetAt(i).data(); };
    // A typed null pointer, so that the calls without a list are made with the same argument type
    // as those with &c.
    const CHdrSubList* none = nullptr;

    struct Case {
        const char* what;
        const std::uint8_t* got;
        const std::uint8_t* want;
    };
    // The calls run while the table is built, before the list is changed further down. Argument
    // order differs between look-ups: FindByKeyPairAt8(5, 2) compares 5 at +8 and 2 at +4, and
    // FindByKeyAt12(6, 5) compares 6 at +12 and 5 at +8. A final number is again taken modulo
    // 10000, so 30006 matches the 6 of e1, and -1 accepts any.
    const Case cases[] = {
        {"FindById(1)", FindById(1, &c), e(0)},
        {"FindById(10000)", FindById(10000, &c), e(2)},
        {"FindById(11)", FindById(11, &c), e(3)},
        {"FindById(no list)", FindById(1, none), nullptr},
        {"FindByIdPair(1, 2)", FindByIdPair(1, 2, &c), e(0)},
        {"FindByIdPair(11, 0)", FindByIdPair(11, 0, &c), nullptr},
        {"FindByIdPairAndNumber(1, 2, 5)", FindByIdPairAndNumber(1, 2, 5, &c), e(1)},
        {"FindByIdPairAndNumber(1, 2, 10005)", FindByIdPairAndNumber(1, 2, 10005, &c), e(1)},
        {"FindByIdPairAndNumber(1, 2, -1)", FindByIdPairAndNumber(1, 2, -1, &c), e(0)},
        {"FindByIdPairAndNumber(1, 2, 7)", FindByIdPairAndNumber(1, 2, 7, &c), nullptr},
        {"FindByIdPairAndNumberAt4(2, 5, 6)", FindByIdPairAndNumberAt4(2, 5, 6, &c), e(1)},
        {"FindByIdPairAndNumberAt4(2, 5, 30006)", FindByIdPairAndNumberAt4(2, 5, 30006, &c), e(1)},
        {"FindByIdPairAndNumberAt4(2, 3, -1)", FindByIdPairAndNumberAt4(2, 3, -1, &c), e(0)},
        {"FindByIdPairAndNumberAt4(2, 3, 6)", FindByIdPairAndNumberAt4(2, 3, 6, &c), nullptr},
        {"FindByKeyAt4(7)", FindByKeyAt4(7, &c), e(2)},
        {"FindByKeyAt4(0)", FindByKeyAt4(0, &c), nullptr},
        {"FindByKeyAt4(-1)", FindByKeyAt4(-1, &c), nullptr},
        {"FindByKeyPairAt4(2, 5)", FindByKeyPairAt4(2, 5, &c), e(1)},
        {"FindByKeyPairAt4(0, 0)", FindByKeyPairAt4(0, 0, &c), nullptr},
        {"FindByKeyAt12(6, 5)", FindByKeyAt12(6, 5, &c), e(1)},
        {"FindByKeyAt12(6, -1)", FindByKeyAt12(6, -1, &c), e(1)},
        {"FindByKeyAt12(6, 3)", FindByKeyAt12(6, 3, &c), nullptr},
        {"FindByKeyAt12(0, -1)", FindByKeyAt12(0, -1, &c), nullptr},
        {"FindByNumber(1)", FindByNumber(1, &c), e(0)},
        {"FindByNumber(11)", FindByNumber(11, &c), e(3)},
        {"FindByNumber(10000)", FindByNumber(10000, &c), nullptr},
        {"FindByNumber(0)", FindByNumber(0, &c), nullptr},
        {"FindByKeyAt8(8)", FindByKeyAt8(8, &c), e(2)},
        {"FindByKeyAt8(0)", FindByKeyAt8(0, &c), nullptr},
        {"FindByKeyAt8(no list)", FindByKeyAt8(8, none), nullptr},
        {"FindByKeyPairAt8(5, 2)", FindByKeyPairAt8(5, 2, &c), e(1)},
        {"FindByKeyPairAt8(3, 2)", FindByKeyPairAt8(3, 2, &c), e(0)},
        {"FindByKeyPairAt8(0, 0)", FindByKeyPairAt8(0, 0, &c), e(4)},
        {"FindByKeyPairAt8(3, 5)", FindByKeyPairAt8(3, 5, &c), nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(k.got, k.want) << k.what;

    // Through a list that may be changed, the element is changed in place.
    std::uint8_t* usbl = FindByIdPairAndNumberAt4(7, 8, 9, &list);
    ASSERT_NE(usbl, nullptr);
    // Changes the low byte of the number at +12 from 9 to 1. Its other three bytes are zero
    // already, so the whole number becomes 1 and the next look-up must find the same element by
    // it.
    usbl[12] = 1;
    EXPECT_EQ(FindByIdPairAndNumberAt4(7, 8, 1, &c), e(2));
}

}  // namespace
