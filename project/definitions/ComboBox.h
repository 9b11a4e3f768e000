#pragma once
// The drop-down list that the definition lists fill for the editors: the
// platform control's own messages, as far as the fillers use them. Dialog
// code implements it over its toolkit; CRecordingComboBox (ComboBoxRecorder.h)
// records what a filler did.

#include <cstdint>
#include <string>

class IComboBoxControl {
public:
    virtual ~IComboBoxControl() = default;
    // Removes every item (and the selection).
    virtual void ResetContent() = 0;
    // Appends an item; its 0-based index, or -1 when the control refused it.
    virtual int AddString(const std::string& text) = 0;
    // Attaches a number to the item at `index`; false for a bad index.
    virtual bool SetItemData(int index, std::intptr_t data) = 0;
    // Selects the item at `index` (-1: none); the index, or -1 for a bad one.
    virtual int SetCurSel(int index) = 0;
    virtual int GetCount() const = 0;
    // Off while many items are added, on again afterwards.
    virtual void SetRedraw(bool redraw) = 0;
};
