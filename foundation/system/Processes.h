#pragma once
// Starting and supervising other processes: starts with quoted arguments
// (optionally with redirected standard handles), the elevated start, a job
// that ends its processes with this one, waits on more than 64 objects,
// resources, the token's administrator and privilege checks, and the system
// report for support.
//
// Process handles are pidfds (platform/Spawn.h), -1 for none; the caller
// closes them. Started children are reaped aside once they end, so the
// handle only tells that the process has ended, not how.
//
// The command line is built as the suite's programs expect it, but the child
// is started without a shell with the arguments themselves: the path, then
// the argument text or each argument as one argument. Re-parsing the text
// would split an argument that holds a double quote differently from what
// the caller gave.

#include "foundation/bytes/ByteArray.h"
#include "platform/NamedEvent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orv::Platform {
class KillOnCloseJob;
}

inline constexpr int kInvalidProcessHandle = -1;

// The start-up record as far as it means anything here: the child's standard
// handles (descriptors; -1 none). StartProcessEx marks it to use them when
// one is given; the ones left at -1 are then this process's.
struct StartupInfo {
    bool useStdHandles = false;
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
};

// "path" and, when given, one blank and the text (in double quotes when it
// holds a blank).
std::string BuildStartProcessCommandLine(const std::string& path, const char* argumentText);
// "path" and each argument after one blank, bare or, holding a blank, quoted.
std::string BuildStartProcessCommandLine(const std::string& path, const std::vector<std::string>& arguments);

// The environment block is "NAME=value" entries, each ended by a zero, and one
// more zero at the end; null gives the child this process's environment.
// A program without '/' is looked up in PATH. The handle, or -1 when the
// start failed (then nothing is left to close).
int StartProcess(const std::string& path, const char* argumentText = nullptr, const char* environment = nullptr);
int StartProcessEx(const std::string& path, const std::vector<std::string>& arguments, StartupInfo& startup,
                   const char* environment = nullptr);
int StartProcessWithStdHandles(const std::string& path, const std::vector<std::string>& arguments,
                               const char* environment, int standardOutput, int standardInput, int standardError);

// Through the shell's "runas" verb, which this system refuses: -1 (and -1 in
// process when given). 0 when started.
int RunElevated(const std::string& path, const std::string& parameters, int* process = nullptr);

// The process-wide job whose processes end when this process ends; made on
// first use, null when it cannot be made.
Orv::Platform::KillOnCloseJob* GetKillOnCloseJob();
// 1 when the process (a handle) was assigned to that job.
int AssignToKillOnCloseJob(int process);

// Waits until one of the objects is signalled, in chunks of 64: the index in
// the whole array (WAIT_OBJECT_0 + index), WAIT_TIMEOUT (258), or the wait's
// failure result (WAIT_FAILED). Objects of the earlier chunks are looked at
// between short slices of the wait on the last, so that none is missed.
std::uint32_t WaitForAnyObject(std::uint32_t count, const Orv::Platform::WaitHandle* handles,
                               std::uint32_t timeoutMs);

// A resource of the executable (an empty module name, the executable's file
// name or its path); another module holds none. 1 with its bytes in out; 0
// when it is missing or empty.
int LoadResourceBytes(CByteArray& out, const std::string& type, std::uint16_t id, const std::string& moduleName = {});
// The same, the bytes taken as text of that length.
int LoadResourceText(std::string& out, const std::string& type, std::uint16_t id);

// The token checks over platform/SecurityToken.h: 1 or 0, and 0 when the
// token cannot be read.
int IsUserAdministrator();
int IsProcessElevated();
// 0 also when a name cannot be looked up.
int HasPrivileges(const std::vector<std::string>& privilegeNames);
int HasPrivilege(const std::string& privilegeName);
// Whether the token has the administrators' access: only when elevated.
int IsAdministratorByAccessCheck();

// Writes "SystemReport.txt" into the folder from the reports of the system's
// diagnostic tools (which this system does not have, so the report says they
// were not found) and opens the folder in the shell; 1 when it was written.
int CreateSystemReport(const std::string& folder);
