// Layers and attribute sets of the project object, through the engine.

#include <cstring>

#include "platform/ui/ComboBoxRecorder.h"
#include "platform/ui/ListControlRecorders.h"
#include "tests/survey_lines/project/ProjectFileFixture.h"

namespace OrvTest {
namespace {

using Orv::Platform::IDCANCEL;
using Orv::Platform::MB_ICONWARNING;
using Orv::Platform::MB_OKCANCEL;

class ProjectLayersTest : public ProjectFileTest {
protected:
    void SetUp() override {
        ProjectFileTest::SetUp();
        project_ = std::make_unique<CTMProjectFile>(File("layers.pro").c_str(), true, true, true);
        ASSERT_EQ(project_->m_lastStatus, 0);
    }
    void TearDown() override {
        project_.reset();
        ProjectFileTest::TearDown();
    }
    int Point(int layer) {
        int n = 0, r = 0;
        EXPECT_EQ(TM_NewPtRec(0, 0, 0, layer, 0, 0, &n, &r), TM_OK);
        return r;
    }
    int StateFlag(int index) {
        int state = -1;
        EXPECT_EQ(TM_GetLayerInfo(index, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &state, nullptr),
                  TM_OK);
        return state;
    }
    void SetStateFlag(int index) {
        double r1 = 0, r2 = 0;
        int v[9] = {};
        ASSERT_EQ(TM_GetLayerInfo(index, &r1, &r2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]),
                  TM_OK);
        ASSERT_EQ(TM_SetLayerInfo(r1, r2, index, v[0], v[1], v[2], v[3], v[4], v[5], v[6], 1, v[8]), TM_OK);
    }
    std::unique_ptr<CTMProjectFile> project_;
};

TEST_F(ProjectLayersTest, FindingAndCreatingCutNamesToSixteenCharacters) {
    EXPECT_EQ(project_->FindLayer("surveylines"), 1);
    EXPECT_EQ(project_->FindLayer("nothing"), -1);
    struct Case {
        const char* name;
        int index;
        const char* stored;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", 2, "ABCDEFGHIJKLMNOP"},
        {"abcdefghijklmnopXYZW", 2, "ABCDEFGHIJKLMNOP"},
        {"surveylines", 1, "SURVEYLINES"},
        {"GEOIDPOINTS", 3, "GEOIDPOINTS"},
    };
    for (const auto& c : cases) {
        project_->m_currentLayer = 0;
        EXPECT_EQ(project_->GetOrCreateLayer(c.name), c.index) << c.name;
        EXPECT_EQ(project_->m_currentLayer, c.index) << "the found or created layer becomes current";
        EXPECT_EQ(project_->GetLayerName(c.index), c.stored);
    }
    EXPECT_EQ(project_->GetNumLayers(), 4);
    EXPECT_EQ(project_->GetLayerName(-1), "GEOIDPOINTS") << "a negative index is the current layer";
}

TEST_F(ProjectLayersTest, TheCurrentLayerIndexIsClampedToTheLayers) {
    ASSERT_EQ(project_->GetOrCreateLayer("Third"), 2);
    struct Case {
        int given, current;
    };
    for (const Case c : {Case{99, 2}, Case{-5, 0}, Case{1, 1}}) {
        EXPECT_EQ(project_->SetCurrentLayerIndex(c.given), 0);
        EXPECT_EQ(project_->m_currentLayer, c.current) << c.given;
    }
    EXPECT_EQ(project_->SetCurrentLayer("third"), 2);
    EXPECT_EQ(project_->SetCurrentLayer("missing"), -1);
    EXPECT_TRUE(project_->SetCurrentLayerByIndex(1));
    EXPECT_EQ(project_->m_currentLayer, 1);
}

TEST_F(ProjectLayersTest, DeletingLayersAsksAndKeepsLayerZero) {
    ASSERT_EQ(project_->GetOrCreateLayer("Marks"), 2);
    const int onZero = Point(0);
    const int onMarks = Point(2);
    struct Case {
        const char* what;
        int index;
        std::deque<int> answers;
        bool result;
        std::string text;
        bool zeroEmptied, marksGone;
    };
    const std::vector<Case> cases = {
        {"cancel deletes nothing", 2, {IDCANCEL}, true, "Layer Marks will be deleted, inclusive all objects", false,
         false},
        {"layer 0 with confirmation", 0, {}, true,
         "All objects on Layer 0 will be deleted\n(The layer itself can not be deleted)", true, false},
        {"another layer", 2, {}, true, "Layer Marks will be deleted, inclusive all objects", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shown_.clear();
        answers_ = c.answers;
        EXPECT_EQ(project_->DeleteLayer(c.index, true), c.result);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].text, c.text);
        EXPECT_EQ(shown_[0].style, MB_OKCANCEL | MB_ICONWARNING);
        EXPECT_EQ(TM_ValidRec(onZero, 0) != TM_OK, c.zeroEmptied);
        EXPECT_EQ(project_->FindLayer("Marks") < 0, c.marksGone);
        EXPECT_EQ(TM_ValidRec(onMarks, 0) != TM_OK, c.marksGone);
    }
    EXPECT_EQ(project_->FindLayer("0"), 0) << "layer 0 stays";

    // The engine refusing: the user hears it, the layer stays.
    ASSERT_EQ(project_->GetOrCreateLayer("Kept"), 2);
    shown_.clear();
    answers_ = {};
    Orv::Platform::CadEngine::Testing::ForceStatus("TM_DeleteLayer", 8);
    EXPECT_FALSE(project_->DeleteLayer(2, true));
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1].text, "Could not delete layer Kept");
    EXPECT_EQ(shown_[1].style, MB_ICONWARNING);
    EXPECT_EQ(project_->FindLayer("Kept"), 2);

    EXPECT_FALSE(project_->DeleteLayer("NoSuchLayer", false));
    EXPECT_FALSE(project_->DeleteLayer(-1, false));
    project_->m_lastStatus = 42;
    EXPECT_FALSE(project_->DeleteLayer(0, false)) << "layer 0 without confirmation sets no status";
    EXPECT_EQ(project_->m_lastStatus, 42);
}

TEST_F(ProjectLayersTest, EveryWriteOfLayerValuesClearsTheStateFlag) {
    const std::vector<std::pair<const char*, std::function<void(CTMProjectFile&)>>> writes = {
        {"SetLayerColours", [](CTMProjectFile& p) { p.SetLayerColours(1, 3, -1); }},
        {"SetLayerLocked", [](CTMProjectFile& p) { p.SetLayerLocked(1, 1); }},
        {"SetLayerVisible", [](CTMProjectFile& p) { p.SetLayerVisible(1, 0); }},
        {"SetLayerProperties", [](CTMProjectFile& p) { p.SetLayerProperties(1, 5, 6, 1, 0, 0, 0); }},
        {"SetLayerLinkFlag", [](CTMProjectFile& p) { p.SetLayerLinkFlag(1, false); }},
        {"SetLayerInfo",
         [](CTMProjectFile& p) {
             TMLayerInfo info;
             info.index = 1;
             p.GetLayerInfo(info);
             p.SetLayerInfo(info);
         }},
    };
    for (const auto& [what, write] : writes) {
        SetStateFlag(1);
        ASSERT_TRUE(project_->GetLayerStateFlag(1));
        write(*project_);
        EXPECT_EQ(StateFlag(1), 0) << what;
    }
    TMLayerInfo info;
    info.index = 1;
    ASSERT_TRUE(project_->GetLayerInfo(info));
    EXPECT_EQ((std::vector{info.colour, info.secondColour, info.visible, info.locked}), (std::vector{5, 6, 1, 0}));
    project_->SetLayerColours(1, 9, -1);
    EXPECT_EQ(project_->GetLayerColour(1), 9);
    info.index = 1;
    ASSERT_TRUE(project_->GetLayerInfo(info));
    EXPECT_EQ(info.secondColour, 9) << "a second colour of -1 is the colour";
}

TEST_F(ProjectLayersTest, LayerInfoIsolationAndShownLayers) {
    ASSERT_EQ(project_->GetOrCreateLayer("Marks"), 2);
    Point(1), Point(1), Point(2);
    project_->m_currentLayer = 1;
    TMLayerInfo info;
    info.index = 1;
    ASSERT_TRUE(project_->GetLayerInfo(info));
    EXPECT_STREQ(info.name, "SURVEYLINES");
    EXPECT_EQ((std::vector{info.visible, info.locked, info.isolated, info.current, info.objectCount,
                           info.hasLinkedSurface}),
              (std::vector{1, 0, 0, 1, 2, 0}));
    TMLayerInfo missing;
    missing.index = 9;
    missing.colour = 77;
    EXPECT_FALSE(project_->GetLayerInfo(missing));
    EXPECT_EQ(missing.colour, 77) << "untouched on failure";

    EXPECT_TRUE(project_->IsLayerShown(1));
    EXPECT_TRUE(project_->IsLayerShown(2));
    EXPECT_EQ(project_->GetIsolatedLayer(), -1);
    ASSERT_TRUE(project_->SetLayerProperties(2, 14, 14, 1, 0, 1, 0));
    EXPECT_EQ(project_->GetIsolatedLayer(), 2);
    EXPECT_FALSE(project_->IsLayerShown(1)) << "another layer is isolated";
    EXPECT_TRUE(project_->IsLayerShown(2));
    project_->SetLayerVisible(2, 0);
    EXPECT_FALSE(project_->IsLayerShown(2));
    project_->ClearLayerIsolation();
    EXPECT_EQ(project_->GetIsolatedLayer(), -1);
    EXPECT_TRUE(project_->IsLayerShown(1));

    Engine::SetLinkedSurface(2, 5);
    info.index = 2;
    ASSERT_TRUE(project_->GetLayerInfo(info));
    EXPECT_EQ(info.hasLinkedSurface, 1);

    project_->SetLayerLocked(2, 5);
    EXPECT_TRUE(project_->IsLayerLocked(2)) << "a nonzero value locks";
    EXPECT_TRUE(project_->RenameLayer(2, "RenamedLayerWithALongName"));
    EXPECT_EQ(project_->GetLayerName(2), "RenamedLayerWith");
    EXPECT_FALSE(project_->RenameLayer(2, "surveylines")) << "taken";

    std::vector<std::string> names;
    std::vector<int> indices{7};
    EXPECT_EQ(project_->GetLayerList(names, indices, true), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"SURVEYLINES", "RenamedLayerWith"}));
    EXPECT_EQ(indices, (std::vector{1, 2}));
    int colour = 0, second = 0;
    project_->SetNewLayerColours(3, 4);
    project_->GetNewLayerColours(colour, second);
    EXPECT_EQ((std::vector{colour, second}), (std::vector{3, 4}));
}

TEST_F(ProjectLayersTest, SwitchingTheLinkFlagOnSetsTheLinkSettingsFourthInt) {
    double reals[3] = {0.5, 100, 2};
    int ints[10] = {1, 2, 3, 0, 5, 6, 7, 8, 9, 10};
    char texts[4][TM_SETTINGS_TEXT_SIZE] = {"a", "b", "c", "d"};
    ASSERT_EQ(TM_SetLinkSettings(reals, ints, texts), TM_OK);
    project_->SetLayerLinkFlag(1, true);
    EXPECT_TRUE(project_->IsLayerLinkFlag(1));
    int read[10] = {};
    double readReals[3] = {};
    char readTexts[4][TM_SETTINGS_TEXT_SIZE] = {};
    ASSERT_EQ(TM_GetLinkSettings(readReals, read, readTexts), TM_OK);
    EXPECT_EQ((std::vector<int>(read, read + 10)), (std::vector{1, 2, 3, 1, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(readReals[1], 100.0);
    EXPECT_STREQ(readTexts[3], "d");
    project_->SetLayerLinkFlag(1, false);
    EXPECT_FALSE(project_->IsLayerLinkFlag(1));
}

TEST_F(ProjectLayersTest, FillersListTheLayersWithTheirIndices) {
    ASSERT_EQ(project_->GetOrCreateLayer("Marks"), 2);
    Engine::SetLinkedSurface(2, 11);
    struct Case {
        bool skip;
        std::vector<std::string> combo, list;
    };
    const Case cases[] = {
        {false,
         {"ResetContent", "AddString 0", "SetItemData 0 0", "AddString SURVEYLINES", "SetItemData 1 1",
          "AddString Marks", "SetItemData 2 2"},
         {"SetRedraw off", "ResetContent", "AddString 0", "SetItemData 0 0", "AddString SURVEYLINES",
          "SetItemData 1 1", "AddString Marks (linked)", "SetItemData 2 2", "SetRedraw on"}},
        {true,
         {"ResetContent", "AddString SURVEYLINES", "SetItemData 0 1", "AddString Marks", "SetItemData 1 2"},
         {"SetRedraw off", "ResetContent", "AddString SURVEYLINES", "SetItemData 0 1", "AddString Marks (linked)",
          "SetItemData 1 2", "SetRedraw on"}},
    };
    for (const auto& c : cases) {
        CRecordingComboBox combo;
        combo.AddString("stale");
        combo.calls.clear();
        EXPECT_EQ(project_->FillLayerComboBox(combo, c.skip), static_cast<int>(c.skip ? 2 : 3));
        EXPECT_EQ(combo.calls, c.combo);
        CRecordingListBox list;
        EXPECT_EQ(project_->FillLayerListBox(list, c.skip), static_cast<int>(c.skip ? 2 : 3));
        EXPECT_EQ(list.calls, c.list);
    }
}

// ---------------------------------------------------------------- attribute sets

class ProjectAttributesTest : public ProjectFileTest {
protected:
    std::unique_ptr<CTMProjectFile> Open(const std::string& definitions) {
        WriteFile("LineDatabaseManager.adf", definitions);
        auto project = std::make_unique<CTMProjectFile>(File("attributes.pro").c_str(), true, true, true);
        EXPECT_EQ(project->m_lastStatus, 0);
        return project;
    }
    static int Point() {
        int n = 0, r = 0;
        EXPECT_EQ(TM_NewPtRec(0, 0, 0, 0, 0, 0, &n, &r), TM_OK);
        return r;
    }
};

TEST_F(ProjectAttributesTest, OnlyTheLinkSetsLoadAndPointAndLineValuesThenReadNothing) {
    auto project = Open("ORV-ADF 1\nset Comments\nattr comment1 string 256\nend\n"
                        "set HyperLink\nattr hyperlink string 256\nend\n");
    EXPECT_EQ(project->m_attributeSetsLoaded, 1);
    EXPECT_EQ((std::vector{project->m_pointSet, project->m_lineSet, project->m_pointSetTml, project->m_lineSetTml,
                           project->m_commentsSet, project->m_hyperlinkSet}),
              (std::vector{-1, -1, -1, -1, 0, 1}));
    const int r = Point();
    TMPointAttributes point{1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(project->GetPointAttributes(r, point));
    EXPECT_EQ(point.kp, 0.0) << "zeroed, nothing read";
    EXPECT_FALSE(project->SetPointAttributes(r, TMPointAttributes{1, 2, 3, 4, 5, 6}));
    TMLineAttributes line{1, 2, 3};
    EXPECT_TRUE(project->GetLineAttributes(r, line));
    EXPECT_EQ((std::vector<double>{double(line.scaled), line.kpScaleFactor, double(line.radiusPoints)}),
              (std::vector<double>{0, 0, 0}));
    EXPECT_FALSE(project->SetLineAttributes(r, TMLineAttributes{0, 1, 0}));

    EXPECT_TRUE(project->PutRecordLinks(r, "http://x", "note"));
    char hyperlink[256], comment[256];
    EXPECT_TRUE(project->GetRecordLinks(r, hyperlink, comment));
    EXPECT_STREQ(hyperlink, "http://x");
    EXPECT_STREQ(comment, "note");
}

TEST_F(ProjectAttributesTest, WhichSetsMakeTheAttributesLoaded) {
    struct Case {
        const char* what;
        std::string sets;
        int loaded;
    };
    const std::string head = "ORV-ADF 1\n";
    const std::vector<Case> cases = {
        {"the old pair", head + "set Point buffer 48\nset Line buffer 24\n", 1},
        {"the new pair", head + "set PointTML\nattr kp double\nend\nset LineTML\nattr radiuspoints int\nend\n", 1},
        {"one of a pair", head + "set Point buffer 48\nset LineTML\nattr radiuspoints int\nend\n", 0},
        {"names compared with case", head + "set point buffer 48\nset line buffer 24\n", 0},
        {"none", head, 0},
    };
    for (const auto& c : cases) {
        auto project = Open(c.sets);
        EXPECT_EQ(project->m_attributeSetsLoaded, c.loaded) << c.what;
    }
    WriteFile("LineDatabaseManager.adf", kSixSets);
    CTMProjectFile disabled(File("attributes.pro").c_str(), false, true, true);
    EXPECT_EQ(disabled.m_attributeSetsLoaded, 0);
    TMPointAttributes point;
    EXPECT_FALSE(disabled.GetPointAttributes(1, point));
}

TEST_F(ProjectAttributesTest, AMissingDefinitionFileIsShownAndSwitchesTheSetsOff) {
    std::filesystem::remove(File("LineDatabaseManager.adf"));
    CTMProjectFile project(File("attributes.pro").c_str(), true, true, true);
    EXPECT_EQ(project.m_lastStatus, 0);
    EXPECT_EQ(project.m_attributeSetsLoaded, 0);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "Could not find attribute definition file " + File("LineDatabaseManager.adf") +
                                  "\nThis file should be located in the Kavex program folder");
    EXPECT_EQ(shown_[0].style, Orv::Platform::MB_OK);
}

TEST_F(ProjectAttributesTest, PointValuesComeFromTheNewSetBeforeTheOldBuffer) {
    auto project = Open(kSixSets);
    ASSERT_EQ(project->m_attributeSetsLoaded, 1);
    // The old 48-byte buffer, its reserved bytes filled with garbage.
    unsigned char buffer[48];
    std::memset(buffer, 0xA5, sizeof buffer);
    const double kp = 1.25, r1 = 250, r2 = -250, a1 = 7.5, a2 = -0.125;
    const std::int32_t setrec = 17;
    std::memcpy(buffer + 0, &kp, 8);
    std::memcpy(buffer + 8, &r1, 8);
    std::memcpy(buffer + 16, &r2, 8);
    std::memcpy(buffer + 24, &setrec, 4);
    std::memcpy(buffer + 32, &a1, 8);
    std::memcpy(buffer + 40, &a2, 8);
    const int oldOnly = Point();
    ASSERT_TRUE(Engine::AttachAttribBuffer(project->m_pointSet, oldOnly,
                                           std::string(reinterpret_cast<char*>(buffer), sizeof buffer)));
    TMPointAttributes read;
    ASSERT_TRUE(project->GetPointAttributes(oldOnly, read));
    EXPECT_EQ((std::vector<double>{read.kp, read.radius1, read.radius2, double(read.setrec), read.attr1, read.attr2}),
              (std::vector<double>{kp, r1, r2, double(setrec), a1, a2}));

    const int both = Point();
    ASSERT_TRUE(Engine::AttachAttribBuffer(project->m_pointSet, both,
                                           std::string(reinterpret_cast<char*>(buffer), sizeof buffer)));
    ASSERT_TRUE(project->SetPointAttributes(both, TMPointAttributes{9, 8, 7, 6, 5, 4}));
    ASSERT_TRUE(project->GetPointAttributes(both, read));
    EXPECT_EQ((std::vector<double>{read.kp, read.radius1, read.radius2, double(read.setrec), read.attr1, read.attr2}),
              (std::vector<double>{9, 8, 7, 6, 5, 4}));

    // The old 24-byte line buffer.
    unsigned char line[24];
    std::memset(line, 0x5A, sizeof line);
    const std::int32_t scaled = 0, radiusPoints = 3;
    const double factor = 1.01;
    std::memcpy(line + 0, &scaled, 4);
    std::memcpy(line + 8, &factor, 8);
    std::memcpy(line + 16, &radiusPoints, 4);
    const int set = Point();
    ASSERT_TRUE(Engine::AttachAttribBuffer(project->m_lineSet, set,
                                           std::string(reinterpret_cast<char*>(line), sizeof line)));
    TMLineAttributes lineRead;
    ASSERT_TRUE(project->GetLineAttributes(set, lineRead));
    EXPECT_EQ(lineRead.kpScaleFactor, factor);
    EXPECT_EQ(lineRead.radiusPoints, 3);
    EXPECT_EQ(lineRead.scaled, 1);
}

TEST_F(ProjectAttributesTest, TheScaledFlagFollowsTheKpScaleFactor) {
    auto project = Open(kSixSets);
    struct Case {
        double factor;
        int scaled;
    };
    for (const Case c : {Case{1.0000005, 0}, Case{-1, 0}, Case{0, 0}, Case{1.01, 1}, Case{-0.5, 1}, Case{1, 0}}) {
        const int r = Point();
        ASSERT_TRUE(project->SetLineAttributes(r, TMLineAttributes{0, c.factor, 2}));
        TMLineAttributes read;
        ASSERT_TRUE(project->GetLineAttributes(r, read));
        EXPECT_EQ(read.scaled, c.scaled) << c.factor;
        EXPECT_EQ(read.kpScaleFactor, c.factor);
        EXPECT_EQ(read.radiusPoints, 2);
    }
}

TEST_F(ProjectAttributesTest, EmptyLinksAreWrittenOnlyToClearOnesTheRecordCarries) {
    auto project = Open(kSixSets);
    const int r = Point();
    EXPECT_TRUE(project->PutRecordLinks(r, "", ""));
    EXPECT_FALSE(project->RecordHasAttributeSet(project->m_commentsSet, r));
    EXPECT_FALSE(project->RecordHasAttributeSet(project->m_hyperlinkSet, r));
    EXPECT_TRUE(project->PutRecordLinks(r, "", "a comment"));
    EXPECT_TRUE(project->RecordHasAttributeSet(project->m_commentsSet, r));
    EXPECT_FALSE(project->RecordHasAttributeSet(project->m_hyperlinkSet, r));
    EXPECT_TRUE(project->PutRecordLinks(r, "", ""));
    char hyperlink[256] = "x", comment[256] = "y";
    EXPECT_TRUE(project->GetRecordLinks(r, hyperlink, comment));
    EXPECT_STREQ(comment, "") << "cleared";
    EXPECT_STREQ(hyperlink, "");
}

}  // namespace
}  // namespace OrvTest
