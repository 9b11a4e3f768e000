/*
 * Stands in front of the C library's tcsetattr and tcgetattr and remembers requested settings by
 * device number. A set on a tracked device stores the full request once the reduced one succeeds;
 * a get asks the library first, then overlays the stored request.
 */
#include "tests/io/TermiosShadow.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <map>
#include <set>
#include <mutex>

namespace {

std::mutex g_mutex;
std::set<dev_t> g_tracked;
std::map<dev_t, termios> g_settings;

// Keyed by device number, so all descriptors of one terminal share an entry. False for anything
// but a character device.
bool DeviceOf(int fd, dev_t& device)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    device = st.st_rdev;
    return true;
}

template <typename F>
F Next(const char* name)
{
    // RTLD_NEXT skips this binary's own definition, which would otherwise call itself without end.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace OrvTest::TermiosShadow {

void Track(int fd)
{
    dev_t device;
    if (!DeviceOf(fd, device))
        return;
    std::lock_guard lock(g_mutex);
    g_tracked.insert(device);
    // Drops settings kept from earlier tracking, so a get shows the real ones until the next set.
    g_settings.erase(device);
}

void Untrack(int fd)
{
    dev_t device;
    if (!DeviceOf(fd, device))
        return;
    std::lock_guard lock(g_mutex);
    g_tracked.erase(device);
    g_settings.erase(device);
}

}  // namespace OrvTest::TermiosShadow

extern "C" int tcsetattr(int fd, int actions, const termios* settings)
{
    static const auto next = Next<int (*)(int, int, const termios*)>("tcsetattr");
    dev_t device;
    bool tracked = false;
    if (settings && DeviceOf(fd, device)) {
        std::lock_guard lock(g_mutex);
        tracked = g_tracked.count(device) != 0;
    }
    if (!tracked)
        return next(fd, actions, settings);
    // What the pseudo-terminal accepts (the C library reports the rest as
    // EINVAL); the whole request is kept.
    termios accepted = *settings;
    // For example, CS7 with PARENB goes down as CS8 without parity, while the map keeps CS7 with
    // PARENB.
    accepted.c_cflag = (accepted.c_cflag & ~(CSIZE | PARENB)) | CS8;
    const int rc = next(fd, actions, &accepted);
    if (rc == 0) {
        std::lock_guard lock(g_mutex);
        g_settings[device] = *settings;
    }
    return rc;
}

extern "C" int tcgetattr(int fd, termios* settings)
{
    static const auto next = Next<int (*)(int, termios*)>("tcgetattr");
    const int rc = next(fd, settings);
    dev_t device;
    if (rc == 0 && settings && DeviceOf(fd, device)) {
        std::lock_guard lock(g_mutex);
        const auto it = g_settings.find(device);
        if (it != g_settings.end())
            *settings = it->second;
    }
    return rc;
}
