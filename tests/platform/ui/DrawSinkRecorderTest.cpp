// The recording draw sink: the calls as text, pens selected and deleted.

#include <gtest/gtest.h>

#include "platform/ui/DrawSinkRecorder.h"

using namespace Orv::Platform;

TEST(DrawSinkRecorderTest, RecordsCallsAndKeepsPens) {
    DrawSinkRecorder sink({1, 2, 30, 40});
    EXPECT_EQ(sink.PaintRect(), (DrawRect{1, 2, 30, 40}));
    const int stock = sink.Selected();
    // The stock pen is number 1, so the first created pen gets 2, and the expected list below
    // relies on both numbers.
    const int pen = sink.CreateSolidPen(0x0000FF, 0);
    EXPECT_NE(pen, stock);
    EXPECT_EQ(sink.ColourOf(pen), 0x0000FFu);
    EXPECT_EQ(sink.SelectPen(pen), stock);
    sink.MoveTo(3, 4);
    sink.LineTo(-5, 6);
    EXPECT_EQ(sink.SelectPen(stock), pen);
    // The stock pen counts as live too, hence two here and one after the delete.
    EXPECT_EQ(sink.LivePens(), 2u);
    sink.DeletePen(pen);
    EXPECT_EQ(sink.LivePens(), 1u);
    // Queries such as PaintRect and ColourOf leave no entry.
    const std::vector<std::string> want = {"pen 2 0000ff 0", "select 2", "move 3 4", "line -5 6", "select 1",
                                           "delete 2"};
    EXPECT_EQ(sink.calls, want);
}
