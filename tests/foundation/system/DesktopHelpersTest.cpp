/*
 * Runs the desktop helpers against a platform layer whose display, clipboard, top-level windows
 * and message box handler the tests set themselves. That state is global and outlives a test, so
 * each test arranges what it needs and the fixture resets it afterwards. Without a display layout
 * the screen queries report failure, and without a handler message boxes go to standard error.
 */
#include "foundation/system/DesktopHelpers.h"

#include "foundation/system/SystemInfo.h"
#include "platform/resources/ProductResources.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace P = Orv::Platform;

class DesktopHelpersTest : public ::testing::Test {
protected:
    // Runs after each test, even a failed one. The handler must go because the one set below
    // captures local variables by reference, which are dead once its test returns.
    void TearDown() override {
        P::SetDisplayLayout(std::nullopt);
        P::ClearClipboard();
        P::RemoveTopLevelWindows();
        P::SetMessageBoxHandler({});
    }
    // A primary 1920 x 1080 screen and a 1280 x 1024 one to its right.
    static void TwoMonitors() { P::SetDisplayLayout(P::DisplayLayout{{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}}, {0, 0, 3200, 1080}}); }
};

TEST_F(DesktopHelpersTest, DesktopRectAndMonitorsNeedADisplay) {
    // The non-zero start values show that a failed call resets the rectangle instead of leaving it
    // alone.
    P::Rect rect{1, 2, 3, 4};
    EXPECT_EQ(GetDesktopRect(rect), 0);
    EXPECT_EQ(rect, P::Rect{});
    EXPECT_EQ(IsPointOnMonitor(0, 0), 0);

    TwoMonitors();
    EXPECT_EQ(GetDesktopRect(rect), 1);
    // The desktop rectangle encloses both monitors, so it also covers the strip from y = 1024 to
    // 1080 below the second one, which belongs to no monitor. That is why the point checks below
    // go by monitor.
    EXPECT_EQ(rect, (P::Rect{0, 0, 3200, 1080}));
    EXPECT_EQ(IsPointOnMonitor(P::Point{3199, 1023}), 1);
    EXPECT_EQ(IsPointOnMonitor(3199, 1024), 0) << "below the second monitor";
    EXPECT_EQ(IsPointOnMonitor(3200, 0), 0) << "right edges lie outside";
    EXPECT_EQ(IsPointOnMonitor(-1, 0), 0);
}

TEST_F(DesktopHelpersTest, MoveRectOntoScreen) {
    TwoMonitors();
    struct Case {
        P::Rect in, out;
    };
    // Rectangles that move are fitted to the primary screen, not to the nearest one. For {2000,
    // 1050, 2200, 1250}, right exceeds 1920 by 280 and bottom exceeds 1080 by 170, which gives
    // {1720, 880, 1920, 1080}. The one at -50 moves although part of it is already visible.
    const Case cases[] = {
        {{100, 100, 500, 400}, {100, 100, 500, 400}},          // on the primary screen
        {{2000, 100, 2400, 400}, {2000, 100, 2400, 400}},      // on the second, though past the primary's width
        {{-50, 10, 250, 110}, {0, 10, 300, 110}},              // left of every monitor
        {{3300, 100, 3500, 300}, {1720, 100, 1920, 300}},      // right of every monitor: ends at the primary's width
        {{100, -30, 300, 70}, {100, 0, 300, 100}},             // above
        {{2000, 1050, 2200, 1250}, {1720, 880, 1920, 1080}},   // below the second: both axes move
        {{-100, -100, 0, 0}, {0, 0, 100, 100}},
        {{1900, 1085, 1920, 1100}, {1900, 1065, 1920, 1080}},  // right == width already
    };
    for (const Case& c : cases) {
        P::Rect byReference = c.in;
        MoveRectOntoScreen(byReference);
        EXPECT_EQ(byReference, c.out) << c.in.left << "," << c.in.top;
        P::Rect byPointer = c.in;
        MoveRectOntoScreen(&byPointer);
        EXPECT_EQ(byPointer, c.out) << c.in.left << "," << c.in.top;
        // The rectangle may only be shifted, never resized.
        EXPECT_EQ(byPointer.Width(), c.in.Width());
        EXPECT_EQ(byPointer.Height(), c.in.Height());
    }
}

TEST_F(DesktopHelpersTest, ClipboardRoundTripAndNoText) {
    std::string text = "kept";
    GetTextFromClipboard(text);
    EXPECT_EQ(text, "kept") << "an empty clipboard leaves the string";

    // Line ends, the tab and a byte above 0x7F must come back unchanged.
    CopyTextToClipboard("line 1\r\nline 2\t\xB0");
    GetTextFromClipboard(text);
    EXPECT_EQ(text, "line 1\r\nline 2\t\xB0");

    // The explicit length is needed because the constructor without it would itself stop at the
    // zero.
    CopyTextToClipboard(std::string("ab\0cd", 5));
    GetTextFromClipboard(text);
    EXPECT_EQ(text, "ab") << "up to the first zero";

    P::ClearClipboard();
    GetTextFromClipboard(text);
    EXPECT_EQ(text, "ab");
}

// The double asks for more boxes while its first box is open, as a timer would.
TEST_F(DesktopHelpersTest, ShowMessageOnceWithAReentrantBox) {
    std::vector<std::string> boxes;
    std::vector<std::string> captions;
    // The value -1 tells a nested call that was never made from one that returned 0.
    int sameWhileOpen = -1, second = -1, firstAgain = -1;
    P::SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned style) {
        boxes.push_back(text);
        captions.push_back(caption);
        // Only the first box makes nested calls; without this check each box would open more,
        // without end. The same text is refused while its box is open, but a different text gets
        // through.
        if (boxes.size() == 1) {
            sameWhileOpen = ShowMessageOnce("first", P::MB_OK);
            second = ShowMessageOnce("second", P::MB_YESNO);
            // The second box emptied the remembered text when it closed.
            firstAgain = ShowMessageOnce("first", P::MB_OK);
        }
        // The mask strips the icon bits, so MB_OK with a warning icon still answers IDOK.
        return (style & P::MB_TYPEMASK) == P::MB_YESNO ? P::IDYES : P::IDOK;
    });
    EXPECT_EQ(ShowMessageOnce("first", P::MB_OK | P::MB_ICONWARNING), P::IDOK);
    EXPECT_EQ(sameWhileOpen, 0);
    EXPECT_EQ(second, P::IDYES);
    EXPECT_EQ(firstAgain, P::IDOK);
    EXPECT_EQ(boxes, (std::vector<std::string>{"first", "second", "first"}));
    EXPECT_EQ(captions.front(), GetExeFileName());

    EXPECT_EQ(ShowMessageOnce("", P::MB_OK), 0);
    EXPECT_EQ(boxes.size(), 3u) << "an empty text shows nothing";
    EXPECT_EQ(ShowMessageOnce("first", P::MB_OK), P::IDOK) << "closed boxes are forgotten";

    // This overload takes a resource id and shows the string loaded for it.
    EXPECT_EQ(ShowMessageOnce(20000u, P::MB_OK), P::IDOK);
    EXPECT_EQ(boxes.back(), P::LoadResourceString(20000));
}

TEST_F(DesktopHelpersTest, StandardErrorBoxAnswersWithTheDefaultButton) {
    // No handler is set here, so the boxes write to standard error; capturing has to start before
    // the first one.
    testing::internal::CaptureStderr();
    EXPECT_EQ(P::ShowMessageBox("text", "Caption", P::MB_YESNO | P::MB_ICONQUESTION), P::IDYES);
    EXPECT_EQ(P::ShowMessageBox("t2", "C2", P::MB_OK), P::IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: text\nC2: t2\n");
}

TEST_F(DesktopHelpersTest, ActivateWindowOfClass) {
    EXPECT_EQ(ActivateWindowOfClass("OrvSurveyMain", true), 0);
    EXPECT_EQ(P::ForegroundWindow(), 0);

    // A window of another class comes first, so the search has to get past it.
    P::RegisterTopLevelWindow("OtherClass");
    const int window = P::RegisterTopLevelWindow("OrvSurveyMain", true);
    // Class names match regardless of case. With false the window is only found: it stays
    // minimised and does not come to the foreground.
    EXPECT_EQ(ActivateWindowOfClass("orvsurveymain", false), 1);
    EXPECT_TRUE(P::GetWindowState(window)->minimised);
    EXPECT_EQ(P::ForegroundWindow(), 0);

    EXPECT_EQ(ActivateWindowOfClass("OrvSurveyMain", true), 1);
    EXPECT_FALSE(P::GetWindowState(window)->minimised);
    EXPECT_EQ(P::ForegroundWindow(), window);
    // The start of a class name is not enough; the whole name must match.
    EXPECT_EQ(ActivateWindowOfClass("OrvSurvey", true), 0);
}

}  // namespace
