// The project's records of one kind, by name, for dialog controls.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cad_engine/CadEngine.h"
#include "platform/ui/ComboBoxControl.h"
#include "platform/ui/ListControls.h"
#include "survey_lines/project/TMProjectFile.h"

namespace {

using namespace TMRecordTypes;
constexpr int kEveryRecord = 1000;  // a kind no filter knows

// Combo boxes and list boxes know kinds 0, 1, 2 and -1; list controls 0, 1
// and 2; every other kind lists every record.
int ComboKind(int kind) { return kind >= -1 && kind <= 2 ? kind : kEveryRecord; }
int ListCtrlKind(int kind) { return kind >= 0 && kind <= 2 ? kind : kEveryRecord; }

}  // namespace

// Entry i of names, records and layers describes the same record, because the three vectors are
// cleared together and grow together. Record numbers start at 1, and a number GetRecord refuses is
// passed over, so an entry's position says nothing about its record number.
int CTMProjectFile::CollectItems(int kind, bool unnamed, std::vector<std::string>& names, std::vector<int>& records,
                                 std::vector<int>& layers) {
    names.clear(), records.clear(), layers.clear();
    for (int record = 1; record <= GetObjectCount(); ++record) {
        TMRecordInfo info;
        if (!GetRecord(record, info)) continue;
        bool keep = true;
        switch (kind) {
            case 0: {
                TMPointAttributes a;
                // The comma operator lets setrec decide: a point whose attributes name a SET
                // record is left out, so kind 0 lists free-standing points.
                keep = info.type == kPointType && (GetPointAttributes(record, a), a.setrec == 0);
                break;
            }
            case 1: keep = info.type == kSetType && SegmentsOf(info) == 1; break;
            case 2: keep = info.type == kSetType && SegmentsOf(info) >= 2; break;
            case -1: keep = info.type == kSetType; break;
            // This kind arrives through GetItemList, which passes kind on unchanged; ComboKind and
            // ListCtrlKind turn -3 into kEveryRecord, which takes the default branch.
            case -3: keep = info.type == kSetType && SegmentsOf(info) > 1 && IsClosed(record, false); break;
            default: break;
        }
        if (!keep) continue;
        std::string name = info.name;
        if (name.empty()) {
            if (!unnamed) continue;
            char text[120];
            // snprintf cuts the text at 119 characters plus the terminator, however long the layer
            // name is. Record 7 on layer ROAD reads "noname (layer=ROAD) (rec=   7)".
            std::snprintf(text, sizeof text, "noname (layer=%s) (rec=%4d)", GetLayerName(info.layer).c_str(), record);
            name = text;
        }
        names.push_back(std::move(name));
        records.push_back(record);
        layers.push_back(info.layer);
    }
    return static_cast<int>(names.size());
}

int CTMProjectFile::GetItemList(std::vector<std::string>& names, std::vector<int>& records, int kind, bool unnamed) {
    std::vector<int> layers;
    return CollectItems(kind, unnamed, names, records, layers);
}

int CTMProjectFile::FillItemComboBox(IComboBoxControl& box, int kind, bool unnamed) {
    std::vector<std::string> names;
    std::vector<int> records, layers;
    const int n = CollectItems(ComboKind(kind), unnamed, names, records, layers);
    box.ResetContent();
    for (int i = 0; i < n; ++i) {
        const int item = box.AddString(names[static_cast<std::size_t>(i)]);
        // The record number belongs to the index AddString returned, which need not equal i if the
        // control sorts its entries.
        if (item >= 0) box.SetItemData(item, records[static_cast<std::size_t>(i)]);
    }
    // Kind -1 borrows the label of kind 2. The placeholder gets no record number as item data.
    if (n == 0) box.SetCurSel(box.AddString(" No " + GetItemKindName(kind == -1 ? 2 : kind) + " found"));
    box.Enable(n > 0);
    return n;
}

int CTMProjectFile::FillItemListBox(IListBoxControl& box, int kind, bool unnamed) {
    std::vector<std::string> names;
    std::vector<int> records, layers;
    const int n = CollectItems(ComboKind(kind), unnamed, names, records, layers);
    box.SetRedraw(false);
    box.ResetContent();
    for (int i = 0; i < n; ++i) {
        const int item = box.AddString(names[static_cast<std::size_t>(i)]);
        if (item >= 0) box.SetItemData(item, records[static_cast<std::size_t>(i)]);
    }
    // Counted before the placeholder goes in, so an empty list returns 0 and not 1, and texts the
    // control refused are not counted.
    const int listed = box.GetCount();
    if (listed == 0) box.AddString(" No " + GetItemKindName(kind == -1 ? 2 : kind) + " found");
    box.Enable(listed > 0);
    box.SetRedraw(true);
    return listed;
}

int CTMProjectFile::FillItemListCtrl(IListViewControl& list, int kind, bool layerColumn, bool unnamed) {
    std::vector<std::string> names;
    std::vector<int> records, layers;
    const int n = CollectItems(ListCtrlKind(kind), unnamed, names, records, layers);
    list.SetFullRowSelect(true);
    // Column 1 goes first, since removing column 0 would move it down to index 0.
    list.DeleteColumn(1);
    list.DeleteColumn(0);
    int w = list.GetClientWidth();
    // With a client width of 400 the single column gets 480; with the layer column w becomes 200
    // and the two get 240 and 140.
    if (layerColumn) w /= 2;
    list.InsertColumn(0, GetItemKindName(kind), static_cast<int>(1.2 * w));
    if (layerColumn) list.InsertColumn(1, "Layer", static_cast<int>(0.7 * w));
    list.DeleteAllItems();
    int rows = 0;
    for (int i = 0; i < n; ++i) {
        // The insert position is rows and not i, so a refused row leaves no gap.
        const int row = list.InsertItem(rows, names[static_cast<std::size_t>(i)]);
        if (row < 0) continue;
        ++rows;
        list.SetItemData(row, records[static_cast<std::size_t>(i)]);
        if (layerColumn) list.SetItemText(row, 1, GetLayerName(layers[static_cast<std::size_t>(i)]));
    }
    list.Enable(rows > 0);
    return rows;
}
