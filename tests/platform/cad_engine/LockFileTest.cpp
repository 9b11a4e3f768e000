// The lock table across real processes: who holds a project's ".plk" file
// decides the lock status of opening it and whether a write happens.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/platform/CrossProcess.h"
#include "tests/platform/cad_engine/EngineTest.h"

namespace OrvTest {
namespace {

class CadEngineLock : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        NewProject();
        NewPoint(1, 2, 3);
        int lock = 0;
        ASSERT_EQ(TM_WriteProject(1, ProjectPath().c_str(), &lock), TM_OK);
        ASSERT_EQ(TM_CloseProject(), TM_OK);
        ASSERT_FALSE(std::filesystem::exists(LockPath())) << "closing removes the engine's lock";
    }

    std::string LockPath() const { return Engine::LockFilePath(ProjectPath()); }

    int Open() {
        int lock = -1;
        EXPECT_EQ(TM_ReadProject(ProjectPath().c_str(), &lock), TM_OK);
        return lock;
    }

    std::string LockLine(int line) const {
        std::ifstream in(LockPath());
        std::string text;
        for (int i = 0; i <= line; ++i) std::getline(in, text);
        return text;
    }

    // A child that only lives (its pid names a live process) until killed.
    static pid_t SleepingChild() {
        return ForkChild([] {
            for (;;) pause();
            return 0;
        });
    }

    Watchdog watchdog_{120};
};

TEST_F(CadEngineLock, TheLockFileIsNamedByTheProjectPathWithoutItsExtension) {
    struct Case {
        const char* project;
        const char* lock;
    };
    const Case cases[] = {
        {"/data/survey.pro", "/data/survey.plk"},
        {"/data/x.PRJ.pro", "/data/x.PRJ.plk"},
        {"/data/.cache/survey", "/data/.cache/survey.plk"},
        {"/data/v1.2/survey.pro", "/data/v1.2/survey.plk"},
    };
    for (const auto& c : cases) EXPECT_EQ(Engine::LockFilePath(c.project), c.lock) << c.project;
}

TEST_F(CadEngineLock, OwnLockGivesOneAndNamesThisProcess) {
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(LockLine(0), Engine::LockUser() + " " + Engine::LockHost() + " " + std::to_string(getpid()));
    EXPECT_EQ(LockLine(1), "Locked");
    EXPECT_EQ(Open(), 1) << "reading again under its own lock";
    int lock = 0;
    EXPECT_EQ(TM_WriteProject(1, ProjectPath().c_str(), &lock), TM_OK);
    EXPECT_EQ(lock, 1);
    ASSERT_EQ(TM_CloseProject(), TM_OK);
    EXPECT_FALSE(std::filesystem::exists(LockPath()));
}

TEST_F(CadEngineLock, ASecondProcessOfTheSameUserGetsThreeAndMayWrite) {
    ASSERT_EQ(Open(), 1);
    const pid_t child = ForkChild([&] {
        Engine::Reset();
        int lock = -1;
        if (TM_ReadProject(ProjectPath().c_str(), &lock) != TM_OK) return 10;
        if (lock != 3) return 20 + lock;
        NewPoint(9, 9, 9);
        int writeLock = -1;
        if (TM_WriteProject(1, ProjectPath().c_str(), &writeLock) != TM_OK) return 30;
        if (writeLock != 1) return 40 + writeLock;  // the lock was taken over on reading
        return 0;
    });
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_EQ(LockLine(0), Engine::LockUser() + " " + Engine::LockHost() + " " + std::to_string(child))
        << "the child took the lock over and, ending without closing, left it";
    // This process is now the other one of the same user: it takes the lock back.
    EXPECT_EQ(Open(), 3);
    int count = 0;
    ASSERT_EQ(TM_GetObjectCount(&count), TM_OK);
    EXPECT_EQ(count, 2) << "the child's write is read";
}

TEST_F(CadEngineLock, AnotherUserOrHostGivesFourAndWritesAreRefusedWithoutTouchingTheFile) {
    const std::string before = ReadBytes(ProjectPath());
    struct Holder {
        std::string user, host;
    };
    const Holder holders[] = {{"surveyor2", Engine::LockHost()}, {Engine::LockUser(), "other-vessel"}};
    for (const auto& h : holders) {
        ASSERT_TRUE(Engine::WriteLockFile(ProjectPath(), h.user, h.host, getpid(), "Locked"));
        const std::string lockBefore = ReadBytes(LockPath());
        EXPECT_EQ(Open(), 4) << h.user << "@" << h.host;
        int count = 0;
        ASSERT_EQ(TM_GetObjectCount(&count), TM_OK) << "the project is open all the same";
        EXPECT_EQ(count, 1);
        NewPoint(5, 5, 5);
        int lock = -1;
        EXPECT_EQ(TM_WriteProject(1, ProjectPath().c_str(), &lock), TM_LOCK_REFUSED);
        EXPECT_EQ(lock, 4);
        EXPECT_EQ(ReadBytes(ProjectPath()), before) << "nothing written";
        EXPECT_FALSE(std::filesystem::exists(ProjectPath("survey.~pr")));
        ASSERT_EQ(TM_CloseProject(), TM_OK);
        EXPECT_EQ(ReadBytes(LockPath()), lockBefore) << "someone else's lock stays";
    }
}

TEST_F(CadEngineLock, TemporaryLocksOfALiveOtherProcessGiveFiveAndSix) {
    const pid_t child = SleepingChild();
    struct Case {
        const char* state;
        int status;
    };
    const Case cases[] = {{"Locked for Read", 5}, {"Locked for Write", 6}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Engine::WriteLockFile(ProjectPath(), Engine::LockUser(), Engine::LockHost(), child, c.state));
        EXPECT_EQ(Open(), c.status) << c.state;
        int lock = -1;
        EXPECT_EQ(TM_WriteProject(1, ProjectPath().c_str(), &lock), TM_LOCK_REFUSED) << c.state;
        EXPECT_EQ(lock, c.status);
        ASSERT_EQ(TM_CloseProject(), TM_OK);
        EXPECT_EQ(LockLine(1), c.state) << "a temporary lock of another process stays";
    }
    KillChild(child);
    // Its holder gone, the same user's lock is taken over.
    EXPECT_EQ(Open(), 3);
    EXPECT_EQ(LockLine(1), "Locked");
}

TEST_F(CadEngineLock, AProcessKilledWhileHoldingTheLockLeavesItToTheNextOpener) {
    Scratch<std::atomic<int>> opened;
    const pid_t child = ForkChild([&] {
        Engine::Reset();
        int lock = -1;
        if (TM_ReadProject(ProjectPath().c_str(), &lock) != TM_OK || lock != 1) return 1;
        opened->store(1);
        for (;;) pause();
        return 0;
    });
    ASSERT_TRUE(WaitUntil([&] { return opened->load() == 1; }));
    KillChild(child);
    ASSERT_TRUE(std::filesystem::exists(LockPath())) << "a killed process leaves its lock";
    EXPECT_EQ(LockLine(0), Engine::LockUser() + " " + Engine::LockHost() + " " + std::to_string(child));
    EXPECT_EQ(Open(), 3);
    EXPECT_EQ(LockLine(0), Engine::LockUser() + " " + Engine::LockHost() + " " + std::to_string(getpid()));
    int lock = -1;
    EXPECT_EQ(TM_WriteProject(1, ProjectPath().c_str(), &lock), TM_OK);
    EXPECT_EQ(lock, 1);
    ASSERT_EQ(TM_CloseProject(), TM_OK);
    EXPECT_FALSE(std::filesystem::exists(LockPath()));
}

TEST_F(CadEngineLock, ALockFileThatCannotBeCreatedOrReadGivesTwo) {
    Engine::FailLockCreation(true);
    EXPECT_EQ(Open(), 2);
    int count = 0;
    EXPECT_EQ(TM_GetObjectCount(&count), TM_OK) << "opened without the lock";
    int lock = -1;
    EXPECT_EQ(TM_WriteProject(1, ProjectPath().c_str(), &lock), TM_LOCK_REFUSED);
    EXPECT_EQ(lock, 2);
    EXPECT_EQ(TM_NewProject(ProjectPath("fresh.pro").c_str(), &lock), TM_OK);
    EXPECT_EQ(lock, 2);
    Engine::FailLockCreation(false);

    const std::string unreadable[] = {"only one line\n", "user host notanumber\nLocked\n", "\n\n",
                                      "user host -4\nLocked\n"};
    for (const auto& content : unreadable) {
        WriteBytes(LockPath(), content);
        EXPECT_EQ(Open(), 2) << content;
        ASSERT_EQ(TM_CloseProject(), TM_OK);
        EXPECT_EQ(ReadBytes(LockPath()), content) << "an unreadable lock file is left alone";
    }
}

}  // namespace
}  // namespace OrvTest
