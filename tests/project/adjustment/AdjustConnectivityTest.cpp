#include "tests/project/adjustment/AdjustProject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Marks = CAdjustDef::ObjectMarks;

std::vector<std::int32_t> Keys(const Marks& m) {
    std::vector<std::int32_t> keys;
    for (const auto& e : m) keys.push_back(e.first);
    return keys;
}

// Objects 1 (vessel), 2 (towed), 3 (towed) and 4 (kind chosen by the test),
// each with an adjustable node of the same id and an active Latitude
// observation (id 100 + object) on it, so that the setup actively computes
// them; further nodes 11..14 on the same objects.
class Connectivity : public ::testing::Test {
protected:
    void Build(std::int32_t kindOf2 = AdjustProject::kTowed) {
        for (std::int32_t o = 1; o <= 4; ++o) {
            p.Object(o, o == 1 ? AdjustProject::kVessel : o == 2 ? kindOf2 : AdjustProject::kTowed);
            p.Node(o, o);
            p.Node(10 + o, o);
        }
        p.System(50, 11);
        def = p.Setup();
        for (std::int32_t o = 1; o <= 3; ++o) AdjustProject::Use(*def, p.Observation(100 + o, 30, 50, o), 0);
    }
    Marks Connected(std::int32_t o, bool recursive, bool accept = false) {
        Marks m;
        def->ConnectedObjects(m, o, &p.objects, &p.nodes, &p.headers, recursive, accept);
        return m;
    }

    AdjustProject p;
    std::unique_ptr<CAdjustDef> def;
};

TEST_F(Connectivity, NodeLinksDirectAndRecursive) {
    Build();
    p.Link(1, 2);
    p.Link(12, 3);
    EXPECT_EQ(Keys(Connected(1, true)), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(Keys(Connected(1, false)), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(Keys(Connected(3, true)), (std::vector<std::int32_t>{1, 2}));
    // Object 4 is not actively computed: a link to it is not followed.
    p.Link(3, 4);
    EXPECT_EQ(Keys(Connected(1, true)), (std::vector<std::int32_t>{2, 3}));

    Marks m;
    EXPECT_FALSE(def->ConnectedObjects(m, -2, &p.objects, &p.nodes, &p.headers, true, true));
    EXPECT_FALSE(def->ConnectedObjects(m, -1, &p.objects, &p.nodes, &p.headers, true, true));
    EXPECT_FALSE(def->ConnectedObjects(m, 9, &p.objects, &p.nodes, &p.headers, true, true)) << "no such object";
    EXPECT_FALSE(def->ConnectedObjects(m, 1, &p.objects, &p.nodes, nullptr, true, true));

    EXPECT_TRUE(def->IsLinkedFrom(2, true, &p.nodes, &p.headers)) << "link 1 -> 2";
    EXPECT_FALSE(def->IsLinkedFrom(2, false, &p.nodes, &p.headers));
    EXPECT_FALSE(def->IsLinkedFrom(1, true, &p.nodes, &p.headers));
    EXPECT_TRUE(def->IsLinkedTo(1, true, &p.nodes, &p.headers));
    EXPECT_FALSE(def->IsLinkedTo(4, true, &p.nodes, &p.headers)) << "nothing starts at 4";
    EXPECT_TRUE(def->IsLinkedFrom(4, true, &p.nodes, &p.headers)) << "3 -> 4, 3 computed";
}

TEST_F(Connectivity, LineObjectsNeedAcceptance) {
    Build(AdjustProject::kStreamer);
    p.Link(1, 2);
    EXPECT_TRUE(Connected(1, true).empty());
    EXPECT_EQ(Keys(Connected(1, true, true)), (std::vector<std::int32_t>{2}));
    Marks m;
    EXPECT_FALSE(def->ConnectedObjects(m, 2, &p.objects, &p.nodes, &p.headers, false, false))
        << "a line object itself without acceptance";
    EXPECT_FALSE(def->ConnectedObjectsByOptions(m, 1, &p.objects, &p.nodes, &p.headers, {1, 3, 0, 0}));
    EXPECT_TRUE(def->ConnectedObjectsByOptions(m, 1, &p.objects, &p.nodes, &p.headers, {1, 3, 2, 0}))
        << "accepted by the options";
    EXPECT_EQ(Keys(m), (std::vector<std::int32_t>{2}));
}

TEST_F(Connectivity, ComputedThroughConnectedObjects) {
    Build();
    p.Link(4, 1);
    EXPECT_FALSE(def->ComputesObject(4, &p.nodes));
    EXPECT_TRUE(def->ComputesObjectConnected(4, &p.objects, &p.nodes, &p.headers));
    EXPECT_TRUE(def->ActivelyComputesObjectConnected(4, &p.objects, &p.nodes, &p.headers, true));
    def->FindItem(101)->image.usage = 2;
    EXPECT_FALSE(def->ActivelyComputesObjectConnected(4, &p.objects, &p.nodes, &p.headers, true));
}

TEST_F(Connectivity, OptionsChooseThePassesAndDirections) {
    Build();
    p.Link(1, 2);
    p.Link(2, 3);
    // A USBL observation from object 3's node 13 to object 1's node 11.
    AdjustProject::Use(*def, p.Observation(300, 43, 50, 13, 11), 0);
    const auto byOptions = [&](std::int32_t o, LinkSearchOptions options) {
        Marks m;
        def->ConnectedObjectsByOptions(m, o, &p.objects, &p.nodes, &p.headers, options);
        return Keys(m);
    };
    const auto withObservations = [&](std::int32_t o, LinkSearchOptions options) {
        Marks m;
        def->ConnectedObjectsWithObservationsByOptions(m, o, &p.objects, &p.nodes, &p.headers, options);
        return m;
    };
    using V = std::vector<std::int32_t>;
    EXPECT_EQ(byOptions(1, {0, 3, 0, 0}), V{});
    EXPECT_EQ(byOptions(1, {1, 0, 0, 0}), V{2}) << "no direction test in the node-link form";
    // The recursive pass runs with observation links only: nothing further here.
    EXPECT_EQ(byOptions(1, {5, 3, 0, 0}), V{2});

    // Observation links: from 3 (direction 1) and to 1 (direction 2).
    EXPECT_EQ(Keys(withObservations(3, {2, 1, 0, 0})), V{1});
    EXPECT_EQ(Keys(withObservations(3, {2, 2, 0, 0})), V{});
    EXPECT_EQ(Keys(withObservations(1, {2, 2, 0, 0})), V{3});
    EXPECT_EQ(Keys(withObservations(1, {2, 1, 0, 0})), V{});
    EXPECT_EQ(Keys(withObservations(1, {2, 3, 0, 0})), V{3});
    // Node links and observation links together, followed recursively: 1
    // reaches 2 by a link and 3 by the observation; from 3 the observation
    // leads back only to 1.
    const Marks all = withObservations(1, {7, 3, 0, 0});
    EXPECT_EQ(Keys(all), (V{2, 3}));
    EXPECT_EQ(all.at(3), 2) << "an observation link";
    // The plain observation form follows both kinds of link, 3 -> 2 by node link.
    Marks plain;
    EXPECT_TRUE(def->ConnectedObjectsWithObservations(plain, 3, &p.objects, &p.nodes, &p.headers, true, false));
    EXPECT_EQ(Keys(plain), (V{1, 2}));
    EXPECT_EQ(plain.at(1), 2);
    EXPECT_EQ(plain.at(2), 1);
}

TEST_F(Connectivity, HeightSourcesAndAiding) {
    Build();
    p.System(60, 11);
    p.System(61, 11);
    struct Case {
        int pseudoRanges;
        int count;
    } cases[] = {{4, 1}, {3, 0}};
    for (const Case& c : cases) {
        auto setup = p.Setup(2);
        for (int k = 0; k < c.pseudoRanges; ++k)
            AdjustProject::Use(*setup, p.Observation(400 + 10 * c.pseudoRanges + k, 20, 60, 2), 0);
        int count = -1;
        std::int32_t obs = -1;
        EXPECT_EQ(setup->CountHeightSources(2, &p.nodes, CAdjustDef::kAnySystem, count, obs), c.count > 0);
        EXPECT_EQ(count, c.count) << c.pseudoRanges;
        EXPECT_EQ(obs, c.pseudoRanges > 0 ? 400 + 10 * c.pseudoRanges : 0);
        // Height aiding in the system makes its pseudo-ranges no height source.
        AdjustProject::Use(*setup, p.Observation(490 + c.pseudoRanges, 40, 60, 3), 0);
        EXPECT_FALSE(setup->CountHeightSources(2, &p.nodes, CAdjustDef::kAnySystem, count, obs));
    }

    AdjustProject::Use(*def, p.Observation(500, 40, 61, 1), 0);
    AdjustProject::Use(*def, p.Observation(501, 40, 61, 11), 0);
    AdjustProject::Use(*def, p.Observation(502, 32, 60, 1), 2);
    int count = 0;
    std::int32_t first = 0;
    EXPECT_TRUE(def->CountHeightAiding(1, &p.nodes, CAdjustDef::kAnySystem, count, first));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first, 500);
    EXPECT_FALSE(def->CountHeightAiding(1, &p.nodes, 61, count, first)) << "system 61 excluded";
    EXPECT_EQ(def->HeightSourceOf(61), 1);
    EXPECT_EQ(def->HeightSourceOf(60), -1) << "its Height item is inactive";
    EXPECT_TRUE(def->CountHeightSources(1, &p.nodes, 50, count, first));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first, 500);
}

TEST_F(Connectivity, ChainsToAFixedNodeAndThroughConnectedObjects) {
    Build();
    p.Node(20, 2, AdjustProject::kFixed);
    // A USBL dZ link from object 1 to the fixed node on object 2.
    AdjustProject::Use(*def, p.Observation(600, 45, 50, 1, 20), 0);
    int count = 0;
    std::int32_t obs = 0;
    EXPECT_FALSE(def->CountHeightSources(1, &p.nodes, CAdjustDef::kAnySystem, count, obs));
    EXPECT_TRUE(def->IsHeightDetermined(1, &p.objects, &p.nodes, nullptr, CAdjustDef::kAnySystem, 0, count, obs));
    EXPECT_EQ(obs, 600);
    EXPECT_FALSE(def->IsHeightDetermined(1, &p.objects, &p.nodes, nullptr, CAdjustDef::kAnySystem, 2, count, obs))
        << "the chain never turns to the excluded object";
    EXPECT_FALSE(def->IsHeightAided(1, &p.objects, &p.nodes, nullptr, CAdjustDef::kAnySystem, 0, count, obs));

    // Height aiding on object 3, node-linked to object 1.
    AdjustProject::Use(*def, p.Observation(601, 40, 50, 3), 0);
    EXPECT_FALSE(def->IsHeightAided(1, &p.objects, &p.nodes, nullptr, CAdjustDef::kAnySystem, 0, count, obs));
    p.Link(11, 13);
    EXPECT_TRUE(def->IsHeightAided(1, &p.objects, &p.nodes, &p.headers, CAdjustDef::kAnySystem, 0, count, obs));
    EXPECT_EQ(obs, 601);
    EXPECT_FALSE(def->IsHeightAided(1, &p.objects, &p.nodes, &p.headers, CAdjustDef::kAnySystem, 3, count, obs));
}

TEST_F(Connectivity, ARingOfLinkObservationsEnds) {
    Build();
    // Links 1-2, 2-3 and 3-1 by vertical angles; no height source anywhere.
    AdjustProject::Use(*def, p.Observation(701, 49, 50, 1, 2), 0);
    AdjustProject::Use(*def, p.Observation(702, 49, 50, 12, 3), 0);
    AdjustProject::Use(*def, p.Observation(703, 49, 50, 13, 11), 0);
    int count = 0;
    std::int32_t obs = 0;
    EXPECT_FALSE(def->IsHeightDetermined(1, &p.objects, &p.nodes, nullptr, CAdjustDef::kAnySystem, 0, count, obs));
    EXPECT_FALSE(def->IsHeightAided(1, &p.objects, &p.nodes, nullptr, CAdjustDef::kAnySystem, 0, count, obs));
    // A height source on object 3 is reached through 2.
    AdjustProject::Use(*def, p.Observation(704, 32, 50, 3), 0);
    EXPECT_TRUE(def->IsHeightDetermined(1, &p.objects, &p.nodes, nullptr, CAdjustDef::kAnySystem, 0, count, obs));
    EXPECT_EQ(obs, 701);
    // From 2 the first link in item order that leads there is 701, by way of 1.
    EXPECT_TRUE(def->IsHeightDetermined(2, &p.objects, &p.nodes, nullptr, CAdjustDef::kAnySystem, 0, count, obs));
    EXPECT_EQ(obs, 701);
}

}  // namespace
