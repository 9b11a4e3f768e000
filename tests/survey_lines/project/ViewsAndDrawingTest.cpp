// Views, drawing through the graphic callbacks into a recording sink, the
// colour table from "tmodwin.ini", display, grid and undo settings, and the
// module helpers.

#include <cmath>
#include <stdexcept>

#include "platform/ui/DrawSinkRecorder.h"
#include "tests/survey_lines/project/ProjectFileFixture.h"

namespace {

using namespace Orv::Platform;
using OrvTest::ProjectFileTest;

class DrawingTest : public ProjectFileTest {
protected:
    void SetUp() override {
        ProjectFileTest::SetUp();
        ResetColorTable();
        project_ = std::make_unique<CTMProjectFile>(File("draw.pro").c_str(), false, false, false);
        ASSERT_EQ(project_->m_lastStatus, 0);
    }
    void TearDown() override {
        project_.reset();
        ResetColorTable();
        ProjectFileTest::TearDown();
    }
    static int Point(double x, double y, int colour = 0) {
        int n = 0, record = 0;
        EXPECT_EQ(TM_NewPtRec(x, y, 0, 0, 0, 0, &n, &record), TM_OK);
        EXPECT_EQ(TM_SetRecInfo(record, 1, colour), TM_OK);
        return n;
    }
    void Window(double x1, double y1, double x2, double y2) {
        project_->SetViewWindow(x1, y1, x2, y2);
        project_->m_viewData.extentsValid = 1;
        project_->m_viewData.aspect = 1;
        // A pixel size keeps the window (without one the draw takes the extents).
        project_->m_viewData.pixelWidth = project_->m_viewData.pixelHeight = 1;
    }
    // The draw calls after the black pen of the draw, without pen handling.
    static std::vector<std::string> Strokes(const DrawSinkRecorder& sink) {
        std::vector<std::string> out;
        for (const auto& c : sink.calls)
            if (c.rfind("move", 0) == 0 || c.rfind("line", 0) == 0) out.push_back(c);
        return out;
    }
    std::unique_ptr<CTMProjectFile> project_;
};

TEST_F(DrawingTest, PenColoursComeFromTheTableWith16BitIndicesCutAt63) {
    struct Case {
        int index;
        std::uint32_t colour;
    } cases[] = {{5, 0xAA00AA}, {70, GetTableColor(63)}, {65536 + 5, 0xAA00AA}, {-1, GetTableColor(63)}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetTableColor(c.index), c.colour) << c.index;
        Orv::Platform::CadEngine::Testing::Reset();
        project_.reset();
        project_ = std::make_unique<CTMProjectFile>(File("pens.pro").c_str(), false, false, false);
        Point(1, 1, c.index);
        Window(0, 0, 10, 10);
        DrawSinkRecorder sink({0, 0, 10, 10});
        ASSERT_TRUE(project_->DrawView(sink, nullptr, false)) << c.index;
        // black pen, then the record's pen
        ASSERT_GE(sink.calls.size(), 3u);
        EXPECT_EQ(sink.calls[0], "pen 2 000000 0");
        char want[32];
        std::snprintf(want, sizeof want, "pen 3 %06x 0", c.colour);
        EXPECT_EQ(sink.calls[2], want) << c.index;
        EXPECT_EQ(sink.Selected(), 1) << "the pen from before the draw is selected back";
        EXPECT_EQ(sink.LivePens(), 1u) << "every pen of the draw is deleted";
    }
    EXPECT_EQ(EgaColor(-3), 0u);
    EXPECT_EQ(EgaColor(12), 0x5555FFu);
    EXPECT_EQ(EgaColor(17), 0xAA0000u);
}

TEST_F(DrawingTest, PointStyleChoosesDotsOrCrosses) {
    struct Case {
        int set;
        int stored;
        std::vector<std::string> strokes;
    } cases[] = {
        {7, 3, {"move 4 5", "line 7 5", "move 5 4", "line 5 7"}},
        {2, 2, {"move 4 5", "line 7 5", "move 5 4", "line 5 7"}},
        {1, 1, {"move 5 5", "line 6 5"}},
        {-4, 1, {"move 5 5", "line 6 5"}},
    };
    Point(5, 5);
    for (const auto& c : cases) {
        ASSERT_TRUE(project_->SetPointStyle(c.set)) << c.set;
        EXPECT_EQ(project_->GetPointStyle(), c.stored) << c.set;
        Window(0, 0, 10, 10);
        DrawSinkRecorder sink({0, 0, 10, 10});
        ASSERT_TRUE(project_->DrawView(sink, nullptr, false));
        EXPECT_EQ(Strokes(sink), c.strokes) << c.set;
    }
    Orv::Platform::CadEngine::Testing::ForceStatus("TM_GetDisplaySettings", 6);
    EXPECT_EQ(project_->GetPointStyle(), 1) << "an unreadable setting reads as 1";
}

TEST_F(DrawingTest, CallbacksDoNothingOutsideADraw) {
    SetPenColor(3);
    MoveToPixel(1, 1);
    DrawPointCross(2, 2);
    DrawSinkRecorder sink({0, 0, 10, 10});
    EXPECT_FALSE(project_->DrawView(sink, nullptr, false)) << "an empty project has no valid extents";
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(DrawingTest, ViewWindowArithmetic) {
    double* w = project_->m_viewData.worldRect;
    project_->SetViewWindow(4, 3, 2, 1);
    EXPECT_EQ(std::vector<double>(w, w + 4), (std::vector<double>{2, 1, 4, 3}));
    project_->ComputeViewExtents(1.5);  // 2 wide counts as 5
    EXPECT_DOUBLE_EQ(w[2] - w[0], 7.5);
    EXPECT_DOUBLE_EQ((w[0] + w[2]) / 2, 3);
    EXPECT_DOUBLE_EQ((w[1] + w[3]) / 2, 2);
    project_->SetViewWindow(0, 0, 100, 20);
    project_->ComputeViewExtents(2);
    EXPECT_EQ(std::vector<double>(w, w + 4), (std::vector<double>{-50, -10, 150, 30}));

    struct Pan {
        int direction;
        std::vector<double> window;
    } pans[] = {{0, {0, 5, 100, 25}}, {1, {0, -5, 100, 15}}, {2, {-25, 0, 75, 20}}, {3, {25, 0, 125, 20}},
                {4, {0, 0, 100, 20}}};
    for (const auto& p : pans) {
        project_->SetViewWindow(0, 0, 100, 20);
        project_->PanView(p.direction, 0.25);
        EXPECT_EQ(std::vector<double>(w, w + 4), p.window) << p.direction;
    }
    project_->CenterView(0, 0);
    EXPECT_EQ(std::vector<double>(w, w + 4), (std::vector<double>{-50, -10, 50, 10}));
    EXPECT_DOUBLE_EQ(project_->GetViewAspect(), 5);
    EXPECT_FALSE(project_->PopView()) << "an empty stack";
    EXPECT_EQ(std::vector<double>(w, w + 4), (std::vector<double>{-50, -10, 50, 10})) << "the window is kept";
    project_->PushView();
    project_->SetViewWindow(1, 1, 1, 1);
    EXPECT_EQ(project_->GetViewAspect(), 0);
    EXPECT_TRUE(project_->PopView());
    EXPECT_EQ(std::vector<double>(w, w + 4), (std::vector<double>{-50, -10, 50, 10}));
    EXPECT_FALSE(project_->PopView());
}

TEST_F(DrawingTest, ExtentsOfTheViewAreMadeSquareAndWidened) {
    Point(0, 0);
    Point(100, 50);
    project_->ComputeViewExtents(0);
    const double* w = project_->m_viewData.worldRect;
    EXPECT_EQ(std::vector<double>(w, w + 4), (std::vector<double>{-10, -35, 110, 85}));
    EXPECT_EQ(project_->m_viewData.extentsValid, 1);
}

TEST_F(DrawingTest, PixelAndWorldAreInversePairs) {
    double x = -1, y = -1;
    int px = -1, py = -1;
    project_->SetViewWindow(10, 20, 110, 70);
    project_->PixelToWorld(5, 5, x, y);
    project_->WorldToPixel(50, 50, px, py);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0.0, 0.0)) << "no pixel size";
    EXPECT_EQ(std::make_pair(px, py), std::make_pair(0, 0));
    project_->m_viewData.pixelWidth = 200;
    project_->m_viewData.pixelHeight = 100;
    for (const auto& [qx, qy] : std::vector<std::pair<int, int>>{{0, 0}, {200, 100}, {37, 81}, {150, 2}}) {
        project_->PixelToWorld(qx, qy, x, y);
        project_->WorldToPixel(x, y, px, py);
        EXPECT_EQ(std::make_pair(px, py), std::make_pair(qx, qy)) << x << " " << y;
    }
    project_->PixelToWorld(0, 0, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10.0, 70.0)) << "pixel 0, 0 is the top left";
    project_->WorldToPixel(10.9, 69.9, px, py);
    EXPECT_EQ(std::make_pair(px, py), std::make_pair(1, 0)) << "truncated";
    project_->SetViewWindow(10, 20, 10, 70);
    project_->WorldToPixel(50, 50, px, py);
    EXPECT_EQ(std::make_pair(px, py), std::make_pair(0, 0)) << "a window of no width";
}

TEST_F(DrawingTest, KeepAspectFitsThePixelSize) {
    Point(0, 0);
    Point(100, 50);
    struct Case {
        DrawRect rect;
        bool keep;
        int width, height;
    } cases[] = {
        {{0, 0, 300, 200}, false, 300, 200},
        {{0, 0, 300, 200}, true, 200, 200},
        {{10, 10, 110, 310}, true, 100, 100},
        {{10, 10, 110, 310}, false, 100, 300},
    };
    for (const auto& c : cases) {
        project_->m_viewData = TMViewData{};
        DrawSinkRecorder sink;
        ASSERT_TRUE(project_->DrawView(sink, &c.rect, c.keep));
        EXPECT_EQ(project_->m_viewData.pixelWidth, c.width) << c.rect.right << c.keep;
        EXPECT_EQ(project_->m_viewData.pixelHeight, c.height) << c.rect.right << c.keep;
        EXPECT_FALSE(project_->IsViewSizeUnset());
    }
}

TEST_F(DrawingTest, DrawnRecordsLieAtThePixelsOfTheWindow) {
    const double xs[] = {3, 41.5, 88}, ys[] = {7, 62.25, 19};
    int numbers[3];
    for (int i = 0; i < 3; ++i) numbers[i] = Point(xs[i], ys[i], 2);
    int set = 0;
    ASSERT_EQ(TM_NewSetRec(0, 0, 3, numbers, &set), TM_OK);
    ASSERT_EQ(TM_SetRecInfo(set, 1, 4), TM_OK);
    ASSERT_TRUE(project_->SetPointStyle(1));
    Window(-10, -5, 110, 75);
    DrawSinkRecorder sink({0, 0, 300, 200});
    ASSERT_TRUE(project_->DrawView(sink, nullptr, false));
    auto pixel = [&](double x, double y) {
        const int px = static_cast<int>(std::floor((x + 10) * (300.0 / 120)));
        const int py = static_cast<int>(std::floor((y - 75) * (200.0 / -80)));
        return std::make_pair(px, py);
    };
    std::vector<std::string> want;
    auto add = [&](const char* what, std::pair<int, int> p) {
        want.push_back(std::string(what) + " " + std::to_string(p.first) + " " + std::to_string(p.second));
    };
    for (int i = 0; i < 3; ++i) {
        const auto p = pixel(xs[i], ys[i]);
        add("move", p);
        add("line", {p.first + 1, p.second});
    }
    for (int i = 0; i < 3; ++i) add(i == 0 ? "move" : "line", pixel(xs[i], ys[i]));
    EXPECT_EQ(Strokes(sink), want);
    EXPECT_NE(std::find(sink.calls.begin(), sink.calls.end(), "pen 6 0000aa 0"), sink.calls.end())
        << "the SET's pen, colour 4";
    const auto view = Orv::Platform::CadEngine::Testing::StoredView();
    EXPECT_EQ(std::vector<int>(view.clip, view.clip + 4), (std::vector<int>{-1, -1, 301, 201}));
    EXPECT_EQ(std::vector<double>(view.world, view.world + 4), (std::vector<double>{-10, 75, 110, -5}));

    DrawSinkRecorder fixed({0, 0, 300, 200});
    ASSERT_TRUE(project_->DrawViewFixed(fixed, nullptr, false, 2));
    const auto after = Orv::Platform::CadEngine::Testing::StoredView();
    EXPECT_EQ(std::vector<int>(after.viewport, after.viewport + 4), (std::vector<int>{10, -5, -110, 75}));
    EXPECT_EQ(std::vector<double>(after.world, after.world + 4), (std::vector<double>{6, 8, 0, 0}));
    EXPECT_EQ(fixed.LivePens(), 1u);
}

TEST_F(DrawingTest, GridAndUndo) {
    double reals[4] = {1, 2, 3, 4};
    ASSERT_EQ(TM_SetGridSettings(0, reals, 0, 0, 0), TM_OK);
    EXPECT_EQ(project_->SetGridSettings(true, 10, 20, 5, 6), 0);
    bool on = false;
    double r1 = 0, r2 = 0;
    int i1 = 0, i2 = 0;
    ASSERT_TRUE(project_->GetGridSettings(on, r1, r2, i1, i2));
    EXPECT_TRUE(on);
    EXPECT_EQ(std::vector<double>({r1, r2}), (std::vector<double>{10, 20}));
    EXPECT_EQ(std::make_pair(i1, i2), std::make_pair(5, 6));
    int flag = 0, a = 0, b = 0;
    ASSERT_EQ(TM_GetGridSettings(0, reals, &flag, &a, &b), TM_OK);
    EXPECT_EQ(std::vector<double>(reals + 2, reals + 4), (std::vector<double>{3, 4})) << "reals 3 and 4 kept";

    EXPECT_EQ(project_->UndoInit(5), 0);
    EXPECT_EQ(project_->SetUndoPoint(), 0);
    EXPECT_EQ(project_->m_undoAvailable, 1);
    Point(1, 1);
    EXPECT_EQ(project_->SetUndoPoint(), 0);
    Point(2, 2);
    EXPECT_TRUE(project_->Undo()) << "one snapshot is left";
    EXPECT_EQ(project_->GetObjectCount(), 1);
    EXPECT_FALSE(project_->Undo());
    EXPECT_EQ(project_->GetObjectCount(), 0);
    EXPECT_EQ(project_->m_undoAvailable, 0);
    EXPECT_FALSE(project_->Undo()) << "nothing left to undo";
}

// ---------------------------------------------------------------- the colour table

std::string Palette(int m, const std::string& entries) {
    return "[Palettes]\nCurrentPalette=P\n[Palette.P]\nPaletteSize=" + std::to_string(m) + "\n" + entries;
}
std::string Map(long long n, const std::string& entries) {
    return "[Colormaps]\nCurrentColormap=M\n[Colormap.M]\nColormapSize=" + std::to_string(n) + "\n" + entries;
}
// Palette entries j = "j 2j 0" for j < m (entry 0: three zeros).
std::string Ramp(int m) {
    std::string s;
    for (int j = 0; j < m; ++j) s += std::to_string(j) + "=" + std::to_string(j) + "  " + std::to_string(2 * j) + " 0\n";
    return s;
}
std::string Identity(int n, int modulo) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::to_string(i) + "=" + std::to_string((i * 7) % modulo) + "\n";
    return s;
}
std::uint32_t RampColour(int j) { return j == 0 ? 0xFFFFFFu : static_cast<std::uint32_t>(j | (2 * j & 0xFF) << 8); }

TEST_F(DrawingTest, ColourTableLoadsFromTheSettingsFile) {
    // A map of 16 over a palette of 64: entry j takes map[j mod 16].
    WriteFile("tmodwin.ini", Map(16, Identity(16, 64)) + Palette(64, Ramp(64)));
    LoadColorTable();
    for (int j : {0, 1, 15, 16, 17, 63}) EXPECT_EQ(GetTableColor(j), RampColour((j % 16) * 7 % 64)) << j;
    const auto loaded = [] {
        std::vector<std::uint32_t> t;
        for (int j = 0; j < 64; ++j) t.push_back(GetTableColor(j));
        return t;
    }();

    // A map claiming 2^31 entries loads at once, with the same table as 64.
    ResetColorTable();
    WriteFile("tmodwin.ini", Map(2147483648LL - 1, Identity(64, 64)) + Palette(64, Ramp(64)));
    LoadColorTable();
    std::vector<std::uint32_t> wide;
    for (int j = 0; j < 64; ++j) wide.push_back(GetTableColor(j));
    ResetColorTable();
    WriteFile("tmodwin.ini", Map(64, Identity(64, 64)) + Palette(64, Ramp(64)));
    LoadColorTable();
    for (int j = 0; j < 64; ++j) EXPECT_EQ(GetTableColor(j), wide[j]) << j;
    EXPECT_NE(loaded, wide);

    ResetColorTable();
    WriteFile("tmodwin.ini", Map(2, "0=1\n1=0\n") + Palette(2, "0=0 0 0\n1=255 128 0\n"));
    LoadColorTable();
    EXPECT_EQ(GetTableColor(0), 0x000080FFu);
    EXPECT_EQ(GetTableColor(1), 0xFFFFFFu) << "three zeros are white";
    EXPECT_EQ(GetTableColor(2), EgaColor(2)) << "entries past the palette stay";
}

TEST_F(DrawingTest, ColourTableFailures) {
    const std::vector<std::uint32_t> ega = [] {
        std::vector<std::uint32_t> t;
        for (int j = 0; j < 64; ++j) t.push_back(GetTableColor(j));
        return t;
    }();
    auto table = [] {
        std::vector<std::uint32_t> t;
        for (int j = 0; j < 64; ++j) t.push_back(GetTableColor(j));
        return t;
    };
    struct Case {
        const char* what;
        std::string ini;
    } unchanged[] = {
        {"no file", ""},
        {"empty map", Map(0, "") + Palette(4, Ramp(4))},
        {"negative map size", Map(-3, "") + Palette(4, Ramp(4))},
        {"unreadable map size", Map(0, "").replace(Map(0, "").find("=0"), 2, "=0x10") + Palette(4, Ramp(4))},
        {"empty palette", Map(2, "0=0\n1=1\n") + Palette(0, "")},
        {"no palette", Map(2, "0=0\n1=1\n")},
    };
    for (const auto& c : unchanged) {
        std::filesystem::remove(File("tmodwin.ini"));
        if (!c.ini.empty()) WriteFile("tmodwin.ini", c.ini);
        ResetColorTable();
        EXPECT_NO_THROW(LoadColorTable()) << c.what;
        EXPECT_EQ(table(), ega) << c.what;
    }
    // A map value outside the palette ends the load; the entries before stay.
    WriteFile("tmodwin.ini", Map(4, "0=1\n1=2\n2=9\n3=0\n") + Palette(4, Ramp(4)));
    ResetColorTable();
    EXPECT_THROW(LoadColorTable(), std::invalid_argument);
    EXPECT_EQ(GetTableColor(0), RampColour(1));
    EXPECT_EQ(GetTableColor(1), RampColour(2));
    EXPECT_EQ(GetTableColor(2), ega[2]);
    for (const char* entries : {"0=1 1\n1=1 1 1\n", "0=0x10 1 1\n1=1 1 1\n", "0=1 nan 1\n1=1 1 1\n"}) {
        WriteFile("tmodwin.ini", Map(2, "0=0\n1=1\n") + Palette(2, entries));
        ResetColorTable();
        EXPECT_THROW(LoadColorTable(), std::invalid_argument) << entries;
        EXPECT_EQ(table(), ega) << entries;
    }
}

TEST_F(DrawingTest, ModuleHelpers) {
    WriteFile("tmodwin.ini", "[Colormaps]\nCurrentColormap=Night\n");
    std::string value;
    EXPECT_TRUE(ReadIniValue("colormaps", "CURRENTCOLORMAP", value, ""));
    EXPECT_EQ(value, "Night");
    EXPECT_TRUE(ReadIniValue("Colormaps", "Missing", value, "dflt"));
    EXPECT_EQ(value, "dflt");
    EXPECT_FALSE(ReadIniValue("Colormaps", "Missing", value, ""));

    std::string folder;
    GetModuleFolder(folder, true, true);
    EXPECT_EQ(folder, folder_.Path().string() + "/");
    GetModuleFolder(folder, true, false);
    EXPECT_EQ(folder, folder_.Path().string());
    GetModuleFolder(folder, false, false);
    EXPECT_EQ(folder.rfind(folder_.Path().string() + "/", 0), 0u);
    EXPECT_GT(folder.size(), folder_.Path().string().size() + 1) << "the program file's name follows";

    EXPECT_TRUE(ConfirmLineDatabaseSize(File("none.adf")));
    WriteFile("small.adf", std::string(100, 'x'));
    WriteFile("big.adf", "");
    std::filesystem::resize_file(File("big.adf"), 2621441);
    WriteFile("limit.adf", "");
    std::filesystem::resize_file(File("limit.adf"), 2621440);
    shown_.clear();
    EXPECT_TRUE(ConfirmLineDatabaseSize(File("small.adf")));
    EXPECT_TRUE(ConfirmLineDatabaseSize(File("limit.adf")));
    EXPECT_TRUE(shown_.empty());
    EXPECT_FALSE(ConfirmLineDatabaseSize(File("big.adf"))) << "Cancel is the default";
    answers_.push_back(IDOK);
    EXPECT_TRUE(ConfirmLineDatabaseSize(File("big.adf")));
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0].text, "The filesize of the selected linedatabase file " + File("big.adf") +
                                  "\nis larger than the recommended maximum filesize (2.5 MB)\nSelect OK if you "
                                  "want to continue...");
    EXPECT_EQ(shown_[0].style, MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING);
}

}  // namespace
