#pragma once
// A project object's surroundings: a fresh engine, a program folder of the
// test's own (with or without the attribute definitions), the current folder
// moved there, and a message box that records what it is shown and answers
// as the test says (then with each box's default button).

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cad_engine/CadEngine.h"
#include "platform/cad_engine/CadEngineTesting.h"
#include "platform/ui/MessageBoxRecorder.h"
#include "survey_lines/project/ModuleFolder.h"
#include "survey_lines/project/TMProjectFile.h"
#include "tests/support/TestFolder.h"
#include "tests/survey_lines/project/SixSetsAdf.h"

namespace OrvTest {

namespace Engine = Orv::Platform::CadEngine::Testing;

class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Orv::SurveyLines::SetModuleFolder(folder_.Path().string());
        WriteFile("LineDatabaseManager.adf", kSixSets);
        char cwd[4096] = {};
        if (getcwd(cwd, sizeof cwd)) oldFolder_ = cwd;
        ASSERT_EQ(chdir(folder_.Path().c_str()), 0);
    }
    void TearDown() override {
        Orv::SurveyLines::SetModuleFolder("");
        if (!oldFolder_.empty()) (void)chdir(oldFolder_.c_str());
        Engine::Reset();
    }

    std::string File(const std::string& name) const { return folder_.File(name); }
    void WriteFile(const std::string& name, const std::string& content) const {
        std::ofstream(folder_.File(name), std::ios::binary | std::ios::trunc) << content;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(folder_.File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder_.File(name)); }

    // A project file of the given layers (beside layer 0), written by the engine
    // and closed again.
    void MakeProject(const std::string& name, const std::vector<std::string>& layers) {
        int lock = 0;
        ASSERT_EQ(TM_NewProject(File(name).c_str(), &lock), TM_OK);
        for (const auto& layer : layers) {
            int index = 0;
            ASSERT_EQ(TM_NewLayer(14, 14, 0, 1, 0, 1, 0, layer.c_str(), &index), TM_OK);
        }
        ASSERT_EQ(TM_WriteProject(1, File(name).c_str(), &lock), TM_OK);
        ASSERT_EQ(TM_CloseProject(), TM_OK);
    }

    TestFolder folder_{"tm_project"};
    Orv::Platform::MessageBoxRecorder boxes_;
    std::vector<Orv::Platform::MessageBoxRecorder::Box>& shown_ = boxes_.boxes;
    std::deque<int>& answers_ = boxes_.answers;

private:
    std::string oldFolder_;
};

}  // namespace OrvTest
