#pragma once
// Engine projects for the tests of the project reader and its users: a fresh
// engine with the survey-line attribute definitions in a program folder of
// the test's own, and projects made through the engine and its project
// object, written to a file and closed again (the reader opens them anew).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/cad_engine/CadEngine.h"
#include "platform/cad_engine/CadEngineTesting.h"
#include "survey_lines/project/ModuleFolder.h"
#include "survey_lines/project/TMProjectFile.h"
#include "tests/support/TestFolder.h"
#include "tests/survey_lines/project/SixSetsAdf.h"

namespace OrvProTest {

namespace Engine = Orv::Platform::CadEngine::Testing;

// The engine's start state and the attribute definitions for a scope.
class EngineScope {
public:
    explicit EngineScope(const OrvTest::TestFolder& folder) {
        Engine::Reset();
        std::ofstream(folder.File("LineDatabaseManager.adf"), std::ios::binary) << OrvTest::kSixSets;
        Orv::SurveyLines::SetModuleFolder(folder.Path().string());
    }
    ~EngineScope() {
        Orv::SurveyLines::SetModuleFolder("");
        Engine::Reset();
    }
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;
};

struct Point {
    int number = 0;
    int record = 0;
};

// A new project at the path (layer "0" only; a file there goes) until Write.
class ProjectBuilder {
public:
    explicit ProjectBuilder(std::string path) : path_(std::move(path)) {
        std::filesystem::remove(path_);
        project_ = std::make_unique<CTMProjectFile>(path_.c_str(), true, false, false);
        EXPECT_EQ(project_->m_lastStatus, 0);
    }

    int Layer(const std::string& name, int colour = 14) {
        int index = -1;
        EXPECT_EQ(TM_NewLayer(colour, 14, 0, 1, 0, 1, 0, name.c_str(), &index), TM_OK) << name;
        return index;
    }
    Point AddPoint(int layer, double x, double y, double z, const std::string& name = "") {
        Point p;
        EXPECT_EQ(TM_NewPtRec(x, y, z, layer, 0, 0, &p.number, &p.record), TM_OK);
        if (!name.empty()) Name(p.record, name);
        return p;
    }
    void Name(int record, const std::string& name) {
        EXPECT_EQ(TM_PutRecName(record, int(name.size()), name.c_str()), TM_OK);
    }
    void Attributes(int record, const TMPointAttributes& a) { EXPECT_TRUE(project_->SetPointAttributes(record, a)); }
    // Record value `mask` (TM_SetRecInfo: 1 the colour, 32 the fifth value).
    void Value(int record, int mask, int value) { EXPECT_EQ(TM_SetRecInfo(record, mask, value), TM_OK); }
    void Links(int record, const char* hyperlink, const char* comment) {
        EXPECT_TRUE(project_->PutRecordLinks(record, hyperlink, comment));
    }
    // A SET of the points (a negative number: a radius point).
    int Set(int layer, const std::vector<int>& numbers) {
        int record = 0;
        EXPECT_EQ(TM_NewSetRec(layer, 0, int(numbers.size()), numbers.data(), &record), TM_OK);
        return record;
    }
    // A PLINE of the control points (x, y, x, y, ...) with the begin distance
    // and height of its header.
    int Pline(int layer, const std::vector<double>& xy, double begin, double height) {
        int record = 0;
        EXPECT_EQ(TM_NewPlineRec(layer, 0, int(xy.size() / 2), xy.data(), &record), TM_OK);
        double header[TM_PLINE_HEADER_SIZE] = {};
        EXPECT_EQ(TM_PlineGetHeader(record, header), TM_OK);
        header[0] = begin;
        header[2] = height;
        EXPECT_EQ(TM_PlineSetHeader(record, header), TM_OK);
        return record;
    }
    CTMProjectFile& Project() { return *project_; }

    // Writes the project and closes it; the path.
    const std::string& Write() {
        EXPECT_TRUE(project_->WriteProject(path_.c_str(), 1, false));
        project_.reset();
        return path_;
    }

private:
    std::string path_;
    std::unique_ptr<CTMProjectFile> project_;
};

}  // namespace OrvProTest
