// The project object's life through the engine: opening, creating from the
// template or anew, the lock files around open and write, writing names,
// compaction, and the small questions about versions, units and images.

#include <sys/wait.h>

#include <cmath>

#include "tests/platform/CrossProcess.h"
#include "tests/survey_lines/project/ProjectFileFixture.h"

namespace OrvTest {
namespace {

using Orv::Platform::MB_ICONERROR;
using Orv::Platform::MB_OK;

// Keeps the names in the order GetLayerList gives them and drops the indices, so a test can
// compare the whole layer table with one list.
std::vector<std::string> LayerNames(CTMProjectFile& project) {
    std::vector<std::string> names;
    std::vector<int> indices;
    project.GetLayerList(names, indices, false);
    return names;
}

// Each row sets whether a template exists, which path is given and whether the survey-lines layer
// is wanted, then checks which file was opened and what is in it. The template wins over that
// wish: a project copied from it gets no SURVEYLINES layer.
TEST_F(ProjectFileTest, OpeningCreatesOrCopiesAsThePathFinds) {
    struct Case {
        const char* what;
        const char* path;
        bool withTemplate;
        bool surveyLines;
        std::vector<std::string> layers;
        const char* file;  // the project path afterwards
        int currentLayer;
    };
    const std::vector<Case> cases = {
        {"no template: a new project with the survey-lines layer", "new.pro", false, true, {"0", "SURVEYLINES"},
         "new.pro", 1},
        {"no template, no survey-lines layer", "plain.pro", false, false, {"0"}, "plain.pro", 0},
        {"a copy of the template", "copy.pro", true, true, {"0", "FROM_TEMPLATE"}, "copy.pro", 1},
        {"a short path opens the template", "abc", true, true, {"0", "FROM_TEMPLATE"}, "Template.pro", 1},
        {"a short path without template creates it", "ab", false, true, {"0", "SURVEYLINES"}, "Template.pro", 1},
        {"no path at all", nullptr, false, false, {"0"}, "Template.pro", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows with a short path or none may leave a Template.pro behind, which would turn a later
        // row without template into one with it.
        std::filesystem::remove(File("Template.pro"));
        if (c.withTemplate) MakeProject("Template.pro", {"FROM_TEMPLATE"});
        const std::string templateBytes = c.withTemplate ? ReadFile("Template.pro") : "";
        shown_.clear();
        // A path under four characters is treated like no path, and the project becomes
        // Template.pro in the current folder. "abc" has three, so it opens the template; such
        // paths are passed as they stand, the longer ones with the test folder in front.
        const bool shortPath = c.path && std::string(c.path).size() < 4;
        const std::string given = !c.path ? "" : shortPath ? std::string(c.path) : File(c.path);
        {
            // The inner block ends the project's life before the template's bytes are compared
            // below.
            CTMProjectFile project(c.path ? given.c_str() : nullptr, true, true, c.surveyLines);
            EXPECT_EQ(project.m_lastStatus, 0);
            EXPECT_EQ(project.m_lockStatus, 1);
            // front() is reached only when the expectation fails, and then there is at least one
            // box; on success the streamed text is not evaluated.
            EXPECT_TRUE(shown_.empty()) << shown_.front().text;
            // A given path comes back in full, while the fallback is the bare name Template.pro,
            // which resolves because the fixture has made its folder the current one.
            EXPECT_EQ(project.GetProjectPath(false), c.path && !shortPath ? File(c.file) : std::string(c.file));
            EXPECT_EQ(LayerNames(project), c.layers);
            EXPECT_EQ(project.m_currentLayer, c.currentLayer);
            EXPECT_EQ(project.GetUnitFactor(), 1.0);
            EXPECT_EQ(project.GetUnitName(), "Meters");
            EXPECT_EQ(project.m_attributeSetsLoaded, 1);
            EXPECT_FALSE(project.IsProjectDirty());
        }
        // This also covers "abc", where the project is the template itself and not a copy: opening
        // and closing without a write must leave the bytes alone.
        if (c.withTemplate) {
            EXPECT_EQ(ReadFile("Template.pro"), templateBytes) << "the template is only read";
        }
    }
}

TEST_F(ProjectFileTest, ANewProjectHasUnitFactorOneAndTheMetricLetter) {
    CTMProjectFile project(File("units.pro").c_str(), true, false, true);
    ASSERT_EQ(project.m_lastStatus, 0);
    double factor = 0, a = 0, b = 0;
    int letter = 0, c = 0, d = 0;
    char texts[6][TM_UNIT_TEXT_SIZE] = {};
    ASSERT_EQ(TM_GetUnitSettings(&factor, &a, &b, &letter, &c, &d, texts), TM_OK);
    EXPECT_EQ(factor, 1.0);
    EXPECT_EQ(letter, 'M');
    // The index is asked of the engine by name, so the test does not depend on where a new project
    // puts the layer.
    int index = -1;
    ASSERT_EQ(TM_GetLayerIndex("SURVEYLINES", &index), TM_OK);
    EXPECT_EQ(project.m_currentLayer, index);
}

// The two files differ in their one extra layer, so the layer list tells which was opened. The
// last argument asks for the survey-lines layer, yet an existing project does not get one added.
TEST_F(ProjectFileTest, AnExistingFileIsNeverOverwrittenByTheTemplate) {
    MakeProject("Template.pro", {"FROM_TEMPLATE"});
    MakeProject("mine.pro", {"MINE"});
    const std::string mine = ReadFile("mine.pro");
    CTMProjectFile project(File("mine.pro").c_str(), true, false, true);
    ASSERT_EQ(project.m_lastStatus, 0);
    EXPECT_EQ(LayerNames(project), (std::vector<std::string>{"0", "MINE"}));
    EXPECT_EQ(ReadFile("mine.pro"), mine);
}

TEST_F(ProjectFileTest, ReadLocksGoOnOpenAndOnWriteOtherLocksStopTheWrite) {
    MakeProject("survey.pro", {});
    const std::string lock = File("survey.plk");
    // The second line of a lock file tells its kind. Only "Locked for Read" may be cleared by the
    // project; the first line names the holder.
    WriteFile("survey.plk", "surveyor2 vessel 12345\nLocked for Read\n");
    CTMProjectFile project(File("survey.pro").c_str(), true, true, true);
    EXPECT_EQ(project.m_lastStatus, 0);
    EXPECT_EQ(project.m_lockStatus, 1) << "the read lock was removed before opening";
    EXPECT_TRUE(shown_.empty());

    // A read lock that appears again goes on the write.
    WriteFile("survey.plk", "surveyor2 vessel 12345\nLocked for Read\n");
    EXPECT_TRUE(project.WriteProject(nullptr, 1, true));
    EXPECT_EQ(project.m_lockStatus, 1);

    // Any other lock: false, nothing written, no message of the write.
    const std::string written = ReadFile("survey.pro");
    int n = 0, r = 0;
    // The new point makes the project in memory differ from the file. Without it a write that went
    // through by mistake could produce the same bytes and stay unnoticed.
    ASSERT_EQ(TM_NewPtRec(1, 2, 3, 0, 0, 0, &n, &r), TM_OK);
    // Three ways not to be a read lock: a plain lock, a text without the second line, and a write
    // lock. Each must refuse the write and survive it unchanged.
    for (const char* content : {"surveyor2 vessel 12345\nLocked\n", "garbage\n", "a b 1\nLocked for Write\n"}) {
        WriteFile("survey.plk", content);
        shown_.clear();
        EXPECT_FALSE(project.WriteProject(nullptr, 1, true)) << content;
        EXPECT_EQ(ReadFile("survey.pro"), written) << content;
        EXPECT_TRUE(shown_.empty()) << content;
        EXPECT_EQ(ReadFile("survey.plk"), content);
    }
}

TEST_F(ProjectFileTest, LockStatusThreeIsNoFailureAndAWriteUnderItGivesTrueAfterItsMessage) {
    MakeProject("survey.pro", {});
    // A lock of this user in a process that has ended.
    const pid_t gone = ForkChild([] { return 0; });
    // Waiting for the child makes sure its process is gone before its id goes into the lock file.
    ASSERT_EQ(WaitChild(gone), 0);
    ASSERT_TRUE(Engine::WriteLockFile(File("survey.pro"), Engine::LockUser(), Engine::LockHost(), gone, "Locked"));
    CTMProjectFile project(File("survey.pro").c_str(), true, true, true);
    EXPECT_EQ(project.m_lastStatus, 0);
    EXPECT_EQ(project.m_lockStatus, 3);
    EXPECT_TRUE(shown_.empty()) << "3 after opening is no failure";

    // The lock is written anew because opening has already dealt with the first one. It names this
    // user, so the write is not refused up front as it is for another user's lock; it reaches the
    // engine, reports status 3 and still returns true.
    ASSERT_TRUE(Engine::WriteLockFile(File("survey.pro"), Engine::LockUser(), Engine::LockHost(), gone, "Locked"));
    EXPECT_TRUE(project.WriteProject(nullptr, 1, true));
    EXPECT_EQ(project.m_lockStatus, 3);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "Could not write project file " + File("survey.pro") + "\nLock Status: Locked by local user");
    EXPECT_EQ(shown_[0].style, MB_OK);
    EXPECT_EQ(project.m_message, shown_[0].text);
}

TEST_F(ProjectFileTest, WritingNamesKeepTheirCase) {
    struct Case {
        const char* given;
        const char* written;
    };
    // Only .pro and .~pr, in either case, count as project extensions; for other names .pro is
    // added at the end and nothing is replaced, so x.PRJ becomes x.PRJ.pro.
    const Case cases[] = {
        {"x.PRJ", "x.PRJ.pro"}, {"Survey.PRO", "Survey.PRO"}, {"copy.~pr", "copy.~pr"},
        {"COPY2.~PR", "COPY2.~PR"}, {"noext", "noext.pro"},
    };
    CTMProjectFile project(File("base.pro").c_str(), true, false, true);
    ASSERT_EQ(project.m_lastStatus, 0);
    for (const auto& c : cases) {
        EXPECT_TRUE(project.WriteProject(File(c.given).c_str(), 1, false)) << c.given;
        // Writing under a new name also moves the project to it, so each round starts from the
        // name of the one before.
        EXPECT_EQ(project.GetProjectPath(false), File(c.written));
        EXPECT_TRUE(Exists(c.written)) << c.written;
    }
    EXPECT_FALSE(Exists("x.prj.pro"));
    EXPECT_EQ(project.GetProjectPath(true), folder_.Path().string() + "/");
}

TEST_F(ProjectFileTest, AStaleReadLockIsLookedForBesideTheFileNotInADottedFolder) {
    std::filesystem::create_directories(File(".cache"));
    // This lock lies in the parent of .cache. A search for the last dot in the whole path would
    // find the one in .cache, cut the path there and arrive at exactly this file.
    WriteFile(".plk", "someone host 1\nLocked for Read\n");
    CTMProjectFile project(File(".cache/survey").c_str(), true, false, true);
    ASSERT_EQ(project.m_lastStatus, 0);
    EXPECT_TRUE(project.ClearStaleReadLock()) << "a file name without extension has no lock to clear";
    EXPECT_TRUE(Exists(".plk")) << "the lock file of another folder stays";

    // With an extension the lock beside the file is the one.
    WriteFile(".cache/survey2.plk", "someone host 1\nLocked for Read\n");
    // Only the path changes here, no project is opened; ClearStaleReadLock goes by the path the
    // object holds at the time.
    project.SetProjectPath(File(".cache/survey2.pro"));
    EXPECT_TRUE(project.ClearStaleReadLock());
    EXPECT_FALSE(Exists(".cache/survey2.plk"));
}

TEST_F(ProjectFileTest, SmallQuestionsAboutTheProject) {
    CTMProjectFile project(File("q.pro").c_str(), true, false, true);
    ASSERT_EQ(project.m_lastStatus, 0);
    EXPECT_TRUE(project.SetView(4));
    EXPECT_FALSE(project.SetView(5));
    EXPECT_FALSE(project.SetView(-1));
    // The two refused views, 5 and -1, leave the last accepted one in place.
    EXPECT_EQ(project.m_currentView, 4);
    EXPECT_FLOAT_EQ(project.GetVersion(true), 7.02f);
    EXPECT_FLOAT_EQ(project.GetVersion(false), 7.02f);

    struct Unit {
        double factor;
        const char* name;
        int letter;
    };
    // Three spellings of the foot give "Feet", while 0.3 is close to them but matches none and
    // becomes "User-Defined". The letter is coarser than the name: 'M' for factor 1, 'E' for the
    // others.
    const Unit units[] = {{1, "Meters", 'M'},          {0.3048, "Feet", 'E'},     {0.304800609601, "Feet", 'E'},
                          {0.304800609601219, "Feet", 'E'}, {0.3, "User-Defined", 'E'}};
    for (const auto& u : units) {
        EXPECT_EQ(project.SetUnitFactor(u.factor), 0);
        EXPECT_EQ(project.GetUnitName(), u.name) << u.factor;
        double f = 0;
        int letter = 0;
        ASSERT_EQ(TM_GetUnitSettings(&f, nullptr, nullptr, &letter, nullptr, nullptr, nullptr), TM_OK);
        EXPECT_EQ(letter, u.letter) << u.factor;
    }

    EXPECT_EQ(project.GetMaxObjects(), 9999999) << "set on opening";
    EXPECT_TRUE(project.SetMaxObjects(1234));
    EXPECT_EQ(project.GetMaxObjects(), 1234);
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(TM_GetMaxObjects(&a, &b, &c), TM_OK);
    // SetMaxObjects changes the first of the three limits; the other two keep their values.
    EXPECT_EQ((std::vector{a, b, c}), (std::vector{1234, 9999999, 500}));

    EXPECT_TRUE(project.AddImage("/charts/one.tif", 1, 2, 3, 4));
    EXPECT_TRUE(project.AddImage(std::string(300, 'i'), 5, 6, 7, 8));
    std::vector<std::string> names{"kept"};
    // The return value counts the images, not the vector: names are appended after what is already
    // there, so two images make three entries. The name of 300 characters comes back cut to 255.
    EXPECT_EQ(project.GetImageNames(names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "/charts/one.tif", std::string(255, 'i')}));
    double p[4] = {};
    int e = 0, g = 0;
    char name[256] = {};
    ASSERT_EQ(TM_GetImageInfo(0, &p[0], &p[1], &p[2], &p[3], &e, &g, name), TM_OK);
    // The engine hands the four values back in another order than AddImage takes them: 1, 2, 3, 4
    // returns as 1, 3, 4, 2.
    EXPECT_EQ((std::vector<double>(p, p + 4)), (std::vector<double>{1, 3, 4, 2}));

    EXPECT_TRUE(project.WriteProject(nullptr, 1, false));
    const TMProjectHeader header = project.ReadProjectHeader();
    EXPECT_FLOAT_EQ(header.version, 7.02f);
    // The first two object limits reach the project header as ninth and tenth.
    EXPECT_EQ(header.ninth, 1234);
    EXPECT_EQ(header.tenth, 9999999);
}

TEST_F(ProjectFileTest, FailuresShowTheirMessages) {
    MakeProject("survey.pro", {});
    // A forced status serves one call and is then used up, which is why it is set again for the
    // second project below and why the third opens normally.
    Engine::ForceStatus("TM_ReadProject", TM_FILE_ERROR);
    {
        CTMProjectFile project(File("survey.pro").c_str(), true, true, true);
        EXPECT_EQ(project.m_lastStatus, TM_FILE_ERROR);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].text, "Could not open project file " + File("survey.pro") +
                                      "\n\nLock Status: No lock status information available\n\n(Check also maximum "
                                      "objects setting, if status (7) is not zero)");
        EXPECT_EQ(shown_[0].style, MB_OK);
    }
    shown_.clear();
    {
        Engine::ForceStatus("TM_ReadProject", TM_FILE_ERROR);
        // The third argument is false here, and that alone silences the box; the failure is still
        // left in m_lastStatus for the caller.
        CTMProjectFile quiet(File("survey.pro").c_str(), true, false, true);
        EXPECT_NE(quiet.m_lastStatus, 0) << "the geoid line model reads this right after construction";
        EXPECT_TRUE(shown_.empty());
    }

    CTMProjectFile project(File("survey.pro").c_str(), true, true, true);
    ASSERT_EQ(project.m_lastStatus, 0);
    Engine::ForceStatus("TM_CompressProject", TM_BAD_ARGUMENT);
    EXPECT_FALSE(project.CompressProject(true));
    EXPECT_EQ(project.m_lastStatus, TM_BAD_ARGUMENT);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "Could not compress current project");
    // The forced failure is spent, so the same call now succeeds and the box count stays at 1.
    EXPECT_TRUE(project.CompressProject(true));
    EXPECT_EQ(shown_.size(), 1u);

    Engine::ForceStatus("TM_ContextCreate", TM_NOT_SUPPORTED);
    CTMProjectFile noContext(File("survey.pro").c_str(), true, true, true);
    EXPECT_EQ(noContext.m_lastStatus, TM_NOT_SUPPORTED);
    // One box from the failed compression and one from the missing context. The latter has the
    // error icon, unlike the failed open above with its plain MB_OK.
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1].text, "Could not create a context handle to open a TM project file");
    EXPECT_EQ(shown_[1].style, MB_ICONERROR);
}

TEST_F(ProjectFileTest, TheLockStatusTexts) {
    CTMProjectFile project(File("t.pro").c_str(), false, false, false);
    // The index is the lock status. 0 and 7 share a text because neither is one of the named
    // states 1 to 6; 7 stands for values past the end.
    const char* texts[] = {"No lock status information available",
                           "Not locked",
                           "Lock file cannot be opened",
                           "Locked by local user",
                           "Locked by another user",
                           "Temporarily locked for reading by another process",
                           "Temporarily locked for writing by another process",
                           "No lock status information available"};
    for (int status = 0; status <= 7; ++status) {
        project.m_lockStatus = status;
        EXPECT_EQ(project.GetLockStatusText(), texts[status]) << status;
    }
}

TEST_F(ProjectFileTest, TwoProcessesOpenTheSameProject) {
    Watchdog watchdog(120);
    MakeProject("shared.pro", {});
    CTMProjectFile first(File("shared.pro").c_str(), true, false, true);
    ASSERT_EQ(first.m_lastStatus, 0);
    ASSERT_EQ(first.m_lockStatus, 1);
    const pid_t child = ForkChild([&] {
        // The fork copies the parent's engine state, so the child drops it to start out like a
        // separate program.
        Engine::Reset();
        // Never destroyed: the child ends holding the lock, as a program that
        // crashed would.
        auto* second = new CTMProjectFile(File("shared.pro").c_str(), true, false, true);
        // The child reports by exit code, since expectations failing there would not reach the
        // parent's result. 10 is a failed open, 30 a failed write, and 20 or 40 plus the status an
        // unexpected lock: 21 means that the open found the project not locked.
        if (second->m_lastStatus != 0) return 10;
        if (second->m_lockStatus != 3) return 20 + second->m_lockStatus;
        if (!second->WriteProject(nullptr, 1, false)) return 30;
        // The open took over the first project's lock and reported 3; the lock is now the child's
        // own, so its write sees 1.
        if (second->m_lockStatus != 1) return 40 + second->m_lockStatus;
        return 0;
    });
    EXPECT_EQ(WaitChild(child), 0);
    // The child has ended without closing: its lock is this user's, taken over.
    EXPECT_TRUE(first.WriteProject(nullptr, 1, false));
    EXPECT_EQ(first.m_lockStatus, 3);

    // Another user's lock: the write is refused before the engine is asked.
    ASSERT_TRUE(Engine::WriteLockFile(File("shared.pro"), "surveyor2", Engine::LockHost(), getpid(), "Locked"));
    EXPECT_FALSE(first.WriteProject(nullptr, 1, true));
    EXPECT_TRUE(shown_.empty());
}

}  // namespace
}  // namespace OrvTest
