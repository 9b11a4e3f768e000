// Crashes in the way its first argument names, with the crash handler
// installed as the driver installs it (its filter runs the handler once and
// exits with 0), or only the handler's own filter ("default-filter").
#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "foundation/crash/CrashHandler.h"
#include "foundation/threads/ThreadName.h"

namespace {

long DriverFilter(CrashExceptionPointers* pointers) {
    static std::atomic<bool> used{false};
    if (used.exchange(true)) return kExceptionContinueSearch;
    CCrashHandler::UnhandledExceptionFilter(pointers);
    _exit(0);
}

__attribute__((noinline, no_sanitize("address", "undefined"))) void StoreToNull() {
    // The store itself volatile too: GCC drops a plain store through a
    // pointer it has just read, and the child then never crashes.
    volatile int* volatile target = nullptr;
    *target = 1;
}

__attribute__((noinline)) void DivideByZero() {
#if defined(__x86_64__)
    int value = 1;
    int divisor = 0;
    asm volatile("cltd\n\tidivl %1" : "+a"(value) : "r"(divisor) : "edx");
#endif
}

__attribute__((noinline)) int Recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == -1) return 0;  // never: the stack ends first
    return Recurse(depth + 1) + frame[0];
}

bool FolderHasMiniDump(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* e = readdir(dir))
        if (std::strncmp(e->d_name, "MiniDump_", 9) == 0) found = true;
    closedir(dir);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];

    if (mode == "name-thread") {
        const bool named = NameDriverThread();
        char kernel[32] = {};
        pthread_getname_np(pthread_self(), kernel, sizeof kernel);
        std::printf("%d\n%s\n%s\n", named ? 1 : 0, GetThreadDescriptionUtf8(GetCurrentThreadIdValue()).c_str(), kernel);
        return 0;
    }
    if (mode == "handle-twice") {
        CrashExceptionRecord record;
        record.code = kExceptionAccessViolation;
        CrashContext context;
        CrashExceptionPointers pointers{&record, &context};
        CCrashHandler::Handle(&pointers);
        std::printf("%s\n", CCrashHandler::GetDumpFolder(false).c_str());
        std::fflush(stdout);
        // The parent empties the folder; a second call must leave it empty.
        char go = 0;
        if (read(STDIN_FILENO, &go, 1) != 1) return 3;
        CCrashHandler::Handle(&pointers);
        return 0;
    }

    if (mode == "no-full") CCrashHandler::FullDumpEnabled = false;
    CCrashHandler::SetUnhandledExceptionFilter(mode == "default-filter" ? nullptr : &DriverFilter);

    if (mode == "null" || mode == "no-full" || mode == "default-filter") StoreToNull();
    if (mode == "double") {
        const std::string folder = CCrashHandler::GetDumpFolder(false);
        std::thread second([folder] {
            CCrashHandler::PrepareThread();
            while (!FolderHasMiniDump(folder)) usleep(200);
            StoreToNull();
        });
        second.detach();
        usleep(20000);
        StoreToNull();
    }
    if (mode == "throw") throw std::runtime_error("boom in the driver");
    if (mode == "divide") DivideByZero();
    if (mode == "stack-overflow") return Recurse(0);
    if (mode == "abort") std::abort();
    return 4;  // no crash happened
}
