#pragma once
// The digests that md5sum (coreutils) gives for files, all in one call: the
// independent figure the MD5 and WKT digest tests compare with.

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Orv::geo2::test {

// File -> digest; a file md5sum could not read, or a failed call, is missing.
inline std::map<std::string, std::string> md5sum_digests(const std::vector<std::string>& files) {
    std::string command = "md5sum";
    for (const std::string& file : files) command += " " + file;
    std::map<std::string, std::string> digests;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return digests;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream in(line);
        std::string digest, file;
        in >> digest >> file;
        digests[file] = digest;
    }
    if (::pclose(pipe) != 0) digests.clear();
    return digests;
}

}  // namespace Orv::geo2::test
