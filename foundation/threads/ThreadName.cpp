#include "foundation/threads/ThreadName.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "foundation/system/SystemInfo.h"

namespace {

constexpr std::size_t kKernelNameBytes = 15;
constexpr const char* kPrefix = "ORV.Kavex.";

struct Entry {
    std::string description;
    std::string kernelName;
};

std::mutex& TableMutex() {
    static std::mutex m;
    return m;
}

std::map<std::uint32_t, Entry>& Table() {
    static std::map<std::uint32_t, Entry> table;
    return table;
}

std::string CommPath(std::uint32_t tid) { return "/proc/self/task/" + std::to_string(tid) + "/comm"; }

// A joined thread can still have its /proc entry for a moment while the kernel
// finishes its exit; the task's PF_EXITING flag (set before the joiner wakes)
// tells such a thread from a live one.
bool ThreadExists(std::uint32_t tid) {
    if (tid == 0) return false;
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0) return false;
    buffer[n] = '\0';
    // The name in parentheses may hold anything, so the fields start after the last ')'.
    const char* p = std::strrchr(buffer, ')');
    if (p == nullptr) return false;
    char state = 0;
    unsigned long flags = 0;
    if (std::sscanf(p + 1, " %c %*d %*d %*d %*d %*d %lu", &state, &flags) != 2) return false;
    constexpr unsigned long kExiting = 0x4;
    return state != 'Z' && state != 'X' && (flags & kExiting) == 0;
}

bool ReadKernelName(std::uint32_t tid, std::string& name) {
    const int fd = open(CommPath(tid).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    if (n < 0) return false;
    name.assign(buffer, static_cast<std::size_t>(n));
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return true;
}

bool WriteKernelName(std::uint32_t tid, const std::string& name) {
    const int fd = open(CommPath(tid).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, name.data(), name.size()) == static_cast<ssize_t>(name.size());
    close(fd);
    return ok;
}

// Cuts UTF-8 text to at most `bytes` bytes without splitting a character.
std::string CutUtf8(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::uint32_t GetCurrentThreadIdValue() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

std::string FormatThreadName(const std::string& role) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "ORV.Kavex.%s.%s", GetExeFileName(false).c_str(), role.c_str());
    return buffer;
}

std::string ShortThreadName(const std::string& description) {
    if (description.size() <= kKernelNameBytes) return description;
    std::string name = description;
    if (name.rfind(kPrefix, 0) == 0) name.erase(0, std::char_traits<char>::length(kPrefix));
    if (name.size() <= kKernelNameBytes) return name;
    // Keep the role (after the last '.') whole when it leaves room for some of the program.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= kKernelNameBytes - 3) {
        const std::string role = name.substr(dot);
        return CutUtf8(name.substr(0, dot), kKernelNameBytes - role.size()) + role;
    }
    return CutUtf8(name, kKernelNameBytes);
}

bool SetThreadDescriptionUtf8(std::uint32_t threadId, const std::string& description) {
    if (!ThreadExists(threadId)) return false;
    const std::string kernelName = ShortThreadName(description);
    std::lock_guard<std::mutex> lock(TableMutex());
    if (!WriteKernelName(threadId, kernelName)) return false;
    auto& table = Table();
    if (table.size() >= 256) std::erase_if(table, [](const auto& e) { return !ThreadExists(e.first); });
    table[threadId] = Entry{description, kernelName};
    return true;
}

std::string GetThreadDescriptionUtf8(std::uint32_t threadId) {
    std::string kernelName;
    if (!ThreadExists(threadId) || !ReadKernelName(threadId, kernelName)) return {};
    std::lock_guard<std::mutex> lock(TableMutex());
    auto& table = Table();
    const auto it = table.find(threadId);
    if (it == table.end()) return {};
    // Renamed since by other means, or the id now belongs to a new thread.
    if (it->second.kernelName != kernelName) {
        table.erase(it);
        return {};
    }
    return it->second.description;
}

bool NameCurrentThread(const std::string& role) {
    return SetThreadDescriptionUtf8(GetCurrentThreadIdValue(), FormatThreadName(role));
}

bool NameApplicationThread() { return NameCurrentThread("Application"); }
bool NameWorkerThread() { return NameCurrentThread("Worker"); }
bool NameDriverThread() { return NameCurrentThread("Driver"); }
