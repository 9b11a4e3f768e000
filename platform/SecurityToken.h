#pragma once
// Stand-in for the security token of this process, as the elevation and
// privilege checks read it. Tests set it; by default it is derived from the
// process:
//   - elevated when the effective user is root;
//   - an administrator when root or a member of the group "sudo" (the
//     administrators' group of Debian and Ubuntu), by the effective or a
//     supplementary group;
//   - privileges by the Windows privilege names known here (SeDebugPrivilege
//     ..., compared without case): every one held when elevated, none
//     otherwise. An unknown name cannot be looked up.

#include <optional>
#include <set>
#include <string>

namespace Orv::Platform {

inline constexpr const char* kAdministratorsGroup = "sudo";

struct SecurityToken {
    bool readable = true;       // false: the token cannot be read
    bool elevated = false;      // running with the administrator's rights
    bool administrator = false; // the user belongs to the administrators
    std::set<std::string> privileges;  // held privileges, known names as spelt in KnownPrivilegeNames
};

// The token of this process: the test's, else the one derived from the process.
SecurityToken ProcessSecurityToken();
// Installs a token for tests; nullopt returns to the derived one.
void SetProcessSecurityToken(std::optional<SecurityToken> token);

// The known name as it is spelt there, or nullopt when the name cannot be looked up.
std::optional<std::string> LookupPrivilegeName(const std::string& name);
const std::set<std::string>& KnownPrivilegeNames();

}  // namespace Orv::Platform
