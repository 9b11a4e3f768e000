// Opening drawings, importing and exporting DXF, DWG and DGN through the
// project object, with the messages as they are shown.

#include <stdexcept>

#include "tests/survey_lines/project/ProjectFileFixture.h"

namespace {

using namespace Orv::Platform;
using OrvTest::ProjectFileTest;
namespace Engine = OrvTest::Engine;

const std::string kPointDxf =
    "0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\nFIX\n62\n3\n10\n1.5\n20\n2.5\n30\n0\n"
    "0\nLWPOLYLINE\n8\nFIX\n90\n2\n70\n0\n10\n0\n20\n0\n10\n4\n20\n4\n0\nENDSEC\n0\nEOF\n";

TEST_F(ProjectFileTest, OpeningADrawingMakesAProjectBesideIt) {
    WriteFile("Survey.DXF", kPointDxf);
    WriteFile("a.dgn", "not read");
    WriteFile("b.DWG", "not read");
    struct Case {
        const char* drawing;
        std::string project;
        int status;
        std::vector<std::string> calls;  // the exchange calls made
    } cases[] = {
        {"Survey.DXF", "Survey.pro", 0, {"TM_NewProject", "TM_DwgIn"}},
        {"a.dgn", "a.pro", TM_NOT_SUPPORTED, {"TM_NewProject", "TM_DgnIn"}},
        {"b.DWG", "b.pro", TM_NOT_SUPPORTED, {"TM_NewProject", "TM_DwgIn"}},
    };
    for (const auto& c : cases) {
        Engine::Reset();
        Engine::LogCalls(true);
        CTMProjectFile project(File(c.drawing).c_str(), false, false, false);
        EXPECT_EQ(project.m_projectPath, File(c.project)) << c.drawing;
        EXPECT_EQ(project.m_lastStatus, c.status) << c.drawing;
        std::vector<std::string> exchange;
        for (const auto& call : Engine::Calls())
            if (call.rfind("TM_NewProject", 0) == 0 || call.rfind("TM_Dwg", 0) == 0 || call.rfind("TM_Dgn", 0) == 0 ||
                call.rfind("TM_ReadProject", 0) == 0)
                exchange.push_back(call);
        EXPECT_EQ(exchange, c.calls) << c.drawing;
        EXPECT_EQ(project.m_currentView, 0);
        EXPECT_EQ(project.m_newLayerColour, 14);
    }
    Engine::Reset();
    CTMProjectFile survey(File("Survey.DXF").c_str(), false, false, false);
    EXPECT_EQ(survey.m_lastStatus, 0);
    EXPECT_EQ(survey.FindLayer("FIX") > 0, true) << "the drawing's layer came in";
    EXPECT_EQ(survey.CountPoints("FIX", true, false), 3) << "a point and the polyline's two";
}

TEST_F(ProjectFileTest, ExportsNameTheFileAndTellTheOutcome) {
    CTMProjectFile project(File("exp.pro").c_str(), false, false, false);
    ASSERT_EQ(project.m_lastStatus, 0);
    ASSERT_TRUE(project.AddPoint(1, 2, 3, 0, false, 0));
    struct Case {
        bool isDxf;
        std::string path;  // empty: the project path
        bool quiet;
        std::string written;
        int status;
        std::string text;
    } cases[] = {
        {false, File("out"), false, File("out.dwg"), TM_NOT_SUPPORTED,
         "Could not write DXF file " + File("out.dwg") + "\n(Status 9)"},
        {true, File("OUT.DXF"), false, File("OUT.DXF"), 0, "Successfully exported to DXF File " + File("OUT.DXF")},
        {true, File("Out2"), true, File("Out2.dxf"), 0, "Successfully exported to DXF File " + File("Out2.dxf")},
        {true, "", true, File("exp.pro.dxf"), 0, "Successfully exported to DXF File " + File("exp.pro.dxf")},
    };
    for (const auto& c : cases) {
        shown_.clear();
        EXPECT_EQ(project.ExportDwg(c.isDxf, c.path.empty() ? nullptr : c.path.c_str(), 1, c.quiet), c.status == 0)
            << c.written;
        EXPECT_EQ(project.m_lastStatus, c.status) << c.written;
        EXPECT_EQ(Exists(std::filesystem::path(c.written).filename().string()), c.status == 0) << c.written;
        EXPECT_EQ(project.m_message, c.text);
        ASSERT_EQ(shown_.size(), c.quiet ? 0u : 1u) << c.written;
        if (!c.quiet) {
            EXPECT_EQ(shown_[0].style, MB_OK);
        }
    }
    EXPECT_FALSE(Exists("out.dwg"));
}

TEST_F(ProjectFileTest, DgnExportAndImportStatuses) {
    CTMProjectFile project(File("dgn.pro").c_str(), false, false, false);
    ASSERT_EQ(project.m_lastStatus, 0);
    struct Case {
        const char* what;
        std::function<void()> script;
        int status;
        std::string text;
        unsigned style;
    } cases[] = {
        {"not supported", [] {}, TM_NOT_SUPPORTED, "Could not write DGN file x.dgn\n(Status 9)", MB_OK},
        {"throws", [] { Engine::ForceThrow("TM_DgnOut"); }, -1, "Could not write DGN file x.dgn\n(Status -1)", MB_OK},
        {"success", [] { Engine::ForceStatus("TM_DgnOut", 0); }, 0, "Successfully exported to DGN File x.dgn",
         MB_ICONINFORMATION},
    };
    for (const auto& c : cases) {
        shown_.clear();
        c.script();
        EXPECT_EQ(project.ExportDgn("x.dgn", "", ""), c.status == 0) << c.what;
        EXPECT_EQ(project.m_lastStatus, c.status) << c.what;
        ASSERT_EQ(shown_.size(), 1u) << c.what << ": always shown";
        EXPECT_EQ(shown_[0].text, c.text) << c.what;
        EXPECT_EQ(shown_[0].style, c.style) << c.what;
    }

    // A throwing import after a successful call must not report success.
    ASSERT_EQ(project.GetObjectCount(), 0);
    ASSERT_EQ(project.m_lastStatus, 0);
    Engine::ForceThrow("TM_DgnIn");
    EXPECT_FALSE(project.ImportDgn("x.dgn", "", 1, 0, 1, 0));
    EXPECT_EQ(project.m_lastStatus, -1);
    EXPECT_FALSE(project.ImportDgn("x.dgn", "", 1, 0, 1, 0));
    EXPECT_EQ(project.m_lastStatus, TM_NOT_SUPPORTED);
    Engine::ForceThrow("TM_DwgIn");
    EXPECT_FALSE(project.ImportDwg(true, File("none.dxf")));
    EXPECT_EQ(project.m_lastStatus, -1);
    EXPECT_EQ(shown_.size(), 1u) << "imports show nothing (the one box is the last export's)";
}

TEST_F(ProjectFileTest, ImportDwgAddsToTheOpenProjectInTheCurrentView) {
    CTMProjectFile project(File("imp.pro").c_str(), false, false, false);
    ASSERT_EQ(project.m_lastStatus, 0);
    WriteFile("in.dxf", kPointDxf);
    ASSERT_TRUE(project.SetView(3));
    EXPECT_TRUE(project.ImportDwg(true, File("in.dxf")));
    EXPECT_EQ(project.GetObjectCount(), 4);
    double box[5];
    int valid = 0;
    ASSERT_EQ(TM_GetViewExtents(3, &box[0], &box[1], &box[2], &box[3], &box[4], &valid), TM_OK);
    EXPECT_EQ(valid, 1);
    WriteFile("bad.dxf", "0\nSECTION\n");
    EXPECT_FALSE(project.ImportDwg(true, File("bad.dxf")));
    EXPECT_EQ(project.m_lastStatus, TM_FILE_ERROR);
    EXPECT_EQ(project.GetObjectCount(), 4);
}

}  // namespace
