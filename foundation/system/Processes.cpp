/*
 * Starts child processes and hands their handles to the caller, waits on large sets of objects,
 * reads resources and token rights, and puts together the support report. The start functions meet
 * in Start, which spawns the child and arranges its reaping. CreateSystemReport, and RunElevated
 * for higher version codes, go through ShellExecute instead and take care of the process ids it
 * stores. The job for supervised processes is shared by the whole process; it is made on demand
 * under a mutex and made anew after a fork.
 */
#include "foundation/system/Processes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

#include "foundation/system/ShellOpen.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/Utf.h"
#include "platform/KillOnCloseJob.h"
#include "platform/SecurityToken.h"
#include "platform/Spawn.h"
#include "platform/resources/ProductResources.h"

namespace P = Orv::Platform;

namespace {

constexpr int kShowHidden = 0;
constexpr int kShowNormal = 1;

// A blank is what brings in the quotes: a b becomes "a b", while an empty argument adds nothing
// but the separating blank, and a tab or a double quote goes in as it is. Start works from the
// argument list, so this text has no influence on what the child receives.
void AppendArgument(std::string& line, const std::string& argument) {
    line += ' ';
    if (argument.find(' ') == std::string::npos) {
        line += argument;
    } else {
        line += '"';
        line += argument;
        line += '"';
    }
}

// No value and an empty list differ: a null block means that the environment is inherited, while a
// block that begins with its final zero gives an empty environment.
std::optional<std::vector<std::string>> EnvironmentOfBlock(const char* block) {
    if (block == nullptr) return std::nullopt;
    std::vector<std::string> environment;
    // Each step skips an entry and its zero. For "A=1", "B=2" and the final zero the first step is
    // 3 + 1 = 4 bytes and lands on the B. The step runs after the body, so back() has an entry to
    // measure.
    for (const char* entry = block; *entry != '\0'; entry += environment.back().size() + 1)
        environment.emplace_back(entry);
    return environment;
}

// The path serves twice, as the program to look up and as argument zero. The arguments come by
// value so that their strings can be moved into the options.
int Start(const std::string& path, std::vector<std::string> arguments, const char* environment,
          const StartupInfo* startup) {
    if (path.empty()) return kInvalidProcessHandle;
    P::SpawnOptions options;
    options.program = path;
    options.arguments.reserve(arguments.size() + 1);
    options.arguments.push_back(path);
    for (std::string& a : arguments) options.arguments.push_back(std::move(a));
    options.environment = EnvironmentOfBlock(environment);
    options.searchPath = true;
    // Descriptors in the record count only once useStdHandles is set; StartProcessEx sets it
    // before it comes here.
    if (startup != nullptr && startup->useStdHandles) {
        options.standardInput = startup->standardInput;
        options.standardOutput = startup->standardOutput;
        options.standardError = startup->standardError;
    }
    const P::SpawnedProcess child = P::SpawnProcess(options);
    if (!child) return kInvalidProcessHandle;
    // Nobody asks for the exit code: reap the child aside once it ends.
    P::ReapWhenEnded(child.pid);
    return child.handle;
}

// An empty folder gives the bare name, relative to the current directory; adding the slash there
// would point at the root instead. "/tmp" and "/tmp/" both give "/tmp/name".
std::string JoinPath(const std::string& folder, const char* name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

bool WriteText(std::FILE* file, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

// No value means that the file could not be opened; an empty file gives an empty string. A file
// longer than the limit is cut, not refused.
std::optional<std::string> ReadWhole(const std::string& path, std::uintmax_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    // The byte count decides, not the stream state: the last, short read sets the fail bit
    // although it delivered bytes. With a limit of 100000 the first block adds 65536 bytes and the
    // second is cut to 34464.
    while (bytes.size() < limit && in.read(buffer, static_cast<std::streamsize>(sizeof buffer)).gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        bytes.append(buffer, std::min<std::uintmax_t>(got, limit - bytes.size()));
    }
    return bytes;
}

// The msinfo report is UTF-16LE; throws utf_encoding_error when it is malformed.
std::string Utf8OfUtf16Report(std::string bytes) {
    // Two bytes make one unit, low byte first, so FF FE becomes 0xFEFF. The casts to unsigned char
    // keep bytes from 0x80 up from being sign-extended into the high half.
    std::u16string wide(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    std::string text = Orv::utf16_to_utf8(wide);
    // Only the converted byte-order mark is left out.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return text;
}

// Copies a tool's report into the system report and deletes it; says so
// when it is missing or cannot be read (a malformed one stays for a look).
void TakeInToolReport(std::FILE* report, const std::string& path, const char* label, std::uintmax_t limit,
                      const std::function<std::string(std::string)>& convert) {
    // The error code overloads keep file system errors from throwing; a failed existence check
    // counts as a missing file.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        WriteText(report, std::string(" **** ") + label + " NOT FOUND.");
        return;
    }
    std::optional<std::string> text = ReadWhole(path, limit);
    if (text) {
        try {
            text = convert(std::move(*text));
        } catch (const Orv::utf_encoding_error&) {
            text.reset();  // nothing here throws
        }
    }
    if (!text) {
        WriteText(report, std::string(" **** ") + label + " COULD NOT BE READ.");
        return;
    }
    WriteText(report, *text);
    std::filesystem::remove(path, ec);
}

}  // namespace

// The argument text stays one argument: path p with the text a b gives "p" "a b". A null text adds
// nothing, an empty one still adds a blank.
std::string BuildStartProcessCommandLine(const std::string& path, const char* argumentText) {
    std::string line = '"' + path + '"';
    if (argumentText != nullptr) AppendArgument(line, argumentText);
    return line;
}

std::string BuildStartProcessCommandLine(const std::string& path, const std::vector<std::string>& arguments) {
    std::string line = '"' + path + '"';
    for (const std::string& a : arguments) AppendArgument(line, a);
    return line;
}

// The text is handed on whole, without splitting at blanks, so a caller with several arguments
// needs StartProcessEx.
int StartProcess(const std::string& path, const char* argumentText, const char* environment) {
    TraceMessage("S: %s\n", BuildStartProcessCommandLine(path, argumentText).c_str());
    std::vector<std::string> arguments;
    if (argumentText != nullptr) arguments.emplace_back(argumentText);
    return Start(path, std::move(arguments), environment, nullptr);
}

int StartProcessEx(const std::string& path, const std::vector<std::string>& arguments, StartupInfo& startup,
                   const char* environment) {
    TraceMessage("S: %s\n", BuildStartProcessCommandLine(path, arguments).c_str());
    // Descriptor 0 counts as given. The flag is set in the caller's record and not cleared here,
    // so a record used again keeps its redirection.
    if (startup.standardInput >= 0 || startup.standardOutput >= 0 || startup.standardError >= 0)
        startup.useStdHandles = true;
    return Start(path, arguments, environment, &startup);
}

// The order of the descriptors is output, input, error, unlike the order of the fields in
// StartupInfo. With all three at -1 the child keeps this process's handles.
int StartProcessWithStdHandles(const std::string& path, const std::vector<std::string>& arguments,
                               const char* environment, int standardOutput, int standardInput, int standardError) {
    StartupInfo startup;
    startup.standardInput = standardInput;
    startup.standardOutput = standardOutput;
    startup.standardError = standardError;
    return StartProcessEx(path, arguments, startup, environment);
}

// Version codes up to 510 take the direct start, higher ones the "runas" verb. The result tells
// whether the start worked; the handle comes back through process.
int RunElevated(const std::string& path, const std::string& parameters, int* process) {
    const OsVersionInfoEx version = GetOsVersionInfo();
    const int code = GetWindowsVersionCode(version.platformId, version.productType, version.majorVersion,
                                           version.minorVersion, version.buildNumber);
    if (code <= 510) {
        // Empty parameters become null so that the child gets no argument instead of an empty one.
        const int handle = StartProcess(path, parameters.empty() ? nullptr : parameters.c_str(), nullptr);
        if (process != nullptr) *process = handle;
        return handle == kInvalidProcessHandle ? -1 : 0;
    }
    int pid = -1;
    // The process id is requested only when the caller wants a handle, because asking for it moves
    // the duty to reap from ShellExecute to this function.
    const bool started = ShellExecute("runas", path, parameters, kShowNormal, process != nullptr ? &pid : nullptr);
    if (process != nullptr) {
        *process = kInvalidProcessHandle;
        // The handle is opened before the reaping is arranged: until a child is reaped its pid
        // cannot be given to another process, so the handle refers to the right one.
        if (started && pid > 0) {
            *process = P::OpenProcessHandle(pid);
            P::ReapWhenEnded(pid);
        }
    }
    return started ? 0 : -1;
}

// The caller must not delete the returned job, which belongs to the static pointer. The mutex
// keeps two threads from creating it twice.
P::KillOnCloseJob* GetKillOnCloseJob() {
    static std::mutex mutex;
    static P::KillOnCloseJob* job = nullptr;  // lives as long as the process, as the job handle does
    static pid_t owner = 0;
    std::lock_guard<std::mutex> lock(mutex);
    if (job != nullptr && owner != getpid()) {
        // Inherited through fork(): it belongs to the parent.
        delete job;
        job = nullptr;
    }
    if (job == nullptr) {
        // When creation fails the pointer stays null, and the next call tries again.
        job = P::KillOnCloseJob::Create().release();
        owner = getpid();
    }
    return job;
}

int AssignToKillOnCloseJob(int process) {
    P::KillOnCloseJob* job = GetKillOnCloseJob();
    if (job == nullptr) return 0;
    // Before Windows 8 (6.2, service pack 0) a process in a job could not join
    // a second one. The system reports 10.0, and here no process belongs to
    // a job other than this one, which it may join again.
    const OsVersionInfoEx v = GetOsVersionInfo();
    const bool beforeWindows8 = v.majorVersion < 6 || (v.majorVersion == 6 && v.minorVersion < 2);
    const bool inAnotherJob = false;
    if (beforeWindows8 && inAnotherJob) return 0;
    return job->Assign(process) ? 1 : 0;
}

// Up to 64 objects are one plain wait for the full timeout. With more, the last chunk is waited on
// in slices of at most 10 ms and the earlier chunks are polled in between, which bounds how long a
// signal there goes unseen.
std::uint32_t WaitForAnyObject(std::uint32_t count, const P::WaitHandle* handles, std::uint32_t timeoutMs) {
    constexpr std::uint32_t kChunk = 64;
    constexpr std::uint32_t kSliceMs = 10;
    // A count of zero has to be caught first, since count - 1 below would wrap around.
    if (count == 0 || handles == nullptr) return P::WAIT_FAILED;
    // The last chunk holds 1 to 64 objects: a count of 150 gives 149 / 64 * 64 = 128 and leaves
    // 22, a count of 128 gives 64 and leaves a full 64, not an empty chunk.
    const std::uint32_t lastStart = (count - 1) / kChunk * kChunk;
    const std::span<const P::WaitHandle> last(handles + lastStart, count - lastStart);
    if (lastStart == 0) return P::WaitForMultipleObjects(last, timeoutMs);

    using Clock = std::chrono::steady_clock;
    const bool unlimited = timeoutMs == P::INFINITE;
    // An unlimited wait must not add its marker value as milliseconds; its deadline is not
    // consulted below.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : timeoutMs);
    for (;;) {
        // Every pass looks at the earlier chunks first, then at the last, so a
        // result is the one a single pass would give.
        for (std::uint32_t start = 0; start < lastStart; start += kChunk) {
            const std::uint32_t r = P::WaitForMultipleObjects(std::span(handles + start, kChunk), 0);
            // The index is relative to the chunk: 3 in the chunk starting at 64 is returned as 67.
            if (r < kChunk) return start + r;
            if (r != P::WAIT_TIMEOUT) return r;
        }
        std::uint32_t slice = kSliceMs;
        if (!unlimited) {
            // Rounding up turns a remaining 0.4 ms into 1, so the wait does not end early. A slice
            // of 0 marks the final pass.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            slice = left <= 0 ? 0 : std::min<std::uint32_t>(kSliceMs, static_cast<std::uint32_t>(left));
        }
        const std::uint32_t r = P::WaitForMultipleObjects(last, slice);
        if (r < last.size()) return lastStart + r;
        if (r != P::WAIT_TIMEOUT) return r;
        // A timeout is reported only after a pass with slice 0 has looked at every chunk, so even
        // a timeout of 0 checks the whole array once.
        if (!unlimited && slice == 0) return P::WAIT_TIMEOUT;
    }
}

// The module name is compared exactly, including case. When the result is 0, out keeps its earlier
// content.
int LoadResourceBytes(CByteArray& out, const std::string& type, std::uint16_t id, const std::string& moduleName) {
    if (!moduleName.empty() && moduleName != GetExeFileName(true) && moduleName != GetExePath()) return 0;
    const auto bytes = P::FindResource(type, id);
    if (!bytes || bytes->empty()) return 0;
    out.assign(bytes->begin(), bytes->end());
    return 1;
}

int LoadResourceText(std::string& out, const std::string& type, std::uint16_t id) {
    CByteArray bytes;
    if (LoadResourceBytes(bytes, type, id) == 0) return 0;
    out.assign(bytes.begin(), bytes.end());
    return 1;
}

// Elevation plays no part here; IsAdministratorByAccessCheck asks for both.
int IsUserAdministrator() {
    const P::SecurityToken token = P::ProcessSecurityToken();
    return token.readable && token.administrator ? 1 : 0;
}

int IsProcessElevated() {
    const P::SecurityToken token = P::ProcessSecurityToken();
    return token.readable && token.elevated ? 1 : 0;
}

// The token is read once, so the names are all judged against the same state. An empty list gives
// 1 when the token is readable.
int HasPrivileges(const std::vector<std::string>& privilegeNames) {
    const P::SecurityToken token = P::ProcessSecurityToken();
    if (!token.readable) return 0;
    for (const std::string& name : privilegeNames) {
        const auto known = P::LookupPrivilegeName(name);
        if (!known || token.privileges.count(*known) == 0) return 0;
    }
    return 1;
}

int HasPrivilege(const std::string& privilegeName) { return HasPrivileges({privilegeName}); }

int IsAdministratorByAccessCheck() {
    // The administrators' group is enabled in the token only when it is elevated.
    const P::SecurityToken token = P::ProcessSecurityToken();
    return token.readable && token.elevated && token.administrator ? 1 : 0;
}

// Missing tool reports are noted in the text and do not change the result; 0 means that
// SystemReport.txt could not be opened for writing.
int CreateSystemReport(const std::string& folder) {
    const std::string dxPath = JoinPath(folder, "dxdiagReport.txt");
    const std::string msPath = JoinPath(folder, "msinfoReport.txt");

    int dx = -1;
    int ms = -1;
    const bool dxStarted = ShellExecute("open", "dxdiag.exe", "/t " + dxPath, kShowHidden, &dx);
    const bool msStarted = ShellExecute("open", "msinfo32.exe", "/report " + msPath + " /wait", kShowHidden, &ms);
    for (const int pid : {dxStarted ? dx : -1, msStarted ? ms : -1}) {
        // Tools that did not start carry -1, which must not reach waitpid: there it would mean any
        // child of this process.
        if (pid <= 0) continue;
        if (dxStarted && msStarted) {
            // A signal can interrupt the wait, which is then taken up again; any other error ends
            // it.
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        } else {
            P::ReapWhenEnded(pid);
        }
    }

    std::FILE* report = std::fopen(JoinPath(folder, "SystemReport.txt").c_str(), "wb");
    if (report == nullptr) return 0;
    WriteText(report, " ==================== DirectX report (dxdiag) ====================================\n\n");
    // The cast of -1 gives the largest value, so this report is read without a limit and copied
    // byte for byte. The other one is cut at 1000000000 bytes and converted.
    TakeInToolReport(report, dxPath, "DirectX report", static_cast<std::uintmax_t>(-1),
                     [](std::string bytes) { return bytes; });
    WriteText(report,
              "\n\n\n\n\n\n ==================== MS System Information report (msinfo32) ====================\n\n");
    TakeInToolReport(report, msPath, "MS System Information report", 1000000000u, Utf8OfUtf16Report);
    WriteText(report, "\n\n\n\n\n\n ==================== END OF SYSTEM REPORT =======================================\n");
    std::fclose(report);
    ShellExecute("explore", folder, {}, kShowNormal);
    return 1;
}
