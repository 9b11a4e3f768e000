#include "tools/host_sim/lib/HostSession.h"

#include "platform/KernelObjects.h"
#include "tools/host_sim/lib/OutputPrinter.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string_view>

namespace Orv::HostSim {

using namespace Orv::HostLink;

HostSession::HostSession(const HostOptions& options) {
    const std::uint32_t pid = options.hostProcessId ? options.hostProcessId : static_cast<std::uint32_t>(getpid());
    link_ = std::make_unique<CChildProcess>(options.driverCommandLine, pid, options.linkIndex, 0, options.priorityClass,
                                            options.threadPriority, options.currentFolder, options.environment);
    if (!link_->IsStarted())
        throw std::runtime_error("cannot start the driver \"" + link_->GetCommandLine() + "\"");
}

HostSession::~HostSession() {
    output_.reset();
    if (link_->IsStarted() && !link_->WaitForExit(0)) link_->Terminate();
}

bool HostSession::Send(std::int32_t code, std::uint32_t timeoutMs) {
    link_->WriteCommand(code);
    if (code == CMD_EXIT) exitSent_ = true;
    return link_->SendCommand(timeoutMs);
}

bool HostSession::WaitForUpdate(std::uint32_t timeoutMs) {
    for (const int ev : {kUpdateReady, kTriggerDsp}) {
        if (!link_->IsEventSignalled(ev, timeoutMs)) return false;
        link_->ResetEvent(ev);
    }
    return true;
}

std::string HostSession::OutputBufferName() {
    CIpcBuffer& commands = CommandBuffer();
    char name[16] = {};
    if (!commands.Lock()) return {};
    const int ok = commands.ReadRecord(3, 1, name, sizeof name);
    commands.Unlock();
    if (!ok) return {};
    return std::string(name, strnlen(name, sizeof name));
}

std::vector<std::string> HostSession::DescribeOutput() {
    const std::string name = OutputBufferName();
    if (name.empty()) return {"no output buffer is named in block 3 of the command buffer"};
    if (!output_ || output_->GetName() != name) output_ = std::make_unique<CIpcBuffer>(name, CIpcBuffer::kReader);
    if (!output_->Lock()) return {"buffer " + name + ": no block yet"};
    std::vector<std::string> lines;
    try {
        lines = DescribeBuffer(*output_);
    } catch (const std::exception& e) {
        lines.push_back("buffer " + name + ": " + e.what());
    }
    output_->Unlock();
    return lines;
}

std::optional<int> HostSession::Finish(std::uint32_t timeoutMs) {
    if (!link_->IsStarted()) return std::nullopt;
    if (!exitSent_) Send(CMD_EXIT, timeoutMs);
    if (const auto code = link_->WaitForExit(timeoutMs)) return code;
    link_->Terminate();
    return std::nullopt;
}

namespace {

// "%08X_%04d": eight upper-case hexadecimal digits, '_', four decimal digits.
bool IsLinkPrefix(std::string_view text) {
    if (text.size() != 13 || text[8] != '_') return false;
    for (std::size_t i = 0; i < 13; ++i) {
        const char c = text[i];
        const bool ok = i < 8 ? (std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))
                              : (i == 8 || std::isdigit(static_cast<unsigned char>(c)));
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::size_t ReclaimLinksOfEndedHosts() {
    std::set<std::string> prefixes;
    if (DIR* dir = opendir("/dev/shm")) {
        while (const dirent* e = readdir(dir)) {
            // orv.<tag>.<prefix>_...
            const std::string_view file(e->d_name);
            if (file.size() < 8 + 14 || file.substr(0, 4) != "orv." || file[7] != '.' || file[8 + 13] != '_') continue;
            const std::string_view prefix = file.substr(8, 13);
            if (!IsLinkPrefix(prefix)) continue;
            const auto hostPid =
                static_cast<pid_t>(std::strtoul(std::string(prefix.substr(0, 8)).c_str(), nullptr, 16));
            if (hostPid > 0 && kill(hostPid, 0) != 0 && errno == ESRCH) prefixes.emplace(prefix);
        }
        closedir(dir);
    }
    std::size_t reclaimed = 0;
    for (const std::string& prefix : prefixes) reclaimed += Platform::ReclaimAbandonedObjects(prefix + "_");
    return reclaimed;
}

}  // namespace Orv::HostSim
