// The engine's single state and the helpers shared by its entry points.
#pragma once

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

namespace Orv::Platform::CadEngine::detail {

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

inline Engine& E() {
    static Engine engine;
    return engine;
}

inline std::optional<int> Forced(std::string_view operation) {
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
inline void LogArguments(const std::string& arguments) {
    if (E().logCalls && !E().calls.empty()) E().calls.back() += " " + arguments;
}

#define TM_NEED_PROJECT() \
    if (!E().project) return TM_NO_PROJECT
#define TM_CHECK(expr)                      \
    if (const int s_ = (expr); s_ != TM_OK) return s_

inline Project& P() { return *E().project; }
inline void Changed() {
    E().dirty = true;
    ++E().revision;
}

inline Record* Rec(int number) {
    if (!E().project || number < 1 || static_cast<std::size_t>(number) > P().slots.size()) return nullptr;
    auto& slot = P().slots[number - 1];
    return slot ? &*slot : nullptr;
}

inline int RecOfType(int number, std::int32_t type, Record*& rec) {
    rec = Rec(number);
    if (!rec) return E().project ? TM_NO_SUCH_RECORD : TM_NO_PROJECT;
    return rec->type == type ? TM_OK : TM_WRONG_RECORD_TYPE;
}

inline Record* Point(std::int32_t pointNumber) {
    auto it = E().pointRecords.find(pointNumber);
    return it == E().pointRecords.end() ? nullptr : Rec(it->second);
}

// One past the highest point number in use.
inline std::int32_t NextPointNumber() {
    const auto& index = E().pointRecords;
    return index.empty() ? 1 : std::max<std::int32_t>(index.rbegin()->first, 0) + 1;
}

inline void IndexPoints() {
    auto& index = E().pointRecords;
    index.clear();
    for (std::size_t i = 0; i < P().slots.size(); ++i)
        if (const auto& slot = P().slots[i]; slot && slot->type == kPoint)
            index[slot->pointNumber] = static_cast<std::int32_t>(i + 1);
}

inline int AddRecord(Record rec) {
    Project& p = P();
    p.slots.push_back(std::move(rec));
    E().selection.push_back(0);
    const int number = static_cast<int>(p.slots.size());
    if (p.slots.back()->type == kPoint) E().pointRecords[p.slots.back()->pointNumber] = number;
    Changed();
    return number;
}

inline void RemoveRecord(int number) {
    auto& slot = P().slots[number - 1];
    if (!slot) return;
    if (slot->type == kPoint) E().pointRecords.erase(slot->pointNumber);
    slot.reset();
    E().selection[number - 1] = 0;
    Changed();
}

// A layer argument as an index; a negative one is the current layer; -1 when
// there is no such layer.
inline int LayerIndex(int layer) {
    if (layer < 0) layer = P().currentLayer;
    return static_cast<std::size_t>(layer) < P().layers.size() ? layer : -1;
}

inline int FindLayer(std::string_view name) {
    for (std::size_t i = 0; i < P().layers.size(); ++i)
        if (SameIgnoringCase(P().layers[i].name, name)) return static_cast<int>(i);
    return -1;
}

inline bool ValidView(int view) { return view >= 0 && view < kViews; }

inline bool LayerNameFree(std::string_view name, int except) {
    if (name.empty() || name.size() > kLayerNameMax) return false;
    const int found = FindLayer(name);
    return found < 0 || found == except;
}

inline void CopyOut(const std::string& text, char* out, std::size_t size) {
    if (!out || size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

inline std::string Bytes(const char* text, int length) {
    if (!text || length <= 0) return {};
    return std::string(text, strnlen(text, static_cast<std::size_t>(length)));
}

inline std::string CText(const char* text, std::size_t max) {
    if (!text) return {};
    return std::string(text, strnlen(text, max));
}

template <typename T>
inline void Put(T* out, const T& value) {
    if (out) *out = value;
}

inline int SetNewCurrent(Project project, const std::string& path) {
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

inline bool ReadFile(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) return false;
    bytes = std::move(all).str();
    return true;
}

inline bool WriteFileReplacing(const std::string& path, const std::string& bytes) {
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

inline bool TypeInMask(std::int32_t type, int mask) {
    return type >= 0 && type < 31 && ((static_cast<unsigned>(mask) >> type) & 1u);
}

template <typename Match>
inline int Select(int mode, Match match) {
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
inline bool ValidRange(int first, int last, std::size_t count) {
    return first >= 1 && first <= last && static_cast<std::size_t>(last) <= count;
}

inline double SegmentDistance(double px, double py, double ax, double ay, double bx, double by, double& qx, double& qy) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    qx = ax + t * dx;
    qy = ay + t * dy;
    return std::hypot(px - qx, py - qy);
}

inline const AttributeSetDefinition* SetDefinition(int set) {
    if (set < 0 || static_cast<std::size_t>(set) >= E().definitions.size()) return nullptr;
    return &E().definitions[set];
}

// The definition of a named attribute of the set and the record's values of
// the set (null when the record does not carry it).
inline int NamedAttribute(int set, const char* name, int record, AttributeKind kind, const AttributeDefinition*& def,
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

inline AttributeValue& WritableAttribute(int set, int record, const AttributeDefinition& def) {
    Record* rec = Rec(record);
    RecordAttributes& values = rec->attributes[E().definitions[set].name];
    if (values.raw) values = RecordAttributes{};
    AttributeValue& value = values.values[def.name];
    value.kind = def.kind;
    Changed();
    return value;
}

inline const AttributeValue* StoredAttribute(RecordAttributes* values, const AttributeDefinition& def) {
    if (!values) return nullptr;
    auto it = values->values.find(def.name);
    return it != values->values.end() && it->second.kind == def.kind ? &it->second : nullptr;
}



inline Record NewPline(int layer, int view) {
    Record rec;
    rec.type = kPline;
    rec.layer = layer;
    rec.view = view;
    rec.plineHeader = {0.0, 0.0, TM_NO_HEIGHT, 0.0};
    return rec;
}

inline int ControlPoint(int record, int index, Record*& rec) {
    TM_CHECK(RecOfType(record, kPline, rec));
    if (index < 1 || static_cast<std::size_t>(index) > rec->controlPoints.size()) return TM_BAD_ARGUMENT;
    return TM_OK;
}



using Testing::PolysegElement;

inline PolysegElement Line(double x1, double y1, double z1, double x2, double y2, double z2) {
    PolysegElement e;
    e.x1 = x1, e.y1 = y1, e.z1 = z1, e.x2 = x2, e.y2 = y2, e.z2 = z2;
    e.length = std::hypot(x2 - x1, y2 - y1);
    return e;
}

inline PolysegElement Arc(const Record& from, const Record& centre, const Record& to) {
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

inline int NewHandle(std::vector<PolysegElement> path, double begin) {
    const int handle = E().nextPolyseg++;
    E().polysegs[handle] = {std::move(path), begin};
    return handle;
}



inline Engine::Polyseg* LivePolyseg(int handle) {
    auto it = E().polysegs.find(handle);
    return it == E().polysegs.end() ? nullptr : &it->second;
}

inline bool SamePlace(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1) <= 1e-9; }

// The arc's sweep in radians (length over radius).
inline double Sweep(const PolysegElement& e) { return e.length / std::abs(e.radius); }

// Starts of an arc's points (angle about the centre) and their direction of
// turn: clockwise for a centre on the right.
inline double StartAngle(const PolysegElement& e) { return std::atan2(e.y1 - e.cy, e.x1 - e.cx); }

// The element shifted `offset` to the right of its direction of travel, or
// nothing when an arc's radius would vanish.
inline std::optional<PolysegElement> OffsetElement(const PolysegElement& e, double offset) {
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

inline void SetEnd(PolysegElement& e, double x, double y) { e.x2 = x, e.y2 = y, e.length = std::hypot(e.x2 - e.x1, e.y2 - e.y1); }
inline void SetStart(PolysegElement& e, double x, double y) {
    e.x1 = x, e.y1 = y, e.length = std::hypot(e.x2 - e.x1, e.y2 - e.y1);
}

// Joins the end of `a` to the start of `b`: two lines meet at the crossing of
// their offset lines (a mitre); where that is not possible (an arc, parallel
// lines) a straight piece closes the gap. False when a piece is to be added.
inline bool Mitre(PolysegElement& a, PolysegElement& b) {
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

}  // namespace Orv::Platform::CadEngine::detail
