// The recording message box: what it records, how it answers, and that the
// box before it comes back.

#include <gtest/gtest.h>

#include "platform/ui/MessageBoxRecorder.h"

using namespace Orv::Platform;

TEST(MessageBoxRecorderTest, RecordsEveryBoxAndAnswersScriptedThenDefaultButtons) {
    // Made first, so it is the box that must take over again once the inner recorder is destroyed.
    MessageBoxRecorder outer;
    {
        MessageBoxRecorder recorder;
        // One scripted answer for many boxes: the first case uses it up, and the second, with the
        // same style, already gets the default button IDOK.
        recorder.answers = {IDCANCEL};
        struct Case {
            unsigned style;
            int answer;
        };
        const Case cases[] = {
            {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL},  // scripted
            {MB_OKCANCEL | MB_ICONWARNING, IDOK},
            {MB_OK, IDOK},
            {MB_ICONERROR, IDOK},
            {MB_YESNO | MB_ICONQUESTION, IDYES},
            {MB_RETRYCANCEL, IDRETRY},
            {MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING, IDCANCEL},
            {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
            {MB_OK | MB_DEFBUTTON2, IDOK},  // no second button: the first
        };
        for (const auto& c : cases) EXPECT_EQ(ShowMessageBox("text", "caption", c.style), c.answer) << c.style;
        // One record per call, nine here, in the order of the calls; the scripted box is recorded
        // like the others.
        ASSERT_EQ(recorder.boxes.size(), std::size(cases));
        EXPECT_EQ(recorder.boxes[0].text, "text");
        EXPECT_EQ(recorder.boxes[0].caption, "caption");
        EXPECT_EQ(recorder.boxes[0].style, MB_OKCANCEL | MB_ICONWARNING);
        // While the inner recorder is in place, nothing may reach the outer one.
        EXPECT_TRUE(outer.boxes.empty());
    }
    EXPECT_EQ(ShowMessageBox("after", "", MB_OK), IDOK);
    ASSERT_EQ(outer.boxes.size(), 1u) << "the box before comes back";
    EXPECT_EQ(outer.boxes[0].text, "after");
}
