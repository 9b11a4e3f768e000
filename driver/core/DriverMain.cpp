#include "driver/core/DriverMain.h"

#include "driver/core/DrvFreeBase.h"

#include <unistd.h>

#include <chrono>
#include <thread>

void Beep(unsigned frequencyHz, unsigned durationMs) {
    if (isatty(STDERR_FILENO)) {
        const char bell = '\a';
        [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, &bell, 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
}

int DriverMain(int argc, const char* const* argv, const DeviceHandlerFactory& factory) {
    const DriverCommandLine line = ParseDriverCommandLine(argc, argv);
    std::unique_ptr<CDrvFreeBase> handler;
    if (line.type >= kDeviceTideAdmiralty && line.type <= kDeviceForsseaVloc && factory) handler = factory(line);
    if (!handler) {
        Beep(220, 250);
        return 1;
    }
    handler->Run();
    handler.reset();
    return 0;
}
