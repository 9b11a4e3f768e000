// Layers of the project: find, create, describe, change, isolate, delete.

#include <algorithm>
#include <cstring>

#include "foundation/text/StringUtils.h"
#include "platform/cad_engine/CadEngine.h"
#include "platform/ui/ComboBoxControl.h"
#include "platform/ui/ListControls.h"
#include "platform/ui/MessageBox.h"
#include "survey_lines/project/TMProjectFile.h"

using namespace Orv::Platform;

namespace {

constexpr std::size_t kLayerNameMax = 16;

std::string Cut16(const std::string& name) { return name.substr(0, std::min(name.size(), kLayerNameMax)); }

// The engine's eleven layer values.
struct LayerValues {
    double r1 = 0, r2 = 0;
    int colour = 0, colour2 = 0, fifth = 0, link = 0, visible = 0, locked = 0, ninth = 0, state = 0, eleventh = 0;
};

int ReadValues(int index, LayerValues& v) {
    return TM_GetLayerInfo(index, &v.r1, &v.r2, &v.colour, &v.colour2, &v.fifth, &v.link, &v.visible, &v.locked,
                           &v.ninth, &v.state, &v.eleventh);
}

// Every write of layer values clears the state flag.
int WriteValues(int index, const LayerValues& v) {
    // The index is the third argument here but the first in TM_GetLayerInfo. v.state is
    // deliberately not passed on: the 0 stands in its place.
    return TM_SetLayerInfo(v.r1, v.r2, index, v.colour, v.colour2, v.fifth, v.link, v.visible, v.locked, v.ninth, 0,
                           v.eleventh);
}

}  // namespace

// Returns the index of the first layer whose name matches, or -1. m_lastStatus is overwritten for
// each name read, so after a miss it tells about the last engine call and not about the search;
// callers go by the returned index.
int CTMProjectFile::FindLayer(const std::string& name) {
    int count = 0;
    m_lastStatus = TM_NumLayers(&count);
    for (int i = 0; i < count; ++i) {
        char layer[TM_LAYER_NAME_SIZE] = {};
        m_lastStatus = TM_GetLayerName(i, layer);
        if (m_lastStatus == 0 && Orv::strings_equal(layer, name, true)) return i;
    }
    return -1;
}

std::string CTMProjectFile::GetLayerName(int index) {
    char name[TM_LAYER_NAME_SIZE] = {};
    // A negative index stands for m_currentLayer. The buffer starts zeroed, so the result is an
    // empty string if the engine writes nothing into it.
    m_lastStatus = TM_GetLayerName(index < 0 ? m_currentLayer : index, name);
    return name;
}

int CTMProjectFile::GetOrCreateLayer(const std::string& name) {
    // Cutting before the search keeps lookup and creation in step: a 20-character name is searched
    // for under the same 16 characters it would be created with, so a second call finds the layer
    // instead of making another.
    const std::string cut = Cut16(name);
    int index = FindLayer(cut);
    if (index < 0) {
        m_lastStatus = TM_NewLayer(m_newLayerColour, m_secondColour, 0, 1, 0, 1, 0, cut.c_str(), &index);
        if (m_lastStatus != 0) index = -1;
    }
    // This moves the project's own idea of the current layer, also when the layer already existed,
    // and sets it to -1 when creation failed. The engine's current layer is not touched here;
    // SetSurveyLinesLayerCurrent makes that call separately.
    m_currentLayer = index;
    return index;
}

void CTMProjectFile::SetSurveyLinesLayerCurrent() {
    GetOrCreateLayer(kSurveyLinesLayer);
    m_lastStatus = TM_SetCurrentLayer(kSurveyLinesLayer);
    if (m_lastStatus == 0) m_lastStatus = TM_GetLayerIndex(kSurveyLinesLayer, &m_currentLayer);
}

int CTMProjectFile::SetCurrentLayer(const std::string& name) {
    m_lastStatus = TM_SetCurrentLayer(name.c_str());
    if (m_lastStatus != 0) return -1;
    int index = -1;
    m_lastStatus = TM_GetLayerIndex(name.c_str(), &index);
    if (m_lastStatus != 0) return -1;
    // Reached after both engine calls succeeded, so a return of -1 leaves m_currentLayer as it
    // was.
    m_currentLayer = index;
    return index;
}

bool CTMProjectFile::SetCurrentLayerByIndex(int index) {
    const std::string name = Cut16(GetLayerName(index));
    m_lastStatus = TM_SetCurrentLayer(name.c_str());
    if (m_lastStatus != 0) return false;
    int count = 0;
    m_lastStatus = TM_NumLayers(&count);
    // With 4 layers an index of 9 becomes 3. The inner max keeps the upper bound at 0 when there
    // are no layers, because std::clamp needs its upper bound not to be below the lower one.
    m_currentLayer = std::clamp(index, 0, std::max(count - 1, 0));
    return Ok();
}

// Sets m_currentLayer without selecting the layer in the engine, which SetCurrentLayerByIndex does
// as well. The return value is 0 whatever the engine answered; a failure shows in m_lastStatus.
int CTMProjectFile::SetCurrentLayerIndex(int index) {
    int count = 0;
    m_lastStatus = TM_NumLayers(&count);
    m_currentLayer = std::clamp(index, 0, std::max(count - 1, 0));
    return 0;
}

void CTMProjectFile::ResetLayers(int index) {
    SetCurrentLayerIndex(index);
    // Both sets hold layer indices whose surface link CheckProject has already looked up. Emptying
    // them makes the next check ask the engine again.
    m_linkedLayers.clear();
    m_unlinkedLayers.clear();
}

int CTMProjectFile::GetNumLayers() {
    int count = 0;
    m_lastStatus = TM_NumLayers(&count);
    return count;
}

bool CTMProjectFile::GetLayerFlags(int index, int* colour, int* secondColour, int* visible, int* locked,
                                   int* isolated, int* current, int* hasLinkedSurface) {
    LayerValues v;
    m_lastStatus = ReadValues(index, v);
    if (m_lastStatus != 0) return false;
    // Callers may pass null for the values they don't want.
    auto put = [](int* out, int value) {
        if (out) *out = value;
    };
    put(colour, v.colour);
    put(secondColour, v.colour2);
    put(visible, v.visible == 1 ? 1 : 0);
    put(locked, v.locked == 1 ? 1 : 0);
    int on = 0, layer = -1;
    // The engine reports one isolated layer, so the flag is 1 just for the layer it names while
    // isolation is on. The call's status stays out of m_lastStatus.
    put(isolated, TM_GetLayerIsolate(&on, &layer) == 0 && on == 1 && layer == index ? 1 : 0);
    put(current, index == m_currentLayer ? 1 : 0);
    if (hasLinkedSurface) {
        int a = 0, handle = -1, b = 0, linked = 0;
        TM_CheckDtm(index, &a, &handle, &b, &linked);
        *hasLinkedSurface = linked == 1 ? 1 : 0;
    }
    return true;
}

bool CTMProjectFile::GetLayerInfo(TMLayerInfo& info) {
    // Reading into a copy leaves the caller's info untouched when the flags can't be read.
    TMLayerInfo read = info;
    if (!GetLayerFlags(info.index, &read.colour, &read.secondColour, &read.visible, &read.locked, &read.isolated,
                       &read.current, &read.hasLinkedSurface))
        return false;
    const std::string name = Cut16(GetLayerName(info.index));
    // The zero fill removes the tail of a longer name that info may have brought along.
    std::memset(read.name, 0, sizeof read.name);
    std::memcpy(read.name, name.data(), name.size());
    m_lastStatus = TM_SelectByLayer(read.name, 1983, 0, 3, 0);
    read.objectCount = 0;
    // A failed selection or count does not fail the method: it still returns true, with the reason
    // in m_lastStatus. After a failed selection objectCount is 0.
    if (m_lastStatus == 0) m_lastStatus = TM_SelectFlagCount(0, 0, &read.objectCount);
    info = read;
    return true;
}

bool CTMProjectFile::SetLayerProperties(int index, int colour, int secondColour, int visible, int locked,
                                        int isolate, int makeCurrent) {
    LayerValues v;
    m_lastStatus = ReadValues(index, v);
    if (m_lastStatus != 0) return false;
    // Four fields are replaced in the values just read, so the rest, such as the link flag, go
    // back as they were, apart from the state flag that WriteValues clears.
    v.colour = colour;
    v.colour2 = secondColour;
    v.visible = visible ? 1 : 0;
    v.locked = locked ? 1 : 0;
    m_lastStatus = WriteValues(index, v);
    if (m_lastStatus != 0) return false;
    // A zero here means leave isolation alone, not switch it off; ClearLayerIsolation does that.
    if (isolate) m_lastStatus = TM_SetLayerIsolate(1, index);
    if (m_lastStatus == 0 && makeCurrent) {
        const std::string name = Cut16(GetLayerName(index));
        m_lastStatus = TM_SetCurrentLayer(name.c_str());
        // The engine is asked for the index of the layer it was just told to select, and
        // m_currentLayer takes that answer.
        if (m_lastStatus == 0) m_lastStatus = TM_GetLayerIndex(name.c_str(), &m_currentLayer);
    }
    return Ok();
}

bool CTMProjectFile::SetLayerInfo(const TMLayerInfo& info) {
    // strnlen stops at the end of the array, so a name that fills it without a terminator is read
    // correctly.
    const std::string name = Cut16(std::string(info.name, strnlen(info.name, sizeof info.name)));
    // The name is written before the properties, so if SetLayerProperties then fails the new name
    // stays.
    m_lastStatus = TM_SetLayerName(info.index, name.c_str());
    if (m_lastStatus != 0) return false;
    return SetLayerProperties(info.index, info.colour, info.secondColour, info.visible, info.locked, info.isolated,
                              info.current);
}

int CTMProjectFile::GetLayerColour(int index) {
    TMLayerInfo info;
    info.index = index;
    // If the read fails, info is unchanged and the colour returned is the default of TMLayerInfo.
    GetLayerInfo(info);
    return info.colour;
}

void CTMProjectFile::SetLayerColours(int index, int colour, int secondColour) {
    TMLayerInfo info;
    info.index = index;
    // SetLayerInfo writes the whole record, so the present values are read first and one part is
    // changed. A layer that is isolated or current comes back with those flags set and has them
    // applied again.
    if (!GetLayerInfo(info)) return;
    info.colour = colour;
    // SetLayerColours(3, 5, -1) writes 5 as both colours.
    info.secondColour = secondColour == -1 ? colour : secondColour;
    SetLayerInfo(info);
}

void CTMProjectFile::SetLayerLocked(int index, int value) {
    TMLayerInfo info;
    info.index = index;
    if (!GetLayerInfo(info)) return;
    info.locked = value;
    SetLayerInfo(info);
}

void CTMProjectFile::SetLayerVisible(int index, int value) {
    TMLayerInfo info;
    info.index = index;
    if (!GetLayerInfo(info)) return;
    info.visible = value;
    SetLayerInfo(info);
}

bool CTMProjectFile::IsLayerLocked(int index) {
    LayerValues v;
    m_lastStatus = ReadValues(index, v);
    return m_lastStatus == 0 && v.locked == 1;
}

bool CTMProjectFile::IsLayerLinkFlag(int index) {
    LayerValues v;
    m_lastStatus = ReadValues(index, v);
    return m_lastStatus == 0 && v.link == 1;
}

bool CTMProjectFile::GetLayerStateFlag(int index) {
    LayerValues v;
    m_lastStatus = ReadValues(index, v);
    return m_lastStatus == 0 && v.state == 1;
}

bool CTMProjectFile::IsLayerShown(int index) {
    LayerValues v;
    m_lastStatus = ReadValues(index, v);
    if (m_lastStatus != 0 || v.visible != 1) return false;
    const int isolated = GetIsolatedLayer();
    // While layer 2 is isolated, layer 4 counts as not shown even though its own visible flag is
    // 1.
    return isolated < 0 || isolated == index;
}

void CTMProjectFile::SetLayerLinkFlag(int index, bool on) {
    LayerValues v;
    m_lastStatus = ReadValues(index, v);
    if (m_lastStatus != 0) return;
    v.link = on ? 1 : 0;
    m_lastStatus = WriteValues(index, v);
    // Switching a layer's flag off ends here; the shared link settings below are changed just when
    // a flag is switched on.
    if (m_lastStatus != 0 || !on) return;
    double reals[3] = {};
    int ints[10] = {};
    char texts[4][TM_SETTINGS_TEXT_SIZE] = {};
    // The settings are written back as a whole, so they are read first to keep the other entries.
    m_lastStatus = TM_GetLinkSettings(reals, ints, texts);
    if (m_lastStatus != 0) return;
    ints[3] = 1;
    m_lastStatus = TM_SetLinkSettings(reals, ints, texts);
}

bool CTMProjectFile::RenameLayer(int index, const std::string& name) {
    m_lastStatus = TM_SetLayerName(index, Cut16(name).c_str());
    return Ok();
}

void CTMProjectFile::ClearLayerIsolation() { m_lastStatus = TM_SetLayerIsolate(0, m_currentLayer); }

int CTMProjectFile::GetIsolatedLayer() {
    int on = 0, layer = -1;
    // Both a failed call and isolation being off give -1. m_lastStatus is left alone, so callers
    // keep the status of their own last step.
    if (TM_GetLayerIsolate(&on, &layer) != 0 || on != 1) return -1;
    return layer;
}

void CTMProjectFile::SetNewLayerColours(int colour, int secondColour) {
    // These colours take effect in GetOrCreateLayer when it makes a layer; existing layers keep
    // theirs.
    m_newLayerColour = colour;
    m_secondColour = secondColour;
}

void CTMProjectFile::GetNewLayerColours(int& colour, int& secondColour) const {
    colour = m_newLayerColour;
    secondColour = m_secondColour;
}

bool CTMProjectFile::DeleteLayer(int index, bool confirm) {
    if (index < 0) return false;
    std::string name;
    if (confirm) {
        name = GetLayerName(index);
        const std::string text = index == 0 ? "All objects on Layer 0 will be deleted\n(The layer itself can not be deleted)"
                                            : "Layer " + name + " will be deleted, inclusive all objects";
        // Cancelling also returns true, so true does not prove that anything was deleted.
        if (Message(text, MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL) return true;
    }
    // The objects go before the layer. For layer 0 this loop is the whole job, since the layer
    // itself stays.
    for (int kind = 0; kind <= 4; ++kind) TM_DeleteObjectsOnLayer(kind, index);
    if (index > 0) {
        m_lastStatus = TM_DeleteLayer(index);
        if (Ok()) ShiftLayerCaches(index);
    }
    if (confirm && m_lastStatus != 0) Message("Could not delete layer " + name, MB_ICONWARNING);
    return Ok();
}

// Keeps the cached indices in line with the engine after a layer is removed: the deleted index
// drops out and higher ones move down by one. Deleting layer 3 turns {1, 3, 5} into {1, 4}.
void CTMProjectFile::ShiftLayerCaches(int deleted) {
    const auto shift = [deleted](std::set<int>& layers) {
        std::set<int> moved;
        for (const int l : layers)
            if (l != deleted) moved.insert(l > deleted ? l - 1 : l);
        layers = std::move(moved);
    };
    shift(m_linkedLayers);
    shift(m_unlinkedLayers);
}

bool CTMProjectFile::DeleteLayer(const std::string& name, bool confirm) {
    const int index = FindLayer(name);
    return index >= 0 && DeleteLayer(index, confirm);
}

int CTMProjectFile::GetLayerList(std::vector<std::string>& names, std::vector<int>& indices, bool skipLayer0) {
    names.clear();
    indices.clear();
    for (int i = skipLayer0 ? 1 : 0; i < GetNumLayers(); ++i) {
        names.push_back(GetLayerName(i));
        // With layer 0 skipped, names[0] belongs to layer 1, so callers need indices to get from
        // an entry to its layer.
        indices.push_back(i);
    }
    return static_cast<int>(names.size());
}

int CTMProjectFile::FillLayerComboBox(IComboBoxControl& box, bool skipLayer0) {
    box.ResetContent();
    for (int i = skipLayer0 ? 1 : 0; i < GetNumLayers(); ++i) {
        const int item = box.AddString(GetLayerName(i));
        if (item >= 0) box.SetItemData(item, i);
    }
    return box.GetCount();
}

int CTMProjectFile::FillLayerListBox(IListBoxControl& box, bool skipLayer0) {
    box.SetRedraw(false);
    box.ResetContent();
    for (int i = skipLayer0 ? 1 : 0; i < GetNumLayers(); ++i) {
        std::string text = GetLayerName(i);
        int a = 0, handle = -1, b = 0, linked = 0;
        // The suffix makes the shown text differ from the layer name, so a selection has to be
        // resolved through the item data and not through the text.
        if (TM_CheckDtm(i, &a, &handle, &b, &linked) == 0 && linked == 1) text += " (linked)";
        const int item = box.AddString(text);
        if (item >= 0) box.SetItemData(item, i);
    }
    box.SetRedraw(true);
    return box.GetCount();
}
