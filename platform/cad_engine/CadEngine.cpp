/*
 * Implements the engine's C entry points for projects and their locks, settings, images, layers,
 * records, selection, points and SETs. The functions share one engine state, reached through E(),
 * whose open project is reached through P(); TM_NewProject or TM_ReadProject has to make a project
 * current before the editing calls. The return value is a status, while results go out through
 * pointers. A record number is its slot index plus one, and slots may be empty until
 * TM_CompressProject closes the gaps. SETs refer to points by point number, which the pointRecords
 * index turns into a record number.
 */
#include "platform/cad_engine/EngineState.h"

using namespace Orv::Platform::CadEngine;
using namespace Orv::Platform::CadEngine::detail;

// ---------------------------------------------------------------- context and project

int TM_ContextCreate(int* handle) {
    TM_ENTRY("TM_ContextCreate");
    if (!handle) return TM_BAD_ARGUMENT;
    *handle = E().nextContext++;
    // Handles come from a counter that is only raised here, so destroying a context does not free
    // its number for the next one.
    E().contexts.insert(*handle);
    return TM_OK;
}

int TM_ContextDestroy(int handle) {
    TM_ENTRY("TM_ContextDestroy");
    // erase returns how many handles it removed, so destroying the same handle twice gives
    // TM_BAD_ARGUMENT the second time.
    return E().contexts.erase(handle) ? TM_OK : TM_BAD_ARGUMENT;
}

// A lock that could not be taken does not fail the call: the return is still TM_OK, and the caller
// has to look at `lock` for the lock's own status.
int TM_NewProject(const char* path, int* lock) {
    TM_ENTRY("TM_NewProject");
    if (!path || !*path) return TM_BAD_ARGUMENT;
    Project project;
    // Limits set by TM_SetMaxObjects while no project was open take effect here.
    project.settings.maxObjects = E().defaultMaxObjects;
    SetNewCurrent(std::move(project), path);
    const int status = TakeLock(E().lockPath, E().failLockCreation, E().lockHeld);
    Put(lock, status);
    return TM_OK;
}

int TM_ReadProject(const char* path, int* lock) {
    TM_ENTRY("TM_ReadProject");
    if (!path || !*path) return TM_BAD_ARGUMENT;
    std::string bytes;
    Project project;
    // Read and parsed into locals, so a missing or malformed file leaves the current project open
    // and unchanged.
    if (!ReadFile(path, bytes) || !ParseProject(bytes, project)) return TM_FILE_ERROR;
    SetNewCurrent(std::move(project), path);
    const int status = TakeLock(E().lockPath, E().failLockCreation, E().lockHeld);
    Put(lock, status);
    return TM_OK;
}

// Takes the lock of the target file before writing anything. If it is not obtained, the call ends
// with TM_LOCK_REFUSED, and the engine's record of its present lock stays as it was.
int TM_WriteProject(int mode, const char* path, int* lock) {
    TM_ENTRY("TM_WriteProject");
    TM_NEED_PROJECT();
    if (!path || !*path) return TM_BAD_ARGUMENT;
    Engine& e = E();
    const std::string lockPath = LockPathOf(path);
    bool held = false;
    const int status = TakeLock(lockPath, e.failLockCreation, held);
    Put(lock, status);
    if (!held) return TM_LOCK_REFUSED;
    // Saving under a new name: the old lock is given up only now that the new one is held, so the
    // open project is not left without a lock in between.
    if (lockPath != e.lockPath) {
        if (e.lockHeld) ReleaseLock(e.lockPath);
        e.lockPath = lockPath;
    }
    e.lockHeld = true;
    if (!WriteFileReplacing(path, SerializeProject(P()))) return TM_FILE_ERROR;
    // Cleared only after the file has been written; a failed write leaves the project marked as it
    // was.
    e.dirty = false;
    return TM_OK;
}

int TM_ReadProjectHeader(const char* path, int header[12]) {
    TM_ENTRY("TM_ReadProjectHeader");
    if (!path || !header) return TM_BAD_ARGUMENT;
    std::ifstream in(path, std::ios::binary);
    // The second part, 48 bytes, is the size of twelve 32-bit values. Only these 56 bytes are
    // read, and a shorter file is a TM_FILE_ERROR. The open project is not involved.
    char bytes[8 + 48];
    if (!in.read(bytes, sizeof bytes)) return TM_FILE_ERROR;
    // Parsed into a local array, so `header` is untouched on failure.
    std::array<std::int32_t, 12> values{};
    if (!ParseProjectHeader(std::string_view(bytes, sizeof bytes), values)) return TM_FILE_ERROR;
    std::copy(values.begin(), values.end(), header);
    return TM_OK;
}

// Unsaved changes are dropped without a question, so a caller that cares asks TM_IsProjectDirty
// first. Contexts and the default object limits outlive the project.
int TM_CloseProject() {
    TM_ENTRY("TM_CloseProject");
    TM_NEED_PROJECT();
    Engine& e = E();
    // Must come before lockPath is cleared below, since the path says which lock to release.
    if (e.lockHeld) ReleaseLock(e.lockPath);
    e.project.reset();
    e.lockHeld = false;
    e.lockPath.clear();
    e.selection.clear();
    e.pointRecords.clear();
    e.undo.clear();
    e.dirty = false;
    e.surfaces.clear();
    return TM_OK;
}

// Closes the gaps left by empty slots, which renumbers records: with slot 2 of three empty, record
// 3 becomes record 2. Record numbers held by a caller are stale afterwards; point numbers stay the
// same.
int TM_CompressProject() {
    TM_ENTRY("TM_CompressProject");
    TM_NEED_PROJECT();
    auto& slots = P().slots;
    std::vector<std::optional<Record>> dense;
    dense.reserve(slots.size());
    for (auto& slot : slots)
        if (slot) dense.push_back(std::move(slot));
    // Compared before the slots are replaced; a project without gaps is not reported as changed.
    if (dense.size() != slots.size()) Changed();
    slots = std::move(dense);
    // The selection needs one entry per slot, and old entries would now belong to other records,
    // so it is cleared. Moving the creation mark to the end means that no present record counts as
    // new.
    E().selection.assign(slots.size(), 0);
    E().creationMark = slots.size();
    // The index from point number to record number still holds the old numbers until it is
    // rebuilt.
    IndexPoints();
    return TM_OK;
}

int TM_IsProjectDirty(int* dirty) {
    TM_ENTRY("TM_IsProjectDirty");
    TM_NEED_PROJECT();
    Put(dirty, E().dirty ? 1 : 0);
    return TM_OK;
}

int TM_SetDirtyFlag(int dirty) {
    TM_ENTRY("TM_SetDirtyFlag");
    TM_NEED_PROJECT();
    E().dirty = dirty != 0;
    return TM_OK;
}

int TM_GetEngineVersion(int* version) {
    TM_ENTRY("TM_GetEngineVersion");
    Put(version, kEngineVersion);
    return TM_OK;
}

int TM_GetDbaseVersion(int* version) {
    TM_ENTRY("TM_GetDbaseVersion");
    Put(version, kDbaseVersion);
    return TM_OK;
}

int TM_SetAppVersion(int a, int b) {
    TM_ENTRY("TM_SetAppVersion");
    TM_NEED_PROJECT();
    P().settings.appVersion = {a, b};
    Changed();
    return TM_OK;
}

// Any key is accepted: a new one is added, a known one overwritten.
int TM_SetUserSettings(int which, int value) {
    TM_ENTRY("TM_SetUserSettings");
    TM_NEED_PROJECT();
    P().settings.userSettings[which] = value;
    Changed();
    return TM_OK;
}

int TM_GetUserSettings(int which, int* value) {
    TM_ENTRY("TM_GetUserSettings");
    TM_NEED_PROJECT();
    const auto& settings = P().settings.userSettings;
    auto it = settings.find(which);
    // A key that was never set is an error and not a zero; find is used so that asking does not
    // create the entry.
    if (it == settings.end()) return TM_BAD_ARGUMENT;
    Put(value, it->second);
    return TM_OK;
}

// Counts slots, the empty ones included. That makes it the highest record number, fit as the bound
// of a loop that skips gaps with TM_ValidRec, but not the number of live records.
int TM_GetObjectCount(int* count) {
    TM_ENTRY("TM_GetObjectCount");
    TM_NEED_PROJECT();
    Put(count, static_cast<int>(P().slots.size()));
    return TM_OK;
}

// Without an open project this answers the defaults that the next TM_NewProject will copy.
int TM_GetMaxObjects(int* a, int* b, int* c) {
    TM_ENTRY("TM_GetMaxObjects");
    const auto& m = E().project ? P().settings.maxObjects : E().defaultMaxObjects;
    Put(a, m[0]), Put(b, m[1]), Put(c, m[2]);
    return TM_OK;
}

int TM_SetMaxObjects(int mode, int a, int b, int c) {
    TM_ENTRY("TM_SetMaxObjects");
    // Before a project is open the limits go to the engine's defaults, and nothing is marked as
    // changed.
    if (!E().project) {
        E().defaultMaxObjects = {a, b, c};
        return TM_OK;
    }
    P().settings.maxObjects = {a, b, c};
    Changed();
    return TM_OK;
}

int TM_GetUnitSettings(double* factor, double* a, double* b, int* letter, int* c, int* d,
                       char texts[6][TM_UNIT_TEXT_SIZE]) {
    TM_ENTRY("TM_GetUnitSettings");
    TM_NEED_PROJECT();
    const Settings& s = P().settings;
    Put(factor, s.unitReals[0]), Put(a, s.unitReals[1]), Put(b, s.unitReals[2]);
    Put(letter, s.unitInts[0]), Put(c, s.unitInts[1]), Put(d, s.unitInts[2]);
    if (texts)
        for (int i = 0; i < 6; ++i) CopyOut(s.unitTexts[i], texts[i], TM_UNIT_TEXT_SIZE);
    return TM_OK;
}

int TM_SetUnitSettings(double factor, double a, double b, int letter, int c, int d,
                       const char texts[6][TM_UNIT_TEXT_SIZE]) {
    TM_ENTRY("TM_SetUnitSettings");
    TM_NEED_PROJECT();
    Settings& s = P().settings;
    s.unitReals = {factor, a, b};
    s.unitInts = {letter, c, d};
    // A null `texts` keeps the six stored texts while the numbers are still replaced.
    if (texts)
        for (int i = 0; i < 6; ++i) s.unitTexts[i] = CText(texts[i], kUnitTextMax);
    Changed();
    return TM_OK;
}

int TM_NumImages(int* count) {
    TM_ENTRY("TM_NumImages");
    TM_NEED_PROJECT();
    Put(count, static_cast<int>(P().images.size()));
    return TM_OK;
}

int TM_GetImageInfo(int index, double* a, double* b, double* c, double* d, int* e, int* f, char name[256]) {
    TM_ENTRY("TM_GetImageInfo");
    TM_NEED_PROJECT();
    // Images are numbered from 0, unlike records, which start at 1.
    if (index < 0 || static_cast<std::size_t>(index) >= P().images.size()) return TM_BAD_ARGUMENT;
    const Image& image = P().images[index];
    Put(a, image.reals[0]), Put(b, image.reals[1]), Put(c, image.reals[2]), Put(d, image.reals[3]);
    Put(e, image.ints[0]), Put(f, image.ints[1]);
    CopyOut(image.name, name, 256);
    return TM_OK;
}

int TM_NewImage(double a, double b, double c, double d, int e, int view, const char* path, int* index) {
    TM_ENTRY("TM_NewImage");
    TM_NEED_PROJECT();
    if (!path || !*path || !ValidView(view)) return TM_BAD_ARGUMENT;
    // The view is kept as the second integer, so TM_GetImageInfo returns it through `f`.
    P().images.push_back(Image{{a, b, c, d}, {e, view}, CText(path, kImageNameMax)});
    Put(index, static_cast<int>(P().images.size()) - 1);
    Changed();
    return TM_OK;
}

// ---------------------------------------------------------------- layers

int TM_NumLayers(int* count) {
    TM_ENTRY("TM_NumLayers");
    TM_NEED_PROJECT();
    Put(count, static_cast<int>(P().layers.size()));
    return TM_OK;
}

int TM_GetLayerName(int layer, char name[TM_LAYER_NAME_SIZE]) {
    TM_ENTRY("TM_GetLayerName");
    TM_NEED_PROJECT();
    // LayerIndex turns the caller's number into an index of the layers vector; a negative result
    // means there is no such layer.
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    CopyOut(P().layers[l].name, name, TM_LAYER_NAME_SIZE);
    return TM_OK;
}

int TM_SetLayerName(int layer, const char* name) {
    TM_ENTRY("TM_SetLayerName");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    // The limit passed is one above kLayerNameMax, so that an over-long name can still be told
    // from one of exactly the maximum length.
    const std::string text = CText(name, kLayerNameMax + 1);
    // The second argument names the layer being renamed; TM_NewLayer passes -1, as it has none
    // yet.
    if (!LayerNameFree(text, l)) return TM_BAD_ARGUMENT;
    P().layers[l].name = text;
    Changed();
    return TM_OK;
}

int TM_GetLayerIndex(const char* name, int* layer) {
    TM_ENTRY("TM_GetLayerIndex");
    TM_NEED_PROJECT();
    const int l = name ? FindLayer(CText(name, kLayerNameMax + 1)) : -1;
    if (l < 0) return TM_NO_SUCH_LAYER;
    Put(layer, l);
    return TM_OK;
}

int TM_SetCurrentLayer(const char* name) {
    TM_ENTRY("TM_SetCurrentLayer");
    TM_NEED_PROJECT();
    const int l = name ? FindLayer(CText(name, kLayerNameMax + 1)) : -1;
    if (l < 0) return TM_NO_SUCH_LAYER;
    P().currentLayer = l;
    Changed();
    return TM_OK;
}

int TM_NewLayer(int colour, int colour2, int fifth, int visible, int locked, int ninth, int state,
                const char* name, int* layer) {
    TM_ENTRY("TM_NewLayer");
    TM_NEED_PROJECT();
    const std::string text = CText(name, kLayerNameMax + 1);
    if (!LayerNameFree(text, -1)) return TM_BAD_ARGUMENT;
    Orv::Platform::CadEngine::Layer l;
    l.name = text;
    // The order must match the lists in TM_GetLayerInfo and TM_SetLayerInfo. The two zeros are the
    // link (fourth) and the eleventh value, which a new layer cannot be given here.
    l.ints = {colour, colour2, fifth, 0, visible, locked, ninth, state, 0};
    P().layers.push_back(std::move(l));
    Put(layer, static_cast<int>(P().layers.size()) - 1);
    Changed();
    return TM_OK;
}

int TM_GetLayerInfo(int layer, double* r1, double* r2, int* colour, int* colour2, int* fifth, int* link,
                    int* visible, int* locked, int* ninth, int* state, int* eleventh) {
    TM_ENTRY("TM_GetLayerInfo");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    const auto& v = P().layers[l];
    Put(r1, v.reals[0]), Put(r2, v.reals[1]);
    int* outs[9] = {colour, colour2, fifth, link, visible, locked, ninth, state, eleventh};
    for (int i = 0; i < 9; ++i) Put(outs[i], v.ints[i]);
    return TM_OK;
}

// Replaces all eleven values at once. To change a single one, read the others with TM_GetLayerInfo
// first and pass them back. The two reals come before the layer number here.
int TM_SetLayerInfo(double r1, double r2, int layer, int colour, int colour2, int fifth, int link, int visible,
                    int locked, int ninth, int state, int eleventh) {
    TM_ENTRY("TM_SetLayerInfo");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    auto& v = P().layers[l];
    v.reals = {r1, r2};
    v.ints = {colour, colour2, fifth, link, visible, locked, ninth, state, eleventh};
    Changed();
    return TM_OK;
}

int TM_SetLayerIsolate(int on, int layer) {
    TM_ENTRY("TM_SetLayerIsolate");
    TM_NEED_PROJECT();
    // The layer must exist even when isolation is being switched off, and it is stored in both
    // cases.
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    P().isolateOn = on ? 1 : 0;
    P().isolateLayer = l;
    Changed();
    return TM_OK;
}

int TM_GetLayerIsolate(int* on, int* layer) {
    TM_ENTRY("TM_GetLayerIsolate");
    TM_NEED_PROJECT();
    Put(on, P().isolateOn);
    Put(layer, P().isolateLayer);
    return TM_OK;
}

// Kinds 0 to 3 pick one record type from the table, so kind 2 removes the kText records; kind 4
// removes the records whose type is not in the table. Finding nothing to remove is still TM_OK.
int TM_DeleteObjectsOnLayer(int kind, int layer) {
    TM_ENTRY("TM_DeleteObjectsOnLayer");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    static constexpr std::int32_t kKinds[] = {kPoint, kPline, kText, kSet};
    if (kind < 0 || kind > 4) return TM_BAD_ARGUMENT;
    for (std::size_t i = 0; i < P().slots.size(); ++i) {
        const auto& slot = P().slots[i];
        if (!slot || slot->layer != l) continue;
        const bool other = std::find(std::begin(kKinds), std::end(kKinds), slot->type) == std::end(kKinds);
        if (kind == 4 ? other : slot->type == kKinds[kind]) RemoveRecord(static_cast<int>(i + 1));
    }
    return TM_OK;
}

int TM_DeleteLayer(int layer) {
    TM_ENTRY("TM_DeleteLayer");
    TM_NEED_PROJECT();
    Project& p = P();
    // Layer 0 cannot be deleted, so there is always a layer for the isolate and current indices to
    // fall back to.
    if (layer == 0) return TM_BAD_ARGUMENT;
    if (layer < 0 || static_cast<std::size_t>(layer) >= p.layers.size()) return TM_NO_SUCH_LAYER;
    // Records on the layer go with it, and those on higher layers move down one to match the
    // shorter vector. Deleting layer 2 turns layer 3 into 2 and leaves layer 1 alone.
    for (std::size_t i = 0; i < p.slots.size(); ++i) {
        auto& slot = p.slots[i];
        if (!slot) continue;
        if (slot->layer == layer)
            RemoveRecord(static_cast<int>(i + 1));
        else if (slot->layer > layer)
            --slot->layer;
    }
    p.layers.erase(p.layers.begin() + layer);
    // Applies the same shift to a stored layer index, except that an index of the deleted layer
    // itself becomes 0.
    auto follow = [layer](std::int32_t& index) {
        if (index == layer)
            index = 0;
        else if (index > layer)
            --index;
    };
    // Has to come before follow() changes isolateLayer to 0, or the comparison would no longer
    // recognise the deleted layer. Without it, isolation would pass silently to layer 0.
    if (p.isolateLayer == layer) p.isolateOn = 0;
    follow(p.isolateLayer);
    follow(p.currentLayer);
    // Linked surfaces are keyed by layer index, and the keys of a map cannot be changed in place.
    // A new map takes the shifted keys and leaves out the deleted layer's surface.
    std::map<int, Engine::LinkedSurface> linked;
    for (auto& [l, surface] : E().surfaces)
        if (l != layer) linked[l > layer ? l - 1 : l] = std::move(surface);
    E().surfaces = std::move(linked);
    Changed();
    return TM_OK;
}

// ---------------------------------------------------------------- records and selection

int TM_ValidRec(int record, int mode) {
    TM_ENTRY("TM_ValidRec");
    TM_NEED_PROJECT();
    return Rec(record) ? TM_OK : TM_NO_SUCH_RECORD;
}

int TM_GetRecInfo(int record, int* type, int* layer, int* v1, int* v2, int* v3, int* v4, int* v5, int* v6,
                  int* count) {
    TM_ENTRY("TM_GetRecInfo");
    TM_NEED_PROJECT();
    const Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    Put(type, rec->type), Put(layer, rec->layer);
    int* outs[6] = {v1, v2, v3, v4, v5, v6};
    for (int i = 0; i < 6; ++i) Put(outs[i], rec->values[i]);
    // The count depends on the type: vertices of a SET, control points of a kPline record, bytes
    // of a text. Other types, points among them, report 0.
    std::size_t n = 0;
    switch (rec->type) {
        case kSet: n = rec->vertices.size(); break;
        case kPline: n = rec->controlPoints.size(); break;
        case kText: n = rec->text.size(); break;
        default: break;
    }
    Put(count, static_cast<int>(n));
    return TM_OK;
}

// Each mask bit selects a field, and the one value goes to every field selected: mask 3 with value
// 5 sets both values[0] and values[1] to 5.
int TM_SetRecInfo(int record, int mask, int value) {
    TM_ENTRY("TM_SetRecInfo");
    TM_NEED_PROJECT();
    Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    constexpr int kKnown = 1 | 2 | 8 | 16 | 32 | 128 | 1024;
    // One unknown bit refuses the whole call, so that nothing is applied in part.
    if (mask == 0 || (mask & ~kKnown)) return TM_BAD_ARGUMENT;
    // Checked before the first write; otherwise a bad layer combined with other bits would leave
    // the record half changed.
    if ((mask & 1024) && (value < 0 || static_cast<std::size_t>(value) >= P().layers.size()))
        return TM_NO_SUCH_LAYER;
    if (mask & 1) rec->values[0] = value;
    if (mask & 2) rec->values[1] = value;
    if (mask & 8) rec->values[2] = value;
    if (mask & 16) rec->values[3] = value;
    if (mask & 32) rec->values[4] = value;
    // Only bit 0x80 is taken over and the others are kept: with 0x85 stored, a value of 0 gives
    // 0x05.
    if (mask & 128) rec->values[5] = (rec->values[5] & ~0x80) | (value & 0x80);
    if (mask & 1024) rec->layer = value;
    Changed();
    return TM_OK;
}

int TM_GetRecName(int record, int size, char* name) {
    TM_ENTRY("TM_GetRecName");
    TM_NEED_PROJECT();
    const Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    if (!name || size <= 0) return TM_BAD_ARGUMENT;
    CopyOut(rec->name, name, static_cast<std::size_t>(size));
    return TM_OK;
}

int TM_PutRecName(int record, int length, const char* name) {
    TM_ENTRY("TM_PutRecName");
    TM_NEED_PROJECT();
    Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    // A null name is allowed with length 0, which sets an empty name.
    if (length < 0 || (length > 0 && !name)) return TM_BAD_ARGUMENT;
    rec->name = Bytes(name, length);
    Changed();
    return TM_OK;
}

int TM_DeleteRecs(int count, const int* records) {
    TM_ENTRY("TM_DeleteRecs");
    TM_NEED_PROJECT();
    if (count < 0 || (count > 0 && !records)) return TM_BAD_ARGUMENT;
    // Every number is checked before the first removal, so one bad number means that nothing is
    // deleted.
    for (int i = 0; i < count; ++i)
        if (!Rec(records[i])) return TM_NO_SUCH_RECORD;
    for (int i = 0; i < count; ++i) RemoveRecord(records[i]);
    return TM_OK;
}

int TM_CopyRec(int record, int* copy) {
    TM_ENTRY("TM_CopyRec");
    TM_NEED_PROJECT();
    const Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    // Copied before AddRecord, which can grow the storage that `rec` points into.
    Record duplicate = *rec;
    // The index maps a point number to a single record, so a copied point needs a number of its
    // own.
    if (duplicate.type == kPoint) duplicate.pointNumber = NextPointNumber();
    Put(copy, AddRecord(std::move(duplicate)));
    return TM_OK;
}

// Code 3 clears the selection and marks the present end of the slots; code 7 then selects what
// lies beyond the mark. With 10 slots at code 3, a later code 7 selects the live records numbered
// 11 and up and deselects all others.
int TM_ChangeRecStatus(int code, int a, int b) {
    TM_ENTRY("TM_ChangeRecStatus");
    TM_NEED_PROJECT();
    auto& sel = E().selection;
    if (code == 3) {
        std::fill(sel.begin(), sel.end(), 0);
        E().creationMark = P().slots.size();
        return TM_OK;
    }
    if (code == 7) {
        // Indexes slots by the selection's length, so the selection must never be longer than the
        // slots.
        for (std::size_t i = 0; i < sel.size(); ++i) sel[i] = i >= E().creationMark && P().slots[i].has_value();
        return TM_OK;
    }
    return TM_NOT_SUPPORTED;
}

int TM_SelectByLayer(const char* layer, int mask, int a, int mode, int b) {
    TM_ENTRY("TM_SelectByLayer");
    TM_NEED_PROJECT();
    const int l = layer ? FindLayer(CText(layer, kLayerNameMax + 1)) : -1;
    if (l < 0) return TM_NO_SUCH_LAYER;
    // The lambda only says which records match; what `mode` does with the matches is left to
    // Select, as in the two functions that follow.
    return Select(mode, [&](const Record& r) { return r.layer == l && TypeInMask(r.type, mask); });
}

int TM_SelectByType(int type, int a, int mode, int b) {
    TM_ENTRY("TM_SelectByType");
    TM_NEED_PROJECT();
    if (!IsRecordType(type)) return TM_BAD_ARGUMENT;
    return Select(mode, [&](const Record& r) { return r.type == type; });
}

int TM_SelectByView(int view, int mask, int a, int mode, int b) {
    TM_ENTRY("TM_SelectByView");
    TM_NEED_PROJECT();
    if (!ValidView(view)) return TM_BAD_ARGUMENT;
    return Select(mode, [&](const Record& r) { return r.view == view && TypeInMask(r.type, mask); });
}

int TM_SelectFlagCount(int a, int b, int* count) {
    TM_ENTRY("TM_SelectFlagCount");
    TM_NEED_PROJECT();
    // Counts entries equal to 1, so a selected entry must hold exactly 1 and not just any non-zero
    // value.
    Put(count, static_cast<int>(std::count(E().selection.begin(), E().selection.end(), 1)));
    return TM_OK;
}

// Finds the first selected record at or after `start`, which counts from 1; smaller values are
// taken as 1. To walk the selection, pass the last result plus one until TM_NO_SUCH_RECORD comes
// back.
int TM_Search4SelectRec(int a, int b, int start, int c, int* record) {
    TM_ENTRY("TM_Search4SelectRec");
    TM_NEED_PROJECT();
    const auto& sel = E().selection;
    for (std::size_t i = static_cast<std::size_t>(std::max(start, 1)) - 1; i < sel.size(); ++i)
        if (sel[i]) {
            Put(record, static_cast<int>(i + 1));
            return TM_OK;
        }
    return TM_NO_SUCH_RECORD;
}

// Looks in one view for the object nearest to x, y, taking in points, kPline records and SETs.
// Finding nothing is not an error: the status is TM_OK and the record is 0, so the caller must
// test the record.
int TM_SearchObject(double x, double y, double z, double toleranceX, double toleranceY, int a, int b, int c,
                    int view, int d, int e, int f, double* r1, double* r2, double* r3, int* record, int mode,
                    int* i1, int* i2) {
    TM_ENTRY("TM_SearchObject");
    TM_NEED_PROJECT();
    // Written as a negated comparison so that a NaN tolerance is refused along with negative ones.
    if (!ValidView(view) || !(toleranceX >= 0) || !(toleranceY >= 0)) return TM_BAD_ARGUMENT;
    int best = 0;
    double bestDistance = 0, bestX = 0, bestY = 0;
    // The tolerances form a box, checked per axis, and distance only ranks what lies inside it.
    // With both at 5, a spot 4 off in x and 4 in y is accepted although it is about 5.66 away. On
    // equal distances the lower record number stays, as the comparison is strict.
    auto consider = [&](int number, double distance, double qx, double qy) {
        if (std::fabs(qx - x) > toleranceX || std::fabs(qy - y) > toleranceY) return;
        if (best == 0 || distance < bestDistance) best = number, bestDistance = distance, bestX = qx, bestY = qy;
    };
    for (std::size_t i = 0; i < P().slots.size(); ++i) {
        const auto& slot = P().slots[i];
        if (!slot || slot->view != view) continue;
        const int number = static_cast<int>(i + 1);
        std::vector<std::array<double, 2>> path;
        if (slot->type == kPoint) {
            consider(number, std::hypot(slot->x - x, slot->y - y), slot->x, slot->y);
            continue;
        }
        if (slot->type == kPline) {
            path = slot->controlPoints;
        } else if (slot->type == kSet) {
            // Vertices are signed point numbers, so the sign is dropped for the lookup. A vertex
            // whose point no longer exists is skipped, which joins its neighbours by a straight
            // segment.
            for (auto v : slot->vertices)
                if (const Record* pt = Point(std::abs(v))) path.push_back({pt->x, pt->y});
        } else {
            continue;
        }
        for (std::size_t k = 0; k < path.size(); ++k) {
            const auto& from = path[k];
            // The last vertex is paired with itself, so a path of a single vertex still gets
            // tested, as a segment of zero length.
            const auto& to = k + 1 < path.size() ? path[k + 1] : path[k];
            double qx = 0, qy = 0;
            const double distance = SegmentDistance(x, y, from[0], from[1], to[0], to[1], qx, qy);
            consider(number, distance, qx, qy);
        }
    }
    Put(record, best);
    // The position returned is the nearest spot on the object, not necessarily one of its
    // vertices, followed by the distance to it.
    Put(r1, bestX), Put(r2, bestY), Put(r3, bestDistance);
    Put(i1, 0), Put(i2, 0);
    return TM_OK;
}

// ---------------------------------------------------------------- points

int TM_FirstAvailablePt(int* pointNumber) {
    TM_ENTRY("TM_FirstAvailablePt");
    TM_NEED_PROJECT();
    Put(pointNumber, NextPointNumber());
    return TM_OK;
}

int TM_NewPtRec(double x, double y, double z, int layer, int view, int a, int* pointNumber, int* record) {
    TM_ENTRY("TM_NewPtRec");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (!ValidView(view)) return TM_BAD_ARGUMENT;
    Record rec;
    rec.type = kPoint;
    rec.layer = l;
    rec.view = view;
    rec.pointNumber = NextPointNumber();
    rec.x = x, rec.y = y, rec.z = z;
    Put(pointNumber, rec.pointNumber);
    Put(record, AddRecord(std::move(rec)));
    return TM_OK;
}

int TM_PutPtArray(const double* x, const double* y, const double* z, const char (*names)[TM_LAYER_NAME_SIZE],
                  int count, int layer, int view, int a, int b, int c, int d, int e, void* work, int* stored,
                  int* pointNumbers, int* records, int* o1, int* o2, int* o3, int* o4, int* o5) {
    TM_ENTRY("TM_PutPtArray");
    TM_NEED_PROJECT();
    // Set before the checks, so a refused call reports that nothing was stored.
    Put(stored, 0);
    if (count < 0 || (count > 0 && (!x || !y || !z))) return TM_BAD_ARGUMENT;
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (!ValidView(view)) return TM_BAD_ARGUMENT;
    // Asked once and counted up from there: a batch of three starting at 21 gets 21, 22 and 23.
    // All arguments have been checked by now, so the loop has no failing exit of its own.
    std::int32_t next = NextPointNumber();
    for (int i = 0; i < count; ++i) {
        Record rec;
        rec.type = kPoint;
        rec.layer = l;
        rec.view = view;
        rec.pointNumber = next++;
        rec.x = x[i], rec.y = y[i], rec.z = z[i];
        if (names) rec.name = CText(names[i], TM_LAYER_NAME_SIZE - 1);
        if (pointNumbers) pointNumbers[i] = rec.pointNumber;
        const int number = AddRecord(std::move(rec));
        // The arrays for numbers and records are optional, but when given they must hold `count`
        // entries.
        if (records) records[i] = number;
    }
    Put(stored, count);
    for (int* o : {o1, o2, o3, o4, o5}) Put(o, 0);
    return TM_OK;
}

int TM_PtRec2PtNum(int record, int* pointNumber) {
    TM_ENTRY("TM_PtRec2PtNum");
    Record* rec = nullptr;
    // RecOfType both checks the type and sets `rec`; TM_CHECK leaves on its failure, so `rec` may
    // be used from here on.
    TM_CHECK(RecOfType(record, kPoint, rec));
    Put(pointNumber, rec->pointNumber);
    return TM_OK;
}

int TM_PtNum2PtRec(int pointNumber, int* record) {
    TM_ENTRY("TM_PtNum2PtRec");
    TM_NEED_PROJECT();
    // Relies on the pointRecords index being in step with the slots, which is why
    // TM_CompressProject rebuilds it.
    auto it = E().pointRecords.find(pointNumber);
    if (it == E().pointRecords.end()) return TM_NO_SUCH_POINT;
    Put(record, it->second);
    return TM_OK;
}

int TM_ValidPoint(int pointNumber) {
    TM_ENTRY("TM_ValidPoint");
    TM_NEED_PROJECT();
    return Point(pointNumber) ? TM_OK : TM_NO_SUCH_POINT;
}

int TM_GetPtXyz(int pointNumber, double* x, double* y, double* z) {
    TM_ENTRY("TM_GetPtXyz");
    TM_NEED_PROJECT();
    const Record* pt = Point(pointNumber);
    if (!pt) return TM_NO_SUCH_POINT;
    Put(x, pt->x), Put(y, pt->y), Put(z, pt->z);
    return TM_OK;
}

// SETs store point numbers and not coordinates, so moving a point moves every SET that uses it.
int TM_PutPtXyz(int pointNumber, double x, double y, double z) {
    TM_ENTRY("TM_PutPtXyz");
    TM_NEED_PROJECT();
    Record* pt = Point(pointNumber);
    if (!pt) return TM_NO_SUCH_POINT;
    pt->x = x, pt->y = y, pt->z = z;
    Changed();
    return TM_OK;
}

// Takes a record number, unlike TM_PutPtXyz, which takes a point number. An earlier label is
// replaced as a whole.
int TM_PutPtLabel(int record, double r1, double r2, double r3, double r4, double r5, int i1, int i2, int i3,
                  int i4, int i5, int i6) {
    TM_ENTRY("TM_PutPtLabel");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kPoint, rec));
    rec->hasLabel = true;
    rec->labelReals = {r1, r2, r3, r4, r5};
    rec->labelInts = {i1, i2, i3, i4, i5, i6};
    Changed();
    return TM_OK;
}

// ---------------------------------------------------------------- SETs

int TM_NewSetRec(int layer, int view, int count, const int* pointNumbers, int* record) {
    TM_ENTRY("TM_NewSetRec");
    LogArguments(std::to_string(count));
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (!ValidView(view) || count < 1 || !pointNumbers) return TM_BAD_ARGUMENT;
    Record rec;
    rec.type = kSet;
    rec.layer = l;
    rec.view = view;
    // A point number may be negative: the sign is kept in the vertex and only the absolute value
    // is looked up, so 0 cannot be used. The record is built locally, and a bad number halfway
    // adds nothing to the project.
    for (int i = 0; i < count; ++i) {
        if (pointNumbers[i] == 0) return TM_BAD_ARGUMENT;
        if (!Point(std::abs(pointNumbers[i]))) return TM_NO_SUCH_POINT;
        rec.vertices.push_back(pointNumbers[i]);
    }
    Put(record, AddRecord(std::move(rec)));
    return TM_OK;
}

// Vertices count from 1, and the number comes back with its sign, so take the absolute value
// before using it as a point number.
int TM_GetSetPoint(int set, int index, int* pointNumber) {
    TM_ENTRY("TM_GetSetPoint");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(set, kSet, rec));
    if (index < 1 || static_cast<std::size_t>(index) > rec->vertices.size()) return TM_BAD_ARGUMENT;
    Put(pointNumber, rec->vertices[index - 1]);
    return TM_OK;
}

int TM_SetAddPt(int a, int set, int position, int pointNumber) {
    TM_ENTRY("TM_SetAddPt");
    LogArguments(std::to_string(position));
    Record* rec = nullptr;
    TM_CHECK(RecOfType(set, kSet, rec));
    if (pointNumber == 0) return TM_BAD_ARGUMENT;
    if (!Point(std::abs(pointNumber))) return TM_NO_SUCH_POINT;
    auto& v = rec->vertices;
    // `position` is the place, counted from 1, that the new vertex will take. In a SET of three,
    // position 2 gives index 1, and position 9 is held to index 3, the end. Values up to 1 are
    // handled first, because a negative one would turn into a huge unsigned number.
    const std::size_t at = position <= 1 ? 0 : std::min(static_cast<std::size_t>(position) - 1, v.size());
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), pointNumber);
    Changed();
    return TM_OK;
}

int TM_SetDelPt(int a, int set, int first, int last) {
    TM_ENTRY("TM_SetDelPt");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(set, kSet, rec));
    if (!ValidRange(first, last, rec->vertices.size())) return TM_BAD_ARGUMENT;
    // The range counts from 1 and includes both ends: first 2 and last 3 erase indices 1 and 2.
    // The iterator end is exclusive, so `last` needs no adjustment.
    rec->vertices.erase(rec->vertices.begin() + (first - 1), rec->vertices.begin() + last);
    Changed();
    return TM_OK;
}

int TM_SetReverseElems(int a, int set, int first, int last) {
    TM_ENTRY("TM_SetReverseElems");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(set, kSet, rec));
    if (!ValidRange(first, last, rec->vertices.size())) return TM_BAD_ARGUMENT;
    // Only the order changes; each vertex keeps its sign.
    std::reverse(rec->vertices.begin() + (first - 1), rec->vertices.begin() + last);
    Changed();
    return TM_OK;
}

int TM_GetBegStation(int set, double* station) {
    TM_ENTRY("TM_GetBegStation");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(set, kSet, rec));
    Put(station, rec->begStation);
    return TM_OK;
}

// Closes a SET or kPline record by repeating its first vertex at the end. One that is already
// closed returns TM_OK without being marked as changed, so calling twice adds nothing more.
int TM_CloseRec(int record) {
    TM_ENTRY("TM_CloseRec");
    TM_NEED_PROJECT();
    Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    if (rec->type == kSet) {
        auto& v = rec->vertices;
        if (v.empty()) return TM_BAD_ARGUMENT;
        // A single vertex trivially equals itself, so the size test lets it be doubled. The
        // comparison includes the sign: a SET from 5 to -5 counts as open.
        if (v.size() > 1 && v.back() == v.front()) return TM_OK;
        v.push_back(v.front());
    } else if (rec->type == kPline) {
        auto& cps = rec->controlPoints;
        if (cps.empty()) return TM_BAD_ARGUMENT;
        // Coordinates are compared exactly, so ends that differ only by rounding get a further
        // point.
        if (cps.size() > 1 && cps.back() == cps.front()) return TM_OK;
        cps.push_back(cps.front());
    } else {
        return TM_WRONG_RECORD_TYPE;
    }
    Changed();
    return TM_OK;
}
