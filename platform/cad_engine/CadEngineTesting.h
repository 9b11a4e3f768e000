#pragma once
// The engine's scripted mode: what tests use to put the engine into states
// that a real project rarely reaches (a failing call, a corrupted SET, a lock
// held by someone else) and to return it to its start state.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orv::Platform::CadEngine::Testing {

// Back to the start state: no project, no contexts, no attribute
// definitions, no graphic callbacks, nothing scripted. The lock file of an
// open project is removed as TM_CloseProject would.
void Reset();

// The next `calls` calls of the named operation ("TM_ReadProject") do nothing
// and return `status`.
void ForceStatus(std::string_view operation, int status, int calls = 1);

// The next `calls` calls of the named operation throw std::runtime_error, as
// a companion library may.
void ForceThrow(std::string_view operation, int calls = 1);

// What TM_SetClip, TM_SetViewport and TM_SetWorld stored last.
struct ViewState {
    int clip[4] = {};
    int viewport[4] = {};
    double world[4] = {};
};
ViewState StoredView();

// Live context handles (created and not destroyed).
int OpenContexts();

// Takes the point out of the project while SETs keep its number, as in a
// corrupted project; false when there is no such point.
bool MakePointUnreadable(int pointNumber);

// Sets the begin station that TM_GetBegStation gives for a SET.
bool SetBegStation(int set, double station);

// Attaches a raw buffer of the given set (by index of the loaded
// definitions) to a record.
bool AttachAttribBuffer(int set, int record, std::string_view bytes);

// Adds a record of a type that no engine operation makes (TABLE, ATTRIBUTE)
// holding the given bytes; its record number, 0 on failure.
int AddPayloadRecord(int type, int layer, std::string_view payload);

// Makes TM_CheckDtm report a linked surface (state 1) on the layer, with the
// handle given; a negative handle takes it back.
void SetLinkedSurface(int layer, int handle);

// The lock file of a project path, and one written with the given holder and
// state word ("Locked", "Locked for Read", "Locked for Write").
std::string LockFilePath(std::string_view projectPath);
bool WriteLockFile(std::string_view projectPath, std::string_view user, std::string_view host, long pid,
                   std::string_view state);
// This process's user and host as the lock file names them.
std::string LockUser();
std::string LockHost();

// While set, the engine cannot create lock files (lock status 2).
void FailLockCreation(bool fail);

// While on, every operation called is logged by name (TM_NewSetRec with its
// count, TM_SetAddPt with its position); turning it on clears the log.
void LogCalls(bool on);
std::vector<std::string> Calls();

// Polysegment handles made and not yet deleted.
int LivePolysegs();

// One element of a polysegment: a line, or an arc about (cx, cy) with the
// signed radius (positive: the centre right of the chord, turning clockwise).
struct PolysegElement {
    bool arc = false;
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    double cx = 0, cy = 0, radius = 0;
    double length = 0;  // plan length
};
// The elements of a live polysegment (empty for no such handle).
std::vector<PolysegElement> PolysegElements(int handle);

// The registered graphic callbacks (null when none).
void* RegisteredCallback(int slot);

}  // namespace Orv::Platform::CadEngine::Testing
