#pragma once
// The drop-down list that list fillers (definition lists, project layers)
// fill for the editors: the platform stand-in's entries plus the selection,
// the count, the redraw switch and enabling. Dialog code implements it over its
// toolkit; CRecordingComboBox (ComboBoxRecorder.h) records what a filler did.

#include "platform/ui/ComboBox.h"

class IComboBoxControl : public Orv::Platform::IComboBox {
public:
    // ResetContent removes the selection too; AddString gives the new
    // item's 0-based index, or -1 when the control refused it.

    // Selects the item at `index` (-1: none); the index, or -1 for a bad one.
    virtual int SetCurSel(int index) = 0;
    virtual int GetCount() const = 0;
    // Off while many items are added, on again afterwards.
    virtual void SetRedraw(bool redraw) = 0;
    // Greys the control out or back; a control that cannot ignores it.
    virtual void Enable(bool enabled) {}
};
