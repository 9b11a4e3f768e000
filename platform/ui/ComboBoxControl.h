#pragma once
// The drop-down list that list fillers (definition lists, project layers)
// fill for the editors: the platform stand-in's entries plus the selection,
// the count, the redraw switch and enabling. Dialog code implements it over its
// toolkit; CRecordingComboBox (ComboBoxRecorder.h) records what a filler did.

#include "platform/ui/ComboBox.h"

#include <cstdint>
#include <string>

class IComboBoxControl : public Orv::Platform::IComboBox {
public:
    // ResetContent removes the selection too; AddString gives the new
    // item's 0-based index, or -1 when the control refused it.

    // Selects the item at `index` (-1: none); the index, or -1 for a bad one.
    virtual int SetCurSel(int index) = 0;
    // The selected item's index, -1 when none is.
    virtual int GetCurSel() const = 0;
    virtual int GetCount() const = 0;
    // The number attached to the item at `index`; -1 for a bad index.
    virtual std::intptr_t GetItemData(int index) const = 0;
    // Puts an item before the one at `index` (-1: at the end); its index, or
    // -1 when the control refused it or the index is bad.
    virtual int InsertString(int index, const std::string& text) = 0;
    // Removes the item at `index`; the items left, or -1 for a bad index. A
    // selection moves with its item and is lost with it.
    virtual int DeleteString(int index) = 0;
    // Off while many items are added, on again afterwards.
    virtual void SetRedraw(bool redraw) = 0;
    // Greys the control out or back; a control that cannot ignores it.
    virtual void Enable(bool enabled) {}
};
