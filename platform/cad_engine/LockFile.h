#pragma once
// Project lock files: "<project path without its extension>.plk", two lines,
// "<user> <host> <pid>" and the state word. See CadEngine.h for the table of
// lock statuses.

#include <string>
#include <string_view>

namespace Orv::Platform::CadEngine {

inline constexpr std::string_view kLockedState = "Locked";
inline constexpr std::string_view kLockedForRead = "Locked for Read";
inline constexpr std::string_view kLockedForWrite = "Locked for Write";

std::string LockPathOf(std::string_view projectPath);
std::string ThisUser();
std::string ThisHost();

bool WriteLock(const std::string& lockPath, std::string_view user, std::string_view host, long pid,
               std::string_view state);

// The lock status (1 to 6) of taking the lock at lockPath for this process;
// `held` tells whether this process holds it afterwards (status 1 or 3).
// With failCreation no lock file is written (status 2 where one would be).
int TakeLock(const std::string& lockPath, bool failCreation, bool& held);

// True when the lock file names this user on this host (a lock the engine
// takes over, status 1 or 3).
bool HeldByThisUser(const std::string& lockPath);

// Removes the lock file when it names this process.
void ReleaseLock(const std::string& lockPath);

}  // namespace Orv::Platform::CadEngine
