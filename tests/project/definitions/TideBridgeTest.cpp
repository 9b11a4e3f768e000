/*
 * Checks how legacy tide definitions become strategies and sources in a project's tide settings.
 * The fixture builds a small project of nodes and observations and binds a converter to it; tests
 * pass definitions to Convert and look up the id it returns in the strategy and source
 * collections, where 0 means that no strategy was made. A converter's answer depends on what it
 * converted before, and an observation that already has a source is not attached again, so the
 * order of the Convert calls inside a test matters. The last test skips the converter and adds to
 * the collections directly.
 */
#include "project/definitions/TideDefinitionConverter.h"

#include "project/adjustment/AdjustDefList.h"
#include "project/definitions/DefinitionEnums.h"
#include "project/definitions/ObsTypeDefaults.h"
#include "tests/project/adjustment/AdjustProject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Orv::Tides;

namespace {

constexpr std::int32_t kTide = 59;

// The ids fill the source slots from index 0, so {20, 99, 30} puts 99 into sources[1]; the loop
// does not check the count, so pass no more ids than there are slots. The three options have
// different values, which lets a test tell which option reached which field.
LegacyTideDefinition Definition(std::int32_t type, std::initializer_list<std::int32_t> slots = {}) {
    LegacyTideDefinition d;
    d.type = type;
    d.option1 = 3;
    d.option2 = 1.5F;
    d.option3 = 4;
    int i = 0;
    for (std::int32_t s : slots) d.sources[i++] = s;
    return d;
}

class TideBridgeTest : public ::testing::Test {
protected:
    // Observations 20 to 23 are plain tide observations. 30 has another type and 31 carries a pair
    // key, so they serve as the two kinds that must not become sources. The converter gets
    // pointers, so what a test adds to the lists later counts in its next Convert call.
    void SetUp() override {
        project.Object(1, AdjustProject::kVessel);
        project.Node(11, 1);
        project.Node(12, 1);
        for (std::int32_t id : {20, 21, 22, 23}) project.Observation(id, kTide, 6, 11);
        project.Observation(30, 56, 6, 11);                  // speed
        project.Observation(31, kTide, 6, 11)->pairKey = -20;  // derived
        converter.Init(&project.nodes, &project.observations, &adjustments, &project.tides);
    }
    CTideStrategyCollection& Strategies() { return project.tides.GetStrategies(); }
    CTideSourceCollection& Sources() { return project.tides.GetSources(); }
    // The observation ids of the strategy's sources.
    std::vector<std::uint32_t> ObservationsOf(int strategyId) {
        std::vector<std::uint32_t> ids;
        // The cast gives null for a strategy that has no sources, and the result is then an empty
        // list.
        auto* s = dynamic_cast<CTideStrategyWithSources*>(Strategies().Find(strategyId));
        if (!s) return ids;
        for (std::uint32_t source : s->GetSources()) {
            auto* o = dynamic_cast<CTideSourceObservation*>(Sources().Find(source));
            // A source of another kind shows up as 0 instead of being dropped, so a comparison
            // with the expected ids fails.
            ids.push_back(o ? o->GetObservationId() : 0);
        }
        return ids;
    }

    AdjustProject project;
    CAdjDefList adjustments;
    // Declared after the objects it points into, so it is destroyed before them.
    TideDefinitionConverter converter;
};

}  // namespace

TEST_F(TideBridgeTest, MissingListsOrSettingsGiveNone) {
    // Type -1 needs no sources and a fully bound converter accepts it, so a 0 below comes from the
    // missing pointer and not from the definition.
    const LegacyTideDefinition d = Definition(-1);
    TideDefinitionConverter none;
    EXPECT_EQ(none.Convert(d), 0);
    // Each of these leaves out a different pointer, which shows that every one of the four is
    // required by itself.
    TideDefinitionConverter noNodes(nullptr, &project.observations, &adjustments, &project.tides);
    TideDefinitionConverter noObservations(&project.nodes, nullptr, &adjustments, &project.tides);
    TideDefinitionConverter noAdjustments(&project.nodes, &project.observations, nullptr, &project.tides);
    TideDefinitionConverter noSettings(&project.nodes, &project.observations, &adjustments, nullptr);
    for (TideDefinitionConverter* c : {&noNodes, &noObservations, &noAdjustments, &noSettings})
        EXPECT_EQ(c->Convert(d), 0);
    EXPECT_EQ(Strategies().GetCount(), 0U);
}

TEST_F(TideBridgeTest, IdenticalDefinitionsShareAStrategyUntilOneDiffers) {
    const LegacyTideDefinition first = Definition(1, {20, 99, 30});
    const int a = converter.Convert(first);
    ASSERT_GT(a, 0);
    EXPECT_EQ(converter.Convert(first), a);
    EXPECT_EQ(ObservationsOf(a), (std::vector<std::uint32_t>{20}));  // unknown id and speed skipped
    auto* gauge = dynamic_cast<CTideStrategyGauge*>(Strategies().Find(a));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetOption1(), 3);
    EXPECT_EQ(gauge->GetOption2(), 1.5F);
    EXPECT_EQ(gauge->GetName(), GetTideStrategyTypeText(1));

    // The first definition that differs from the one before it ends the sharing for this
    // converter.
    const int b = converter.Convert(Definition(1, {21}));
    ASSERT_GT(b, 0);
    EXPECT_NE(b, a);
    EXPECT_EQ(ObservationsOf(b), (std::vector<std::uint32_t>{21}));
    // From now on nothing is shared: the first definition again builds a
    // gauge, whose observation already has a source and is not attached again.
    EXPECT_EQ(converter.Convert(first), 0);
    // Only a and b exist; the gauge that could not be built left nothing behind.
    EXPECT_EQ(Strategies().GetCount(), 2U);
    // A computed definition identical to an earlier one still gives a new strategy.
    const int c1 = converter.Convert(Definition(-3));
    const int c2 = converter.Convert(Definition(-3));
    EXPECT_GT(c1, 0);
    EXPECT_NE(c1, c2);

    // A path beyond the slot's text differs; a byte after the NUL does not.
    LegacyTideDefinition p1 = Definition(-2, {11});
    LegacyTideDefinition p2 = p1;
    std::strcpy(p1.paths[0], "a");
    std::strcpy(p2.paths[0], "a");
    // The text "a" ends at index 1, so index 5 lies behind it and must not count.
    p2.paths[0][5] = 'x';
    EXPECT_FALSE(LegacyTideDefinitionDiffers(p1, p2));
    p2.paths[1][0] = 'b';
    EXPECT_TRUE(LegacyTideDefinitionDiffers(p1, p2));
    // Takes back both path edits, so that computedInt2 is the only difference left. It counts even
    // though type -2 is the file strategy and does not use it.
    p2 = p1;
    p2.computedInt2 = 1;
    EXPECT_TRUE(LegacyTideDefinitionDiffers(p1, p2));
}

TEST_F(TideBridgeTest, DisabledAndMwlmReuseTheirStrategy) {
    const int disabled = converter.Convert(Definition(0));
    ASSERT_GT(disabled, 0);
    // Legacy type 0 is stored as type -1, which is why both values lead to the same strategy
    // below.
    EXPECT_EQ(Strategies().Find(disabled)->GetType(), -1);
    // This gauge ends the sharing of identical definitions. The disabled strategy is still found
    // again afterwards, so its reuse does not depend on that sharing.
    EXPECT_EQ(converter.Convert(Definition(1, {22})), 2);  // the stream changes
    EXPECT_EQ(converter.Convert(Definition(-1)), disabled);
    EXPECT_EQ(converter.Convert(Definition(0)), disabled);
    const int mwlm = converter.Convert(Definition(-9));
    EXPECT_EQ(Strategies().Find(mwlm)->GetType(), -9);
    EXPECT_EQ(converter.Convert(Definition(-9)), mwlm);
    EXPECT_EQ(converter.Convert(Definition(7)), 0);  // no such strategy
    // One disabled, one gauge and one of type -9; the repeats and the unknown type 7 added
    // nothing.
    EXPECT_EQ(Strategies().GetCount(), 3U);
}

TEST_F(TideBridgeTest, GaugeWithoutUsableObservationsGivesNone) {
    struct Case { const char* name; LegacyTideDefinition d; };
    const Case cases[] = {
        {"speed observation", Definition(1, {30})},
        {"derived tide observation", Definition(1, {31})},
        {"no such observation", Definition(1, {77, -1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new converter for each case, so that no result remembered from an earlier case can
        // decide this one.
        TideDefinitionConverter fresh(&project.nodes, &project.observations, &adjustments, &project.tides);
        EXPECT_EQ(fresh.Convert(c.d), 0);
    }
    // The tide settings are shared by the three cases, so the zero counts hold for all of them,
    // and no source is left without a strategy.
    EXPECT_EQ(Strategies().GetCount(), 0U);
    EXPECT_EQ(Sources().GetCount(), 0U);
}

TEST_F(TideBridgeTest, ClosestTakesEveryTideObservation) {
    // Gives observation 22 a source in advance, so the conversion has to pass it over.
    auto source = std::make_unique<CTideSourceObservation>();
    source->SetObservationId(22);
    AddSourceWithUniqueId(Sources(), std::move(source));
    const int id = converter.Convert(Definition(2, {30}));
    ASSERT_GT(id, 0);
    // The 30 named in the definition plays no part. The project's tide observations are taken,
    // less 22, which has a source already, and 31, which is derived.
    EXPECT_EQ(ObservationsOf(id), (std::vector<std::uint32_t>{20, 21, 23}));
    auto* closest = dynamic_cast<CTideStrategyClosest*>(Strategies().Find(id));
    ASSERT_NE(closest, nullptr);
    EXPECT_EQ(closest->GetOption3(), 4U);
}

TEST_F(TideBridgeTest, FileSourcesByNodeWithTheirPaths) {
    // 50 is no node of the project, so slot 1 is skipped. Node 12 must still get the path of its
    // own slot 2, not that of the second source made.
    LegacyTideDefinition d = Definition(-2, {11, 50, 12});
    std::strcpy(d.paths[0], "C:\\tides\\one.txt");
    std::memset(d.paths[2], 'p', kLegacyTidePathSize);  // no NUL: bounded by the field
    const int id = converter.Convert(d);
    ASSERT_GT(id, 0);
    auto* file = dynamic_cast<CTideStrategyFile*>(Strategies().Find(id));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetSourceCount(), 2U);
    auto* one = dynamic_cast<CTideSourceFile*>(Sources().Find(file->GetSources()[0]));
    auto* two = dynamic_cast<CTideSourceFile*>(Sources().Find(file->GetSources()[1]));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->GetNodeId(), 11U);
    EXPECT_EQ(one->GetFilePath(), "C:\\tides\\one.txt");
    EXPECT_EQ(two->GetNodeId(), 12U);
    EXPECT_EQ(two->GetFilePath(), std::string(kLegacyTidePathSize, 'p'));
}

TEST_F(TideBridgeTest, ComputedFieldsAndTheTimeout) {
    LegacyTideDefinition d = Definition(-3);
    d.computedValue = 2.25F;
    d.computedInt1 = 8;
    d.computedInt2 = 9;
    // No adjustment definitions: the tide type's default time-out.
    const int id = converter.Convert(d);
    auto* c = dynamic_cast<CTideStrategyComputed*>(Strategies().Find(id));
    ASSERT_NE(c, nullptr);
    // The legacy options 1 and 2 arrive as values A and B, the three computed fields as C, D and
    // E.
    EXPECT_EQ(c->GetValueA(), 3);
    EXPECT_EQ(c->GetValueB(), 1.5F);
    EXPECT_EQ(c->GetValueC(), 2.25F);
    EXPECT_EQ(c->GetValueD(), 8);
    EXPECT_EQ(c->GetValueE(), 9);
    EXPECT_TRUE(c->GetUseTimeout());
    EXPECT_EQ(c->GetTimeout(), GetDefaultObsTimeout(kTide));

    auto def = std::make_unique<CAdjustDef>(1, "setup");
    // The list owns the definition from here on; the plain pointer is kept to add items and to
    // change one later.
    CAdjustDef* setup = adjustments.AddTail(std::move(def));
    for (auto [obs, t] : {std::pair{20, 30.0F}, std::pair{21, 45.0F}}) {
        auto item = std::make_unique<sAdjustDefItem>();
        item->FromObservation(project.observations.FindById(obs), true);
        item->image.timeout = t;
        setup->AddItem(std::move(item));
    }
    const int gauge = converter.Convert(Definition(1, {20}));
    auto* g = dynamic_cast<CTideStrategyGauge*>(Strategies().Find(gauge));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->GetUseTimeout());
    // The gauge uses observation 20, whose own item says 30, yet the result is 45: the largest
    // time-out among the items is taken.
    EXPECT_EQ(g->GetTimeout(), 45.0F);

    setup->FindItem(21)->image.timeout = 0.0F;  // not every item has one: no time-out
    // Uses observation 21 because 20 already belongs to the gauge above and would leave this one
    // without a source.
    const int kept = converter.Convert(Definition(1, {21}));
    auto* k = dynamic_cast<CTideStrategyGauge*>(Strategies().Find(kept));
    ASSERT_NE(k, nullptr);
    EXPECT_FALSE(k->GetUseTimeout());
    // Without a time-out the value stays at what a newly made gauge has.
    EXPECT_EQ(k->GetTimeout(), CTideStrategyGauge().GetTimeout());
}

TEST_F(TideBridgeTest, TakenIdsAreRenumbered) {
    auto s = std::make_unique<CTideStrategyMWLM>();
    s->SetId(4);
    // A free id is kept. The second strategy asks for 4 as well and gets 5, and one with no id set
    // gets 6, so callers must go by the returned id.
    EXPECT_EQ(AddStrategyWithUniqueId(Strategies(), std::move(s)), 4);
    auto again = std::make_unique<CTideStrategyDisabled>();
    again->SetId(4);
    EXPECT_EQ(AddStrategyWithUniqueId(Strategies(), std::move(again)), 5);
    EXPECT_EQ(AddStrategyWithUniqueId(Strategies(), std::make_unique<CTideStrategyDisabled>()), 6);
    auto source = std::make_unique<CTideSourceObservation>();
    source->SetId(2);
    // Sources are numbered apart from strategies: 2 is free here, and the clash moves on to 3.
    EXPECT_EQ(AddSourceWithUniqueId(Sources(), std::move(source)), 2U);
    auto clash = std::make_unique<CTideSourceObservation>();
    clash->SetId(2);
    EXPECT_EQ(AddSourceWithUniqueId(Sources(), std::move(clash)), 3U);
}
