#pragma once
// Process-wide crash handling: when a fault or an uncaught C++ exception ends
// the process, a dump file and a plain-text crash log are left in
//   <local application data>/ORV/CrashDumps/<executable>/
// as MiniDump_<name>_<stamp>.dmp, CrashLog_<name>_<stamp>.txt and, when full
// dumps are on, FullDump_<name>_<stamp>.dmp.
//
// Linux mechanics: SetUnhandledExceptionFilter installs handlers for SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGABRT on an alternate signal stack and
// a std::terminate handler, and starts the writer thread in advance. A crash
// becomes an exception record with the code the suite's logs know
// (0xC0000005 for an access violation ...) and the registers from the signal
// context; the filter runs on the crashing thread and hands the work to the
// writer thread, which writes the files while the crashing thread waits.
// When the filter returns, the process dies of the original signal unless the
// filter ended it itself (the driver's filter exits with 0).
//
// The dumps are our own format (there is no minidump writer here), described
// in the README under "Crash dumps".

#include <atomic>
#include <cstdint>
#include <string>

// Exception codes, as the suite's crash logs name them.
inline constexpr std::uint32_t kExceptionControlC = 0x40010005;
inline constexpr std::uint32_t kExceptionFatalAppExit = 0x40000015;  // abort()
inline constexpr std::uint32_t kExceptionDatatypeMisalignment = 0x80000002;
inline constexpr std::uint32_t kExceptionBreakpoint = 0x80000003;
inline constexpr std::uint32_t kExceptionAccessViolation = 0xC0000005;
inline constexpr std::uint32_t kExceptionInPageError = 0xC0000006;
inline constexpr std::uint32_t kExceptionIllegalInstruction = 0xC000001D;
inline constexpr std::uint32_t kExceptionFloatDenormalOperand = 0xC000008D;
inline constexpr std::uint32_t kExceptionFloatDivideByZero = 0xC000008E;
inline constexpr std::uint32_t kExceptionFloatInexactResult = 0xC000008F;
inline constexpr std::uint32_t kExceptionFloatInvalidOperation = 0xC0000090;
inline constexpr std::uint32_t kExceptionFloatOverflow = 0xC0000091;
inline constexpr std::uint32_t kExceptionFloatUnderflow = 0xC0000093;
inline constexpr std::uint32_t kExceptionIntegerDivideByZero = 0xC0000094;
inline constexpr std::uint32_t kExceptionIntegerOverflow = 0xC0000095;
inline constexpr std::uint32_t kExceptionPrivilegedInstruction = 0xC0000096;
inline constexpr std::uint32_t kExceptionStackOverflow = 0xC00000FD;
inline constexpr std::uint32_t kExceptionCppException = 0xE06D7363;  // uncaught C++ exception

struct CrashExceptionRecord {
    std::uint32_t code = 0;
    std::uint32_t flags = 0;
    std::uint64_t address = 0;  // instruction address
    std::uint32_t numberParameters = 0;
    // Access violation: [0] 0 read / 1 write, [1] the address accessed.
    std::uint64_t information[15] = {};
    int signal = 0;       // the signal behind it; 0 for a C++ exception
    int signalCode = 0;   // its si_code
    char message[256] = {};  // what() of an uncaught C++ exception
};

// x86-64 registers of the faulting thread.
struct CrashContext {
    std::uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, rbp = 0, rsp = 0;
    std::uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
    std::uint64_t rip = 0, eflags = 0;
    std::uint16_t segCs = 0, segGs = 0, segFs = 0, segSs = 0;
};

struct CrashExceptionPointers {
    CrashExceptionRecord* exceptionRecord = nullptr;
    CrashContext* contextRecord = nullptr;
};

// Results of a filter.
inline constexpr long kExceptionContinueSearch = 0;  // default action: the process dies of the signal
inline constexpr long kExceptionExecuteHandler = 1;  // likewise
inline constexpr long kExceptionContinueExecution = -1;  // return to the faulting code
using CrashFilter = long (*)(CrashExceptionPointers*);

class CCrashHandler {
public:
    // Also write the full dump (on by default).
    static inline std::atomic<bool> FullDumpEnabled{true};
    // Cleared by the first Handle; later calls do nothing.
    static inline std::atomic<bool> Armed{true};

    // Installs the handlers (once), prepares the calling thread's alternate
    // stack, starts the writer thread and makes `filter` the process's filter
    // (null: UnhandledExceptionFilter itself). Returns the previous filter.
    static CrashFilter SetUnhandledExceptionFilter(CrashFilter filter);
    // Gives the calling thread an alternate signal stack, so that a stack
    // overflow on it is reported too. The installing thread gets one.
    static void PrepareThread();

    // Stores the exception information, lets the writer thread run Handle and
    // waits for it; returns kExceptionContinueSearch. A crash while another is
    // being handled returns at once.
    static long UnhandledExceptionFilter(CrashExceptionPointers* pointers);
    // Writes the dumps and the crash log once per process; returns 0.
    static unsigned Handle(CrashExceptionPointers* pointers);

    static void WriteMiniDump(const std::string& path, CrashExceptionPointers* pointers, bool full);
    static int WriteCrashLog(const std::string& path, CrashExceptionPointers* pointers, const char* caller);

    // <local application data>/ORV/CrashDumps/<executable with extension>, created when asked.
    static std::string GetDumpFolder(bool create);
    // Local time as "%04d%02d%02d-%02d%02d%02d".
    static std::string GetTimestamp();
    // The executable's file name ("Unknown" when empty).
    static std::string GetModuleName(bool stripExtension);
    // Seconds since 1970 (UTC) as local "%d/%d/%d %02d:%02d:%02d" (month, day,
    // year ...) at the two-second steps of a FAT time stamp; empty outside 1980-2107.
    static std::string FormatFileTime(std::int64_t unixSeconds);
    static std::string GetFileNamePart(const std::string& path);
    static const char* GetExceptionName(std::uint32_t code);

    // Appends formatted text (at most 1024 characters) to the report buffer,
    // first writing out the pending text when more than 7168 characters wait.
    static int WriteText(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes the pending report text.
    static void FlushText(int fd);
    // The stack part of the crash log: from sp up to the lower of stackBase and sp + 12288.
    static void WriteStackDump(int fd, std::uint64_t sp, std::uint64_t stackBase);
};
