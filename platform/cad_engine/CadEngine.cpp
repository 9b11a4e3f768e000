#include "platform/cad_engine/CadEngine.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/cad_engine/AttributeDefinitions.h"
#include "platform/cad_engine/CadEngineTesting.h"
#include "platform/cad_engine/Dxf.h"
#include "platform/cad_engine/LockFile.h"
#include "platform/cad_engine/ProjectModel.h"
#include "platform/cad_engine/Surface.h"

namespace Orv::Platform::CadEngine {

namespace {

struct Engine {
    std::optional<Project> project;
    std::string lockPath;
    bool lockHeld = false;
    std::vector<char> selection;  // one flag per slot
    std::size_t creationMark = 0;
    bool dirty = false;
    // Point number -> record number; ordered, so the highest number in use
    // (the next new one follows it) is its last key.
    std::map<std::int32_t, std::int32_t> pointRecords;

    // Object limits set without a project, the start of the next new one.
    std::array<std::int32_t, 3> defaultMaxObjects = Settings{}.maxObjects;
    int nextContext = 1;
    std::set<int> contexts;
    std::vector<AttributeSetDefinition> definitions;
    std::map<std::string, std::deque<int>, std::less<>> forced;
    // Linked surfaces by layer index. A scripted one (Testing::SetLinked-
    // Surface) has a handle and no triangles.
    struct LinkedSurface {
        int handle = -1;
        std::optional<Surface> surface;
        std::vector<std::uint64_t> inputs;  // what the layer held when linked
        std::uint64_t revision = 0;         // when the inputs were last seen unchanged
    };
    std::map<int, LinkedSurface> surfaces;
    std::uint64_t revision = 0;  // counts changes to the project
    struct Polyseg {
        std::vector<Testing::PolysegElement> elements;
        double begin = 0;  // station at the start of the path
    };
    std::map<int, Polyseg> polysegs;
    bool logCalls = false;
    std::vector<std::string> calls;
    int nextPolyseg = 1;
    bool failLockCreation = false;
    void* callbacks[4] = {};
    std::map<std::string, int, std::less<>> throwing;
    Testing::ViewState view;
    std::size_t undoLimit = 0;
    std::deque<Project> undo;
    int undoCommands = 0;
};

Engine& E() {
    static Engine engine;
    return engine;
}

std::optional<int> Forced(std::string_view operation) {
    if (E().logCalls) E().calls.emplace_back(operation);
    if (auto& throwing = E().throwing; !throwing.empty()) {
        if (auto it = throwing.find(operation); it != throwing.end()) {
            if (--it->second == 0) throwing.erase(it);
            throw std::runtime_error(std::string(operation) + ": scripted failure");
        }
    }
    auto& forced = E().forced;
    if (forced.empty()) return std::nullopt;
    auto it = forced.find(operation);
    if (it == forced.end()) return std::nullopt;
    const int status = it->second.front();
    it->second.pop_front();
    if (it->second.empty()) forced.erase(it);
    return status;
}

#define TM_ENTRY(name)                                   \
    if (const auto forcedStatus = Forced(name)) return *forcedStatus
// Adds the arguments that tell a call apart to its entry in the call log.
void LogArguments(const std::string& arguments) {
    if (E().logCalls && !E().calls.empty()) E().calls.back() += " " + arguments;
}

#define TM_NEED_PROJECT() \
    if (!E().project) return TM_NO_PROJECT
#define TM_CHECK(expr)                      \
    if (const int s_ = (expr); s_ != TM_OK) return s_

Project& P() { return *E().project; }
void Changed() {
    E().dirty = true;
    ++E().revision;
}

Record* Rec(int number) {
    if (!E().project || number < 1 || static_cast<std::size_t>(number) > P().slots.size()) return nullptr;
    auto& slot = P().slots[number - 1];
    return slot ? &*slot : nullptr;
}

int RecOfType(int number, std::int32_t type, Record*& rec) {
    rec = Rec(number);
    if (!rec) return E().project ? TM_NO_SUCH_RECORD : TM_NO_PROJECT;
    return rec->type == type ? TM_OK : TM_WRONG_RECORD_TYPE;
}

Record* Point(std::int32_t pointNumber) {
    auto it = E().pointRecords.find(pointNumber);
    return it == E().pointRecords.end() ? nullptr : Rec(it->second);
}

// One past the highest point number in use.
std::int32_t NextPointNumber() {
    const auto& index = E().pointRecords;
    return index.empty() ? 1 : std::max<std::int32_t>(index.rbegin()->first, 0) + 1;
}

void IndexPoints() {
    auto& index = E().pointRecords;
    index.clear();
    for (std::size_t i = 0; i < P().slots.size(); ++i)
        if (const auto& slot = P().slots[i]; slot && slot->type == kPoint)
            index[slot->pointNumber] = static_cast<std::int32_t>(i + 1);
}

int AddRecord(Record rec) {
    Project& p = P();
    p.slots.push_back(std::move(rec));
    E().selection.push_back(0);
    const int number = static_cast<int>(p.slots.size());
    if (p.slots.back()->type == kPoint) E().pointRecords[p.slots.back()->pointNumber] = number;
    Changed();
    return number;
}

void RemoveRecord(int number) {
    auto& slot = P().slots[number - 1];
    if (!slot) return;
    if (slot->type == kPoint) E().pointRecords.erase(slot->pointNumber);
    slot.reset();
    E().selection[number - 1] = 0;
    Changed();
}

// A layer argument as an index; a negative one is the current layer; -1 when
// there is no such layer.
int LayerIndex(int layer) {
    if (layer < 0) layer = P().currentLayer;
    return static_cast<std::size_t>(layer) < P().layers.size() ? layer : -1;
}

int FindLayer(std::string_view name) {
    for (std::size_t i = 0; i < P().layers.size(); ++i)
        if (SameIgnoringCase(P().layers[i].name, name)) return static_cast<int>(i);
    return -1;
}

bool ValidView(int view) { return view >= 0 && view < kViews; }

bool LayerNameFree(std::string_view name, int except) {
    if (name.empty() || name.size() > kLayerNameMax) return false;
    const int found = FindLayer(name);
    return found < 0 || found == except;
}

void CopyOut(const std::string& text, char* out, std::size_t size) {
    if (!out || size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

std::string Bytes(const char* text, int length) {
    if (!text || length <= 0) return {};
    return std::string(text, strnlen(text, static_cast<std::size_t>(length)));
}

std::string CText(const char* text, std::size_t max) {
    if (!text) return {};
    return std::string(text, strnlen(text, max));
}

template <typename T>
void Put(T* out, const T& value) {
    if (out) *out = value;
}

int SetNewCurrent(Project project, const std::string& path) {
    Engine& e = E();
    e.undo.clear();
    if (e.project && e.lockHeld) ReleaseLock(e.lockPath);
    e.project = std::move(project);
    e.lockPath = LockPathOf(path);
    e.lockHeld = false;
    e.selection.assign(e.project->slots.size(), 0);
    e.creationMark = e.project->slots.size();
    e.dirty = false;
    e.surfaces.clear();
    IndexPoints();
    return TM_OK;
}

bool ReadFile(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) return false;
    bytes = std::move(all).str();
    return true;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes) {
    namespace fs = std::filesystem;
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code ec;
    fs::path backup(path);
    backup.replace_extension(".~pr");
    if (backup != fs::path(path) && fs::exists(path, ec)) {
        // The previous file becomes the backup; the target is replaced in one
        // rename, so it is never missing or half written.
        fs::remove(backup, ec);
        fs::create_hard_link(path, backup, ec);
        if (ec) fs::copy_file(path, backup, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool TypeInMask(std::int32_t type, int mask) {
    return type >= 0 && type < 31 && ((static_cast<unsigned>(mask) >> type) & 1u);
}

template <typename Match>
int Select(int mode, Match match) {
    if (mode != 0 && mode != 3) return TM_BAD_ARGUMENT;
    auto& sel = E().selection;
    for (std::size_t i = 0; i < P().slots.size(); ++i) {
        const auto& slot = P().slots[i];
        const bool m = slot && match(*slot);
        sel[i] = mode == 3 ? m : (sel[i] && m);
    }
    return TM_OK;
}

// SET vertex and PLINE control point ranges: 1 <= first <= last <= count.
bool ValidRange(int first, int last, std::size_t count) {
    return first >= 1 && first <= last && static_cast<std::size_t>(last) <= count;
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by, double& qx, double& qy) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    qx = ax + t * dx;
    qy = ay + t * dy;
    return std::hypot(px - qx, py - qy);
}

const AttributeSetDefinition* SetDefinition(int set) {
    if (set < 0 || static_cast<std::size_t>(set) >= E().definitions.size()) return nullptr;
    return &E().definitions[set];
}

// The definition of a named attribute of the set and the record's values of
// the set (null when the record does not carry it).
int NamedAttribute(int set, const char* name, int record, AttributeKind kind, const AttributeDefinition*& def,
                   RecordAttributes*& values) {
    TM_NEED_PROJECT();
    const AttributeSetDefinition* setDef = SetDefinition(set);
    if (!setDef || setDef->raw || !name) return TM_BAD_ARGUMENT;
    def = setDef->Find(name);
    if (!def || def->kind != kind) return TM_BAD_ARGUMENT;
    Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    auto it = rec->attributes.find(setDef->name);
    values = it != rec->attributes.end() && !it->second.raw ? &it->second : nullptr;
    return TM_OK;
}

AttributeValue& WritableAttribute(int set, int record, const AttributeDefinition& def) {
    Record* rec = Rec(record);
    RecordAttributes& values = rec->attributes[E().definitions[set].name];
    if (values.raw) values = RecordAttributes{};
    AttributeValue& value = values.values[def.name];
    value.kind = def.kind;
    Changed();
    return value;
}

const AttributeValue* StoredAttribute(RecordAttributes* values, const AttributeDefinition& def) {
    if (!values) return nullptr;
    auto it = values->values.find(def.name);
    return it != values->values.end() && it->second.kind == def.kind ? &it->second : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- testing

namespace Testing {

void Reset() {
    Engine& e = E();
    if (e.project && e.lockHeld) ReleaseLock(e.lockPath);
    e = Engine{};
}

void ForceStatus(std::string_view operation, int status, int calls) {
    auto& queue = E().forced[std::string(operation)];
    for (int i = 0; i < calls; ++i) queue.push_back(status);
}

void ForceThrow(std::string_view operation, int calls) {
    if (calls > 0) E().throwing[std::string(operation)] += calls;
}

ViewState StoredView() { return E().view; }

int OpenContexts() { return static_cast<int>(E().contexts.size()); }

bool MakePointUnreadable(int pointNumber) {
    auto it = E().pointRecords.find(pointNumber);
    if (it == E().pointRecords.end()) return false;
    RemoveRecord(it->second);
    return true;
}

bool SetBegStation(int set, double station) {
    Record* rec = nullptr;
    if (RecOfType(set, kSet, rec) != TM_OK) return false;
    rec->begStation = station;
    Changed();
    return true;
}

bool AttachAttribBuffer(int set, int record, std::string_view bytes) {
    const AttributeSetDefinition* def = SetDefinition(set);
    Record* rec = Rec(record);
    if (!def || !def->raw || !rec) return false;
    RecordAttributes& values = rec->attributes[def->name];
    values = RecordAttributes{};
    values.raw = true;
    values.buffer = std::string(bytes);
    Changed();
    return true;
}

int AddPayloadRecord(int type, int layer, std::string_view payload) {
    if (!E().project || (type != kTable && type != kAttribute)) return 0;
    const int l = LayerIndex(layer);
    if (l < 0) return 0;
    Record rec;
    rec.type = type;
    rec.layer = l;
    rec.payload = std::string(payload);
    return AddRecord(std::move(rec));
}

void SetLinkedSurface(int layer, int handle) {
    if (handle < 0)
        E().surfaces.erase(layer);
    else
        E().surfaces[layer] = Engine::LinkedSurface{handle, std::nullopt, {}, 0};
}

std::string LockFilePath(std::string_view projectPath) { return LockPathOf(projectPath); }

bool WriteLockFile(std::string_view projectPath, std::string_view user, std::string_view host, long pid,
                   std::string_view state) {
    return WriteLock(LockPathOf(projectPath), user, host, pid, state);
}

std::string LockUser() { return ThisUser(); }
std::string LockHost() { return ThisHost(); }
void FailLockCreation(bool fail) { E().failLockCreation = fail; }

void LogCalls(bool on) {
    E().logCalls = on;
    E().calls.clear();
}

std::vector<std::string> Calls() { return E().calls; }

int LivePolysegs() { return static_cast<int>(E().polysegs.size()); }

std::vector<PolysegElement> PolysegElements(int handle) {
    auto it = E().polysegs.find(handle);
    return it == E().polysegs.end() ? std::vector<PolysegElement>{} : it->second.elements;
}

void* RegisteredCallback(int slot) { return slot >= 0 && slot < 4 ? E().callbacks[slot] : nullptr; }

}  // namespace Testing

}  // namespace Orv::Platform::CadEngine

using namespace Orv::Platform::CadEngine;

// ---------------------------------------------------------------- context and project

int TM_ContextCreate(int* handle) {
    TM_ENTRY("TM_ContextCreate");
    if (!handle) return TM_BAD_ARGUMENT;
    *handle = E().nextContext++;
    E().contexts.insert(*handle);
    return TM_OK;
}

int TM_ContextDestroy(int handle) {
    TM_ENTRY("TM_ContextDestroy");
    return E().contexts.erase(handle) ? TM_OK : TM_BAD_ARGUMENT;
}

int TM_NewProject(const char* path, int* lock) {
    TM_ENTRY("TM_NewProject");
    if (!path || !*path) return TM_BAD_ARGUMENT;
    Project project;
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
    if (!ReadFile(path, bytes) || !ParseProject(bytes, project)) return TM_FILE_ERROR;
    SetNewCurrent(std::move(project), path);
    const int status = TakeLock(E().lockPath, E().failLockCreation, E().lockHeld);
    Put(lock, status);
    return TM_OK;
}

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
    if (lockPath != e.lockPath) {
        if (e.lockHeld) ReleaseLock(e.lockPath);
        e.lockPath = lockPath;
    }
    e.lockHeld = true;
    if (!WriteFileReplacing(path, SerializeProject(P()))) return TM_FILE_ERROR;
    e.dirty = false;
    return TM_OK;
}

int TM_ReadProjectHeader(const char* path, int header[12]) {
    TM_ENTRY("TM_ReadProjectHeader");
    if (!path || !header) return TM_BAD_ARGUMENT;
    std::ifstream in(path, std::ios::binary);
    char bytes[8 + 48];
    if (!in.read(bytes, sizeof bytes)) return TM_FILE_ERROR;
    std::array<std::int32_t, 12> values{};
    if (!ParseProjectHeader(std::string_view(bytes, sizeof bytes), values)) return TM_FILE_ERROR;
    std::copy(values.begin(), values.end(), header);
    return TM_OK;
}

int TM_CloseProject() {
    TM_ENTRY("TM_CloseProject");
    TM_NEED_PROJECT();
    Engine& e = E();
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

int TM_CompressProject() {
    TM_ENTRY("TM_CompressProject");
    TM_NEED_PROJECT();
    auto& slots = P().slots;
    std::vector<std::optional<Record>> dense;
    dense.reserve(slots.size());
    for (auto& slot : slots)
        if (slot) dense.push_back(std::move(slot));
    if (dense.size() != slots.size()) Changed();
    slots = std::move(dense);
    E().selection.assign(slots.size(), 0);
    E().creationMark = slots.size();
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
    if (it == settings.end()) return TM_BAD_ARGUMENT;
    Put(value, it->second);
    return TM_OK;
}

int TM_GetObjectCount(int* count) {
    TM_ENTRY("TM_GetObjectCount");
    TM_NEED_PROJECT();
    Put(count, static_cast<int>(P().slots.size()));
    return TM_OK;
}

int TM_GetMaxObjects(int* a, int* b, int* c) {
    TM_ENTRY("TM_GetMaxObjects");
    const auto& m = E().project ? P().settings.maxObjects : E().defaultMaxObjects;
    Put(a, m[0]), Put(b, m[1]), Put(c, m[2]);
    return TM_OK;
}

int TM_SetMaxObjects(int mode, int a, int b, int c) {
    TM_ENTRY("TM_SetMaxObjects");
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
    const std::string text = CText(name, kLayerNameMax + 1);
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
    if (layer == 0) return TM_BAD_ARGUMENT;
    if (layer < 0 || static_cast<std::size_t>(layer) >= p.layers.size()) return TM_NO_SUCH_LAYER;
    for (std::size_t i = 0; i < p.slots.size(); ++i) {
        auto& slot = p.slots[i];
        if (!slot) continue;
        if (slot->layer == layer)
            RemoveRecord(static_cast<int>(i + 1));
        else if (slot->layer > layer)
            --slot->layer;
    }
    p.layers.erase(p.layers.begin() + layer);
    auto follow = [layer](std::int32_t& index) {
        if (index == layer)
            index = 0;
        else if (index > layer)
            --index;
    };
    if (p.isolateLayer == layer) p.isolateOn = 0;
    follow(p.isolateLayer);
    follow(p.currentLayer);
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

int TM_SetRecInfo(int record, int mask, int value) {
    TM_ENTRY("TM_SetRecInfo");
    TM_NEED_PROJECT();
    Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    constexpr int kKnown = 1 | 2 | 8 | 16 | 32 | 128 | 1024;
    if (mask == 0 || (mask & ~kKnown)) return TM_BAD_ARGUMENT;
    if ((mask & 1024) && (value < 0 || static_cast<std::size_t>(value) >= P().layers.size()))
        return TM_NO_SUCH_LAYER;
    if (mask & 1) rec->values[0] = value;
    if (mask & 2) rec->values[1] = value;
    if (mask & 8) rec->values[2] = value;
    if (mask & 16) rec->values[3] = value;
    if (mask & 32) rec->values[4] = value;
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
    if (length < 0 || (length > 0 && !name)) return TM_BAD_ARGUMENT;
    rec->name = Bytes(name, length);
    Changed();
    return TM_OK;
}

int TM_DeleteRecs(int count, const int* records) {
    TM_ENTRY("TM_DeleteRecs");
    TM_NEED_PROJECT();
    if (count < 0 || (count > 0 && !records)) return TM_BAD_ARGUMENT;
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
    Record duplicate = *rec;
    if (duplicate.type == kPoint) duplicate.pointNumber = NextPointNumber();
    Put(copy, AddRecord(std::move(duplicate)));
    return TM_OK;
}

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
    Put(count, static_cast<int>(std::count(E().selection.begin(), E().selection.end(), 1)));
    return TM_OK;
}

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

int TM_SearchObject(double x, double y, double z, double toleranceX, double toleranceY, int a, int b, int c,
                    int view, int d, int e, int f, double* r1, double* r2, double* r3, int* record, int mode,
                    int* i1, int* i2) {
    TM_ENTRY("TM_SearchObject");
    TM_NEED_PROJECT();
    if (!ValidView(view) || !(toleranceX >= 0) || !(toleranceY >= 0)) return TM_BAD_ARGUMENT;
    int best = 0;
    double bestDistance = 0, bestX = 0, bestY = 0;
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
            for (auto v : slot->vertices)
                if (const Record* pt = Point(std::abs(v))) path.push_back({pt->x, pt->y});
        } else {
            continue;
        }
        for (std::size_t k = 0; k < path.size(); ++k) {
            const auto& from = path[k];
            const auto& to = k + 1 < path.size() ? path[k + 1] : path[k];
            double qx = 0, qy = 0;
            const double distance = SegmentDistance(x, y, from[0], from[1], to[0], to[1], qx, qy);
            consider(number, distance, qx, qy);
        }
    }
    Put(record, best);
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
    Put(stored, 0);
    if (count < 0 || (count > 0 && (!x || !y || !z))) return TM_BAD_ARGUMENT;
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (!ValidView(view)) return TM_BAD_ARGUMENT;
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
        if (records) records[i] = number;
    }
    Put(stored, count);
    for (int* o : {o1, o2, o3, o4, o5}) Put(o, 0);
    return TM_OK;
}

int TM_PtRec2PtNum(int record, int* pointNumber) {
    TM_ENTRY("TM_PtRec2PtNum");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kPoint, rec));
    Put(pointNumber, rec->pointNumber);
    return TM_OK;
}

int TM_PtNum2PtRec(int pointNumber, int* record) {
    TM_ENTRY("TM_PtNum2PtRec");
    TM_NEED_PROJECT();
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

int TM_PutPtXyz(int pointNumber, double x, double y, double z) {
    TM_ENTRY("TM_PutPtXyz");
    TM_NEED_PROJECT();
    Record* pt = Point(pointNumber);
    if (!pt) return TM_NO_SUCH_POINT;
    pt->x = x, pt->y = y, pt->z = z;
    Changed();
    return TM_OK;
}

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
    for (int i = 0; i < count; ++i) {
        if (pointNumbers[i] == 0) return TM_BAD_ARGUMENT;
        if (!Point(std::abs(pointNumbers[i]))) return TM_NO_SUCH_POINT;
        rec.vertices.push_back(pointNumbers[i]);
    }
    Put(record, AddRecord(std::move(rec)));
    return TM_OK;
}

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
    rec->vertices.erase(rec->vertices.begin() + (first - 1), rec->vertices.begin() + last);
    Changed();
    return TM_OK;
}

int TM_SetReverseElems(int a, int set, int first, int last) {
    TM_ENTRY("TM_SetReverseElems");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(set, kSet, rec));
    if (!ValidRange(first, last, rec->vertices.size())) return TM_BAD_ARGUMENT;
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

int TM_CloseRec(int record) {
    TM_ENTRY("TM_CloseRec");
    TM_NEED_PROJECT();
    Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    if (rec->type == kSet) {
        auto& v = rec->vertices;
        if (v.empty()) return TM_BAD_ARGUMENT;
        if (v.size() > 1 && v.back() == v.front()) return TM_OK;
        v.push_back(v.front());
    } else if (rec->type == kPline) {
        auto& cps = rec->controlPoints;
        if (cps.empty()) return TM_BAD_ARGUMENT;
        if (cps.size() > 1 && cps.back() == cps.front()) return TM_OK;
        cps.push_back(cps.front());
    } else {
        return TM_WRONG_RECORD_TYPE;
    }
    Changed();
    return TM_OK;
}

// ---------------------------------------------------------------- PLINEs

namespace {

Record NewPline(int layer, int view) {
    Record rec;
    rec.type = kPline;
    rec.layer = layer;
    rec.view = view;
    rec.plineHeader = {0.0, 0.0, TM_NO_HEIGHT, 0.0};
    return rec;
}

int ControlPoint(int record, int index, Record*& rec) {
    TM_CHECK(RecOfType(record, kPline, rec));
    if (index < 1 || static_cast<std::size_t>(index) > rec->controlPoints.size()) return TM_BAD_ARGUMENT;
    return TM_OK;
}

}  // namespace

int TM_NewPlineRec(int layer, int view, int count, const double* xy, int* record) {
    TM_ENTRY("TM_NewPlineRec");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (!ValidView(view) || count < 1 || !xy) return TM_BAD_ARGUMENT;
    Record rec = NewPline(l, view);
    for (int i = 0; i < count; ++i) rec.controlPoints.push_back({xy[2 * i], xy[2 * i + 1]});
    Put(record, AddRecord(std::move(rec)));
    return TM_OK;
}

int TM_PlineGetCp(int record, int index, double* x, double* y) {
    TM_ENTRY("TM_PlineGetCp");
    Record* rec = nullptr;
    TM_CHECK(ControlPoint(record, index, rec));
    Put(x, rec->controlPoints[index - 1][0]);
    Put(y, rec->controlPoints[index - 1][1]);
    return TM_OK;
}

int TM_PlineMoveCp(int record, int index, double x, double y) {
    TM_ENTRY("TM_PlineMoveCp");
    Record* rec = nullptr;
    TM_CHECK(ControlPoint(record, index, rec));
    rec->controlPoints[index - 1] = {x, y};
    Changed();
    return TM_OK;
}

int TM_PlineAddCp(int record, int index, double x, double y) {
    TM_ENTRY("TM_PlineAddCp");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kPline, rec));
    auto& cps = rec->controlPoints;
    const std::size_t at = index <= 1 ? 0 : std::min(static_cast<std::size_t>(index) - 1, cps.size());
    cps.insert(cps.begin() + static_cast<std::ptrdiff_t>(at), {x, y});
    Changed();
    return TM_OK;
}

int TM_PlineDeleteCp(int record, int index) {
    TM_ENTRY("TM_PlineDeleteCp");
    Record* rec = nullptr;
    TM_CHECK(ControlPoint(record, index, rec));
    rec->controlPoints.erase(rec->controlPoints.begin() + (index - 1));
    Changed();
    return TM_OK;
}

int TM_PlineReverse(int record, int first, int last) {
    TM_ENTRY("TM_PlineReverse");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kPline, rec));
    if (!ValidRange(first, last, rec->controlPoints.size())) return TM_BAD_ARGUMENT;
    std::reverse(rec->controlPoints.begin() + (first - 1), rec->controlPoints.begin() + last);
    Changed();
    return TM_OK;
}

int TM_PlineGetHeader(int record, double header[TM_PLINE_HEADER_SIZE]) {
    TM_ENTRY("TM_PlineGetHeader");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kPline, rec));
    if (!header) return TM_BAD_ARGUMENT;
    std::copy(rec->plineHeader.begin(), rec->plineHeader.end(), header);
    return TM_OK;
}

int TM_PlineSetHeader(int record, const double header[TM_PLINE_HEADER_SIZE]) {
    TM_ENTRY("TM_PlineSetHeader");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kPline, rec));
    if (!header) return TM_BAD_ARGUMENT;
    std::copy(header, header + TM_PLINE_HEADER_SIZE, rec->plineHeader.begin());
    Changed();
    return TM_OK;
}

int TM_CreatePlineCircle(double x, double y, double radius, int view, int layer, int* record) {
    TM_ENTRY("TM_CreatePlineCircle");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (!ValidView(view) || !(radius > 0) || !std::isfinite(radius)) return TM_BAD_ARGUMENT;
    Record rec = NewPline(l, view);
    constexpr int kSteps = 72;  // 5 degrees
    for (int i = 0; i < kSteps; ++i) {
        const double angle = i * (2 * std::numbers::pi / kSteps);
        rec.controlPoints.push_back({x + radius * std::sin(angle), y + radius * std::cos(angle)});
    }
    rec.controlPoints.push_back(rec.controlPoints.front());
    Put(record, AddRecord(std::move(rec)));
    return TM_OK;
}

int TM_ConvertRec(int record, int type, int value, int a, int layer) {
    TM_ENTRY("TM_ConvertRec");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kPline, rec));
    if (type != kSet) return TM_NOT_SUPPORTED;
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (rec->controlPoints.empty()) return TM_BAD_ARGUMENT;
    const Record pline = *rec;
    Record set;
    set.type = kSet;
    set.layer = l;
    std::int32_t next = NextPointNumber();
    for (const auto& cp : pline.controlPoints) {
        Record pt;
        pt.type = kPoint;
        pt.layer = l;
        pt.pointNumber = next++;
        pt.x = cp[0], pt.y = cp[1], pt.z = pline.plineHeader[2];
        set.vertices.push_back(pt.pointNumber);
        AddRecord(std::move(pt));
    }
    AddRecord(std::move(set));
    RemoveRecord(record);
    return TM_OK;
}

int TM_Inverse(double x1, double y1, double x2, double y2, double* bearing, double* distance) {
    TM_ENTRY("TM_Inverse");
    const double dx = x2 - x1, dy = y2 - y1;
    double degrees = std::atan2(dx, dy) * 180.0 / std::numbers::pi;
    if (degrees < 0) degrees += 360.0;
    if (degrees >= 360.0) degrees -= 360.0;
    Put(bearing, degrees);
    Put(distance, std::hypot(dx, dy));
    return TM_OK;
}

// ---------------------------------------------------------------- polysegments

namespace {

using Testing::PolysegElement;

PolysegElement Line(double x1, double y1, double z1, double x2, double y2, double z2) {
    PolysegElement e;
    e.x1 = x1, e.y1 = y1, e.z1 = z1, e.x2 = x2, e.y2 = y2, e.z2 = z2;
    e.length = std::hypot(x2 - x1, y2 - y1);
    return e;
}

PolysegElement Arc(const Record& from, const Record& centre, const Record& to) {
    PolysegElement e = Line(from.x, from.y, from.z, to.x, to.y, to.z);
    const double cross = (to.x - from.x) * (centre.y - from.y) - (to.y - from.y) * (centre.x - from.x);
    const double r = std::hypot(from.x - centre.x, from.y - centre.y);
    if (cross == 0 || r == 0) return e;  // a centre on the chord makes no arc
    e.arc = true;
    e.cx = centre.x, e.cy = centre.y;
    const bool right = cross < 0;
    e.radius = right ? r : -r;
    const double a1 = std::atan2(from.y - centre.y, from.x - centre.x);
    const double a2 = std::atan2(to.y - centre.y, to.x - centre.x);
    double sweep = right ? a1 - a2 : a2 - a1;  // clockwise about a centre on the right
    while (sweep < 0) sweep += 2 * std::numbers::pi;
    while (sweep >= 2 * std::numbers::pi) sweep -= 2 * std::numbers::pi;
    e.length = r * sweep;
    return e;
}

int NewHandle(std::vector<PolysegElement> path, double begin) {
    const int handle = E().nextPolyseg++;
    E().polysegs[handle] = {std::move(path), begin};
    return handle;
}

}  // namespace

int TM_ComputePolysegRec(int record, int mode, double value, double* beginStation, double* length, double* elements,
                         int* polyseg) {
    TM_ENTRY("TM_ComputePolysegRec");
    TM_NEED_PROJECT();
    const Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    std::vector<PolysegElement> path;
    double begin = 0;
    if (rec->type == kSet) {
        begin = rec->begStation;
        const Record* previous = nullptr;
        const Record* centre = nullptr;
        for (const std::int32_t v : rec->vertices) {
            const Record* pt = Point(std::abs(v));
            if (!pt) return TM_NO_SUCH_POINT;
            if (v < 0) {
                if (previous && !centre) centre = pt;
                continue;
            }
            if (previous)
                path.push_back(centre ? Arc(*previous, *centre, *pt)
                                      : Line(previous->x, previous->y, previous->z, pt->x, pt->y, pt->z));
            previous = pt;
            centre = nullptr;
        }
    } else if (rec->type == kPline) {
        begin = rec->plineHeader[0];
        const double z = rec->plineHeader[2];
        for (std::size_t i = 1; i < rec->controlPoints.size(); ++i) {
            const auto& a = rec->controlPoints[i - 1];
            const auto& b = rec->controlPoints[i];
            path.push_back(Line(a[0], a[1], z, b[0], b[1], z));
        }
    } else {
        return TM_WRONG_RECORD_TYPE;
    }
    double total = 0;
    for (const auto& e : path) total += e.length;
    Put(beginStation, begin), Put(length, total), Put(elements, static_cast<double>(path.size()));
    Put(polyseg, NewHandle(std::move(path), begin));
    return TM_OK;
}

int TM_IsPolysegClosed(int polyseg, int* closed) {
    TM_ENTRY("TM_IsPolysegClosed");
    auto it = E().polysegs.find(polyseg);
    if (it == E().polysegs.end()) return TM_BAD_ARGUMENT;
    const auto& path = it->second.elements;
    const bool same = !path.empty() && path.front().x1 == path.back().x2 && path.front().y1 == path.back().y2 &&
                      path.front().z1 == path.back().z2;
    Put(closed, same ? 1 : 0);
    return TM_OK;
}

int TM_DeletePolyseg(int polyseg) {
    TM_ENTRY("TM_DeletePolyseg");
    return E().polysegs.erase(polyseg) == 1 ? TM_OK : TM_BAD_ARGUMENT;
}

namespace {

Engine::Polyseg* LivePolyseg(int handle) {
    auto it = E().polysegs.find(handle);
    return it == E().polysegs.end() ? nullptr : &it->second;
}

bool SamePlace(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1) <= 1e-9; }

// The arc's sweep in radians (length over radius).
double Sweep(const PolysegElement& e) { return e.length / std::abs(e.radius); }

// Starts of an arc's points (angle about the centre) and their direction of
// turn: clockwise for a centre on the right.
double StartAngle(const PolysegElement& e) { return std::atan2(e.y1 - e.cy, e.x1 - e.cx); }

// The element shifted `offset` to the right of its direction of travel, or
// nothing when an arc's radius would vanish.
std::optional<PolysegElement> OffsetElement(const PolysegElement& e, double offset) {
    PolysegElement o = e;
    if (!e.arc) {
        const double ux = (e.x2 - e.x1) / e.length, uy = (e.y2 - e.y1) / e.length;
        const double nx = uy * offset, ny = -ux * offset;  // right normal
        o.x1 += nx, o.y1 += ny, o.x2 += nx, o.y2 += ny;
        return o;
    }
    const double r = std::abs(e.radius);
    const double r2 = e.radius > 0 ? r - offset : r + offset;  // the centre lies right of a clockwise arc
    if (!(r2 > 1e-9)) return std::nullopt;
    const double k = r2 / r;
    o.x1 = e.cx + (e.x1 - e.cx) * k, o.y1 = e.cy + (e.y1 - e.cy) * k;
    o.x2 = e.cx + (e.x2 - e.cx) * k, o.y2 = e.cy + (e.y2 - e.cy) * k;
    o.radius = e.radius > 0 ? r2 : -r2;
    o.length = r2 * Sweep(e);
    return o;
}

void SetEnd(PolysegElement& e, double x, double y) { e.x2 = x, e.y2 = y, e.length = std::hypot(e.x2 - e.x1, e.y2 - e.y1); }
void SetStart(PolysegElement& e, double x, double y) {
    e.x1 = x, e.y1 = y, e.length = std::hypot(e.x2 - e.x1, e.y2 - e.y1);
}

// Joins the end of `a` to the start of `b`: two lines meet at the crossing of
// their offset lines (a mitre); where that is not possible (an arc, parallel
// lines) a straight piece closes the gap. False when a piece is to be added.
bool Mitre(PolysegElement& a, PolysegElement& b) {
    if (SamePlace(a.x2, a.y2, b.x1, b.y1)) return true;
    if (a.arc || b.arc) return false;
    const double ax = a.x2 - a.x1, ay = a.y2 - a.y1, bx = b.x2 - b.x1, by = b.y2 - b.y1;
    const double cross = ax * by - ay * bx;
    if (std::abs(cross) <= 1e-12 * a.length * b.length) return false;
    const double t = ((b.x1 - a.x1) * by - (b.y1 - a.y1) * bx) / cross;
    const double x = a.x1 + t * ax, y = a.y1 + t * ay;
    SetEnd(a, x, y);
    SetStart(b, x, y);
    return true;
}

}  // namespace

int TM_OffsetPolyseg(int polyseg, double offset, int* newPolyseg) {
    TM_ENTRY("TM_OffsetPolyseg");
    const Engine::Polyseg* source = LivePolyseg(polyseg);
    if (!source || !std::isfinite(offset)) return TM_BAD_ARGUMENT;
    std::vector<PolysegElement> shifted;
    for (const auto& e : source->elements) {
        if (e.length <= 0) continue;  // a piece without length has no side
        auto o = OffsetElement(e, offset);
        if (!o) return TM_BAD_ARGUMENT;
        shifted.push_back(*o);
    }
    if (shifted.empty()) return TM_BAD_ARGUMENT;
    const auto& src = source->elements;
    const bool closed = src.size() > 1 && SamePlace(src.front().x1, src.front().y1, src.back().x2, src.back().y2);
    std::vector<PolysegElement> path;
    for (std::size_t i = 0; i < shifted.size(); ++i) {
        if (i > 0 && !Mitre(path.back(), shifted[i]))
            path.push_back(Line(path.back().x2, path.back().y2, path.back().z2, shifted[i].x1, shifted[i].y1,
                                shifted[i].z1));
        path.push_back(shifted[i]);
    }
    if (closed && path.size() > 1 && !Mitre(path.back(), path.front()))
        path.push_back(
            Line(path.back().x2, path.back().y2, path.back().z2, path.front().x1, path.front().y1, path.front().z1));
    Put(newPolyseg, NewHandle(std::move(path), source->begin));
    return TM_OK;
}

int TM_NewPolyseg(int* polyseg) {
    TM_ENTRY("TM_NewPolyseg");
    Put(polyseg, NewHandle({}, 0.0));
    return TM_OK;
}

int TM_AddLine2Polyseg(int polyseg, int a, int b, double x1, double y1, double z1, double x2, double y2, double z2) {
    TM_ENTRY("TM_AddLine2Polyseg");
    (void)a, (void)b;
    Engine::Polyseg* path = LivePolyseg(polyseg);
    if (!path) return TM_BAD_ARGUMENT;
    for (const double v : {x1, y1, z1, x2, y2, z2})
        if (!std::isfinite(v)) return TM_BAD_ARGUMENT;
    path->elements.push_back(Line(x1, y1, z1, x2, y2, z2));
    return TM_OK;
}

int TM_StationPolyseg(double beginStation, int mode, int polyseg, double* endStation) {
    TM_ENTRY("TM_StationPolyseg");
    (void)mode;
    Engine::Polyseg* path = LivePolyseg(polyseg);
    if (!path || !std::isfinite(beginStation)) return TM_BAD_ARGUMENT;
    path->begin = beginStation;
    double total = 0;
    for (const auto& e : path->elements) total += e.length;
    Put(endStation, beginStation + total);
    return TM_OK;
}

int TM_LocateStationOnPolyseg(int polyseg, double station, double* x, double* y, double* z, double* sine,
                              double* cosine) {
    TM_ENTRY("TM_LocateStationOnPolyseg");
    const Engine::Polyseg* path = LivePolyseg(polyseg);
    if (!path || !std::isfinite(station)) return TM_BAD_ARGUMENT;
    double total = 0;
    for (const auto& e : path->elements) total += e.length;
    const double eps = 1e-9 * std::max(1.0, total);
    double d = station - path->begin;
    if (d < -eps || d > total + eps) return TM_BAD_ARGUMENT;
    d = std::clamp(d, 0.0, total);
    for (std::size_t i = 0; i < path->elements.size(); ++i) {
        const auto& e = path->elements[i];
        if (e.length <= 0 || (d > e.length && i + 1 < path->elements.size())) {
            d -= e.length;
            continue;
        }
        const double t = std::min(d / e.length, 1.0);
        Put(z, e.z1 + t * (e.z2 - e.z1));
        if (!e.arc) {
            Put(x, e.x1 + t * (e.x2 - e.x1)), Put(y, e.y1 + t * (e.y2 - e.y1));
            Put(sine, (e.x2 - e.x1) / e.length), Put(cosine, (e.y2 - e.y1) / e.length);
            return TM_OK;
        }
        const double r = std::abs(e.radius), turn = e.radius > 0 ? -1.0 : 1.0;  // clockwise: angle falls
        const double angle = StartAngle(e) + turn * t * Sweep(e);
        Put(x, e.cx + r * std::cos(angle)), Put(y, e.cy + r * std::sin(angle));
        // The tangent of travel: the radius turned by a quarter against the turn.
        Put(sine, -turn * std::sin(angle)), Put(cosine, turn * std::cos(angle));
        return TM_OK;
    }
    return TM_BAD_ARGUMENT;  // no element with length
}

int TM_PolysegToRec(int polyseg, int a, int b, int c, int templateRecord, int d, int type, int fifth, int layer,
                    int colour, int second, int* record) {
    TM_ENTRY("TM_PolysegToRec");
    (void)a, (void)b, (void)c, (void)d;
    TM_NEED_PROJECT();
    Put(record, 0);
    const Engine::Polyseg* path = LivePolyseg(polyseg);
    if (!path || path->elements.empty()) return TM_BAD_ARGUMENT;
    if (type != kSet && type != kPline) return TM_WRONG_RECORD_TYPE;
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    Record made;
    if (templateRecord != 0) {
        const Record* t = Rec(templateRecord);
        if (!t) return TM_NO_SUCH_RECORD;
        made.values = t->values;
        made.name = t->name;
    }
    made.type = type;
    made.layer = l;
    made.values[0] = colour, made.values[1] = second, made.values[4] = fifth;
    const auto& elements = path->elements;
    const auto& first = elements.front();
    const bool closed = elements.size() > 1 && SamePlace(first.x1, first.y1, elements.back().x2, elements.back().y2);
    if (type == kPline) {
        made.controlPoints.push_back({first.x1, first.y1});
        for (const auto& e : elements) {
            if (e.arc) {  // chords of at most 5 degrees
                const int n = std::max(1, static_cast<int>(std::ceil(Sweep(e) / (std::numbers::pi / 36))));
                const double turn = e.radius > 0 ? -1.0 : 1.0, r = std::abs(e.radius);
                for (int k = 1; k < n; ++k) {
                    const double angle = StartAngle(e) + turn * Sweep(e) * k / n;
                    made.controlPoints.push_back({e.cx + r * std::cos(angle), e.cy + r * std::sin(angle)});
                }
            }
            made.controlPoints.push_back({e.x2, e.y2});
        }
        if (closed) made.controlPoints.back() = made.controlPoints.front();
        made.plineHeader = {path->begin, 0.0, first.z1, 0.0};
        Put(record, AddRecord(std::move(made)));
        return TM_OK;
    }
    auto newPoint = [&](double x, double y, double z) {
        Record pt;
        pt.type = kPoint;
        pt.layer = l;
        pt.pointNumber = NextPointNumber();
        pt.x = x, pt.y = y, pt.z = z;
        const std::int32_t n = pt.pointNumber;
        AddRecord(std::move(pt));
        return n;
    };
    made.vertices.push_back(newPoint(first.x1, first.y1, first.z1));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& e = elements[i];
        if (e.arc) made.vertices.push_back(-newPoint(e.cx, e.cy, e.z1));
        if (closed && i + 1 == elements.size())
            made.vertices.push_back(made.vertices.front());
        else
            made.vertices.push_back(newPoint(e.x2, e.y2, e.z2));
    }
    made.begStation = path->begin;
    Put(record, AddRecord(std::move(made)));
    return TM_OK;
}

// ---------------------------------------------------------------- texts and block inserts

int TM_NewTextRec(double x, double y, double z, double r1, double r2, double r3, double r4, int i1, int layer,
                  int i2, int view, int i3, int i4, int i5, int i6, int length, const char* text, int* record) {
    TM_ENTRY("TM_NewTextRec");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (!ValidView(view) || length < 0 || (length > 0 && !text)) return TM_BAD_ARGUMENT;
    Record rec;
    rec.type = kText;
    rec.layer = l;
    rec.view = view;
    rec.x = x, rec.y = y, rec.z = z;
    rec.textReals = {r1, r2, r3, r4};
    rec.textInts = {i1, i2, i3, i4, i5, i6};
    rec.text = Bytes(text, length);
    Put(record, AddRecord(std::move(rec)));
    return TM_OK;
}

int TM_GetTextRec(int record, int size, int ints[4], double* x, double* y, double* z, double reals[4],
                  char* text) {
    TM_ENTRY("TM_GetTextRec");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kText, rec));
    if (size <= 0 || !text) return TM_BAD_ARGUMENT;
    if (ints) std::copy(rec->textInts.begin(), rec->textInts.begin() + 4, ints);
    Put(x, rec->x), Put(y, rec->y), Put(z, rec->z);
    if (reals) std::copy(rec->textReals.begin(), rec->textReals.end(), reals);
    CopyOut(rec->text, text, static_cast<std::size_t>(size));
    return TM_OK;
}

int TM_ModifyTextRec(int record, const int ints[4], double x, double y, double z, const double reals[4], int length,
                     const char* text) {
    TM_ENTRY("TM_ModifyTextRec");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kText, rec));
    if (length < 0 || (length > 0 && !text)) return TM_BAD_ARGUMENT;
    if (ints) std::copy(ints, ints + 4, rec->textInts.begin());
    rec->x = x, rec->y = y, rec->z = z;
    if (reals) std::copy(reals, reals + 4, rec->textReals.begin());
    rec->text = Bytes(text, length);
    Changed();
    return TM_OK;
}

int TM_NewBlockInsert(int fifth, const char* name, int layer, int colour, const int ints[5], const double reals[8],
                      int* record) {
    TM_ENTRY("TM_NewBlockInsert");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (!name || !ints || !reals) return TM_BAD_ARGUMENT;
    Record rec;
    rec.type = kBlock;
    rec.layer = l;
    rec.values[0] = colour;
    rec.values[4] = fifth;
    rec.blockName = name;
    std::copy(ints, ints + 5, rec.blockInts.begin());
    std::copy(reals, reals + 8, rec.blockReals.begin());
    Put(record, AddRecord(std::move(rec)));
    return TM_OK;
}

int TM_GetBlockInsert(int record, char name[TM_RECORD_NAME_SIZE], int ints[5], double reals[8]) {
    TM_ENTRY("TM_GetBlockInsert");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kBlock, rec));
    CopyOut(rec->blockName, name, TM_RECORD_NAME_SIZE);
    if (ints) std::copy(rec->blockInts.begin(), rec->blockInts.end(), ints);
    if (reals) std::copy(rec->blockReals.begin(), rec->blockReals.end(), reals);
    return TM_OK;
}

int TM_ModifyBlockInsert(int record, const char* name, const int ints[5], const double reals[8]) {
    TM_ENTRY("TM_ModifyBlockInsert");
    Record* rec = nullptr;
    TM_CHECK(RecOfType(record, kBlock, rec));
    if (!name || !ints || !reals) return TM_BAD_ARGUMENT;
    rec->blockName = name;
    std::copy(ints, ints + 5, rec->blockInts.begin());
    std::copy(reals, reals + 8, rec->blockReals.begin());
    Changed();
    return TM_OK;
}

// ---------------------------------------------------------------- attributes

int TM_LoadAttribDefFile(const char* path) {
    TM_ENTRY("TM_LoadAttribDefFile");
    if (!path) return TM_BAD_ARGUMENT;
    std::string text;
    if (!ReadFile(path, text)) return TM_FILE_ERROR;
    std::vector<AttributeSetDefinition> sets;
    std::string error;
    if (!ParseAttributeDefinitions(text, sets, error)) return TM_FILE_ERROR;
    E().definitions = std::move(sets);
    return TM_OK;
}

int TM_GetNumAttribDefs(int* count) {
    TM_ENTRY("TM_GetNumAttribDefs");
    Put(count, static_cast<int>(E().definitions.size()));
    return TM_OK;
}

int TM_AttribIndexName(int index, char name[TM_ATTRIB_NAME_SIZE]) {
    TM_ENTRY("TM_AttribIndexName");
    const AttributeSetDefinition* def = SetDefinition(index);
    if (!def) return TM_BAD_ARGUMENT;
    CopyOut(def->name, name, TM_ATTRIB_NAME_SIZE);
    return TM_OK;
}

int TM_RecHasAttribute(int set, int record, int* has) {
    TM_ENTRY("TM_RecHasAttribute");
    TM_NEED_PROJECT();
    const AttributeSetDefinition* def = SetDefinition(set);
    if (!def) return TM_BAD_ARGUMENT;
    const Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    Put(has, rec->attributes.count(def->name) ? 1 : 0);
    return TM_OK;
}

int TM_GetDblAttrib(int set, const char* name, int record, int count, double* value) {
    TM_ENTRY("TM_GetDblAttrib");
    const AttributeDefinition* def = nullptr;
    RecordAttributes* values = nullptr;
    TM_CHECK(NamedAttribute(set, name, record, AttributeKind::kDouble, def, values));
    const AttributeValue* stored = StoredAttribute(values, *def);
    Put(value, stored ? stored->real : 0.0);
    return TM_OK;
}

int TM_PutDblAttrib(int set, const char* name, int record, int count, double value) {
    TM_ENTRY("TM_PutDblAttrib");
    const AttributeDefinition* def = nullptr;
    RecordAttributes* values = nullptr;
    TM_CHECK(NamedAttribute(set, name, record, AttributeKind::kDouble, def, values));
    WritableAttribute(set, record, *def).real = value;
    return TM_OK;
}

int TM_GetIntAttrib(int set, const char* name, int record, int count, int* value) {
    TM_ENTRY("TM_GetIntAttrib");
    const AttributeDefinition* def = nullptr;
    RecordAttributes* values = nullptr;
    TM_CHECK(NamedAttribute(set, name, record, AttributeKind::kInt, def, values));
    const AttributeValue* stored = StoredAttribute(values, *def);
    Put(value, stored ? stored->integer : 0);
    return TM_OK;
}

int TM_PutIntAttrib(int set, const char* name, int record, int count, int value) {
    TM_ENTRY("TM_PutIntAttrib");
    const AttributeDefinition* def = nullptr;
    RecordAttributes* values = nullptr;
    TM_CHECK(NamedAttribute(set, name, record, AttributeKind::kInt, def, values));
    WritableAttribute(set, record, *def).integer = value;
    return TM_OK;
}

int TM_GetStringAttrib(int set, const char* name, int record, int count, int size, char* text) {
    TM_ENTRY("TM_GetStringAttrib");
    const AttributeDefinition* def = nullptr;
    RecordAttributes* values = nullptr;
    TM_CHECK(NamedAttribute(set, name, record, AttributeKind::kString, def, values));
    if (size <= 0 || !text) return TM_BAD_ARGUMENT;
    const AttributeValue* stored = StoredAttribute(values, *def);
    CopyOut(stored ? stored->text : std::string(), text, static_cast<std::size_t>(size));
    return TM_OK;
}

int TM_PutStringAttrib(int set, const char* name, int record, int count, int size, const char* text) {
    TM_ENTRY("TM_PutStringAttrib");
    const AttributeDefinition* def = nullptr;
    RecordAttributes* values = nullptr;
    TM_CHECK(NamedAttribute(set, name, record, AttributeKind::kString, def, values));
    if (size <= 0 || !text) return TM_BAD_ARGUMENT;
    const std::size_t max = static_cast<std::size_t>(std::min(size, def->size)) - 1;
    WritableAttribute(set, record, *def).text = CText(text, max);
    return TM_OK;
}

int TM_GetAttribBuffer(int set, int record, int count, int size, void* buffer) {
    TM_ENTRY("TM_GetAttribBuffer");
    TM_NEED_PROJECT();
    const AttributeSetDefinition* def = SetDefinition(set);
    if (!def || !def->raw || size < 0 || (size > 0 && !buffer)) return TM_BAD_ARGUMENT;
    const Record* rec = Rec(record);
    if (!rec) return TM_NO_SUCH_RECORD;
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    auto it = rec->attributes.find(def->name);
    if (it != rec->attributes.end() && it->second.raw)
        std::memcpy(buffer, it->second.buffer.data(), std::min<std::size_t>(size, it->second.buffer.size()));
    return TM_OK;
}

// ---------------------------------------------------------------- settings

namespace {

std::uint64_t Bits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The point numbers that a SET of the project names as radius points.
std::set<std::int32_t> RadiusPoints() {
    std::set<std::int32_t> numbers;
    for (const auto& slot : P().slots)
        if (slot && slot->type == kSet)
            for (const std::int32_t v : slot->vertices)
                if (v < 0) numbers.insert(-v);
    return numbers;
}

// What a layer's surface is made of: its points (number, position, whether
// a SET takes it as a radius point) and its SETs, in record order.
std::vector<std::uint64_t> SurfaceInputs(int layer) {
    const std::set<std::int32_t> radius = RadiusPoints();
    std::vector<std::uint64_t> inputs;
    for (const auto& slot : P().slots) {
        if (!slot || slot->layer != layer) continue;
        if (slot->type == kPoint) {
            inputs.insert(inputs.end(), {kPoint, static_cast<std::uint64_t>(slot->pointNumber), Bits(slot->x),
                                         Bits(slot->y), Bits(slot->z), radius.count(slot->pointNumber)});
        } else if (slot->type == kSet) {
            inputs.insert(inputs.end(), {kSet, slot->vertices.size()});
            for (const std::int32_t v : slot->vertices) inputs.push_back(static_cast<std::uint32_t>(v));
        }
    }
    return inputs;
}

// The layer's surface while nothing it is made of changed; a change unlinks
// the layer. Null when the layer is not linked.
Engine::LinkedSurface* Linked(int layer) {
    Engine& e = E();
    auto it = e.surfaces.find(layer);
    if (it == e.surfaces.end()) return nullptr;
    Engine::LinkedSurface& linked = it->second;
    if (!linked.surface || linked.revision == e.revision) return &linked;
    if (SurfaceInputs(layer) != linked.inputs) {
        e.surfaces.erase(it);
        return nullptr;
    }
    linked.revision = e.revision;
    return &linked;
}

// The triangulated surface of a linked layer (null for none or a scripted one).
const Surface* SurfaceOf(int layer) {
    Engine::LinkedSurface* linked = Linked(layer);
    return linked && linked->surface ? &*linked->surface : nullptr;
}

// The surface that a point number belongs to: the one of the point's layer.
int SurfaceOfPoint(int pointNumber, const Surface*& surface) {
    const Record* pt = Point(pointNumber);
    if (!pt) return TM_NO_SUCH_POINT;
    surface = SurfaceOf(pt->layer);
    return surface ? TM_OK : TM_NO_SURFACE;
}

}  // namespace

int TM_CheckDtm(int layer, int* a, int* handle, int* b, int* state) {
    TM_ENTRY("TM_CheckDtm");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    const Engine::LinkedSurface* linked = Linked(l);
    Put(a, 0), Put(b, 0);
    Put(state, linked ? 1 : 0);
    if (linked) Put(handle, linked->handle);
    return TM_OK;
}

int TM_DtmLink(int layer, int* handle) {
    TM_ENTRY("TM_DtmLink");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    if (!handle) return TM_BAD_ARGUMENT;
    const int wanted = *handle;
    if (wanted != -1) {
        const Record* pt = Point(wanted);
        if (!pt || pt->layer != l) return TM_BAD_ARGUMENT;
    }
    const std::set<std::int32_t> radius = RadiusPoints();
    std::vector<SurfacePoint> points;
    for (const auto& slot : P().slots)
        if (slot && slot->type == kPoint && slot->layer == l && !radius.count(slot->pointNumber))
            points.push_back({slot->pointNumber, slot->x, slot->y, slot->z});
    const Settings& settings = P().settings;
    std::optional<Surface> surface = Surface::Build(std::move(points), settings.linkReals[0], settings.linkReals[1]);
    if (!surface) return TM_NO_SURFACE;
    const int number = wanted != -1 ? wanted : surface->Points().front().number;
    E().surfaces[l] = Engine::LinkedSurface{number, std::move(surface), SurfaceInputs(l), E().revision};
    *handle = number;
    return TM_OK;
}

int TM_GetDtmElevation(int handle, double x, double y, int* corner1, int* corner2, int* corner3, int* value,
                       int* found, double* z) {
    TM_ENTRY("TM_GetDtmElevation");
    TM_NEED_PROJECT();
    const Surface* surface = nullptr;
    TM_CHECK(SurfaceOfPoint(handle, surface));
    const auto hit = surface->Locate(x, y);
    Put(value, 0);
    Put(found, hit ? 1 : 0);
    Put(corner1, hit ? hit->corners[0] : 0), Put(corner2, hit ? hit->corners[1] : 0);
    Put(corner3, hit ? hit->corners[2] : 0);
    Put(z, hit ? hit->z : TM_NO_HEIGHT);
    return TM_OK;
}

int TM_NumLinksAtPnt(int pointNumber, int* count) {
    TM_ENTRY("TM_NumLinksAtPnt");
    TM_NEED_PROJECT();
    const Record* pt = Point(pointNumber);
    if (!pt) return TM_NO_SUCH_POINT;
    const Surface* surface = SurfaceOf(pt->layer);
    Put(count, surface ? static_cast<int>(surface->Links(pointNumber).size()) : 0);
    return TM_OK;
}

int TM_LinkPnt(int pointNumber, int k, int* other) {
    TM_ENTRY("TM_LinkPnt");
    TM_NEED_PROJECT();
    const Surface* surface = nullptr;
    TM_CHECK(SurfaceOfPoint(pointNumber, surface));
    const auto& links = surface->Links(pointNumber);
    if (k < 1 || static_cast<std::size_t>(k) > links.size()) return TM_BAD_ARGUMENT;
    Put(other, links[static_cast<std::size_t>(k - 1)]);
    return TM_OK;
}

int TM_DtmEdge(int layer, int k, int* pointNumber) {
    TM_ENTRY("TM_DtmEdge");
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer);
    if (l < 0) return TM_NO_SUCH_LAYER;
    const Surface* surface = SurfaceOf(l);
    if (!surface) return TM_NO_SURFACE;
    const auto& boundary = surface->Boundary();
    if (k < 1 || static_cast<std::size_t>(k) > boundary.size()) return TM_BAD_ARGUMENT;
    Put(pointNumber, boundary[static_cast<std::size_t>(k - 1)]);
    return TM_OK;
}

namespace {

template <std::size_t N>
void TextsOut(const std::array<std::string, N>& from, char (*to)[TM_SETTINGS_TEXT_SIZE]) {
    if (to)
        for (std::size_t i = 0; i < N; ++i) CopyOut(from[i], to[i], TM_SETTINGS_TEXT_SIZE);
}

template <std::size_t N>
void TextsIn(std::array<std::string, N>& to, const char (*from)[TM_SETTINGS_TEXT_SIZE]) {
    if (from)
        for (std::size_t i = 0; i < N; ++i) to[i] = CText(from[i], kSettingsTextMax);
}

template <typename T, std::size_t N>
void ArrayOut(const std::array<T, N>& from, T* to) {
    if (to) std::copy(from.begin(), from.end(), to);
}

template <typename T, std::size_t N>
void ArrayIn(std::array<T, N>& to, const T* from) {
    if (from) std::copy(from, from + N, to.begin());
}

}  // namespace

int TM_GetLinkSettings(double reals[3], int ints[10], char texts[4][TM_SETTINGS_TEXT_SIZE]) {
    TM_ENTRY("TM_GetLinkSettings");
    TM_NEED_PROJECT();
    const Settings& s = P().settings;
    ArrayOut(s.linkReals, reals), ArrayOut(s.linkInts, ints), TextsOut(s.linkTexts, texts);
    return TM_OK;
}

int TM_SetLinkSettings(const double reals[3], const int ints[10], const char texts[4][TM_SETTINGS_TEXT_SIZE]) {
    TM_ENTRY("TM_SetLinkSettings");
    TM_NEED_PROJECT();
    Settings& s = P().settings;
    ArrayIn(s.linkReals, reals), ArrayIn(s.linkInts, ints), TextsIn(s.linkTexts, texts);
    Changed();
    return TM_OK;
}

int TM_GetContourSettings(double reals[3], int ints[13], char texts[3][TM_SETTINGS_TEXT_SIZE]) {
    TM_ENTRY("TM_GetContourSettings");
    TM_NEED_PROJECT();
    const Settings& s = P().settings;
    ArrayOut(s.contourReals, reals), ArrayOut(s.contourInts, ints), TextsOut(s.contourTexts, texts);
    return TM_OK;
}

int TM_SetContourSettings(const double reals[3], const int ints[13], const char texts[3][TM_SETTINGS_TEXT_SIZE]) {
    TM_ENTRY("TM_SetContourSettings");
    TM_NEED_PROJECT();
    Settings& s = P().settings;
    ArrayIn(s.contourReals, reals), ArrayIn(s.contourInts, ints), TextsIn(s.contourTexts, texts);
    Changed();
    return TM_OK;
}

// ---------------------------------------------------------------- surfaces: contours, profiles, areas

int TM_GenerateContours(int a, int layer, int contourLayer, int d) {
    TM_ENTRY("TM_GenerateContours");
    (void)a, (void)d;
    TM_NEED_PROJECT();
    const int l = LayerIndex(layer), target = LayerIndex(contourLayer);
    if (l < 0 || target < 0) return TM_NO_SUCH_LAYER;
    const Surface* surface = SurfaceOf(l);
    if (!surface) return TM_NO_SURFACE;
    const double interval = P().settings.contourReals[0], base = P().settings.contourReals[2];
    if (!Surface::ContourLevelsReasonable(*surface, interval) || !std::isfinite(base)) return TM_BAD_ARGUMENT;
    // Copied out first: the new records change the project the surface is checked against.
    const std::vector<Surface::Contour> contours = surface->Contours(interval, base);
    for (const auto& contour : contours) {
        Record rec = NewPline(target, 0);
        rec.controlPoints = contour.points;
        rec.plineHeader[2] = contour.level;
        AddRecord(std::move(rec));
    }
    return TM_OK;
}

int TM_QuickProfile(int a, const char* layers, double x1, double y1, double x2, double y2, int* value, int* made,
                    double* length) {
    TM_ENTRY("TM_QuickProfile");
    (void)a;
    TM_NEED_PROJECT();
    if (!layers) return TM_BAD_ARGUMENT;
    const double plan = std::hypot(x2 - x1, y2 - y1);
    if (!(plan > 0) || !std::isfinite(plan)) return TM_BAD_ARGUMENT;
    std::vector<int> wanted;
    if (std::string_view(layers) == "*") {
        for (const auto& [l, linked] : E().surfaces) wanted.push_back(l);
    } else {
        const int l = FindLayer(CText(layers, kLayerNameMax + 1));
        if (l < 0) return TM_NO_SUCH_LAYER;
        wanted.push_back(l);
    }
    int count = 0;
    for (const int l : wanted) {
        const Surface* surface = SurfaceOf(l);
        if (!surface) continue;
        const auto profile = surface->Profile(x1, y1, x2, y2);
        if (profile.size() < 2) continue;
        Record rec = NewPline(l, 0);
        rec.controlPoints = profile;
        rec.values[5] = 0x80;
        AddRecord(std::move(rec));
        ++count;
    }
    Put(value, 0), Put(made, count), Put(length, plan);
    return TM_OK;
}

int TM_AreaOfPolyseg(int polyseg, double* area, int a, int b, double* length) {
    TM_ENTRY("TM_AreaOfPolyseg");
    (void)a, (void)b;
    const Engine::Polyseg* path = LivePolyseg(polyseg);
    if (!path) return TM_BAD_ARGUMENT;
    const auto& elements = path->elements;
    // Twice the signed area of the chords (about the first point, for the
    // digits of large coordinates) with the circular segments of the arcs;
    // the last point joins the first.
    double twice = 0, segments = 0, total = 0;
    if (!elements.empty()) {
        const double ox = elements.front().x1, oy = elements.front().y1;
        for (const auto& e : elements) {
            twice += (e.x1 - ox) * (e.y2 - oy) - (e.x2 - ox) * (e.y1 - oy);
            total += e.length;
            if (e.arc) {
                const double r = std::abs(e.radius), sweep = e.length / r;
                const double segment = r * r * (sweep - std::sin(sweep)) / 2;
                segments += e.radius > 0 ? -segment : segment;  // positive radius: clockwise
            }
        }
    }
    Put(area, std::abs(twice / 2 + segments)), Put(length, total);
    return TM_OK;
}

int TM_GetDisplaySettings(double* real, int ints[14]) {
    TM_ENTRY("TM_GetDisplaySettings");
    TM_NEED_PROJECT();
    Put(real, P().settings.displayReal);
    ArrayOut(P().settings.displayInts, ints);
    return TM_OK;
}

int TM_SetDisplaySettings(double real, const int ints[14]) {
    TM_ENTRY("TM_SetDisplaySettings");
    TM_NEED_PROJECT();
    P().settings.displayReal = real;
    ArrayIn(P().settings.displayInts, ints);
    Changed();
    return TM_OK;
}

int TM_GetGridSettings(int view, double reals[4], int* on, int* a, int* b) {
    TM_ENTRY("TM_GetGridSettings");
    TM_NEED_PROJECT();
    if (!ValidView(view)) return TM_BAD_ARGUMENT;
    const GridSettings& g = P().settings.grids[view];
    ArrayOut(g.reals, reals);
    Put(on, g.on), Put(a, g.ints[0]), Put(b, g.ints[1]);
    return TM_OK;
}

int TM_SetGridSettings(int view, const double reals[4], int on, int a, int b) {
    TM_ENTRY("TM_SetGridSettings");
    TM_NEED_PROJECT();
    if (!ValidView(view)) return TM_BAD_ARGUMENT;
    GridSettings& g = P().settings.grids[view];
    ArrayIn(g.reals, reals);
    g.on = on, g.ints = {a, b};
    Changed();
    return TM_OK;
}

int P3RegisterCallbacksGraphic(TmPenColourCallback penColour, TmPixelCallback moveTo, TmPixelCallback lineTo,
                               TmPixelCallback point, void* reserved) {
    TM_ENTRY("P3RegisterCallbacksGraphic");
    E().callbacks[0] = reinterpret_cast<void*>(penColour);
    E().callbacks[1] = reinterpret_cast<void*>(moveTo);
    E().callbacks[2] = reinterpret_cast<void*>(lineTo);
    E().callbacks[3] = reinterpret_cast<void*>(point);
    return TM_OK;
}

// ---------------------------------------------------------------- views and drawing

namespace {

struct Box {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    bool any = false;
    void Add(double x, double y) {
        if (!any) {
            xmin = xmax = x, ymin = ymax = y, any = true;
            return;
        }
        xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
};

// The places a record is drawn through (POINT: one; SET: its vertices with
// arcs as chords; PLINE: its control points); false when a point is missing.
bool DrawnPlaces(const Record& rec, std::vector<std::array<double, 2>>& places) {
    places.clear();
    if (rec.type == kPoint) {
        places.push_back({rec.x, rec.y});
    } else if (rec.type == kPline) {
        places.assign(rec.controlPoints.begin(), rec.controlPoints.end());
    } else if (rec.type == kSet) {
        const Record* previous = nullptr;
        const Record* centre = nullptr;
        for (const std::int32_t v : rec.vertices) {
            const Record* pt = Point(std::abs(v));
            if (!pt) return false;
            if (v < 0) {
                if (previous && !centre) centre = pt;
                continue;
            }
            if (!previous) places.push_back({pt->x, pt->y});
            if (previous && centre) {
                const PolysegElement e = Arc(*previous, *centre, *pt);
                if (e.arc) {
                    const int n = std::max(1, static_cast<int>(std::ceil(Sweep(e) / (std::numbers::pi / 36))));
                    const double turn = e.radius > 0 ? -1.0 : 1.0, r = std::abs(e.radius);
                    for (int k = 1; k < n; ++k) {
                        const double angle = StartAngle(e) + turn * Sweep(e) * k / n;
                        places.push_back({e.cx + r * std::cos(angle), e.cy + r * std::sin(angle)});
                    }
                }
            }
            if (previous) places.push_back({pt->x, pt->y});
            previous = pt;
            centre = nullptr;
        }
    }
    return true;
}

// The box of what a record places in the drawing (radius points included).
void AddToBox(const Record& rec, Box& box) {
    switch (rec.type) {
    case kPoint:
    case kText:
        box.Add(rec.x, rec.y);
        break;
    case kBlock:
        box.Add(rec.blockReals[0], rec.blockReals[1]);
        break;
    case kPline:
        for (const auto& cp : rec.controlPoints) box.Add(cp[0], cp[1]);
        break;
    case kSet:
        for (const std::int32_t v : rec.vertices)
            if (const Record* pt = Point(std::abs(v))) box.Add(pt->x, pt->y);
        break;
    default:
        break;
    }
}

}  // namespace

int TM_GetViewExtents(int view, double* xmin, double* ymin, double* xmax, double* ymax, double* aspect,
                      int* valid) {
    TM_ENTRY("TM_GetViewExtents");
    TM_NEED_PROJECT();
    if (!ValidView(view)) return TM_BAD_ARGUMENT;
    Box box;
    for (const auto& slot : P().slots)
        if (slot && slot->view == view) AddToBox(*slot, box);
    Put(xmin, box.xmin), Put(ymin, box.ymin), Put(xmax, box.xmax), Put(ymax, box.ymax);
    Put(aspect, box.any ? 1.0 : 0.0);
    Put(valid, box.any ? 1 : 0);
    return TM_OK;
}

int TM_SetClip(int left, int top, int right, int bottom) {
    TM_ENTRY("TM_SetClip");
    int* c = E().view.clip;
    c[0] = left, c[1] = top, c[2] = right, c[3] = bottom;
    return TM_OK;
}

int TM_SetViewport(int x1, int y1, int x2, int y2) {
    TM_ENTRY("TM_SetViewport");
    int* v = E().view.viewport;
    v[0] = x1, v[1] = y1, v[2] = x2, v[3] = y2;
    return TM_OK;
}

int TM_SetWorld(double x1, double y1, double x2, double y2) {
    TM_ENTRY("TM_SetWorld");
    double* w = E().view.world;
    w[0] = x1, w[1] = y1, w[2] = x2, w[3] = y2;
    return TM_OK;
}

int TM_PlotWindow(double x1, double y1, double x2, double y2, int a, int view, int b, int c, int d, int e, int f,
                  int g, int h, int i, int j) {
    TM_ENTRY("TM_PlotWindow");
    (void)a, (void)b, (void)c, (void)d, (void)e, (void)f, (void)g, (void)h, (void)i, (void)j;
    TM_NEED_PROJECT();
    if (!ValidView(view)) return TM_BAD_ARGUMENT;
    const auto pen = reinterpret_cast<TmPenColourCallback>(E().callbacks[0]);
    const auto moveTo = reinterpret_cast<TmPixelCallback>(E().callbacks[1]);
    const auto lineTo = reinterpret_cast<TmPixelCallback>(E().callbacks[2]);
    const auto point = reinterpret_cast<TmPixelCallback>(E().callbacks[3]);
    if (!pen || !moveTo || !lineTo || !point) return TM_BAD_ARGUMENT;
    const Testing::ViewState& vs = E().view;
    const double ww = vs.world[2] - vs.world[0], wh = vs.world[3] - vs.world[1];
    if (ww == 0 || wh == 0 || !std::isfinite(ww) || !std::isfinite(wh)) return TM_BAD_ARGUMENT;
    const double sx = (vs.viewport[2] - vs.viewport[0]) / ww, sy = (vs.viewport[3] - vs.viewport[1]) / wh;
    auto pixel = [&](double value, double origin, int start, double scale) {
        const double p = std::floor(start + (value - origin) * scale);
        return static_cast<int>(std::clamp(p, -2147483648.0, 2147483647.0));
    };
    const double wx1 = std::min(x1, x2), wx2 = std::max(x1, x2), wy1 = std::min(y1, y2), wy2 = std::max(y1, y2);
    std::vector<std::array<double, 2>> places;
    int status = TM_OK;
    for (const auto& slot : P().slots) {
        if (!slot || slot->view != view || (slot->type != kPoint && slot->type != kSet && slot->type != kPline))
            continue;
        if (!DrawnPlaces(*slot, places)) {
            status = TM_NO_SUCH_POINT;
            continue;
        }
        if (places.empty()) continue;
        Box box;
        for (const auto& q : places) box.Add(q[0], q[1]);
        if (box.xmax < wx1 || box.xmin > wx2 || box.ymax < wy1 || box.ymin > wy2) continue;
        pen(slot->values[0]);
        for (std::size_t k = 0; k < places.size(); ++k) {
            const int px = pixel(places[k][0], vs.world[0], vs.viewport[0], sx);
            const int py = pixel(places[k][1], vs.world[1], vs.viewport[1], sy);
            if (slot->type == kPoint)
                point(px, py);
            else if (k == 0)
                moveTo(px, py);
            else
                lineTo(px, py);
        }
    }
    return status;
}

// ---------------------------------------------------------------- undo

int TM_UndoInit(int n) {
    TM_ENTRY("TM_UndoInit");
    if (n < 0) return TM_BAD_ARGUMENT;
    E().undoLimit = static_cast<std::size_t>(n);
    E().undo.clear();
    return TM_OK;
}

int TM_SetUndoCmd(int a, int* command) {
    TM_ENTRY("TM_SetUndoCmd");
    (void)a;
    TM_NEED_PROJECT();
    Engine& e = E();
    if (e.undoLimit > 0) {
        e.undo.push_back(P());
        while (e.undo.size() > e.undoLimit) e.undo.pop_front();
    }
    Put(command, ++e.undoCommands);
    return TM_OK;
}

int TM_SelectUndoRecs(int a, int* count) {
    TM_ENTRY("TM_SelectUndoRecs");
    (void)a;
    TM_NEED_PROJECT();
    Put(count, static_cast<int>(E().undo.size()));
    return TM_OK;
}

int TM_UndoCommand(int a) {
    TM_ENTRY("TM_UndoCommand");
    (void)a;
    TM_NEED_PROJECT();
    Engine& e = E();
    if (e.undo.empty()) return TM_BAD_ARGUMENT;
    e.project = std::move(e.undo.back());
    e.undo.pop_back();
    e.selection.assign(e.project->slots.size(), 0);
    e.creationMark = e.project->slots.size();
    IndexPoints();
    Changed();
    return TM_OK;
}

// ---------------------------------------------------------------- drawing exchange

namespace {

int NewPointRecord(int layer, int view, int colour, const std::array<double, 3>& p) {
    Record pt;
    pt.type = kPoint;
    pt.layer = layer;
    pt.view = view;
    pt.values[0] = colour;
    pt.pointNumber = NextPointNumber();
    pt.x = p[0], pt.y = p[1], pt.z = p[2];
    const std::int32_t n = pt.pointNumber;
    AddRecord(std::move(pt));
    return n;
}

}  // namespace

int TM_DwgIn(int isDxf, int view, const char* path) {
    TM_ENTRY("TM_DwgIn");
    TM_NEED_PROJECT();
    if (!isDxf) return TM_NOT_SUPPORTED;
    if (!path || !ValidView(view)) return TM_BAD_ARGUMENT;
    std::string bytes, error;
    std::vector<DxfEntity> entities;
    if (!ReadFile(path, bytes) || !ReadDxf(bytes, entities, error)) return TM_FILE_ERROR;
    // Every layer name is checked before anything is added.
    for (const auto& e : entities)
        if (e.layer.empty() || e.layer.size() > kLayerNameMax) return TM_FILE_ERROR;
    for (const auto& e : entities) {
        int layer = FindLayer(e.layer);
        const int colour = e.colour >= 1 && e.colour <= 255 ? e.colour : -1;
        if (layer < 0) {
            Orv::Platform::CadEngine::Layer l;
            l.name = e.layer;
            const int c = colour > 0 ? colour : 7;
            l.ints = {c, c, 0, 0, 1, 0, 0, 0, 0};
            P().layers.push_back(std::move(l));
            layer = static_cast<int>(P().layers.size()) - 1;
        }
        // By layer (and by block) stays so on the record: 0, which goes out
        // as by layer again.
        const int recordColour = colour > 0 ? colour : 0;
        switch (e.kind) {
        case DxfEntity::kPoint:
            NewPointRecord(layer, view, recordColour, e.points[0]);
            break;
        case DxfEntity::kText: {
            Record t;
            t.type = kText;
            t.layer = layer;
            t.view = view;
            t.values[0] = recordColour;
            t.x = e.points[0][0], t.y = e.points[0][1], t.z = e.points[0][2];
            t.textReals[0] = e.height;
            t.text = e.text.substr(0, TM_RECORD_NAME_SIZE - 1);
            AddRecord(std::move(t));
            break;
        }
        case DxfEntity::kLine:
        case DxfEntity::kPolyline: {
            Record set;
            set.type = kSet;
            set.layer = layer;
            set.view = view;
            set.values[0] = recordColour;
            for (const auto& q : e.points) set.vertices.push_back(NewPointRecord(layer, view, recordColour, q));
            if (e.closed) set.vertices.push_back(set.vertices.front());
            AddRecord(std::move(set));
            break;
        }
        }
    }
    return TM_OK;
}

int TM_DwgOut(double r1, double r2, double r3, int i1, int i2, int i3, int i4, int i5, int i6, int flag, int isDxf,
              int view, int i7, const char* path) {
    TM_ENTRY("TM_DwgOut");
    (void)r1, (void)r2, (void)r3, (void)i1, (void)i2, (void)i3, (void)i4, (void)i5, (void)i6, (void)flag, (void)i7;
    TM_NEED_PROJECT();
    if (!isDxf) return TM_NOT_SUPPORTED;
    if (!path || !*path || !ValidView(view)) return TM_BAD_ARGUMENT;
    std::vector<DxfEntity> entities;
    std::vector<std::array<double, 2>> places;
    const auto exported = [&](std::size_t i) {
        const auto& slot = P().slots[i];
        return slot && E().selection[i] && slot->view == view;
    };
    // The points of the lines written are their vertices, not points of
    // their own: written as POINTs too, every import of the file would add a
    // point per vertex again.
    std::set<std::int32_t> vertexPoints;
    for (std::size_t i = 0; i < P().slots.size(); ++i)
        if (exported(i) && P().slots[i]->type == kSet)
            for (const std::int32_t v : P().slots[i]->vertices) vertexPoints.insert(std::abs(v));
    for (std::size_t i = 0; i < P().slots.size(); ++i) {
        if (!exported(i)) continue;
        const Record& rec = *P().slots[i];
        if (rec.type == kPoint && vertexPoints.count(rec.pointNumber)) continue;
        DxfEntity e;
        e.layer = P().layers[rec.layer].name;
        e.colour = rec.values[0] >= 1 && rec.values[0] <= 255 ? rec.values[0] : 256;
        if (rec.type == kPoint || rec.type == kText) {
            e.kind = rec.type == kPoint ? DxfEntity::kPoint : DxfEntity::kText;
            e.points = {{rec.x, rec.y, rec.z}};
            if (rec.type == kText) {
                e.text = rec.text;
                e.height = rec.textReals[0] > 0 ? rec.textReals[0] : 1;
            }
        } else if (rec.type == kSet) {
            std::vector<std::array<double, 3>> vertices;
            for (const std::int32_t v : rec.vertices)
                if (const Record* pt = Point(std::abs(v)); pt && v > 0) vertices.push_back({pt->x, pt->y, pt->z});
            if (vertices.size() < 2 || !DrawnPlaces(rec, places)) continue;
            if (vertices.size() == 2 && places.size() == 2) {
                e.kind = DxfEntity::kLine;
                e.points = vertices;
            } else if (places.size() == vertices.size()) {
                // No arcs: the vertices with their own heights.
                e.kind = DxfEntity::kPolyline;
                e.points = vertices;
            } else {
                // Arcs drawn as chords: the places between have no height
                // of their own, the line takes its first.
                e.kind = DxfEntity::kPolyline;
                for (const auto& q : places) e.points.push_back({q[0], q[1], vertices.front()[2]});
            }
            // A line back to its own first point goes out closed, so that it
            // comes back closed on that point.
            if (e.kind == DxfEntity::kPolyline && rec.vertices.size() > 3 && rec.vertices.front() == rec.vertices.back() &&
                e.points.size() > 3) {
                e.points.pop_back();
                e.closed = true;
            }
        } else if (rec.type == kPline) {
            if (rec.controlPoints.size() < 2) continue;
            e.kind = DxfEntity::kPolyline;
            const double z = rec.plineHeader[2] == TM_NO_HEIGHT ? 0 : rec.plineHeader[2];
            for (const auto& q : rec.controlPoints) e.points.push_back({q[0], q[1], z});
        } else {
            continue;
        }
        entities.push_back(std::move(e));
    }
    const std::string bytes = WriteDxf(entities);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
        return TM_FILE_ERROR;
    return TM_OK;
}

int TM_DgnIn(int view, int a, int b, int c, int d, const char* path, const char* second, int* value) {
    TM_ENTRY("TM_DgnIn");
    (void)view, (void)a, (void)b, (void)c, (void)d, (void)path, (void)second;
    Put(value, 0);
    return TM_NOT_SUPPORTED;
}

int TM_DgnOut(int view, int a, const char* path, const char* second, const char* third, int* value) {
    TM_ENTRY("TM_DgnOut");
    (void)view, (void)a, (void)path, (void)second, (void)third;
    Put(value, 0);
    return TM_NOT_SUPPORTED;
}
