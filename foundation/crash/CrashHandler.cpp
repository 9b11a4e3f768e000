/*
 * Turns fatal signals and std::terminate into dump files and a readable crash log. Installation
 * prepares names, pipes and a writer thread before it registers the handlers. A crash is
 * translated into a record and a register context on the failing thread's stack, and the current
 * filter receives pointers to them. The default filter admits one crash, sends the pointer to the
 * writer through a pipe and blocks until a reply byte comes, which keeps that stack frame alive.
 * Module table, report buffer and copy buffer are globals without locks, so reports must be
 * written one at a time.
 */
#include "foundation/crash/CrashHandler.h"

#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <thread>

#include "foundation/files/FileHelpers.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/threads/ThreadName.h"

namespace {

// ---- process-wide state ---------------------------------------------------

constexpr int kHandledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
constexpr std::size_t kPathMax = 4096;
constexpr std::size_t kAltStackSize = 256 * 1024;

// Null stands for the default filter; CurrentFilter makes that substitution.
std::atomic<CrashFilter> g_filter{nullptr};
std::atomic<bool> g_installed{false};
std::atomic<bool> g_writerRunning{false};
std::atomic<bool> g_busy{false};  // a crash is being (or has been) handled
std::once_flag g_installOnce;

// In each pair, [0] is the read end and [1] the write end. A request carries the bytes of one
// pointer, a reply a single byte.
int g_requestPipe[2] = {-1, -1};
int g_replyPipe[2] = {-1, -1};
int g_probePipe[2] = {-1, -1};
std::once_flag g_probeOnce;

// The minidump writer's exception information.
struct ExceptionInformation {
    std::uint32_t threadId = 0;
    CrashExceptionPointers* pointers = nullptr;
    bool clientPointers = false;
} g_exceptionInformation;

// Names worked out while the process is sound, so that the writer needs
// little of the heap after a crash.
char g_dumpFolder[kPathMax] = {};
char g_moduleName[256] = {};
char g_exePath[kPathMax] = {};

// The crash log's report buffer.
char g_report[8192 + 1];  // and the formatter's terminating NUL
// Bytes of g_report filled but not yet written: WriteText advances it and FlushText sets it back
// to 0.
std::size_t g_pending = 0;

// Copies a C string, cut to fit.
void CopyText(char* target, std::size_t size, const char* text) {
    // size must be at least 1, because size - 1 would wrap round at 0. The result is terminated
    // even when the text is cut.
    const std::size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(target, text, n);
    target[n] = '\0';
}

void CopyText(char* target, std::size_t size, const std::string& text) { CopyText(target, size, text.c_str()); }

// write may accept just part of the data, so the rest is offered again, also after an interrupting
// signal. Other errors end the loop silently: a full disk leaves a short file and the caller is
// not told.
void WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Goes straight to the descriptor, so no stdio lock that the failing thread might already hold is
// needed.
void DebugOutput(const char* text) { WriteAll(STDERR_FILENO, text, std::strlen(text)); }

// Reached from installation and from each SafeRead, whichever comes first. If the pipe cannot be
// made, both ends stay -1 and SafeRead reports everything as unreadable.
void EnsureProbePipe() {
    std::call_once(g_probeOnce, [] {
        if (pipe2(g_probePipe, O_CLOEXEC) != 0) g_probePipe[0] = g_probePipe[1] = -1;
    });
}

// Copies up to `size` (at most 32 KiB) bytes of possibly unreadable memory;
// the number of bytes that could be read. The kernel checks the address, so a
// bad one fails the write instead of faulting.
std::size_t SafeRead(std::uint64_t address, void* buffer, std::size_t size) {
    EnsureProbePipe();
    // The 32 KiB limit stays below the usual 64 KiB pipe capacity on Linux, so writing to the
    // empty pipe does not block. There is one pipe for the process: two simultaneous callers could
    // read each other's bytes.
    if (g_probePipe[1] < 0 || size == 0) return 0;
    // Raw system calls: the memory may be a sanitizer's red zone, which the
    // library's checked wrappers would report as a fault of our own.
    const long written = syscall(SYS_write, g_probePipe[1], address, size);
    if (written <= 0) return 0;
    // A range running into an unreadable page can give a short count. Exactly the bytes written
    // are drained again, so the next probe starts with an empty pipe.
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(written)) {
        const long n = syscall(SYS_read, g_probePipe[0], static_cast<char*>(buffer) + got,
                               static_cast<std::size_t>(written) - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// ---- /proc/self/maps without the heap ---------------------------------------

struct Mapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    char perms[5] = {};
    char path[512] = {};
};

// Reads the memory map line by line through a buffer inside the object, so an instance costs a
// little over 8 KiB of stack instead of heap. It owns the descriptor, which is why copying is
// disabled. If opening fails, the first Next returns false.
class MapsReader {
public:
    MapsReader() : fd_(open("/proc/self/maps", O_RDONLY | O_CLOEXEC)) {}
    ~MapsReader() {
        if (fd_ >= 0) close(fd_);
    }
    MapsReader(const MapsReader&) = delete;
    MapsReader& operator=(const MapsReader&) = delete;

    bool Next(Mapping& m) {
        char line[1024];
        if (!NextLine(line, sizeof line)) return false;
        m = Mapping{};
        char* p = line;
        // Each strtoull moves p past the number it read. "1000-3000 rw-p 0 00:00 0 [heap]" gives
        // start 0x1000, end 0x3000, perms "rw-p" and path "[heap]"; an anonymous mapping ends with
        // an empty path.
        m.start = std::strtoull(p, &p, 16);
        if (*p == '-') ++p;
        m.end = std::strtoull(p, &p, 16);
        while (*p == ' ') ++p;
        for (int i = 0; i < 4 && *p && *p != ' '; ++i) m.perms[i] = *p++;
        // offset, device, inode, then the path
        for (int field = 0; field < 3; ++field) {
            while (*p == ' ') ++p;
            while (*p && *p != ' ') ++p;
        }
        while (*p == ' ') ++p;
        CopyText(m.path, sizeof m.path, p);
        return true;
    }

private:
    bool NextLine(char* line, std::size_t size) {
        std::size_t n = 0;
        for (;;) {
            if (pos_ == len_) {
                if (fd_ < 0) return false;
                const ssize_t r = read(fd_, buffer_, sizeof buffer_);
                if (r <= 0) {
                    // End of input with characters already gathered still yields a final line
                    // without a newline.
                    if (n == 0) return false;
                    break;
                }
                len_ = static_cast<std::size_t>(r);
                pos_ = 0;
            }
            const char c = buffer_[pos_++];
            if (c == '\n') break;
            // An overlong line is cut to fit but still consumed up to its newline, so the next
            // call starts on a fresh line.
            if (n + 1 < size) line[n++] = c;
        }
        line[n] = '\0';
        return true;
    }

    int fd_;
    char buffer_[8192];
    std::size_t len_ = 0;
    std::size_t pos_ = 0;
};

// The end address is exclusive, so an address equal to one mapping's end belongs to the next.
// found is written just on success.
bool FindMapping(std::uint64_t address, Mapping& found) {
    MapsReader maps;
    Mapping m;
    while (maps.Next(m)) {
        if (address >= m.start && address < m.end) {
            found = m;
            return true;
        }
    }
    return false;
}

// ---- loaded modules --------------------------------------------------------

struct Module {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    char path[512] = {};
};

constexpr std::size_t kMaxModules = 256;
// A fixed table, so collecting modules after a crash needs no allocation here.
Module g_modules[kMaxModules];
std::size_t g_moduleCount = 0;

int CollectModule(dl_phdr_info* info, std::size_t, void*) {
    // A non-zero result stops dl_iterate_phdr; modules past the table's capacity are left out.
    if (g_moduleCount >= kMaxModules) return 1;
    std::uint64_t low = UINT64_MAX;
    std::uint64_t high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        // The image spans from the lowest loadable segment to the highest segment end, gaps
        // included. Segments at 0 with size 0x500 and at 0x1000 with size 0x800 give low 0, high
        // 0x1800 and size 0x1800.
        low = std::min<std::uint64_t>(low, ph.p_vaddr);
        high = std::max<std::uint64_t>(high, ph.p_vaddr + ph.p_memsz);
    }
    if (high == 0) return 0;
    Module& m = g_modules[g_moduleCount++];
    // Segment addresses are relative to the load offset. A program linked at 0x400000 with offset
    // 0 therefore gets base 0x400000, not 0.
    m.base = info->dlpi_addr + low;
    m.size = high - low;
    // The main program is reported with an empty name, so g_exePath must be filled before modules
    // are collected.
    const char* name = info->dlpi_name && info->dlpi_name[0] ? info->dlpi_name : g_exePath;
    CopyText(m.path, sizeof m.path, name);
    return 0;
}

void CollectModules() {
    // Starting over makes repeated calls rebuild the table instead of adding duplicates.
    g_moduleCount = 0;
    dl_iterate_phdr(CollectModule, nullptr);
    std::sort(g_modules, g_modules + g_moduleCount, [](const Module& a, const Module& b) { return a.base < b.base; });
}

const Module* ModuleAt(std::uint64_t address) {
    for (std::size_t i = 0; i < g_moduleCount; ++i)
        if (address >= g_modules[i].base && address < g_modules[i].base + g_modules[i].size) return &g_modules[i];
    return nullptr;
}

// The later of the two separator kinds wins, so mixed paths work. Without a separator the whole
// path is returned; after a trailing one the result is empty. The pointer leads into the argument
// and lives as long as it does.
const char* FileNamePart(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    const char* last = slash > back ? slash : back;
    return last ? last + 1 : path;
}

// ---- signal context to exception record --------------------------------------

void FillContext(const ucontext_t* uc, CrashContext& ctx) {
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    ctx.rax = static_cast<std::uint64_t>(g[REG_RAX]);
    ctx.rbx = static_cast<std::uint64_t>(g[REG_RBX]);
    ctx.rcx = static_cast<std::uint64_t>(g[REG_RCX]);
    ctx.rdx = static_cast<std::uint64_t>(g[REG_RDX]);
    ctx.rsi = static_cast<std::uint64_t>(g[REG_RSI]);
    ctx.rdi = static_cast<std::uint64_t>(g[REG_RDI]);
    ctx.rbp = static_cast<std::uint64_t>(g[REG_RBP]);
    ctx.rsp = static_cast<std::uint64_t>(g[REG_RSP]);
    ctx.r8 = static_cast<std::uint64_t>(g[REG_R8]);
    ctx.r9 = static_cast<std::uint64_t>(g[REG_R9]);
    ctx.r10 = static_cast<std::uint64_t>(g[REG_R10]);
    ctx.r11 = static_cast<std::uint64_t>(g[REG_R11]);
    ctx.r12 = static_cast<std::uint64_t>(g[REG_R12]);
    ctx.r13 = static_cast<std::uint64_t>(g[REG_R13]);
    ctx.r14 = static_cast<std::uint64_t>(g[REG_R14]);
    ctx.r15 = static_cast<std::uint64_t>(g[REG_R15]);
    ctx.rip = static_cast<std::uint64_t>(g[REG_RIP]);
    ctx.eflags = static_cast<std::uint64_t>(g[REG_EFL]);
    // One register slot packs four 16-bit selectors, lowest first: CS, GS, FS, SS. A value of
    // 0x002B000000000033 gives CS 0x33 and SS 0x2B.
    const auto segments = static_cast<std::uint64_t>(g[REG_CSGSFS]);
    ctx.segCs = static_cast<std::uint16_t>(segments & 0xFFFF);
    ctx.segGs = static_cast<std::uint16_t>((segments >> 16) & 0xFFFF);
    ctx.segFs = static_cast<std::uint16_t>((segments >> 32) & 0xFFFF);
    ctx.segSs = static_cast<std::uint16_t>((segments >> 48) & 0xFFFF);
#else
    (void)uc;
    (void)ctx;
#endif
}

bool IsWriteFault(const ucontext_t* uc) {
#if defined(__x86_64__)
    return (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;  // page-fault error code: write access
#else
    (void)uc;
    // Without the error code, a fault is recorded as a read.
    return false;
#endif
}

void FillRecord(int sig, const siginfo_t* si, const ucontext_t* uc, CrashExceptionRecord& rec, CrashContext& ctx) {
    // Must come first: the record's address is taken from rip, and the stack overflow test below
    // uses rsp.
    FillContext(uc, ctx);
    rec.signal = sig;
    rec.signalCode = si ? si->si_code : 0;
    rec.address = ctx.rip;
    const auto faultAddress = reinterpret_cast<std::uint64_t>(si ? si->si_addr : nullptr);
    switch (sig) {
        case SIGSEGV: {
            rec.numberParameters = 2;
            rec.information[0] = IsWriteFault(uc) ? 1 : 0;
            rec.information[1] = faultAddress;
            // A fault right next to the stack pointer is the guard page below the stack.
            const std::uint64_t distance = faultAddress > ctx.rsp ? faultAddress - ctx.rsp : ctx.rsp - faultAddress;
            // A guess from distance alone: with rsp 0x20000, a fault at 0x1FFF8 is 8 bytes away
            // and counts as a stack overflow, while one at 0x50000 is an access violation. Address
            // 0 is kept apart so that a null access is not taken for an overflow.
            rec.code = (faultAddress != 0 && distance <= 65536) ? kExceptionStackOverflow : kExceptionAccessViolation;
            break;
        }
        case SIGBUS:
            if (rec.signalCode == BUS_ADRALN) {
                rec.code = kExceptionDatatypeMisalignment;
            } else {
                rec.code = kExceptionInPageError;
                rec.numberParameters = 2;
                rec.information[0] = IsWriteFault(uc) ? 1 : 0;
                rec.information[1] = faultAddress;
            }
            break;
        case SIGFPE:
            switch (rec.signalCode) {
                case FPE_INTDIV: rec.code = kExceptionIntegerDivideByZero; break;
                case FPE_INTOVF: rec.code = kExceptionIntegerOverflow; break;
                case FPE_FLTDIV: rec.code = kExceptionFloatDivideByZero; break;
                case FPE_FLTOVF: rec.code = kExceptionFloatOverflow; break;
                case FPE_FLTUND: rec.code = kExceptionFloatUnderflow; break;
                case FPE_FLTRES: rec.code = kExceptionFloatInexactResult; break;
                // GetExceptionName has this code as an array bounds error, which matches a
                // subscript out of range.
                case FPE_FLTSUB: rec.code = 0xC000008C; break;
                default: rec.code = kExceptionFloatInvalidOperation; break;
            }
            break;
        case SIGILL:
            rec.code = (rec.signalCode == ILL_PRVOPC || rec.signalCode == ILL_PRVREG) ? kExceptionPrivilegedInstruction
                                                                                        : kExceptionIllegalInstruction;
            break;
        case SIGTRAP: rec.code = kExceptionBreakpoint; break;
        // Of the handled signals, SIGABRT is the one that arrives here.
        default: rec.code = kExceptionFatalAppExit; break;
    }
}

CrashFilter CurrentFilter() {
    // Loaded once into a local, so a filter change on another thread cannot slip a null in between
    // the test and the use.
    const CrashFilter f = g_filter.load();
    return f ? f : &CCrashHandler::UnhandledExceptionFilter;
}

// Runs on the failing thread, on the alternate stack if it has one. The record and context are
// locals, so a filter must finish with the pointers before it returns. If it asks to continue,
// errno is put back and the interrupted instruction runs again.
void OnSignal(int sig, siginfo_t* si, void* ucontext) {
    const int savedErrno = errno;
    CrashExceptionRecord record;
    CrashContext context;
    FillRecord(sig, si, static_cast<const ucontext_t*>(ucontext), record, context);
    CrashExceptionPointers pointers{&record, &context};
    const long result = CurrentFilter()(&pointers);
    if (result != kExceptionContinueExecution) {
        // The default action ends the process as the system would have.
        signal(sig, SIG_DFL);
        // The signal is blocked while its own handler runs, so this one stays pending and takes
        // its default effect once the handler returns.
        raise(sig);
    }
    errno = savedErrno;
}

void OnTerminate() {
    CrashExceptionRecord record;
    CrashContext context;
    record.code = kExceptionCppException;
    if (const std::exception_ptr current = std::current_exception()) {
        // Rethrowing is how the type behind the exception_ptr is found; the text is copied into
        // the record because the report is written after this block. When terminate was called
        // with no active exception, the message is left alone.
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            std::snprintf(record.message, sizeof record.message, "%s", e.what());
        } catch (...) {
            std::snprintf(record.message, sizeof record.message, "%s", "exception of unknown type");
        }
    }
    ucontext_t uc;
    // These are the registers here inside the terminate handler, so the reported address is this
    // function rather than the throwing line.
    if (getcontext(&uc) == 0) FillContext(&uc, context);
    record.address = context.rip;
    CrashExceptionPointers pointers{&record, &context};
    (void)CurrentFilter()(&pointers);
    // Reset first, so that abort ends the process directly instead of entering OnSignal for a
    // second report.
    signal(SIGABRT, SIG_DFL);
    std::abort();
}

void WriterThread() {
    // Only faults reach this thread; other signals go elsewhere.
    sigset_t set;
    sigfillset(&set);
    // The handled signals stay open so that a fault while writing still reaches OnSignal. With the
    // default filter g_busy is already set by then, so the filter returns at once and the process
    // ends instead of waiting for a reply.
    for (const int sig : kHandledSignals) sigdelset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    for (;;) {
        CrashExceptionPointers* pointers = nullptr;
        // A pointer is far below the size up to which pipe writes are atomic, so a request arrives
        // whole. End of file or an error ends the thread.
        const ssize_t n = read(g_requestPipe[0], &pointers, sizeof pointers);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof pointers)) return;
        CCrashHandler::Handle(pointers);
        const char done = 1;
        // Sent even when Handle declined to write anything, because the failing thread stays
        // blocked until this byte arrives.
        WriteAll(g_replyPipe[1], &done, 1);
    }
}

void InstallOnce() {
    // Loads the unwinder and the like now, while allocation is still safe.
    EnsureProbePipe();
    // g_exePath has to come before CollectModules, which uses it as the main program's name.
    CopyText(g_exePath, sizeof g_exePath, GetExePath(false));
    CopyText(g_dumpFolder, sizeof g_dumpFolder, CCrashHandler::GetDumpFolder(false));
    CopyText(g_moduleName, sizeof g_moduleName, CCrashHandler::GetModuleName(true));
    CollectModules();
    (void)CCrashHandler::GetTimestamp();

    // If either pipe fails, g_writerRunning stays false and the default filter writes the report
    // on the failing thread itself.
    if (pipe2(g_requestPipe, O_CLOEXEC) == 0 && pipe2(g_replyPipe, O_CLOEXEC) == 0) {
        std::thread(WriterThread).detach();
        g_writerRunning = true;
    }

    struct sigaction sa{};
    sa.sa_sigaction = OnSignal;
    // SA_ONSTACK moves the handler to the stack set up by PrepareThread; after a stack overflow
    // the normal stack has no room left to run it.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    // Registered after the names, pipes and thread exist, so a handler does not find them half
    // prepared.
    for (const int sig : kHandledSignals) sigaction(sig, &sa, nullptr);
    std::set_terminate(OnTerminate);
    g_installed = true;
}

// mkdir -p on a fixed buffer.
void CreateFolders(const char* folder) {
    char path[kPathMax];
    std::snprintf(path, sizeof path, "%s", folder);
    // Starts after the first character so that a leading slash is not cut off. For "/a/b" the loop
    // makes "/a" and the call after it "/a/b". Results are ignored, since a folder that already
    // exists also reports an error.
    for (char* p = path + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        mkdir(path, 0755);
        *p = '/';
    }
    mkdir(path, 0755);
}

// ---- dump files --------------------------------------------------------------

struct DumpHeader {
    char magic[8] = {'O', 'R', 'V', 'D', 'U', 'M', 'P', '\0'};
    std::uint32_t version = 1;
    std::uint32_t kind = 0;  // 1 mini, 2 full
    std::uint32_t code = 0;
    std::int32_t signal = 0;
    std::int32_t signalCode = 0;
    std::uint32_t threadId = 0;
    std::uint64_t exceptionAddress = 0;
    std::uint64_t faultAddress = 0;
    std::int64_t time = 0;
    char program[64] = {};
};
// The struct goes to disk byte for byte in the host's byte order, so its field order and widths
// are the file format: 8 + 6 * 4 + 3 * 8 + 64 = 120, with no padding.
static_assert(sizeof(DumpHeader) == 120, "dump header is 120 bytes");

enum SectionType : std::uint32_t {
    kSectionException = 1,
    kSectionContext = 2,
    kSectionMemory = 3,
    kSectionModules = 4,
    kSectionMemoryMap = 5,
};

// Precedes each block of data after the file header. size counts the bytes that follow this
// header, so a reader can step over types it does not know. address is filled for memory sections
// and 0 for the others.
struct DumpSection {
    std::uint32_t type = 0;
    std::uint32_t reserved = 0;
    std::uint64_t address = 0;
    std::uint64_t size = 0;
};
static_assert(sizeof(DumpSection) == 24, "dump section header is 24 bytes");

void WriteSection(int fd, std::uint32_t type, std::uint64_t address, const void* data, std::uint64_t size) {
    const DumpSection s{type, 0, address, size};
    WriteAll(fd, &s, sizeof s);
    WriteAll(fd, data, size);
}

// A section whose size is known only at its end: the header is patched then.
class OpenSection {
public:
    OpenSection(int fd, std::uint32_t type, std::uint64_t address) : fd_(fd) {
        // The header's place is noted before it is written with size 0. Sections must not overlap
        // in the file: one has to be destroyed before the next is opened.
        offset_ = lseek(fd, 0, SEEK_CUR);
        header_ = DumpSection{type, 0, address, 0};
        WriteAll(fd, &header_, sizeof header_);
    }
    void Append(const void* data, std::size_t size) {
        WriteAll(fd_, data, size);
        header_.size += size;
    }
    ~OpenSection() {
        // pwrite leaves the file position alone, so the next section continues after the data. On
        // an output that cannot seek, offset_ is -1 and the size stays 0.
        if (offset_ >= 0) (void)pwrite(fd_, &header_, sizeof header_, offset_);
    }
    OpenSection(const OpenSection&) = delete;
    OpenSection& operator=(const OpenSection&) = delete;

private:
    int fd_;
    off_t offset_ = -1;
    DumpSection header_;
};

// Static, to keep 32 KiB off the stack, and equal to SafeRead's largest request. WriteMemory and
// WriteTextFile share it, so they must not run at the same time.
char g_chunk[32 * 1024];

// Memory from start to end as sections of readable runs; returns the bytes written.
std::uint64_t WriteMemory(int fd, std::uint64_t start, std::uint64_t end) {
    std::uint64_t total = 0;
    std::uint64_t address = start;
    while (address < end) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof g_chunk, end - address));
        std::size_t got = SafeRead(address, g_chunk, want);
        if (got == 0) {
            // Nothing readable here: move to the next page boundary, as readability changes per
            // page. From 0x1234 the step is 0xDCC, to 0x2000; it is capped so that address does
            // not pass end.
            address += std::min<std::uint64_t>(4096 - (address % 4096), end - address);
            continue;
        }
        OpenSection section(fd, kSectionMemory, address);
        while (got > 0) {
            section.Append(g_chunk, got);
            total += got;
            address += got;
            // A short read means the run stops here. The section closes, and the outer loop tries
            // again from the new address. For 0x1000 to 0x4000 with an unreadable page at 0x2000,
            // this gives sections at 0x1000 and 0x3000 and a total of 0x2000.
            if (got < want || address >= end) break;
            const std::size_t next = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof g_chunk, end - address));
            got = SafeRead(address, g_chunk, next);
        }
        // The last read already showed this page to be unreadable, so it is skipped without
        // another probe.
        if (address < end && got == 0) address += std::min<std::uint64_t>(4096 - (address % 4096), end - address);
    }
    return total;
}

void WriteTextFile(int fd, std::uint32_t type, const char* path) {
    const int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    // Files under /proc do not state their length in advance, so the section size is counted while
    // copying. When the file cannot be opened, no section is written.
    OpenSection section(fd, type, 0);
    for (;;) {
        const ssize_t n = read(in, g_chunk, sizeof g_chunk);
        if (n <= 0) break;
        section.Append(g_chunk, static_cast<std::size_t>(n));
    }
    close(in);
}

void WriteModuleList(int fd) {
    OpenSection section(fd, kSectionModules, 0);
    for (std::size_t i = 0; i < g_moduleCount; ++i) {
        char line[640];
        const int n = std::snprintf(line, sizeof line, "0x%016llx 0x%08llx %s\n",
                                    static_cast<unsigned long long>(g_modules[i].base),
                                    static_cast<unsigned long long>(g_modules[i].size), g_modules[i].path);
        // snprintf returns the length it wanted, which may exceed the buffer; the cap keeps the
        // append within the text that is really there.
        if (n > 0) section.Append(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
    }
}

// The stack range of the faulting thread: from sp to the end of its mapping.
std::uint64_t StackBase(std::uint64_t sp) {
    Mapping m;
    // 0 means that sp lies in no mapping. WriteMiniDump then takes 1 MiB above sp, and
    // WriteStackDump falls back on its own limit.
    return FindMapping(sp, m) ? m.end : 0;
}

}  // namespace

// ---- CCrashHandler -------------------------------------------------------------

CrashFilter CCrashHandler::SetUnhandledExceptionFilter(CrashFilter filter) {
    std::call_once(g_installOnce, InstallOnce);
    PrepareThread();
    return g_filter.exchange(filter);
}

void CCrashHandler::PrepareThread() {
    stack_t current{};
    // An alternate stack that is already large enough is kept, which makes repeated calls cheap; a
    // smaller or disabled one is replaced.
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackSize)
        return;
    void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Without the memory the thread simply goes on without an alternate stack of this size.
    if (memory == MAP_FAILED) return;
    stack_t ss{};
    ss.ss_sp = memory;
    ss.ss_size = kAltStackSize;
    // The stack stays for the life of the thread (and of the process).
    if (sigaltstack(&ss, nullptr) != 0) munmap(memory, kAltStackSize);
}

long CCrashHandler::UnhandledExceptionFilter(CrashExceptionPointers* pointers) {
    // The first crash takes the flag and nothing here gives it back, so a later crash, or one
    // inside the writer, returns at once and leaves the process to its default end.
    if (g_busy.exchange(true)) return kExceptionContinueSearch;
    if (pointers && pointers->exceptionRecord && pointers->exceptionRecord->code == kExceptionStackOverflow)
        DebugOutput("A stack overflow occurred\n");
    // Taken here because the writer thread would see its own id instead.
    g_exceptionInformation.threadId = GetCurrentThreadIdValue();
    g_exceptionInformation.pointers = pointers;
    g_exceptionInformation.clientPointers = false;
    if (g_writerRunning) {
        // The writer has a sound stack of its own; this thread waits for it.
        WriteAll(g_requestPipe[1], &pointers, sizeof pointers);
        char done = 0;
        // Blocking here keeps the record and context, which live in the caller's frame, valid
        // while the writer reads them. The empty body just repeats a read broken off by a signal.
        while (read(g_replyPipe[0], &done, 1) < 0 && errno == EINTR) {
        }
    } else {
        Handle(pointers);
    }
    return kExceptionContinueSearch;
}

unsigned CCrashHandler::Handle(CrashExceptionPointers* pointers) {
    // Armed is consumed by the first call, so further calls write nothing until it is set again.
    // The result is 0 either way.
    if (!Armed.exchange(false)) return 0;
    // Handle can also be called without installation, and then the names have not been worked out
    // yet.
    if (!g_installed) {
        CopyText(g_exePath, sizeof g_exePath, GetExePath(false));
        CopyText(g_dumpFolder, sizeof g_dumpFolder, GetDumpFolder(false));
        CopyText(g_moduleName, sizeof g_moduleName, GetModuleName(true));
    }
    CreateFolders(g_dumpFolder);
    char stamp[32];
    // One stamp is taken for all the files, so those of one crash can be matched by name even if
    // writing takes several seconds.
    CopyText(stamp, sizeof stamp, GetTimestamp());
    // The extra 512 bytes hold the prefix, a module name of up to 255 characters, the stamp and
    // the extension after a folder of full length.
    char path[kPathMax + 512];
    std::snprintf(path, sizeof path, "%s/MiniDump_%s_%s.dmp", g_dumpFolder, g_moduleName, stamp);
    WriteMiniDump(path, pointers, false);
    std::snprintf(path, sizeof path, "%s/CrashLog_%s_%s.txt", g_dumpFolder, g_moduleName, stamp);
    WriteCrashLog(path, pointers, "CCrashHandler::Handle");
    // The full dump may be large and comes last, so trouble while writing it leaves the mini dump
    // and the log already complete.
    if (FullDumpEnabled) {
        std::snprintf(path, sizeof path, "%s/FullDump_%s_%s.dmp", g_dumpFolder, g_moduleName, stamp);
        WriteMiniDump(path, pointers, true);
    }
    return 0;
}

void CCrashHandler::WriteMiniDump(const std::string& path, CrashExceptionPointers* pointers, bool full) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (g_exePath[0] == '\0') CopyText(g_exePath, sizeof g_exePath, GetExePath(false));
    // Collected again because libraries may have been loaded or unloaded since installation.
    CollectModules();

    const CrashExceptionRecord* rec = pointers ? pointers->exceptionRecord : nullptr;
    const CrashContext* ctx = pointers ? pointers->contextRecord : nullptr;
    DumpHeader header;
    header.kind = full ? 2 : 1;
    // Set by the default filter; a direct call records whatever was stored last, 0 at first.
    header.threadId = g_exceptionInformation.threadId;
    header.time = static_cast<std::int64_t>(std::time(nullptr));
    CopyText(header.program, sizeof header.program, FileNamePart(g_exePath));
    if (rec) {
        header.code = rec->code;
        header.signal = rec->signal;
        header.signalCode = rec->signalCode;
        header.exceptionAddress = rec->address;
        // The second parameter holds the fault address, but just for kinds of fault that fill
        // both.
        header.faultAddress = rec->numberParameters >= 2 ? rec->information[1] : 0;
    }
    WriteAll(fd, &header, sizeof header);
    if (rec) WriteSection(fd, kSectionException, 0, rec, sizeof *rec);
    if (ctx) {
        WriteSection(fd, kSectionContext, 0, ctx, sizeof *ctx);
        // The faulting thread's stack, from below the red zone to its base (at most 1 MiB).
        const std::uint64_t low = ctx->rsp > 128 ? ctx->rsp - 128 : 0;
        std::uint64_t base = StackBase(ctx->rsp);
        // rsp itself is the reference, so at most 1 MiB above it is kept, plus the 128 bytes
        // below. An unknown base gets the same 1 MiB, and WriteMemory passes over the parts that
        // cannot be read.
        if (base == 0 || base - ctx->rsp > (1u << 20)) base = ctx->rsp + (1u << 20);
        WriteMemory(fd, low, base);
    }
    WriteModuleList(fd);
    WriteTextFile(fd, kSectionMemoryMap, "/proc/self/maps");

    if (full) {
        // Every private writable region, bounded so that a huge reservation
        // (sanitizer shadow memory, for one) cannot fill the disk.
        constexpr std::uint64_t kRegionLimit = 64ull << 20;
        constexpr std::uint64_t kTotalLimit = 512ull << 20;
        std::uint64_t total = 0;
        MapsReader maps;
        Mapping m;
        while (maps.Next(m) && total < kTotalLimit) {
            // The fourth letter is 'p' for private and 's' for shared, so shared mappings are left
            // out, as are read-only ones.
            if (m.perms[0] != 'r' || m.perms[1] != 'w' || m.perms[3] != 'p') continue;
            if (std::strcmp(m.path, "[vvar]") == 0 || std::strcmp(m.path, "[vsyscall]") == 0) continue;
            // A region above the limit is left out entirely, not cut down to it.
            if (m.end - m.start > kRegionLimit) continue;
            // The last region is cut to what is left of the total: after 500 MiB, a 40 MiB region
            // gives its first 12 MiB. The count grows by the bytes actually read, so unreadable
            // pages use up none of the allowance.
            total += WriteMemory(fd, m.start, std::min(m.end, m.start + (kTotalLimit - total)));
        }
    }
    // Written through to the disk before the process goes.
    fdatasync(fd);
    close(fd);
}

int CCrashHandler::WriteText(int fd, const char* format, ...) {
    // Flushing above 7168 ensures room for one full piece: 7168 + 1024 characters + the
    // terminating zero = 8193, the size of g_report. The three numbers have to change together.
    if (g_pending > 7168) FlushText(fd);
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(g_report + g_pending, 1025, format, args);
    va_end(args);
    if (n <= 0) return 0;
    // vsnprintf returns the untruncated length, so a text of 1500 characters counts as the 1024
    // that were stored. The terminating zero is not counted, and the next piece overwrites it.
    const std::size_t added = std::min<std::size_t>(static_cast<std::size_t>(n), 1024);
    g_pending += added;
    return static_cast<int>(added);
}

void CCrashHandler::FlushText(int fd) {
    WriteAll(fd, g_report, g_pending);
    g_pending = 0;
}

void CCrashHandler::WriteStackDump(int fd, std::uint64_t sp, std::uint64_t stackBase) {
    WriteText(fd, "\r\n\r\nStack:\r\n");
    // At most 12288 bytes, or 768 rows of 16, and no further than the end of the stack when that
    // is known.
    std::uint64_t end = sp + 12288;
    if (stackBase != 0 && stackBase < end) end = stackBase;
    for (std::uint64_t line = sp; line + 4 <= end; line += 16) {
        // The last row may be short: with 8 bytes left it holds 2 words. A remainder under 4 bytes
        // is not printed.
        const std::size_t words = static_cast<std::size_t>(std::min<std::uint64_t>(4, (end - line) / 4));
        unsigned char bytes[16];
        // Reading through SafeRead turns a bad stack pointer into a message in the log instead of
        // a second fault. A partly readable row also ends the dump.
        if (SafeRead(line, bytes, words * 4) != words * 4) {
            WriteText(fd, "Exception encountered during stack dump.\r\n");
            return;
        }
        WriteText(fd, "0x%016llx: ", static_cast<unsigned long long>(line));
        for (std::size_t w = 0; w < words; ++w) {
            std::uint32_t word;
            // Words appear in host order, so the bytes 78 56 34 12 print as 12345678, while the
            // text column keeps memory order.
            std::memcpy(&word, bytes + 4 * w, 4);
            WriteText(fd, "%08x ", word);
        }
        // Blanks as wide as a printed word keep the text column of a short row aligned.
        for (std::size_t w = words; w < 4; ++w) WriteText(fd, "         ");
        for (std::size_t b = 0; b < words * 4; ++b)
            WriteText(fd, "%c", (bytes[b] >= 0x20 && bytes[b] <= 0x7E) ? bytes[b] : '.');
        WriteText(fd, "\r\n");
    }
    WriteText(fd, "\r\n");
}

int CCrashHandler::WriteCrashLog(const std::string& path, CrashExceptionPointers* pointers, const char* caller) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The result is 0 here and at the end alike, so it does not tell whether a log was written.
    if (fd < 0) {
        DebugOutput("Error creating exception report\r\n");
        return 0;
    }
    lseek(fd, 0, SEEK_END);
    // Drops text left over from an earlier report, which would otherwise open this one.
    g_pending = 0;
    if (g_exePath[0] == '\0') CopyText(g_exePath, sizeof g_exePath, GetExePath(false));
    CollectModules();

    // Default objects stand in for null pointers, so the rest can use the references without
    // checking.
    static const CrashExceptionRecord kNoRecord;
    static const CrashContext kNoContext;
    const CrashExceptionRecord& rec = pointers && pointers->exceptionRecord ? *pointers->exceptionRecord : kNoRecord;
    const CrashContext& ctx = pointers && pointers->contextRecord ? *pointers->contextRecord : kNoContext;

    // A jump to a bad address leaves rip outside every module, and the log then says "Unknown".
    const Module* faulting = ModuleAt(ctx.rip);
    const char* faultingName = faulting ? FileNamePart(faulting->path) : "Unknown";
    const char* program = g_exePath[0] ? FileNamePart(g_exePath) : "Unknown";

    WriteText(fd, "%s caused %s (0x%08x) \r\nin module %s at %04x:%016llx.\r\n\r\n", program,
              GetExceptionName(rec.code), rec.code, faultingName, ctx.segCs, static_cast<unsigned long long>(ctx.rip));
    WriteText(fd, "Exception handler called in %s.\r\n", caller ? caller : "Unknown");
    if (rec.code == kExceptionCppException && rec.message[0]) WriteText(fd, "C++ exception: %s\r\n", rec.message);

    // The system.
    char when[64];
    CopyText(when, sizeof when, FormatFileTime(static_cast<std::int64_t>(std::time(nullptr))));
    WriteText(fd, "Error occurred at %s.\r\n", when);
    WriteText(fd, "%s \r\n", g_exePath[0] ? g_exePath : "Unknown");
    char os[128];
    CopyText(os, sizeof os, GetWindowsVersionText());
    WriteText(fd, "Operating system:  %s.\r\n", os);
    WriteText(fd, "%d processor(s), type %d.\r\n", static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), 8664);
    struct sysinfo si{};
    if (sysinfo(&si) == 0) {
        // sysinfo counts memory in units of mem_unit bytes, so each figure has to be multiplied by
        // it.
        const unsigned long long unit = si.mem_unit ? si.mem_unit : 1;
        const unsigned long long total = si.totalram * unit;
        // Free memory plus buffers; the page cache counts as used, which makes the percentage
        // below look high on a busy machine.
        const unsigned long long avail = (si.freeram + si.bufferram) * unit;
        const unsigned long long swapTotal = si.totalswap * unit;
        const unsigned long long swapFree = si.freeswap * unit;
        // Rounds up to whole MiB: a single byte counts as 1, exactly 1 MiB stays 1.
        auto mb = [](unsigned long long bytes) { return static_cast<int>((bytes + (1ull << 20) - 1) >> 20); };
        constexpr unsigned long long kUserSpace = 0x800000000000ull;  // x86-64 user address space
        unsigned long long used = 0;
        {
            const int statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
            if (statm >= 0) {
                char text[128] = {};
                // The first number in statm is the program's total virtual size in pages, hence
                // the page size factor. If it cannot be read, used stays 0 and the whole address
                // space is shown as free.
                if (read(statm, text, sizeof text - 1) > 0)
                    used = std::strtoull(text, nullptr, 10) * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
                close(statm);
            }
        }
        // With a total of 8000 and 2000 available this prints 75; a total of 0 prints 0 rather
        // than dividing by it.
        WriteText(fd, "%d%% memory in use.\r\n", total ? static_cast<int>((total - avail) * 100 / total) : 0);
        WriteText(fd, "%d MBytes physical memory.\r\n", mb(total));
        WriteText(fd, "%d MBytes physical memory free.\r\n", mb(avail));
        WriteText(fd, "%d MBytes paging file.\r\n", mb(total + swapTotal));
        WriteText(fd, "%d MBytes paging file free.\r\n", mb(avail + swapFree));
        WriteText(fd, "%d MBytes user address space.\r\n", mb(kUserSpace));
        WriteText(fd, "%d MBytes user address space free.\r\n", mb(used < kUserSpace ? kUserSpace - used : 0));
    }

    if (rec.code == kExceptionAccessViolation && rec.numberParameters >= 2)
        WriteText(fd, "%s location %016llx caused an access violation.\r\n", rec.information[0] ? "Write to" : "Read from",
                  static_cast<unsigned long long>(rec.information[1]));

    WriteText(fd, "\r\n");
    WriteText(fd, "Context:\r\n");
    auto u = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
    WriteText(fd, "RDI:    0x%016llx  RSI: 0x%016llx  RAX:   0x%016llx\r\n", u(ctx.rdi), u(ctx.rsi), u(ctx.rax));
    WriteText(fd, "RBX:    0x%016llx  RCX: 0x%016llx  RDX:   0x%016llx\r\n", u(ctx.rbx), u(ctx.rcx), u(ctx.rdx));
    WriteText(fd, "RIP:    0x%016llx  RBP: 0x%016llx  SegCs: 0x%08x\r\n", u(ctx.rip), u(ctx.rbp), ctx.segCs);
    WriteText(fd, "EFlags: 0x%08x          RSP: 0x%016llx  SegSs: 0x%08x\r\n", static_cast<unsigned>(ctx.eflags),
              u(ctx.rsp), ctx.segSs);
    WriteText(fd, "R8:     0x%016llx  R9:  0x%016llx  R10:   0x%016llx\r\n", u(ctx.r8), u(ctx.r9), u(ctx.r10));
    WriteText(fd, "R11:    0x%016llx  R12: 0x%016llx  R13:   0x%016llx\r\n", u(ctx.r11), u(ctx.r12), u(ctx.r13));
    WriteText(fd, "R14:    0x%016llx  R15: 0x%016llx\r\n", u(ctx.r14), u(ctx.r15));

    WriteText(fd, "\r\nBytes at CS:RIP:\r\n");
    for (int i = 0; i < 16; ++i) {
        unsigned char b = 0;
        if (SafeRead(ctx.rip + static_cast<std::uint64_t>(i), &b, 1) == 1) WriteText(fd, "%02x ", b);
        else WriteText(fd, "?? ");
    }

    if (ctx.rsp != 0) WriteStackDump(fd, ctx.rsp, StackBase(ctx.rsp));
    else WriteText(fd, "\r\n\r\nStack:\r\nException encountered during stack dump.\r\n");

    // The modules, lowest address first; only images that begin with an ELF header.
    int number = 1;
    for (std::size_t i = 0; i < g_moduleCount; ++i) {
        const Module& m = g_modules[i];
        unsigned char magic[4] = {};
        // SafeRead guards against an image whose first page is not readable. The literal is split
        // because 'E' is a hexadecimal digit and would otherwise join the \x7f escape. Skipped
        // modules take no number, so the printed numbering has no gaps.
        if (!m.path[0] || SafeRead(m.base, magic, 4) != 4 || std::memcmp(magic, "\x7f" "ELF", 4) != 0) continue;
        struct stat st{};
        // A module without a file on disk is still listed, with size and time stamp 0 and an empty
        // file time.
        const bool haveFile = stat(m.path, &st) == 0;
        char fileTime[64] = {};
        if (haveFile) CopyText(fileTime, sizeof fileTime, FormatFileTime(static_cast<std::int64_t>(st.st_mtime)));
        WriteText(fd, "Module %d\r\n", number++);
        WriteText(fd, "%s\r\n", m.path);
        WriteText(fd, "Image Base: 0x%016llx  Image Size: 0x%08llx\r\n", u(m.base), u(m.size));
        WriteText(fd, "Checksum:   0x%08x  Time Stamp: 0x%08x\r\n", 0u,
                  haveFile ? static_cast<unsigned>(st.st_mtime) : 0u);
        WriteText(fd, "File Size:  %-10d  File Time:  %s\r\n", haveFile ? static_cast<int>(st.st_size) : 0, fileTime);
        // ELF images carry no version resource: the texts stay empty and the numbers 0.
        WriteText(fd, "Version Information:\r\n");
        WriteText(fd, "   Company:    %s\r\n", "");
        WriteText(fd, "   Product:    %s\r\n", "");
        WriteText(fd, "   FileDesc:   %s\r\n", "");
        WriteText(fd, "   FileVer:    %d.%d.%d.%d\r\n", 0, 0, 0, 0);
        WriteText(fd, "   ProdVer:    %d.%d.%d.%d\r\n", 0, 0, 0, 0);
        WriteText(fd, "\r\n");
    }

    WriteText(fd, "\r\n===== [end of %s] =====\r\n", "crash log");
    // WriteText leaves its last piece in the buffer, so without this flush the end of the log
    // would be lost on close.
    FlushText(fd);
    fdatasync(fd);
    close(fd);
    return 0;
}

// Each program gets its own folder, named after its executable. With create false this just builds
// the name; Handle makes the folder when a report is due.
std::string CCrashHandler::GetDumpFolder(bool create) {
    const std::string folder = GetLocalAppDataFolder(false) + "/ORV/CrashDumps/" + GetExeFileName(true);
    if (create && !IsDirectory(folder)) CreateFolderTree(folder);
    return folder;
}

std::string CCrashHandler::GetTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[32];
    // Local time with fixed-width fields, largest unit first, so file names sort in order of time.
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return text;
}

std::string CCrashHandler::GetModuleName(bool stripExtension) {
    std::string name = GetExeFileName(true);
    if (stripExtension) name = StripExtension(name);
    // An empty name becomes "Unknown", so report names keep their module part.
    return name.empty() ? "Unknown" : name;
}

std::string CCrashHandler::FormatFileTime(std::int64_t unixSeconds) {
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm t{};
    if (!localtime_r(&seconds, &t)) return {};
    const int year = t.tm_year + 1900;
    // These are the years a DOS date can hold; a time outside them gives an empty text.
    if (year < 1980 || year > 2107) return {};
    char text[64];
    // Clearing the lowest bit rounds seconds down to even, the two-second step of DOS times: 37
    // prints as 36.
    std::snprintf(text, sizeof text, "%d/%d/%d %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday, year, t.tm_hour, t.tm_min,
                  t.tm_sec & ~1);
    return text;
}

// Accepts both separator kinds. Without one the path comes back whole; a trailing one gives an
// empty name.
std::string CCrashHandler::GetFileNamePart(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The names include their article because the log puts them straight after "caused". The table
// also covers codes that FillRecord does not produce; a code missing from it gets the default
// text.
const char* CCrashHandler::GetExceptionName(std::uint32_t code) {
    switch (code) {
        case 0x40010005: return "a Control-C";
        case 0x40010008: return "a Control-Break";
        case 0x80000002: return "a Datatype Misalignment";
        case 0x80000003: return "a Breakpoint";
        case 0xC0000005: return "an Access Violation";
        case 0xC0000006: return "an In Page Error";
        case 0xC0000017: return "a No Memory";
        case 0xC000001D: return "an Illegal Instruction";
        case 0xC0000025: return "a Noncontinuable Exception";
        case 0xC0000026: return "an Invalid Disposition";
        case 0xC000008C: return "a Array Bounds Exceeded";
        case 0xC000008D: return "a Float Denormal Operand";
        case 0xC000008E: return "a Float Divide by Zero";
        case 0xC000008F: return "a Float Inexact Result";
        case 0xC0000090: return "a Float Invalid Operation";
        case 0xC0000091: return "a Float Overflow";
        case 0xC0000092: return "a Float Stack Check";
        case 0xC0000093: return "a Float Underflow";
        case 0xC0000094: return "an Integer Divide by Zero";
        case 0xC0000095: return "an Integer Overflow";
        case 0xC0000096: return "a Privileged Instruction";
        case 0xC00000FD: return "a Stack Overflow";
        case 0xC0000142: return "a DLL Initialization Failed";
        case 0xE06D7363: return "a Microsoft C++ Exception";
        default: return "an Unknown exception type";
    }
}
