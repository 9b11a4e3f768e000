#pragma once
// An IComboBoxControl that keeps its items in memory and records every call
// in order, for the tests of the fillers.

#include "platform/ui/ComboBoxControl.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CRecordingComboBox : public IComboBoxControl {
public:
    struct Item {
        std::string text;
        std::intptr_t data = 0;
    };

    void ResetContent() override {
        calls.push_back("ResetContent");
        items.clear();
        selection = -1;
    }
    int AddString(const std::string& text) override {
        calls.push_back("AddString " + text);
        if (refuseAdds) return -1;
        items.push_back(Item{text, 0});
        return static_cast<int>(items.size()) - 1;
    }
    bool SetItemData(int index, std::intptr_t data) override {
        calls.push_back("SetItemData " + std::to_string(index) + " " + std::to_string(data));
        if (!Valid(index)) return false;
        items[static_cast<std::size_t>(index)].data = data;
        return true;
    }
    int SetCurSel(int index) override {
        calls.push_back("SetCurSel " + std::to_string(index));
        if (index != -1 && !Valid(index)) return -1;
        selection = index;
        return index;
    }
    int GetCurSel() const override { return selection; }
    int GetCount() const override { return static_cast<int>(items.size()); }
    std::intptr_t GetItemData(int index) const override {
        return Valid(index) ? items[static_cast<std::size_t>(index)].data : -1;
    }
    int InsertString(int index, const std::string& text) override {
        calls.push_back("InsertString " + std::to_string(index) + " " + text);
        if (refuseAdds || index < -1 || index > GetCount()) return -1;
        if (index == -1) index = GetCount();
        items.insert(items.begin() + index, Item{text, 0});
        if (selection >= index) ++selection;
        return index;
    }
    int DeleteString(int index) override {
        calls.push_back("DeleteString " + std::to_string(index));
        if (!Valid(index)) return -1;
        items.erase(items.begin() + index);
        if (selection == index)
            selection = -1;
        else if (selection > index)
            --selection;
        return GetCount();
    }
    void SetRedraw(bool redraw) override {
        calls.push_back(redraw ? "SetRedraw on" : "SetRedraw off");
        redrawOn = redraw;
    }
    void Enable(bool enable) override {
        calls.push_back(enable ? "Enable on" : "Enable off");
        enabled = enable;
    }

    std::vector<Item> items;
    std::vector<std::string> calls;
    int selection = -1;
    bool redrawOn = true;
    bool enabled = true;
    bool refuseAdds = false;  // makes AddString fail, as a full control does

private:
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(items.size()); }
};
