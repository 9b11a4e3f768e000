// The command-line parameter parser on arbitrary text: no read outside the
// input, no hang; what it reads back builds into a line that parses to the
// same map whenever the names and values allow it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/system/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CmdLineParams params;
    ParseCommandLine(params, text);
    CmdLineKeyParams keys;
    ParseCommandLine(keys, text);

    bool buildable = true;
    for (const auto& [name, value] : params)
        if (name.find_first_of("=\"") != std::string::npos || name.find("--") != std::string::npos ||
            value.find('"') != std::string::npos)
            buildable = false;
    if (buildable) {
        std::string line;
        BuildCommandLine(line, params);
        CmdLineParams again;
        ParseCommandLine(again, line);
        if (again != params) std::abort();
    }
    return 0;
}
