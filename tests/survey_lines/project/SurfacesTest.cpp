// Surfaces of the project object: checking and linking with the layer
// cache, heights and triangles, link and contour settings, contours onto
// "CONT", line areas and the quick profiles.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "tests/survey_lines/project/ProjectFileFixture.h"

namespace OrvTest {
namespace {

using Orv::Platform::MB_OK;

class ProjectSurfacesTest : public ProjectFileTest {
protected:
    void SetUp() override {
        ProjectFileTest::SetUp();
        project_ = std::make_unique<CTMProjectFile>(File("surfaces.pro").c_str(), true, true, true);
        ASSERT_EQ(project_->m_lastStatus, 0);
    }
    void TearDown() override {
        project_.reset();
        ProjectFileTest::TearDown();
    }
    // A fresh engine and project object, for each case of a table.
    void NewProjectObject() {
        project_.reset();
        Engine::Reset();
        project_ = std::make_unique<CTMProjectFile>(File("surfaces.pro").c_str(), true, true, true);
        ASSERT_EQ(project_->m_lastStatus, 0);
    }
    // A 4 x 4 grid of points 10 apart from (x0, y0) on the layer, height
    // 100 + x - 2y; the point numbers.
    std::vector<int> Grid(int layer, double x0 = 0, double y0 = 0) {
        std::vector<int> numbers;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const double x = x0 + 10 * i, y = y0 + 10 * j;
                int n = 0, r = 0;
                EXPECT_EQ(TM_NewPtRec(x, y, 100 + x - 2 * y, layer, 0, 0, &n, &r), TM_OK);
                numbers.push_back(n);
            }
        return numbers;
    }
    static bool EngineLinked(int layer) {
        int a = 0, b = 0, state = 0, handle = -1;
        EXPECT_EQ(TM_CheckDtm(layer, &a, &handle, &b, &state), TM_OK);
        return state == 1;
    }
    static int EngineLink(int layer) {
        int handle = -1;
        EXPECT_EQ(TM_DtmLink(layer, &handle), TM_OK);
        return handle;
    }
    struct Link {
        double reals[3] = {};
        int ints[10] = {};
        char texts[4][TM_SETTINGS_TEXT_SIZE] = {};
        bool operator==(const Link& o) const {
            return std::equal(reals, reals + 3, o.reals) && std::equal(ints, ints + 10, o.ints) &&
                   std::memcmp(texts, o.texts, sizeof texts) == 0;
        }
    };
    static Link ReadLink() {
        Link l;
        EXPECT_EQ(TM_GetLinkSettings(l.reals, l.ints, l.texts), TM_OK);
        return l;
    }
    static void WriteLink(const Link& l) { ASSERT_EQ(TM_SetLinkSettings(l.reals, l.ints, l.texts), TM_OK); }
    static Link SomeLink() {
        Link l;
        l.reals[0] = 3.0, l.reals[1] = 250, l.reals[2] = 3;
        for (int i = 0; i < 10; ++i) l.ints[i] = i + 1;
        std::strcpy(l.texts[0], "first");
        std::strcpy(l.texts[3], "fourth");
        return l;
    }
    static std::vector<int> PlinesOnLayer(int layer) {
        int count = 0;
        EXPECT_EQ(TM_GetObjectCount(&count), TM_OK);
        std::vector<int> records;
        for (int r = 1; r <= count; ++r) {
            int type = 0, l = -1;
            if (TM_GetRecInfo(r, &type, &l, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == TM_OK &&
                type == 3 && l == layer)
                records.push_back(r);
        }
        return records;
    }
    static bool Exists(int record) { return TM_ValidRec(record, 0) == TM_OK; }
    // A PLINE of the user's, with the profile mark when asked.
    static int UserPline(bool marked) {
        const double xy[4] = {0, 0, 1, 1};
        int record = 0;
        EXPECT_EQ(TM_NewPlineRec(0, 0, 2, xy, &record), TM_OK);
        if (marked) {
            EXPECT_EQ(TM_SetRecInfo(record, 128, 0x80), TM_OK);
        }
        return record;
    }

    std::unique_ptr<CTMProjectFile> project_;
};

TEST_F(ProjectSurfacesTest, LinkDtmOnALinkedLayerOnlyChecks) {
    const int layer = project_->GetOrCreateLayer("DTM");
    Grid(layer);
    WriteLink(SomeLink());
    EngineLink(layer);
    Engine::LogCalls(true);
    EXPECT_TRUE(project_->LinkDtm(layer));
    EXPECT_EQ(Engine::Calls(), (std::vector<std::string>{"TM_CheckDtm"}));
    Engine::LogCalls(false);
    EXPECT_TRUE(project_->m_linkedLayers.empty());
    EXPECT_TRUE(project_->m_unlinkedLayers.empty());
    EXPECT_TRUE(ReadLink() == SomeLink());
}

// Linking an unlinked layer writes the settings back as read (keep: the
// first and ninth ints stay) and moves the layer from the unlinked set to
// the linked one; a negative layer is the current one.
TEST_F(ProjectSurfacesTest, LinkDtmLinksAndRemembersTheResolvedLayer) {
    const int layer = project_->GetOrCreateLayer("DTM");  // also current
    Grid(layer);
    WriteLink(SomeLink());
    project_->m_unlinkedLayers.insert(layer);
    Engine::LogCalls(true);
    EXPECT_TRUE(project_->LinkDtm(-1));
    EXPECT_EQ(Engine::Calls(), (std::vector<std::string>{"TM_CheckDtm", "TM_GetLinkSettings", "TM_GetLinkSettings",
                                                         "TM_SetLinkSettings", "TM_DtmLink"}));
    Engine::LogCalls(false);
    EXPECT_TRUE(ReadLink() == SomeLink());
    EXPECT_EQ(project_->m_linkedLayers, (std::set<int>{layer}));
    EXPECT_TRUE(project_->m_unlinkedLayers.empty());
    EXPECT_TRUE(EngineLinked(layer));
    EXPECT_TRUE(project_->IsLayerLinked(layer));
    EXPECT_FALSE(project_->IsLayerLinked(-1)) << "the argument itself, not resolved";
    EXPECT_TRUE(shown_.empty());
}

TEST_F(ProjectSurfacesTest, FailedLinkSaysSoWithTheLayersName) {
    const int layer = project_->GetOrCreateLayer("EMPTY");
    EXPECT_FALSE(project_->LinkDtm(layer));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "Could not link DTM layer EMPTY");
    EXPECT_EQ(shown_[0].style, MB_OK);
    EXPECT_EQ(project_->m_lastStatus, TM_NO_SURFACE);
    EXPECT_TRUE(project_->m_linkedLayers.empty());
    int handle = -1;
    EXPECT_FALSE(project_->LinkDtmLayer(layer, handle));
    EXPECT_EQ(shown_.size(), 1u) << "only LinkDtm shows a box";
}

// IsDtmLinked (-1) and IsDtmLinked (current layer) give one answer from one
// cache entry: the second call asks the engine nothing.
TEST_F(ProjectSurfacesTest, IsDtmLinkedResolvesTheCurrentLayerIntoOneCacheEntry) {
    for (const bool linked : {true, false}) {
        NewProjectObject();
        const int layer = project_->GetOrCreateLayer("DTM");
        Grid(layer);
        if (linked) EngineLink(layer);
        Engine::LogCalls(true);
        EXPECT_EQ(project_->IsDtmLinked(-1), linked);
        EXPECT_EQ(Engine::Calls(), (std::vector<std::string>{"TM_CheckDtm"}));
        Engine::LogCalls(true);
        EXPECT_EQ(project_->IsDtmLinked(layer), linked);
        EXPECT_TRUE(Engine::Calls().empty());
        Engine::LogCalls(false);
        const std::set<int> one{layer}, none;
        EXPECT_EQ(project_->m_linkedLayers, linked ? one : none);
        EXPECT_EQ(project_->m_unlinkedLayers, linked ? none : one);
        // The cache answers until a link: the engine's later link is not seen.
        if (!linked) {
            EngineLink(layer);
            EXPECT_FALSE(project_->IsDtmLinked(layer));
            int handle = -1;
            EXPECT_TRUE(project_->LinkDtmLayer(-1, handle));
            EXPECT_TRUE(project_->IsDtmLinked(layer));
            EXPECT_TRUE(project_->m_unlinkedLayers.empty());
        }
    }
}

TEST_F(ProjectSurfacesTest, HeightsOutsideFailAndNoValueHeightsReadAsZero) {
    const int layer = project_->GetOrCreateLayer("DTM");
    const auto numbers = Grid(layer);
    int handle = -1;
    ASSERT_TRUE(project_->CheckDtm(layer, &handle) == false);
    EXPECT_EQ(handle, -1);
    ASSERT_TRUE(project_->LinkDtmLayer(layer, handle));
    int checked = 0;
    EXPECT_TRUE(project_->CheckDtm(layer, &checked));
    EXPECT_EQ(checked, handle);
    double z = -1;
    int c1 = 0, c2 = 0, c3 = 0;
    EXPECT_TRUE(project_->GetDtmElevation(handle, 12, 7, &z, &c1, &c2, &c3));
    EXPECT_NEAR(z, 100 + 12 - 14, 1e-9);
    EXPECT_EQ((std::set<int>{c1, c2, c3}).size(), 3u);
    EXPECT_TRUE(project_->GetDtmElevation(numbers[5], 12, 7, nullptr, nullptr, nullptr, nullptr))
        << "any point of the surface names it";
    z = -1;
    EXPECT_FALSE(project_->GetDtmElevation(handle, 45, 7, &z, nullptr, nullptr, nullptr));
    EXPECT_EQ(z, -1) << "untouched outside";
    EXPECT_EQ(project_->m_lastStatus, 0);
    EXPECT_FALSE(project_->GetDtmElevation(99999, 12, 7, &z, nullptr, nullptr, nullptr));
    EXPECT_EQ(project_->m_lastStatus, TM_NO_SUCH_POINT);

    ASSERT_EQ(TM_PutPtXyz(numbers[0], 0, 0, TM_NO_HEIGHT), TM_OK);
    ASSERT_TRUE(project_->LinkDtm(layer));
    ASSERT_TRUE(project_->CheckDtm(layer, &handle));
    z = -1;
    EXPECT_TRUE(project_->GetDtmElevation(handle, 0, 0, &z, nullptr, nullptr, nullptr));
    EXPECT_EQ(z, 0.0);

    int first = 0;
    EXPECT_TRUE(project_->GetDtmEdge(layer, 1, &first));
    EXPECT_EQ(first, numbers[0]);
    EXPECT_FALSE(project_->GetDtmEdge(layer, 13, &first)) << "twelve boundary points";
    EXPECT_EQ(first, numbers[0]);
}

// The SETs that own the triangle's corners; a corner of no SET fails.
TEST_F(ProjectSurfacesTest, TriangleLinesAreTheCornersSets) {
    const int layer = project_->GetOrCreateLayer("DTM");
    const auto numbers = Grid(layer);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        int record = 0;
        ASSERT_EQ(TM_PtNum2PtRec(numbers[i], &record), TM_OK);
        TMPointAttributes attributes;
        attributes.setrec = i == 15 ? 0 : 100 + static_cast<int>(i);
        ASSERT_TRUE(project_->SetPointAttributes(record, attributes));
    }
    int lines[3] = {};
    double z = 0;
    ASSERT_TRUE(project_->GetDtmTriangleLines(3, 2, &z, layer, lines));
    EXPECT_NEAR(z, 100 + 3 - 4, 1e-9);
    std::set<int> owners(lines, lines + 3);
    for (const int owner : owners) {
        EXPECT_TRUE(owner >= 100 && owner < 115) << owner;
    }
    EXPECT_EQ(owners.size(), 3u);
    // The corner (30, 30) has no SET; without lines asked the height is enough.
    int untouched[3] = {7, 7, 7};
    EXPECT_FALSE(project_->GetDtmTriangleLines(29, 29, &z, layer, untouched));
    EXPECT_EQ((std::vector<int>(untouched, untouched + 3)), (std::vector{7, 7, 7}));
    EXPECT_TRUE(project_->GetDtmTriangleLines(29, 29, &z, layer, nullptr));
    EXPECT_FALSE(project_->GetDtmTriangleLines(50, 50, &z, layer, lines)) << "outside";
    EXPECT_TRUE(project_->GetDtmTriangleLines(50, 50, &z, layer, nullptr)) << "without lines: true";
    const int empty = project_->GetOrCreateLayer("EMPTY");
    EXPECT_FALSE(project_->GetDtmTriangleLines(3, 2, &z, empty, lines));
}

TEST_F(ProjectSurfacesTest, LinkAndContourSettings) {
    struct Case {
        bool keep;
        int first, ninth;
    };
    for (const Case c : {Case{true, 1, 9}, Case{false, 0, 0}}) {
        WriteLink(SomeLink());
        project_->SetLinkSettings(0.25, 40, c.keep);
        Link expected = SomeLink();
        expected.reals[0] = 0.25, expected.reals[1] = 40;
        expected.ints[0] = c.first, expected.ints[8] = c.ninth;
        EXPECT_TRUE(ReadLink() == expected) << c.keep;
        double angle = 0, distance = 0;
        EXPECT_EQ(project_->GetLinkSettings(angle, distance), 0);
        EXPECT_EQ((std::vector{angle, distance}), (std::vector{0.25, 40.0}));
    }
    Engine::ForceStatus("TM_GetLinkSettings", TM_FILE_ERROR);
    Engine::LogCalls(true);
    project_->SetLinkSettings(1, 1, true);
    EXPECT_EQ(Engine::Calls(), (std::vector<std::string>{"TM_GetLinkSettings"})) << "nothing written";
    Engine::LogCalls(false);
    EXPECT_EQ(project_->m_lastStatus, TM_FILE_ERROR);

    double reals[3] = {1, 2, 3};
    int ints[13] = {};
    for (int i = 0; i < 13; ++i) ints[i] = 10 + i;
    char texts[3][TM_SETTINGS_TEXT_SIZE] = {"a", "b", "c"};
    ASSERT_EQ(TM_SetContourSettings(reals, ints, texts), TM_OK);
    EXPECT_EQ(project_->SetContourSettings(0.5, 7.25), 0);
    double readReals[3] = {};
    int readInts[13] = {};
    char readTexts[3][TM_SETTINGS_TEXT_SIZE] = {};
    ASSERT_EQ(TM_GetContourSettings(readReals, readInts, readTexts), TM_OK);
    EXPECT_EQ((std::vector<double>(readReals, readReals + 3)), (std::vector{0.5, 2.0, 7.25}));
    ints[3] = 0;
    EXPECT_EQ((std::vector<int>(readInts, readInts + 13)), (std::vector<int>(ints, ints + 13)));
    EXPECT_STREQ(readTexts[2], "c");
    double c1 = 0, c3 = 0;
    EXPECT_EQ(project_->GetContourSettings(c1, c3), 0);
    EXPECT_EQ((std::vector{c1, c3}), (std::vector{0.5, 7.25}));
}

// "CONT" is emptied and replaced; as layer 0 it stays and is reused. When
// it lay before the surface's layer, that layer moved down one with its
// cache entry, and the contours still come from its surface.
TEST_F(ProjectSurfacesTest, GenerateContoursReplacesTheContourLayer) {
    struct Case {
        const char* what;
        int contAt;  // -1 none, 0 layer 0, 1 before the surface layer, 2 after it
    };
    for (const Case c : {Case{"no CONT", -1}, Case{"CONT is layer 0", 0}, Case{"CONT before", 1},
                         Case{"CONT after", 2}}) {
        NewProjectObject();
        if (c.contAt == 0) {
            ASSERT_EQ(TM_SetLayerName(0, "CONT"), TM_OK);
        }
        if (c.contAt == 1) project_->GetOrCreateLayer("CONT");
        int layer = project_->GetOrCreateLayer("DTM");
        if (c.contAt == 2) project_->GetOrCreateLayer("CONT");
        Grid(layer);
        const int oldCont = project_->FindLayer("CONT");
        int oldObject = 0;
        if (oldCont >= 0) {
            int n = 0;
            ASSERT_EQ(TM_NewPtRec(1, 1, 1, oldCont, 0, 0, &n, &oldObject), TM_OK);
        }
        project_->m_unlinkedLayers.insert(layer);
        const int layers = project_->GetNumLayers();
        ASSERT_TRUE(project_->GenerateContours(layer, 0, 0, 10, 5)) << c.what;
        if (c.contAt == 1) --layer;
        const int cont = project_->FindLayer("CONT");
        EXPECT_EQ(project_->m_currentLayer, cont) << c.what;
        EXPECT_EQ(project_->GetLayerName(layer), "DTM") << c.what;
        EXPECT_EQ(project_->GetNumLayers(), layers + (c.contAt < 0 ? 1 : 0)) << c.what;
        const int expectedCont = c.contAt == 0 ? 0 : project_->GetNumLayers() - 1;
        EXPECT_EQ(cont, expectedCont) << c.what << ": layer 0 reused, any other made anew at the end";
        if (oldObject) {
            EXPECT_FALSE(Exists(oldObject)) << c.what;
        }
        EXPECT_EQ(project_->m_unlinkedLayers, (std::set<int>{layer})) << c.what << ": the cache follows";
        // Heights 100 + x - 2y over [0, 30]²: 40 to 130, levels 45 to 125.
        const auto lines = PlinesOnLayer(cont);
        std::set<double> levels;
        for (const int line : lines) {
            double header[4] = {};
            ASSERT_EQ(TM_PlineGetHeader(line, header), TM_OK);
            levels.insert(header[2]);
        }
        EXPECT_EQ(levels.size(), 9u) << c.what;
        EXPECT_EQ(*levels.begin(), 45.0) << c.what;
        double c1 = 0, c3 = 0;
        project_->GetContourSettings(c1, c3);
        EXPECT_EQ((std::vector{c1, c3}), (std::vector{10.0, 5.0}));
    }
    // Without a surface nothing is replaced.
    const int cont = project_->FindLayer("CONT");
    const auto before = PlinesOnLayer(cont);
    const int empty = project_->GetOrCreateLayer("EMPTY");
    EXPECT_FALSE(project_->GenerateContours(empty, 0, 0, 10, 5));
    EXPECT_EQ(PlinesOnLayer(project_->FindLayer("CONT")), before);
}

// The area call failing before a successful free is a failure, with the
// area call's status; every polysegment is freed.
TEST_F(ProjectSurfacesTest, LineAreaFailsWhenEitherCallFails) {
    const double x[] = {0, 10, 10, 0, 0}, y[] = {0, 0, 10, 10, 0}, z[] = {0, 0, 0, 0, 0};
    const int set = project_->CreateSetLine(x, y, z, 5, "square", -1, -1);
    ASSERT_GT(set, 0);
    struct Case {
        const char* forced;
        bool result;
        int status;
    };
    const Case cases[] = {
        {"", true, 0},
        {"TM_AreaOfPolyseg", false, TM_BAD_ARGUMENT},
        {"TM_ComputePolysegRec", false, TM_BAD_ARGUMENT},
        {"TM_DeletePolyseg", false, TM_BAD_ARGUMENT},  // last: it leaves its polysegment
    };
    for (const auto& c : cases) {
        if (*c.forced) Engine::ForceStatus(c.forced, TM_BAD_ARGUMENT);
        EXPECT_EQ(project_->GetLineArea(set, 1, 2), c.result) << c.forced;
        EXPECT_EQ(project_->m_lastStatus, c.status) << c.forced;
        if (std::string(c.forced) != "TM_DeletePolyseg") {
            EXPECT_EQ(Engine::LivePolysegs(), 0) << c.forced;
        }
    }
    EXPECT_FALSE(project_->GetLineArea(99999, 0, 0));
}

TEST_F(ProjectSurfacesTest, AppendPlineToProfileReplacesOrAppends) {
    const double xy[6] = {1, 2, 3, 4, 5, 6};
    int pline = 0;
    ASSERT_EQ(TM_NewPlineRec(0, 0, 3, xy, &pline), TM_OK);
    TMProfile profile;
    profile.list.push_back({77, 1, 0, 0});
    ASSERT_TRUE(project_->AppendPlineToProfile(pline, profile, false));
    ASSERT_EQ(profile.list.size(), 4u);
    EXPECT_EQ(profile.list[0].record, 77);
    EXPECT_EQ((std::vector{profile.list[3].record, profile.list[3].controlPoint}), (std::vector{pline, 3}));
    EXPECT_EQ((std::vector{profile.list[3].x, profile.list[3].y}), (std::vector{5.0, 6.0}));
    ASSERT_TRUE(project_->AppendPlineToProfile(pline, profile, true));
    EXPECT_EQ(profile.list.size(), 3u);
    EXPECT_EQ(profile.list[0].controlPoint, 1);
    int point = 0, n = 0;
    ASSERT_EQ(TM_NewPtRec(0, 0, 0, 0, 0, 0, &n, &point), TM_OK);
    EXPECT_FALSE(project_->AppendPlineToProfile(point, profile, true));
    EXPECT_FALSE(project_->AppendPlineToProfile(99999, profile, true));
    EXPECT_EQ(profile.list.size(), 3u) << "a failed append leaves the list";
}

// The quick profiles on two crossed surfaces, with a marked PLINE of the
// user's and an unmarked one made before: only the engine's new lines are
// taken and deleted.
TEST_F(ProjectSurfacesTest, QuickProfilesTakeOnlyTheLinesTheEngineMade) {
    const int a = project_->GetOrCreateLayer("A"), b = project_->GetOrCreateLayer("B");
    Grid(a);
    Grid(b, 25, 0);
    EngineLink(a);
    EngineLink(b);
    const int userMarked = UserPline(true), userPlain = UserPline(false);
    auto check = [&](const char* what, const std::vector<sProfileAttr>& list, std::set<int>& records) {
        double before = 0;
        for (const auto& p : list) {
            EXPECT_GT(p.record, userPlain) << what << ": only new records";
            records.insert(p.record);
            if (p.controlPoint > 1) {
                EXPECT_GT(p.x, before) << what << ": distances grow along a line";
            }
            before = p.x;
        }
        for (const int r : records) EXPECT_FALSE(Exists(r)) << what << ": deleted";
        EXPECT_TRUE(Exists(userMarked)) << what;
        EXPECT_TRUE(Exists(userPlain)) << what;
    };
    struct Case {
        const char* what;
        bool (CTMProjectFile::*run)(TMProfile&);
    };
    const Case cases[] = {
        {"QuickProfile", &CTMProjectFile::QuickProfile},
        {"QuickProfileSelected", &CTMProjectFile::QuickProfileSelected},
        {"QuickProfileToList", &CTMProjectFile::QuickProfileToList},
    };
    for (const auto& c : cases) {
        TMProfile profile{-5, 5, 60, 15, {{1, 1, 0, 0}}};
        ASSERT_TRUE((project_.get()->*c.run)(profile)) << c.what;
        EXPECT_EQ(project_->m_lastStatus, 0) << c.what;
        std::set<int> records;
        check(c.what, profile.list, records);
        EXPECT_EQ(records.size(), 2u) << c.what << ": one line per surface, the old list replaced";
        EXPECT_TRUE(PlinesOnLayer(a).empty() && PlinesOnLayer(b).empty()) << c.what;
    }

    const auto profiles = project_->QuickProfiles(-5, 5, 60, 15);
    ASSERT_EQ(profiles.size(), 2u);
    for (const auto& p : profiles) {
        EXPECT_EQ((std::vector{p.startX, p.startY, p.endX, p.endY}), (std::vector{-5.0, 5.0, 60.0, 15.0}));
        std::set<int> records;
        check("QuickProfiles", p.list, records);
        EXPECT_EQ(records.size(), 1u) << "each profile from one record";
    }
    EXPECT_EQ(project_->m_lastStatus, 0);
}

// The creation run (codes 3 and 7) bounds what QuickProfileToList and
// QuickProfiles visit; a line that cannot be read stays.
TEST_F(ProjectSurfacesTest, QuickProfileListsUseTheCreationRun) {
    const int a = project_->GetOrCreateLayer("A");
    Grid(a);
    EngineLink(a);
    UserPline(true);
    Engine::LogCalls(true);
    TMProfile profile{-5, 5, 60, 15, {}};
    ASSERT_TRUE(project_->QuickProfileToList(profile));
    const auto calls = Engine::Calls();
    Engine::LogCalls(false);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ((std::vector(calls.begin(), calls.begin() + 3)),
              (std::vector<std::string>{"TM_ChangeRecStatus", "TM_QuickProfile", "TM_ChangeRecStatus"}));
    EXPECT_FALSE(profile.list.empty());

    Engine::ForceStatus("TM_PlineGetCp", TM_BAD_ARGUMENT);
    const auto none = project_->QuickProfiles(-5, 5, 60, 15);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(project_->m_lastStatus, TM_BAD_ARGUMENT);
    EXPECT_EQ(PlinesOnLayer(a).size(), 1u) << "the line whose append failed stays";
}

// No profile line made: nothing is deleted, the list is left; a failed
// engine call fails every variant.
TEST_F(ProjectSurfacesTest, QuickProfileWithoutLinesDeletesNothing) {
    const int a = project_->GetOrCreateLayer("A");
    Grid(a);
    EngineLink(a);
    const int userMarked = UserPline(true);
    int before = 0;
    ASSERT_EQ(TM_GetObjectCount(&before), TM_OK);
    TMProfile profile{100, 100, 200, 150, {{5, 1, 2, 3}}};
    EXPECT_TRUE(project_->QuickProfile(profile));
    EXPECT_TRUE(project_->QuickProfileSelected(profile));
    EXPECT_FALSE(project_->QuickProfileToList(profile)) << "needs a line";
    EXPECT_TRUE(project_->QuickProfiles(100, 100, 200, 150).empty());
    EXPECT_TRUE(Exists(userMarked));
    int after = 0;
    ASSERT_EQ(TM_GetObjectCount(&after), TM_OK);
    EXPECT_EQ(after, before);
    EXPECT_EQ(profile.list.size(), 1u);

    for (bool (CTMProjectFile::*run)(TMProfile&) :
         {&CTMProjectFile::QuickProfile, &CTMProjectFile::QuickProfileSelected, &CTMProjectFile::QuickProfileToList}) {
        Engine::ForceStatus("TM_QuickProfile", TM_NO_PROJECT);
        TMProfile crossing{-5, 5, 60, 15, {}};
        EXPECT_FALSE((project_.get()->*run)(crossing));
        EXPECT_EQ(project_->m_lastStatus, TM_NO_PROJECT);
    }
}

// Moving a SET or a point of a linked layer relinks its surface.
TEST_F(ProjectSurfacesTest, MovingLinesOfALinkedLayerRelinksIt) {
    const int layer = project_->GetOrCreateLayer("DTM");
    const auto numbers = Grid(layer);
    const double x[] = {0, 30}, y[] = {40, 40}, z[] = {5, 5};
    const int set = project_->CreateSetLine(x, y, z, 2, "edge", layer, -1);
    ASSERT_GT(set, 0);
    ASSERT_TRUE(project_->LinkDtm(layer));
    int handle = -1;
    ASSERT_TRUE(project_->CheckDtm(layer, &handle));
    double height = 0;
    EXPECT_FALSE(project_->GetDtmElevation(handle, 15, 45, &height, nullptr, nullptr, nullptr));
    ASSERT_TRUE(project_->MoveSet(set, 0, 10));
    EXPECT_TRUE(EngineLinked(layer)) << "relinked after the move";
    ASSERT_TRUE(project_->CheckDtm(layer, &handle));
    EXPECT_TRUE(project_->GetDtmElevation(handle, 15, 45, &height, nullptr, nullptr, nullptr));

    int record = 0;
    ASSERT_EQ(TM_GetSetPoint(set, 1, &record), TM_OK);
    int pointRecord = 0;
    ASSERT_EQ(TM_PtNum2PtRec(record, &pointRecord), TM_OK);
    ASSERT_TRUE(project_->MovePoint(pointRecord, -10, 0));
    EXPECT_TRUE(EngineLinked(layer));
    ASSERT_TRUE(project_->CheckDtm(layer, &handle));
    EXPECT_TRUE(project_->GetDtmElevation(handle, -5, 48, &height, nullptr, nullptr, nullptr));
    EXPECT_TRUE(shown_.empty());
    (void)numbers;
}

}  // namespace
}  // namespace OrvTest
