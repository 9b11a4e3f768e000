// Runs the steps named on its command line, in order, on standard output:
//
//   args          every argument after "args", each followed by a NUL byte
//   env NAME      the variable's value and '\n' ("<unset>" when not set)
//   cwd           the current folder and '\n'
//   fds           the open descriptors above 2, as "fds N\n"
//   signals       "default\n" when SIGPIPE is handled by default and nothing
//                 is blocked, else "changed\n"
//   write N       N bytes 'x' in one write
//   nul           the 5 bytes "ab", NUL, "cd"
//   sleep MS      sleeps
//   hold MS       forks a grandchild that keeps standard output open for MS
//   raise SIG     raises the signal
//   exit CODE     ends with the code
//
// Without an exit step it ends with 0. It ends itself after 60 s.

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void WriteAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(1, data, size);
        if (n <= 0) _exit(97);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void WriteText(const std::string& text) { WriteAll(text.data(), text.size()); }

int OpenDescriptorsAbove2() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int count = 0;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.' && std::atoi(e->d_name) > 2 && std::atoi(e->d_name) != dirfd(dir)) ++count;
    closedir(dir);
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    alarm(60);
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "0";
        if (step == "args") {
            for (int j = i + 1; j < argc; ++j) WriteAll(argv[j], std::strlen(argv[j]) + 1);
            return 0;
        } else if (step == "env") {
            const char* v = std::getenv(value);
            WriteText(std::string(v ? v : "<unset>") + "\n");
            ++i;
        } else if (step == "cwd") {
            char folder[4096] = {};
            WriteText(std::string(getcwd(folder, sizeof folder) ? folder : "?") + "\n");
        } else if (step == "fds") {
            WriteText("fds " + std::to_string(OpenDescriptorsAbove2()) + "\n");
        } else if (step == "signals") {
            struct sigaction action {};
            sigaction(SIGPIPE, nullptr, &action);
            sigset_t mask;
            sigprocmask(SIG_BLOCK, nullptr, &mask);
            const bool plain = action.sa_handler == SIG_DFL && sigismember(&mask, SIGUSR1) == 0 &&
                               sigismember(&mask, SIGTERM) == 0;
            WriteText(plain ? "default\n" : "changed\n");
        } else if (step == "write") {
            const std::string bytes(static_cast<std::size_t>(std::atol(value)), 'x');
            WriteAll(bytes.data(), bytes.size());
            ++i;
        } else if (step == "nul") {
            WriteAll("ab\0cd", 5);
        } else if (step == "sleep") {
            usleep(static_cast<useconds_t>(std::atol(value)) * 1000u);
            ++i;
        } else if (step == "hold") {
            const long ms = std::atol(value);
            if (fork() == 0) {
                alarm(60);
                usleep(static_cast<useconds_t>(ms) * 1000u);
                _exit(0);
            }
            ++i;
        } else if (step == "raise") {
            raise(std::atoi(value));
            ++i;
        } else if (step == "exit") {
            return std::atoi(value);
        } else {
            return 99;
        }
    }
    return 0;
}
