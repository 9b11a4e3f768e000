// orv-host-sim: plays the acquisition host against driver processes.
//   orv-host-sim demo         host side of a link with a child that attaches to it
//   orv-host-sim demo-child   the child's side (started by demo)

#include "tools/host_sim/DemoCommand.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

struct SubCommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* help;
};

constexpr SubCommand kCommands[] = {
    {"demo", &Orv::HostSim::RunDemo, "create a host link, start a child on it and exchange commands and events"},
    {"demo-child", &Orv::HostSim::RunDemoChild, "the child's side of the demo (reads \"Prefix\")"},
};

int Usage(std::FILE* out) {
    std::fprintf(out, "usage: orv-host-sim <command> [options]\n");
    for (const SubCommand& c : kCommands) std::fprintf(out, "  %-12s %s\n", c.name, c.help);
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage(stderr);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) return Usage(stdout);
    for (const SubCommand& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        try {
            return c.run(argc - 1, argv + 1);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "orv-host-sim %s: %s\n", c.name, e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "orv-host-sim: unknown command '%s'\n", argv[1]);
    return Usage(stderr);
}
