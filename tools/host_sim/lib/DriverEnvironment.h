#pragma once
// The environment a host gives a driver it starts for a test or a demo, so
// that the run leaves nothing outside its own folder.

#include "driver/ipc/ChildProcess.h"
#include "tools/host_sim/lib/HostSession.h"

#include <string>

namespace Orv::HostSim {

// Crash files and logs (XDG_DATA_HOME, LOCALAPPDATA) in `folder`, the
// settings store at `registryPath` and, when `ppsControl` names one, the PPS
// control the driver reads its time from.
CChildProcess::Environment DriverEnvironment(const std::string& folder, const std::string& registryPath,
                                             const std::string& ppsControl = {});

// A folder of one run below /tmp, removed with everything in it when the
// object goes, or, when the process ends without that (a kill -9), by a
// small cleaner process once the processes working in it have ended; the
// environment of a driver that keeps its files there.
class RunFolder {
public:
    // `stem`: the start of the folder's name. Path() is empty when the folder
    // could not be made; Environment() then names only the PPS control.
    explicit RunFolder(const std::string& stem);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::string& Path() const { return path_; }
    CChildProcess::Environment Environment(const std::string& ppsControl = {}) const;
    // Every log file (".log") below the folder, concatenated.
    std::string Logs() const;

private:
    std::string path_;
    int cleaner_ = -1;  // the cleaner's input: closing it lets the cleaner go
};

// How a device demo starts its driver: in the run folder (so the program's
// path is made absolute), with its device word, then "UTC" when the device's
// own time is used, and the folder's environment.
HostOptions DeviceDriverOptions(const std::string& driver, const std::string& word, int linkIndex,
                                bool useMessageTime, const RunFolder& folder, const std::string& ppsControl = {});

// A system name unique to this process and link in the 13 characters the
// field holds: it names the device's update event, which is not under the
// link's prefix. `tag`: two letters.
std::string UniqueSystemName(const char* tag, int linkIndex);

}  // namespace Orv::HostSim
