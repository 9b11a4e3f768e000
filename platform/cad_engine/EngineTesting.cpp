/*
 * Test hooks that reach straight into the engine's shared state: they plant faults and odd data
 * there, or hand back copies and counts of what it holds. Forced statuses and throws are only
 * stored here, and Reset drops whatever is left of them, so a test that begins with it does not
 * inherit another's faults.
 */
#include "platform/cad_engine/EngineState.h"

namespace Orv::Platform::CadEngine {

using namespace detail;

// ---------------------------------------------------------------- testing

namespace Testing {

void Reset() {
    Engine& e = E();
    // Released first, because the assignment below wipes lockPath and the lock file would stay on
    // disk.
    if (e.project && e.lockHeld) ReleaseLock(e.lockPath);
    e = Engine{};
}

void ForceStatus(std::string_view operation, int status, int calls) {
    // Appended to the queue: status 5 forced twice and then 2 once leaves 5, 5, 2. A count of zero
    // or less adds no status.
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
    // A fresh value drops named values and any earlier buffer, so the entry holds the raw form
    // alone.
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

// A negative handle unlinks the layer; any other replaces the whole entry, so nothing of an
// earlier link survives.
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
    // Cleared on switching off as well as on, so Calls must be read before logging is turned off.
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
