/*
 * Reports the rights of this process: an installed token wins, otherwise one is computed from the
 * effective user and the groups. The derived token is not cached, so each call sees the ids as
 * they are then. A mutex guards the installed token and callers receive a copy, which a later
 * replacement does not touch.
 */
#include "platform/SecurityToken.h"

#include <grp.h>
#include <strings.h>
#include <unistd.h>

#include <mutex>
#include <utility>
#include <vector>

namespace Orv::Platform {
namespace {

std::mutex& TokenMutex() {
    static std::mutex mutex;
    return mutex;
}

// Accessed only with TokenMutex held; an empty value means that the token is derived.
std::optional<SecurityToken>& TestToken() {
    static std::optional<SecurityToken> token;
    return token;
}

bool InAdministratorsGroup() {
    const group* administrators = getgrnam(kAdministratorsGroup);
    if (administrators == nullptr) return false;
    // The effective group needs its own check, because getgroups may leave it out of its list.
    if (getegid() == administrators->gr_gid) return true;
    // A size of 0 only asks for the number of groups, which sizes the vector for the second call.
    // If that second call fails, n is -1, the loop is skipped and the answer is false.
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int n = getgroups(count, groups.data());
    for (int i = 0; i < n; ++i)
        if (groups[static_cast<std::size_t>(i)] == administrators->gr_gid) return true;
    return false;
}

SecurityToken DerivedToken() {
    SecurityToken token;
    token.elevated = geteuid() == 0;
    // Root counts as an administrator without a look at the group database, even where the group
    // does not exist.
    token.administrator = token.elevated || InAdministratorsGroup();
    if (token.elevated) token.privileges = KnownPrivilegeNames();
    return token;
}

}  // namespace

const std::set<std::string>& KnownPrivilegeNames() {
    static const std::set<std::string> names = {
        "SeAssignPrimaryTokenPrivilege", "SeAuditPrivilege", "SeBackupPrivilege", "SeChangeNotifyPrivilege",
        "SeCreateGlobalPrivilege", "SeCreatePagefilePrivilege", "SeCreatePermanentPrivilege",
        "SeCreateSymbolicLinkPrivilege", "SeCreateTokenPrivilege", "SeDebugPrivilege",
        "SeDelegateSessionUserImpersonatePrivilege", "SeEnableDelegationPrivilege", "SeImpersonatePrivilege",
        "SeIncreaseBasePriorityPrivilege", "SeIncreaseQuotaPrivilege", "SeIncreaseWorkingSetPrivilege",
        "SeLoadDriverPrivilege", "SeLockMemoryPrivilege", "SeMachineAccountPrivilege", "SeManageVolumePrivilege",
        "SeProfileSingleProcessPrivilege", "SeRelabelPrivilege", "SeRemoteShutdownPrivilege", "SeRestorePrivilege",
        "SeSecurityPrivilege", "SeShutdownPrivilege", "SeSyncAgentPrivilege", "SeSystemEnvironmentPrivilege",
        "SeSystemProfilePrivilege", "SeSystemtimePrivilege", "SeTakeOwnershipPrivilege", "SeTcbPrivilege",
        "SeTimeZonePrivilege", "SeTrustedCredManAccessPrivilege", "SeUndockPrivilege",
    };
    return names;
}

std::optional<std::string> LookupPrivilegeName(const std::string& name) {
    // The set is ordered with regard to case, so a caseless match has to scan it.
    // "sedebugprivilege" returns "SeDebugPrivilege", the spelling under which a derived token
    // holds it.
    for (const std::string& known : KnownPrivilegeNames())
        if (strcasecmp(known.c_str(), name.c_str()) == 0) return known;
    return std::nullopt;
}

SecurityToken ProcessSecurityToken() {
    {
        // The lock covers just the copy of the installed token; the group lookups of DerivedToken
        // run after it is released.
        std::lock_guard<std::mutex> lock(TokenMutex());
        if (TestToken()) return *TestToken();
    }
    return DerivedToken();
}

void SetProcessSecurityToken(std::optional<SecurityToken> token) {
    std::lock_guard<std::mutex> lock(TokenMutex());
    TestToken() = std::move(token);
}

}  // namespace Orv::Platform
