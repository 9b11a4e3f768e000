#pragma once
// Runs an outside command-line tool once over a whole batch of points: the
// lines go to its standard input through a temporary file and every output
// line comes back as its numbers. For oracles such as PROJ's cct and
// GeographicLib's CartConvert.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace OrvTest {

inline bool ToolAvailable(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The numbers of each output line of `command < input`; empty when the run fails.
inline std::vector<std::vector<double>> RunToolOnLines(const std::string& command, const std::string& input) {
    char path[] = "/tmp/orv_tool_oracle_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return {};
    ::close(fd);
    {
        std::ofstream file(path);
        file << input;
    }
    std::vector<std::vector<double>> rows;
    if (std::FILE* pipe = ::popen((command + " < " + path + " 2>/dev/null").c_str(), "r")) {
        std::string line;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            line += buffer;
            if (line.empty() || line.back() != '\n') continue;
            std::istringstream in(line);
            std::vector<double> row;
            std::string word;
            while (in >> word) row.push_back(std::strtod(word.c_str(), nullptr));
            rows.push_back(std::move(row));
            line.clear();
        }
        if (::pclose(pipe) != 0) rows.clear();
    }
    std::remove(path);
    return rows;
}

}  // namespace OrvTest
