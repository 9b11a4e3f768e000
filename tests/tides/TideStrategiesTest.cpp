/*
 * Compares tide strategies and sources with byte records written out by hand, then checks
 * equality, the ids collections give out, dumps and defaults. Expect builds the wanted record,
 * Write and Read pass an object through a ByteVectorArchive, and ReadError turns an archive
 * exception into a code and text that can be compared. Writer and reader are thus held to the same
 * hand-written layout and not merely to each other. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/archive/ByteVectorArchive.h"
#include "tides/TideSettings.h"

namespace {

using namespace Orv::Tides;
using Bytes = std::vector<std::uint8_t>;

// Little-endian bytes written by hand, as the stored form lays them out.
class Expect {
public:
    // The fixed-size writers copy the value's own memory, so the result is little-endian only on a
    // little-endian host. Each returns the builder by reference so that calls chain in record
    // order.
    Expect& I32(std::int32_t v) { return Raw(&v, 4); }
    Expect& U32(std::uint32_t v) { return Raw(&v, 4); }
    Expect& F32(float v) { return Raw(&v, 4); }
    Expect& F64(double v) { return Raw(&v, 8); }
    // Stored as one byte of 1 or 0, which shifts the fields after it off four-byte alignment; the
    // format has no padding.
    Expect& Bool(bool v) {
        bytes.push_back(v ? 1 : 0);
        return *this;
    }
    // A 32-bit length, then the characters without a terminator: "old" becomes 03 00 00 00 6F 6C
    // 64, and an empty string is four zero bytes.
    Expect& Str(const std::string& s) {
        U32(static_cast<std::uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Ends a chain. The builder is usually a temporary, so the bytes must be copied or used within
    // the same full expression, as the tests here do.
    Bytes bytes;

private:
    Expect& Raw(const void* p, int n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
};

// The archive writes into the vector it is given, so the vector must outlive it.
template <class T>
Bytes Write(const T& object) {
    Bytes out;
    Orv::ByteVectorArchive archive(out);
    object.serialize_to(archive, 0);
    return out;
}

// An archive exception is not caught here, so a record that should be readable but is refused
// fails the calling test.
template <class T>
std::unique_ptr<T> Read(const Bytes& in) {
    auto object = std::make_unique<T>();
    Orv::ByteVectorArchive archive(in);
    object->serialize_from(archive);
    return object;
}

// The archive error a read raises: its code and text, or code 0 when none.
template <class T>
std::pair<int, std::string> ReadError(const Bytes& in) {
    // The object lives only in this call: after a failed read its half-filled state is dropped and
    // only the error is looked at.
    T object;
    Orv::ByteVectorArchive archive(in);
    try {
        object.serialize_from(archive);
    } catch (const Orv::IArchiveException& e) {
        return {e.code(), e.message()};
    }
    return {0, ""};
}

// The part every strategy record starts with: base version 1, name, id. The caller appends the
// kind's own version and fields. With an empty name it takes 4 + 4 + 4 = 12 bytes.
Expect Base(const std::string& name, std::uint32_t id) {
    Expect e;
    e.I32(1).Str(name).U32(id);
    return e;
}

}  // namespace

// Each kind is written and compared with its hand-built bytes, then read back into a fresh object
// that must equal the first. Fields left unset put the defaults into the record, such as a timeout
// of 60 for Closest and 300 for File.
TEST(TideStrategies, StoredFormOfEveryKind) {
    CTideStrategyGauge gauge;
    gauge.SetId(4);
    gauge.SetName("Harbour");
    gauge.AddSource(7);
    // A smaller id after a larger one: the expected record holds 7 and then 3, so sources are
    // stored in the order added and not sorted.
    gauge.AddSource(3);
    gauge.SetOption1(5);
    gauge.SetOption2(1.5F);
    gauge.SetUseTimeout(true);
    gauge.SetTimeout(30.0F);
    CTideStrategyFile file;
    file.AddSource(9);
    CTideStrategyComputed computed;
    computed.SetId(2);
    computed.SetValueA(3);
    computed.SetValueB(0.25F);
    computed.SetValueC(12.0F);
    computed.SetValueD(4);
    computed.SetUseTimeout(true);
    computed.SetTimeout(90.0F);
    computed.SetValueE(6);
    CTideStrategyClosest closest;
    CTideStrategyClosest closestWithSources;
    // A value above the signed range, so a reader or writer that went through a smaller type would
    // change it.
    closestWithSources.SetOption3(0xFFFFFFFEu);
    closestWithSources.AddSource(11);
    CTideStrategyDisabled disabled;
    disabled.SetName("off");
    CTideStrategyMWLM mwlm;
    mwlm.SetId(8);

    // The rows refer to the objects above through the base class, so writing goes through the
    // virtual call. Gauge, File and Closest share version 2, option 1, option 2, timeout flag,
    // timeout, source count and ids; Closest puts option 3 before the count. Disabled and MWLM
    // store nothing after their own version.
    struct Row {
        const char* what;
        const CTideStrategyBase& strategy;
        Bytes expected;
    } rows[] = {
        {"default Closest", closest, Base("", 0).I32(2).I32(-1).F32(0).Bool(false).F32(60).U32(0).U32(0).bytes},
        {"Closest with option 3 and a source", closestWithSources,
         Base("", 0).I32(2).I32(-1).F32(0).Bool(false).F32(60).U32(0xFFFFFFFEu).U32(1).U32(11).bytes},
        {"Gauge", gauge, Base("Harbour", 4).I32(2).I32(5).F32(1.5F).Bool(true).F32(30).U32(2).U32(7).U32(3).bytes},
        {"File", file, Base("", 0).I32(2).I32(-1).F32(0).Bool(false).F32(300).U32(1).U32(9).bytes},
        {"Computed", computed,
         Base("", 2).I32(1).I32(3).F32(0.25F).F32(12).I32(4).Bool(true).F32(90).I32(6).bytes},
        {"Disabled", disabled, Base("off", 0).I32(1).bytes},
        {"MWLM", mwlm, Base("", 8).I32(1).bytes},
    };
    for (const Row& r : rows) {
        Bytes written;
        Orv::ByteVectorArchive archive(written);
        r.strategy.serialize_to(archive, 0);
        EXPECT_EQ(written, r.expected) << r.what;
        // The record carries no number for its kind, so the type has to come from elsewhere; here
        // the original supplies it to the factory.
        auto back = CreateTideStrategy(r.strategy.GetType());
        ASSERT_NE(back, nullptr);
        // The const view picks the archive constructor that Read uses; the plain vector above is
        // the one written to.
        Orv::ByteVectorArchive reader(static_cast<const Bytes&>(written));
        back->serialize_from(reader);
        EXPECT_TRUE(back->Equals(r.strategy)) << r.what;
    }
}

TEST(TideSources, StoredFormOfBothKinds) {
    CTideSourceFile file;
    file.SetId(3);
    file.SetNodeId(12);
    file.SetFilePath("tides/harbour.tid");
    // Two versions stand in each source record: the base's before the id and the kind's own after
    // it.
    EXPECT_EQ(Write(file), Expect().I32(1).U32(3).I32(1).U32(12).Str("tides/harbour.tid").bytes);

    CTideSourceObservation observation;
    observation.SetId(5);
    observation.SetObservationId(77);
    observation.Clipping().enabled = true;
    observation.Clipping().lower = -2.5;
    observation.Clipping().upper = 4.0;
    observation.Filtering().enabled = true;
    observation.Filtering().integerParameter = 9;
    observation.Filtering().realParameter = 0.75;
    // The observation id is followed by two nested blocks, each with a leading int32 and a flag:
    // clipping with two doubles (21 bytes) and filtering with an int32 and a double (17 bytes).
    // With the 16 bytes before them the record is 54 bytes long.
    const Bytes expected = Expect()
                               .I32(1).U32(5).I32(2).U32(77)
                               .I32(0).Bool(true).F64(-2.5).F64(4.0)
                               .I32(2).Bool(true).I32(9).F64(0.75)
                               .bytes;
    EXPECT_EQ(Write(observation), expected);
    // Reads the hand-written bytes rather than the writer's output, so the same mistake in writer
    // and reader would not cancel out.
    EXPECT_TRUE(Read<CTideSourceObservation>(expected)->Equals(observation));
    EXPECT_TRUE(Read<CTideSourceFile>(Write(file))->Equals(file));
}

TEST(TideStrategies, ReadingOldAndBadRecords) {
    // Version 1 of File: a float and an int32 after option 2, three dropped (bool, float) pairs.
    const Bytes fileV1 = Base("old", 6)
                             .I32(1).I32(4).F32(2.0F).F32(99.0F).I32(99)
                             .Bool(true).F32(120.0F)
                             .Bool(true).F32(1).Bool(false).F32(2).Bool(true).F32(3)
                             .U32(2).U32(21).U32(22)
                             .bytes;
    // The dropped fields hold values of their own, 99 among them. If the reader skipped too few or
    // too many bytes, the timeout, the source count or the ids would come out wrong.
    auto file = Read<CTideStrategyFile>(fileV1);
    EXPECT_EQ(file->GetId(), 6);
    EXPECT_EQ(file->GetOption1(), 4);
    EXPECT_EQ(file->GetOption2(), 2.0F);
    EXPECT_TRUE(file->GetUseTimeout());
    EXPECT_EQ(file->GetTimeout(), 120.0F);
    EXPECT_EQ(file->GetSources(), (std::vector<std::uint32_t>{21, 22}));

    // The last stored field of Computed is changed on reading in one of these cases: -2 becomes
    // -1, while -1, 0 and 5 come back as stored.
    for (const std::int32_t e : {-2, -1, 0, 5}) {
        const Bytes b = Base("", 0).I32(1).I32(-1).F32(0).F32(10).I32(1).Bool(false).F32(60).I32(e).bytes;
        EXPECT_EQ(Read<CTideStrategyComputed>(b)->GetValueE(), e == -2 ? -1 : e) << e;
    }

    // Version 1 stops after the observation id. Clipping and filtering are not in the record, so
    // they must keep the values of a newly made object.
    const Bytes observationV1 = Expect().I32(1).U32(2).I32(1).U32(40).bytes;
    auto observation = Read<CTideSourceObservation>(observationV1);
    EXPECT_EQ(observation->GetObservationId(), 40u);
    EXPECT_EQ(observation->Clipping(), CTideSourceClipping());
    EXPECT_FALSE(observation->Clipping().enabled);
    EXPECT_EQ(observation->Clipping().lower, -10.0);
    EXPECT_EQ(observation->Clipping().upper, 10.0);
    EXPECT_EQ(observation->Filtering().integerParameter, 2);
    // Compared exactly, so the default must be the double 0.2; a float 0.2 widened to double would
    // not match.
    EXPECT_EQ(observation->Filtering().realParameter, 0.2);

    // The read is wrapped in a function because each row needs ReadError for a different class.
    // Most records stop right after the refused version, so the reader has to reject it before it
    // asks for more fields.
    struct Bad {
        const char* what;
        std::function<std::pair<int, std::string>()> read;
        std::string reader;
    } bad[] = {
        {"strategy base", [] { return ReadError<CTideStrategyGauge>(Expect().I32(2).Str("").U32(0).bytes); },
         "Orv::Tides::CTideStrategyBase::serialize_from"},
        {"Gauge 3", [] { return ReadError<CTideStrategyGauge>(Base("", 0).I32(3).bytes); },
         "Orv::Tides::CTideStrategyGauge::serialize_from"},
        {"Closest 0", [] { return ReadError<CTideStrategyClosest>(Base("", 0).I32(0).bytes); },
         "Orv::Tides::CTideStrategyClosest::serialize_from"},
        {"File 3", [] { return ReadError<CTideStrategyFile>(Base("", 0).I32(3).bytes); },
         "Orv::Tides::CTideStrategyFile::serialize_from"},
        {"Computed 2", [] { return ReadError<CTideStrategyComputed>(Base("", 0).I32(2).bytes); },
         "Orv::Tides::CTideStrategyComputed::serialize_from"},
        {"Disabled 2", [] { return ReadError<CTideStrategyDisabled>(Base("", 0).I32(2).bytes); },
         "Orv::Tides::CTideStrategyDisabled::serialize_from"},
        {"MWLM 0", [] { return ReadError<CTideStrategyMWLM>(Base("", 0).I32(0).bytes); },
         "Orv::Tides::CTideStrategyMWLM::serialize_from"},
        {"source base", [] { return ReadError<CTideSourceFile>(Expect().I32(0).U32(0).bytes); },
         "Orv::Tides::CTideSourceBase::serialize_from"},
        {"file source 2", [] { return ReadError<CTideSourceFile>(Expect().I32(1).U32(0).I32(2).bytes); },
         "Orv::Tides::CTideSourceFile::serialize_from"},
        {"observation source 3", [] { return ReadError<CTideSourceObservation>(Expect().I32(1).U32(0).I32(3).bytes); },
         "Orv::Tides::CTideSourceObservation::serialize_from"},
    };
    for (const Bad& b : bad) {
        const auto [code, text] = b.read();
        // Running off the end of the archive gives code 7 too, so only the text shows that the
        // version was the cause.
        EXPECT_EQ(code, 7) << b.what;
        // The blank after the reader's name makes the whole name match. It also tells a refusal by
        // the base from one by the derived class.
        EXPECT_NE(text.find("Unsupported version in " + b.reader + " "), std::string::npos) << b.what << ": " << text;
    }

    // Truncated records and a huge source count end at the archive's end.
    const Bytes full = Write(CTideStrategyClosest());
    // A default Closest takes 37 bytes, so the prefixes of 0 to 36 bytes are tried. The source
    // count comes last, and even one missing byte must raise an error instead of leaving a default
    // in place.
    for (std::size_t n = 0; n < full.size(); ++n) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(ReadError<CTideStrategyClosest>(cut).first, 7) << n;
    }
    // The count claims 4294967280 ids and two follow. The read has to end with an archive error,
    // not with an attempt to hold that many.
    const Bytes huge = Base("", 0).I32(2).I32(-1).F32(0).Bool(false).F32(60).U32(0xFFFFFFF0u).U32(1).U32(2).bytes;
    const auto [code, text] = ReadError<CTideStrategyGauge>(huge);
    EXPECT_EQ(code, 7);
    EXPECT_NE(text.find("Tried to serialize outside block"), std::string::npos) << text;
    // A name length of 4294967295 with no characters behind it, the same case for strings.
    const Bytes hugeName = Expect().I32(1).U32(0xFFFFFFFFu).bytes;
    EXPECT_EQ(ReadError<CTideStrategyMWLM>(hugeName).first, 7);
    const Bytes fileSource = Write(CTideSourceFile());
    for (std::size_t n = 0; n < fileSource.size(); ++n)
        EXPECT_EQ(ReadError<CTideSourceFile>(Bytes(fileSource.begin(), fileSource.begin() + static_cast<std::ptrdiff_t>(n))).first, 7);
}

TEST(TideStrategies, EqualityMatrix) {
    CTideStrategyGauge gauge;
    CTideStrategyFile file;
    // File starts with a timeout of 300 and Gauge with 60. Once they agree, the kind is the only
    // difference left, and it must be enough.
    file.SetTimeout(60.0F);  // every field as the Gauge's
    EXPECT_FALSE(gauge.Equals(file));
    EXPECT_TRUE(gauge.Differs(file));

    CTideStrategyGauge a, b;
    a.AddSource(1);
    a.AddSource(2);
    b.AddSource(2);
    b.AddSource(1);
    // Order counts as part of the value, in line with the stored form keeping it.
    EXPECT_FALSE(a.Equals(b)) << "the same ids in another order";

    CTideStrategyClosest closest;
    closest.SetId(3);
    closest.SetName("nearest");
    closest.SetOption3(5);
    closest.AddSource(8);
    const auto clone = closest.Clone();
    EXPECT_TRUE(clone->Equals(closest));
    // Changing the original after cloning shows that the clone holds its own copy of the option.
    closest.SetOption3(6);
    EXPECT_FALSE(clone->Equals(closest));
    CTideStrategyDisabled d1, d2;
    CTideStrategyMWLM mwlm;
    EXPECT_TRUE(d1.Equals(d2));
    EXPECT_FALSE(d1.Equals(mwlm));
    d2.SetName("x");
    EXPECT_FALSE(d1.Equals(d2));

    CTideSourceFile fileSource;
    CTideSourceObservation observationSource;
    fileSource.SetId(4);
    observationSource.SetId(4);
    // Asked in both directions because the call is dispatched on the left object; each class must
    // reject the other even with equal ids.
    EXPECT_FALSE(fileSource.Equals(observationSource));
    EXPECT_FALSE(observationSource.Equals(fileSource));
    CTideSourceFile f1, f2;
    f1.SetId(1);
    f2.SetId(2);
    f1.SetNodeId(3);
    f2.SetNodeId(3);
    f1.SetFilePath("a.tid");
    f2.SetFilePath("a.tid");
    // IsSameSource looks at what the source points to and leaves out its own id, while Equals
    // includes it.
    EXPECT_TRUE(f1.IsSameSource(f2));
    EXPECT_FALSE(f1.Equals(f2));
    CTideSourceObservation o1, o2;
    // The default is 0.2, so this changes one filtering value. IsSameSource disregards it and
    // Equals does not.
    o2.Filtering().realParameter = 0.3;
    EXPECT_TRUE(o1.IsSameSource(o2));
    EXPECT_FALSE(o1.Equals(o2)) << "filtering differs";
    EXPECT_TRUE(o1.Clone()->Equals(o1));
}

TEST(TideStrategies, FactoryCollectionsAndDump) {
    for (const int type : {1, 2, -9, -3, -2, -1}) {
        const auto s = CreateTideStrategy(type);
        ASSERT_NE(s, nullptr) << type;
        EXPECT_EQ(s->GetType(), type);
    }
    // An unknown type gives a null pointer and no exception, so callers have to check the result.
    EXPECT_EQ(CreateTideStrategy(3), nullptr);

    CTideSettings settings;
    auto first = std::make_unique<CTideStrategyGauge>();
    first->SetName("first");
    auto second = std::make_unique<CTideStrategyGauge>();
    second->SetName("second");
    // Add takes ownership and returns the id the element ends up with, which may differ from the
    // one it came with.
    EXPECT_EQ(settings.GetStrategies().Add(std::move(first)), 1) << "id 0 gets a new id";
    auto withId = std::make_unique<CTideStrategyClosest>();
    withId->SetId(10);
    EXPECT_EQ(settings.GetStrategies().Add(std::move(withId)), 10) << "a free id stays";
    // Ids 1 and 10 are held by now, so 10 is taken and the element gets 11, one above the highest.
    second->SetId(10);
    EXPECT_EQ(settings.GetStrategies().Add(std::move(second)), 11) << "a used id is replaced";
    // Two gauges are held, with ids 1 and 11; the search returns the one added first.
    ASSERT_NE(settings.GetStrategies().FindByType(1), nullptr);
    EXPECT_EQ(settings.GetStrategies().FindByType(1)->GetName(), "first");
    EXPECT_EQ(settings.GetStrategies().FindByType(-3), nullptr);

    auto observation = std::make_unique<CTideSourceObservation>();
    observation->SetObservationId(7);
    settings.GetSources().Add(std::move(observation));
    // Node ids and observation ids are looked up separately: 7 as an observation must not answer a
    // search for a file source, even though both kinds share one collection and one series of ids.
    EXPECT_EQ(settings.GetSources().FindFileSource(7), nullptr);
    ASSERT_NE(settings.GetSources().FindObservationSource(7), nullptr);
    auto fileSource = std::make_unique<CTideSourceFile>();
    fileSource->SetNodeId(7);
    settings.GetSources().Add(std::move(fileSource));
    ASSERT_NE(settings.GetSources().FindFileSource(7), nullptr);
    EXPECT_EQ(settings.GetSources().FindFileSource(7)->GetId(), 2u);

    // The text is compared whole, line ends included. The base part comes before the derived part,
    // and an observation lists its observation id but neither clipping nor filtering.
    std::ostringstream dump;
    CTideSourceFile().Dump(dump);
    EXPECT_EQ(dump.str(), "===================\nCTideSourceBase\n_id: 0\nCTideSourceFile\n_node_id: 0\n_file_path: \n");
    std::ostringstream dumpObservation;
    CTideSourceObservation().Dump(dumpObservation);
    EXPECT_EQ(dumpObservation.str(), "===================\nCTideSourceBase\n_id: 0\nCTideSourceObservation\n_observation_id: 0\n");
}

namespace {

// The defaults a new strategy of each kind holds, as the project's tide
// bridge relies on them before it sets anything.
TEST(TideStrategies, DefaultsOfEachKind) {
    struct WithSources {
        int type;
        float timeout;
    } withSources[] = {{1, 60.0F}, {2, 60.0F}, {-2, 300.0F}};
    // Created through the factory, so the type number and the defaults are checked together.
    for (const WithSources& w : withSources) {
        const auto s = CreateTideStrategy(w.type);
        ASSERT_NE(s, nullptr) << w.type;
        EXPECT_EQ(s->GetId(), 0) << w.type;
        EXPECT_EQ(s->GetName(), "") << w.type;
        // The option, timeout and source getters belong to the class shared by kinds with sources,
        // so the cast also checks that the type yields such a kind.
        const auto* t = dynamic_cast<const CTideStrategyWithSources*>(s.get());
        ASSERT_NE(t, nullptr) << w.type;
        EXPECT_EQ(t->GetOption1(), -1) << w.type;
        EXPECT_EQ(t->GetOption2(), 0.0F) << w.type;
        EXPECT_FALSE(t->GetUseTimeout()) << w.type;
        EXPECT_EQ(t->GetTimeout(), w.timeout) << w.type;
        EXPECT_EQ(t->GetSourceCount(), 0u) << w.type;
    }
    CTideStrategyClosest closest;
    EXPECT_EQ(closest.GetOption3(), 0u);
    closest.SetOption3(0x80000001u);  // all 32 bits carried
    EXPECT_EQ(closest.GetOption3(), 0x80000001u);

    const CTideStrategyComputed computed;
    EXPECT_EQ(computed.GetValueA(), -1);
    EXPECT_EQ(computed.GetValueB(), 0.0F);
    EXPECT_EQ(computed.GetValueC(), 10.0F);
    EXPECT_EQ(computed.GetValueD(), 1);
    EXPECT_FALSE(computed.GetUseTimeout());
    EXPECT_EQ(computed.GetTimeout(), 60.0F);
    EXPECT_EQ(computed.GetValueE(), -1);

    // Ids issued never repeat one held, whatever order the held ids came in.
    CTideSourceCollection sources;
    // 5 and 2 are free and stay. 0 asks for a new id and gets 6, one above the highest held;
    // counting on from the last one added would give 3. The second 5 is taken and becomes 7.
    for (const std::uint32_t id : {5u, 2u, 0u, 5u}) {
        auto s = std::make_unique<CTideSourceObservation>();
        s->SetId(id);
        sources.Add(std::move(s));
    }
    std::vector<std::uint32_t> ids;
    for (const auto& s : sources.Elements()) ids.push_back(s->GetId());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{5, 2, 6, 7}));
}

}  // namespace
