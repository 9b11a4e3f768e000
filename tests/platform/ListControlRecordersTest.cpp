// The recording list controls stand in for dialog controls in the fillers'
// tests, so they must refuse what a real control refuses: bad indices,
// columns that do not exist, adds to a full control.
#include "platform/ui/ComboBoxRecorder.h"
#include "platform/ui/ListControlRecorders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ListControlRecorders, ComboBoxSelectionAndRefusals) {
    CRecordingComboBox box;
    EXPECT_EQ(box.AddString("a"), 0);
    EXPECT_EQ(box.AddString("b"), 1);
    struct Case {
        int index;
        int answer;
        int selection;
    };
    // A bad index leaves the selection as it was; -1 clears it.
    for (const Case& c : std::vector<Case>{{1, 1, 1}, {2, -1, 1}, {-2, -1, 1}, {-1, -1, -1}, {0, 0, 0}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(box.SetCurSel(c.index), c.answer);
        EXPECT_EQ(box.selection, c.selection);
    }
    EXPECT_TRUE(box.SetItemData(1, 42));
    EXPECT_FALSE(box.SetItemData(2, 7));
    EXPECT_EQ(box.items[1].data, 42);

    box.refuseAdds = true;
    EXPECT_EQ(box.AddString("c"), -1);
    EXPECT_EQ(box.GetCount(), 2);

    box.ResetContent();  // removes the selection too
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_EQ(box.selection, -1);
    box.SetRedraw(false);
    box.Enable(false);
    EXPECT_FALSE(box.redrawOn);
    EXPECT_FALSE(box.enabled);
    EXPECT_EQ(box.calls.back(), "Enable off");
}

TEST(ListControlRecorders, ListBoxKeepsDataPerEntryAndRefusesBadIndices) {
    CRecordingListBox list;
    EXPECT_EQ(list.AddString("x"), 0);
    EXPECT_EQ(list.AddString("y"), 1);
    EXPECT_TRUE(list.SetItemData(0, 5));
    EXPECT_FALSE(list.SetItemData(-1, 5));
    EXPECT_FALSE(list.SetItemData(2, 5));
    EXPECT_EQ(list.items[0].data, 5);
    EXPECT_EQ(list.items[1].data, 0);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.calls, (std::vector<std::string>{"AddString x", "AddString y", "SetItemData 0 5",
                                                     "SetItemData -1 5", "SetItemData 2 5", "ResetContent"}));
}

TEST(ListControlRecorders, ListViewColumnsRowsAndTheirBounds) {
    CRecordingListView view;
    EXPECT_EQ(view.InsertColumn(0, "Name", 100), 0);
    EXPECT_EQ(view.InsertColumn(2, "Gap", 10), -1);  // no column 1 yet
    EXPECT_EQ(view.InsertColumn(1, "Kind", 60), 1);
    EXPECT_EQ(view.InsertColumn(0, "Id", 30), 0);  // inserted ahead of the others
    ASSERT_EQ(view.columns.size(), 3u);
    EXPECT_EQ(view.columns[0].heading, "Id");
    EXPECT_EQ(view.columns[2].heading, "Kind");

    EXPECT_EQ(view.InsertItem(0, "first"), 0);
    EXPECT_EQ(view.InsertItem(9, "last"), 1);  // past the end: appended
    EXPECT_EQ(view.InsertItem(0, "top"), 0);
    ASSERT_EQ(view.GetItemCount(), 3);
    EXPECT_EQ(view.rows[1].texts[0], "first");

    struct Case {
        int row, column;
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{0, 1, true}, {2, 2, true}, {3, 0, false}, {-1, 0, false},
                                          {0, 3, false}, {0, -1, false}}) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(view.SetItemText(c.row, c.column, "t"), c.ok);
    }
    EXPECT_EQ(view.rows[2].texts.size(), 3u);  // grown to the column written
    EXPECT_TRUE(view.SetItemData(2, 9));
    EXPECT_FALSE(view.SetItemData(3, 9));

    view.DeleteAllItems();  // the columns stay
    EXPECT_EQ(view.GetItemCount(), 0);
    EXPECT_EQ(view.columns.size(), 3u);
}

}  // namespace
