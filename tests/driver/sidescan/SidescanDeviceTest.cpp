/*
 * Checks how a sidescan device is filled from a header list, and how its names, combo boxes and
 * channel selections are derived. The helpers at the top serialise small records into a CHdrList,
 * and the tests then call LoadFromHeaders and inspect the resulting header and channels. Three
 * sources are exercised: a multibeam system, sidescan header and channel records, and the plain id
 * list. The later tests build devices directly or from a list and compare the selections with
 * complete expected vectors, so order and labels count as much as content.
 */
#include "driver/sidescan/SidescanDevice.h"
#include "driver/sidescan/SidescanHeaderRecords.h"
#include "driver/sidescan/SidescanNames.h"
#include "driver/sidescan/SidescanSelection.h"
#include "platform/ui/ComboBox.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

using namespace Orv::Sidescan;

namespace {

// Goes through ToBytes instead of copying the struct, so the list holds the same byte layout that
// the load later parses. AddChannel does the same for descriptors.
void AddHeader(CHdrList& list, const sSidescanHeader& h) {
    std::array<std::uint8_t, sSidescanHeader::kSize> b{};
    h.ToBytes(b);
    list.AddRecord(kHdrSidescanHeader, static_cast<std::int32_t>(b.size()), b.data(), -1);
}

void AddChannel(CHdrList& list, const sH920n& c) {
    std::array<std::uint8_t, sH920n::kSize> b{};
    c.ToBytes(b);
    list.AddRecord(kHdrSidescanChannel, static_cast<std::int32_t>(b.size()), b.data(), -1);
}

void AddIdRecord(CHdrList& list, std::int32_t id) { list.AddRecord(kHdrSidescanId, 4, &id, -1); }

// Copies through memcpy because the offsets need not suit the alignment of the value. The caller
// must size the buffer to at least at + 4 bytes, as there is no check here.
void PutI32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) { std::memcpy(&b[at], &v, 4); }
void PutF32(std::vector<std::uint8_t>& b, std::size_t at, float v) { std::memcpy(&b[at], &v, 4); }

// A multibeam system: its 360-byte header (220), its 208-byte record (243)
// and the 201 record that its reference points at.
void AddMultibeam(CHdrList& list, std::int32_t systemId, std::int32_t reference) {
    // Unset bytes stay zero, so a field that a test expects to be non-zero must come from one of
    // the offsets written below. The system id sits at offset 4 in both the 220 and the 243
    // record, and that shared id ties the two together.
    std::vector<std::uint8_t> mb(360, 0);
    PutI32(mb, 4, systemId);
    PutI32(mb, 32, reference);
    PutF32(mb, 40, 1.5f);
    PutF32(mb, 48, -2.5f);
    PutF32(mb, 56, 0.25f);
    PutI32(mb, 76, 1);
    PutF32(mb, 80, 1512.5f);
    list.AddRecord(kHdrMultibeamHeader, 360, mb.data(), -1);
    std::vector<std::uint8_t> sys(208, 0);
    PutI32(sys, 4, systemId);
    list.AddRecord(kHdrMultibeamSystem, 208, sys.data(), -1);
    std::vector<std::uint8_t> ref(56, 0);
    // The 201 record is keyed by its second field, while its first field holds the value that ends
    // up as the device's reference. With reference 10042 the key is 42, and a load that finds this
    // record reports 31337.
    PutI32(ref, 0, 31337);
    PutI32(ref, 4, reference % 10000);
    list.AddRecord(kHdrMultibeamReference, 56, ref.data(), -1);
}

// Uses 1490 for the sound velocity, which differs from the 1465 of an id-list device and the
// 1512.5 of the multibeam header, so a test can tell which source filled the device.
sSidescanHeader Header(std::int32_t systemId, std::int32_t channels) {
    sSidescanHeader h;
    h.systemId = systemId;
    h.reference = 17;
    h.fixedSoundVelocity = 1;
    h.soundVelocity = 1490.0f;
    h.channelCount = channels;
    return h;
}

sH920n Descriptor(std::int32_t systemId, std::int32_t number, std::int32_t side, float kHz, std::int32_t id = 0) {
    sH920n c;
    c.systemId = systemId;
    c.channelNumber = number;
    c.channelId = id;
    c.side = side;
    c.frequency = kHz;
    return c;
}

// A new device equals a default header with no channels, and observation id -1 marks that nothing
// has been loaded. Null pointers to SetHeader and AddChannel are refused with 0.
TEST(SidescanDevice, Construction) {
    C6041SideScanDevice d;
    EXPECT_EQ(d.GetHeader(), sSidescanHeader{});
    EXPECT_EQ(d.GetChannelCount(), 0u);
    EXPECT_EQ(d.GetObservationId(), -1);
    EXPECT_FALSE(d.IsFromIdList());
    EXPECT_FALSE(d.IsBeamTimeSeries());
    EXPECT_EQ(d.SetHeader(nullptr, 1), 0);
    EXPECT_EQ(d.AddChannel(nullptr), 0);
}

TEST(SidescanDevice, RecordLayoutsAreLittleEndian) {
    // The system id has four different bytes, so a swapped order cannot pass: the lowest byte,
    // 0x04, must come first at offset 4 and 0x01 last at offset 7.
    sH920n c = Descriptor(0x01020304, 1, kSideStarboard, 455.0f, 7);
    std::array<std::uint8_t, sH920n::kSize> b{};
    c.ToBytes(b);
    EXPECT_EQ(b[4], 0x04);
    EXPECT_EQ(b[7], 0x01);
    EXPECT_EQ(b[28], 1);  // side
    EXPECT_EQ(sH920n::FromBytes(b), c);
    // A span too short for the record yields an empty result, not a partly filled struct. The 39
    // bytes below are cut from the channel buffer, which is enough because only the length matters
    // there.
    EXPECT_FALSE(sH920n::FromBytes(std::span(b).first(51)));
    EXPECT_FALSE(sSidescanHeader::FromBytes(std::span(b).first(39)));
}

TEST(SidescanDevice, FromTheIdList) {
    CHdrList list;
    AddIdRecord(list, 500);
    // The wanted id comes second, so the search has to go on past a record that does not match.
    AddIdRecord(list, 1000);
    C6041SideScanDevice d;
    ASSERT_EQ(d.LoadFromHeaders(8, 1000, &list), 1);
    EXPECT_TRUE(d.IsFromIdList());
    EXPECT_FALSE(d.IsBeamTimeSeries());
    // An id record carries nothing but the id, so the rest of the header consists of defaults:
    // reference -1, velocity 1465 and two channels at 455 kHz, port first and starboard second.
    EXPECT_EQ(d.GetHeader().reference, -1);
    EXPECT_EQ(d.GetHeader().soundVelocity, 1465.0f);
    EXPECT_EQ(d.GetHeader().channelCount, 2);
    EXPECT_EQ(d.GetHeader().word28, -1);
    EXPECT_EQ(d.GetSystemId(), 0);  // left as it was
    ASSERT_EQ(d.GetChannelCount(), 2u);
    EXPECT_EQ(d.GetChannels()[0].frequency, 455.0f);
    EXPECT_EQ(d.GetChannels()[1].side, kSideStarboard);
    EXPECT_EQ(d.GetChannels()[1].channelNumber, 1);
    // Captions of an id-list device read "Chan" plus the one-based number and the side, with no
    // frequency. An index equal to the channel count gives an empty string.
    EXPECT_EQ(d.GetChannelCaption(0, true), "Chan 1 Prt");
    EXPECT_EQ(d.GetChannelCaption(1, true), "Chan 2 Stb");
    EXPECT_EQ(d.GetChannelCaption(2, true), "");

    C6041SideScanDevice none;
    EXPECT_EQ(none.LoadFromHeaders(8, 77, &list), 0);
    EXPECT_EQ(none.GetChannelCount(), 0u);
}

// The records of systems 1000 and 2000 are interleaved, so the load must filter both headers and
// channels by system id while keeping the list's order. The id record for 1000 is there as well,
// yet the sidescan records win over it.
TEST(SidescanDevice, FromSidescanRecords) {
    CHdrList list;
    AddIdRecord(list, 1000);
    AddHeader(list, Header(2000, 1));
    AddHeader(list, Header(1000, 2));
    AddChannel(list, Descriptor(1000, 0, kSidePort, 100.0f, 11));
    AddChannel(list, Descriptor(2000, 0, kSidePort, 200.0f, 12));
    AddChannel(list, Descriptor(1000, 1, kSideStarboard, 100.0f, 13));
    C6041SideScanDevice d;
    ASSERT_EQ(d.LoadFromHeaders(8, 1000, &list), 1);
    EXPECT_FALSE(d.IsFromIdList());
    EXPECT_EQ(d.GetObservationId(), 8);
    EXPECT_EQ(d.GetHeader(), Header(1000, 2));
    ASSERT_EQ(d.GetChannelCount(), 2u);
    EXPECT_EQ(d.GetChannels()[1].channelId, 13);
    // Devices loaded from sidescan records use the longer caption form with the frequency. The
    // printed number is the channel number plus one, so channel 1 appears as "Ch2".
    EXPECT_EQ(d.GetChannelCaption(1, false), "Ch2 100 KHz Starboard");
    EXPECT_EQ(d.FindChannelBySide(kSideStarboard), 1);
    EXPECT_EQ(d.FindChannelBySide(kSideForward), -1);
    // The look-up accepts either of two ids. With 99 and 13 only the second id exists and gives
    // index 1; with 11 and 13 both exist and the result is index 0; with neither it is -1.
    EXPECT_EQ(d.FindChannelById(99, 13), 1);
    EXPECT_EQ(d.FindChannelById(11, 13), 0);
    EXPECT_EQ(d.FindChannelById(5, 6), -1);

    C6041SideScanDevice copy;
    // The return value is the number of channels now in the copy, not a 0 or 1 status.
    EXPECT_EQ(copy.CopyFrom(d), 2);
    EXPECT_EQ(copy.GetChannels(), d.GetChannels());
}

TEST(SidescanDevice, CaptionTruncatesTheFrequency) {
    C6041SideScanDevice d;
    sSidescanHeader h = Header(1, 1);
    d.SetHeader(&h, 0);
    // The frequency is cut to a whole number and not rounded, so 99.9 prints as 99. Code that
    // matches captions against rounded frequencies would miss such a channel.
    sH920n c = Descriptor(1, 0, kSidePort, 99.9f);
    d.AddChannel(&c);
    EXPECT_EQ(d.GetChannelCaption(0, false), "Ch1 99 KHz Port");
    EXPECT_EQ(d.GetChannelCaption(-1, false), "");
}

TEST(SidescanDevice, HeaderWithoutChannelRecordsFallsBackToTheIdList) {
    CHdrList list;
    AddHeader(list, Header(1000, 2));
    C6041SideScanDevice d;
    // A header alone is not enough: without a channel descriptor the sidescan load reports 0.
    // LoadFromHeaders then turns to the id list, so the result changes from 0 to 1 once the id
    // record is added.
    EXPECT_EQ(d.LoadFromSidescanRecords(8, 1000, &list), 0);
    EXPECT_EQ(d.LoadFromHeaders(8, 1000, &list), 0);
    AddIdRecord(list, 1000);
    EXPECT_EQ(d.LoadFromHeaders(8, 1000, &list), 1);
    EXPECT_TRUE(d.IsFromIdList());
}

TEST(SidescanDevice, FromAMultibeamBeamTimeSeries) {
    CHdrList list;
    // Gives the same system a valid sidescan header and descriptor too. The multibeam records must
    // take precedence, otherwise the header would show four channels and a velocity of 1490.
    AddHeader(list, Header(3000, 4));
    AddChannel(list, Descriptor(3000, 0, kSidePort, 100.0f));
    AddMultibeam(list, 3000, 10042);  // reference taken modulo 10000 for the 201 look-up
    C6041SideScanDevice d;
    ASSERT_EQ(d.LoadFromHeaders(8, 3000, &list), 1);
    EXPECT_TRUE(d.IsBeamTimeSeries());
    EXPECT_FALSE(d.IsFromIdList());
    // The observation id passed in is 8, but a beam time series reports 0.
    EXPECT_EQ(d.GetObservationId(), 0);
    const sSidescanHeader& h = d.GetHeader();
    EXPECT_EQ(h.systemId, 3000);
    EXPECT_EQ(h.reference, 31337);
    EXPECT_EQ(h.fixedSoundVelocity, 1);
    EXPECT_EQ(h.soundVelocity, 1512.5f);
    EXPECT_EQ(h.word24, 2);
    EXPECT_EQ(h.word28, 3000);
    EXPECT_EQ(h.channelCount, 2);
    EXPECT_EQ(h.word36, 1);
    ASSERT_EQ(d.GetChannelCount(), 2u);
    for (const sH920n& c : d.GetChannels()) {
        // The channels keep the full reference 10042 from the multibeam header, whereas the device
        // header above holds 31337 from the 201 record it points to.
        EXPECT_EQ(c.reference, 10042);
        EXPECT_EQ(c.frequency, 300.0f);
        EXPECT_EQ(c.offset2, -2.5f);
        EXPECT_EQ(c.word32, 1);
    }
    EXPECT_EQ(d.GetChannels()[1].side, kSideStarboard);
    EXPECT_EQ(d.GetChannelCaption(1, false), "Chan 2 Starboard");
}

TEST(SidescanDevice, ShortPayloadsAreSkippedNotOverread) {
    CHdrList list;
    // Each record carries the key the load looks for but is too short for
    // the fields taken from it.
    std::vector<std::uint8_t> bytes(400, 0);
    // The id is written at offsets 0 and 4 because an id record keeps it at the start and the
    // other types keep it four bytes in. One buffer can so serve every record below.
    PutI32(bytes, 0, 1000);
    PutI32(bytes, 4, 1000);
    list.AddRecord(kHdrSidescanHeader, 39, bytes.data(), -1);
    list.AddRecord(kHdrSidescanChannel, 51, bytes.data(), -1);
    // The sound velocity is a four-byte float at offset 80, so a reader needs 84 bytes and 83 cuts
    // off its last one. The 243 record that follows is complete, which shows that it cannot
    // produce a device by itself.
    list.AddRecord(kHdrMultibeamHeader, 83, bytes.data(), -1);
    list.AddRecord(kHdrMultibeamSystem, 208, bytes.data(), -1);
    list.AddRecord(kHdrSidescanId, 3, bytes.data(), -1);
    C6041SideScanDevice d;
    EXPECT_EQ(d.LoadFromHeaders(8, 1000, &list), 0);
    EXPECT_EQ(d.GetChannelCount(), 0u);

    // Complete records after the short ones are still found.
    AddHeader(list, Header(1000, 1));
    AddChannel(list, Descriptor(1000, 0, kSidePort, 100.0f));
    ASSERT_EQ(d.LoadFromHeaders(8, 1000, &list), 1);
    EXPECT_FALSE(d.IsBeamTimeSeries());
    EXPECT_EQ(d.GetChannelCount(), 1u);
}

// The header list's look-ups hand out only whole records; those must hold
// every field the load reads from them.
TEST(SidescanDevice, LookUpFloorsCoverTheFieldsRead) {
    EXPECT_GE(GetRecordSize(kHdrMultibeamHeader), static_cast<std::int32_t>(kMb220Needed));
    EXPECT_GE(GetRecordSize(kHdrMultibeamSystem), 8);
    EXPECT_GE(GetRecordSize(kHdrMultibeamReference), 8);
}

TEST(SidescanDevice, EmptyOrMissingListChangesNothing) {
    C6041SideScanDevice d;
    // Gives the device two channels first, so the final check proves that a failed load leaves
    // earlier contents in place.
    d.InitDefault(1, 0);
    CHdrList empty;
    EXPECT_EQ(d.LoadFromHeaders(1, 1000, nullptr), 0);
    EXPECT_EQ(d.LoadFromHeaders(1, 1000, &empty), 0);
    EXPECT_EQ(d.GetChannelCount(), 2u);
}

TEST(SidescanDevice, InitDefaultFrequencies) {
    // Types 0 and 2 give 455 kHz and type 1 gives 240 kHz. Other values, negative ones included,
    // still produce two channels, but with frequency 0.
    const std::map<std::int32_t, float> expected = {{0, 455.0f}, {1, 240.0f}, {2, 455.0f}, {3, 0.0f}, {-1, 0.0f}};
    for (const auto& [type, kHz] : expected) {
        C6041SideScanDevice d;
        // InitDefault returns 0 even when it has set up the channels, so its result cannot serve
        // as a success flag.
        EXPECT_EQ(d.InitDefault(1, type), 0);
        ASSERT_EQ(d.GetChannelCount(), 2u);
        EXPECT_EQ(d.GetChannels()[1].frequency, kHz) << type;
        EXPECT_EQ(d.GetHeader().typeCode, type);
        EXPECT_EQ(d.GetObservationId(), -1);
    }
    C6041SideScanDevice d;
    d.InitDefault(1, 0);
    // A first argument of 0 removes the two channels set up just before.
    EXPECT_EQ(d.InitDefault(0, 0), 0);
    EXPECT_EQ(d.GetChannelCount(), 0u);
}

// ---- names and lists ----

class RecordingComboBox : public Orv::Platform::IComboBox {
public:
    void ResetContent() override { items.clear(); }
    int AddString(const std::string& text) override {
        items.push_back({text, 0});
        return static_cast<int>(items.size()) - 1;
    }
    bool SetItemData(int index, std::intptr_t data) override {
        if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return false;
        items[static_cast<std::size_t>(index)].second = data;
        return true;
    }
    std::vector<std::pair<std::string, std::intptr_t>> items = {{"stale", 0}};
};

TEST(SidescanNames, SidesBrandsAndModels) {
    EXPECT_EQ(GetSidescanSideName(0, false), "Port");
    EXPECT_EQ(GetSidescanSideName(3, true), "Bwd");
    EXPECT_EQ(GetSidescanSideName(4, false), "");
    EXPECT_EQ(GetSidescanSideName(-1, true), "");
    EXPECT_EQ(GetSidescanBrandName(5), "EG&G");
    EXPECT_EQ(GetSidescanBrandName(9), "Invalid Brand");
    EXPECT_EQ(GetSidescanBrandName(-1), "Invalid Brand");
    // Brand 2 has ten models, so index 9 is the last valid one and index 10 falls back to "Not
    // Specified". Unknown brands fall back in the same way.
    EXPECT_EQ(GetSidescanModelName(2, 9), "Klein Ma-x view 600");
    EXPECT_EQ(GetSidescanModelName(8, 1), "Tritech Starfish 450/452");
    EXPECT_EQ(GetSidescanModelName(2, 10), "Not Specified");
    EXPECT_EQ(GetSidescanModelName(0, 0), "Not Specified");
    EXPECT_EQ(GetSidescanModelName(12, 0), "Not Specified");
    // Indexed by brand number. Brands 0 and 9 have no model list and give -1, which is distinct
    // from a count of zero.
    const int counts[] = {-1, 3, 10, 1, 1, 2, 4, 1, 3, -1};
    for (int brand = 0; brand <= 9; ++brand) EXPECT_EQ(GetSidescanModelCount(brand), counts[brand]) << brand;
}

TEST(SidescanNames, ComboFillers) {
    FillSidescanBrandCombo(nullptr);
    RecordingComboBox box;
    FillSidescanBrandCombo(&box);
    ASSERT_EQ(box.items.size(), 9u);
    EXPECT_EQ(box.items[8], (std::pair<std::string, std::intptr_t>{"Tritech", 8}));
    // Brand 0 still gets one entry, with item data -1 so that it cannot be mistaken for model 0.
    // Brand 9, which is out of range, leaves the box empty.
    EXPECT_EQ(FillSidescanModelCombo(&box, 0), 0);
    ASSERT_EQ(box.items.size(), 1u);
    EXPECT_EQ(box.items[0], (std::pair<std::string, std::intptr_t>{"Not Specified", -1}));
    EXPECT_EQ(FillSidescanModelCombo(&box, 6), 6);
    ASSERT_EQ(box.items.size(), 4u);
    EXPECT_EQ(box.items[3], (std::pair<std::string, std::intptr_t>{"Simrad EM3000", 3}));
    EXPECT_EQ(FillSidescanModelCombo(&box, 9), 9);
    EXPECT_TRUE(box.items.empty());
    FillSidescanSideCombo(&box);
    ASSERT_EQ(box.items.size(), 4u);
    EXPECT_EQ(box.items[2], (std::pair<std::string, std::intptr_t>{"Forward", 2}));
}

// The channel count in the header is taken from the vector, so header and descriptors agree. The
// system id is 1, which is the second member expected in every selection below.
C6041SideScanDevice DeviceOf(std::vector<sH920n> channels) {
    C6041SideScanDevice d;
    sSidescanHeader h = Header(1, static_cast<std::int32_t>(channels.size()));
    d.SetHeader(&h, 0);
    for (const sH920n& c : channels) d.AddChannel(&c);
    return d;
}

TEST(SidescanSelections, PairsAndSingles) {
    struct Case {
        const char* what;
        std::vector<sH920n> channels;
        std::vector<SidescanSelection> expected;
    };
    // Each expected entry holds a label, the system id and two channel positions, port or forward
    // first and starboard or backward second, with -1 for an empty side. Groups come out by rising
    // frequency, so 100 kHz precedes 400 kHz although it was added later. The frequency enters the
    // label only if the device has more than one, and the side only for an unpaired channel.
    const Case cases[] = {
        {"two frequencies",
         {Descriptor(1, 0, kSidePort, 400.0f), Descriptor(1, 1, kSideStarboard, 400.0f),
          Descriptor(1, 2, kSidePort, 100.0f), Descriptor(1, 3, kSideStarboard, 100.0f)},
         {{"S1 100kHz", 1, 2, 3}, {"S1 400kHz", 1, 0, 1}}},
        {"one frequency",
         {Descriptor(1, 0, kSideStarboard, 100.0f), Descriptor(1, 1, kSidePort, 100.0f)},
         {{"S1", 1, 1, 0}}},
        {"two port channels",
         {Descriptor(1, 0, kSidePort, 100.0f), Descriptor(1, 1, kSidePort, 100.0f),
          Descriptor(1, 2, kSideStarboard, 100.0f)},
         {{"S1", 1, 0, 2}, {"S1 Prt", 1, 1, -1}}},
        {"forward and backward, and a lone starboard at another frequency",
         {Descriptor(1, 0, kSideBackward, 50.0f), Descriptor(1, 1, kSideForward, 50.0f),
          Descriptor(1, 2, kSideStarboard, 75.0f)},
         {{"S1 50kHz", 1, 1, 0}, {"S1 75kHz Stb", 1, -1, 2}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<SidescanSelection> list;
        AppendDeviceSelections(list, "S1", DeviceOf(k.channels));
        EXPECT_EQ(list, k.expected);
    }
}

TEST(SidescanSelections, BuiltFromTheHeaderList) {
    CHdrList list;
    AddHeader(list, Header(1000, 2));
    AddChannel(list, Descriptor(1000, 0, kSidePort, 100.0f));
    AddChannel(list, Descriptor(1000, 1, kSideStarboard, 100.0f));
    AddHeader(list, Header(4000, 2));  // no descriptors and no id record: nothing
    AddMultibeam(list, 3000, 5);
    AddHeader(list, Header(6000, 2));  // a system the definitions do not know
    AddChannel(list, Descriptor(6000, 0, kSidePort, 100.0f));
    const std::map<std::int32_t, std::string> names = {{1000, "SSS"}, {3000, "MB"}, {4000, "Empty"}};
    // The stale entry must be gone afterwards, since the builder replaces the vector's contents
    // where AppendDeviceSelections adds to them.
    std::vector<SidescanSelection> out = {{"stale", 0, 0, 0}};
    // The callback decides which systems count: nullopt for 6000 drops it although its records are
    // complete. System 4000 has a name but loads no channels, so it yields no entry either.
    BuildSidescanSelections(out, list, [&](std::int32_t id) -> std::optional<std::string> {
        auto it = names.find(id);
        if (it == names.end()) return std::nullopt;
        return it->second;
    });
    const std::vector<SidescanSelection> expected = {{"SSS", 1000, 0, 1},
                                                     {"MB (Intensity Beam Time Series)", 3000, 0, 1}};
    EXPECT_EQ(out, expected);
}

}  // namespace
