/*
 * Answers questions about the running program and its platform from procfs, the environment and
 * the password database, while reporting a fixed NT-class version instead of the kernel's own.
 * Version data flows one way: constants fill a record, its numbers map to an integer code, the
 * code maps to a name, and the name is joined with service-pack or build text. Command lines are
 * rebuilt from the process's own arguments, and the folder functions prefer an absolute
 * environment path to a default. Nothing is cached, so later changes to the environment or the
 * current folder show in the next call.
 */
#include "foundation/system/SystemInfo.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/system/ShellOpen.h"
#include "foundation/text/Utf.h"

namespace {

// The reported system: an NT-class workstation of the Windows 10 generation.
constexpr std::uint32_t kReportedMajor = 10;
constexpr std::uint32_t kReportedMinor = 0;
constexpr std::uint32_t kReportedBuild = 0;

std::string KernelText() {
    utsname u{};
    if (uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.release;
}

// Position just after the last '/' or '\' (or, without one, after the last ':'); npos when none.
std::size_t NameStart(const std::string& path) {
    // A slash or backslash wins over any colon, so "/srv/a:b" is cut before "a:b". Only a text
    // without either, such as "C:tool", is cut after the colon, at position 2.
    const std::size_t sep = path.find_last_of("/\\");
    if (sep != std::string::npos) return sep + 1;
    const std::size_t colon = path.rfind(':');
    if (colon != std::string::npos) return colon + 1;
    return std::string::npos;
}

// The kernel ends each argument with a NUL, and two NULs in a row mean an empty argument, which is
// kept. The final NUL adds no extra entry because start then equals the size. An unreadable file
// gives an empty list.
std::vector<std::string> ReadCommandLineArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < raw.size()) {
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        args.emplace_back(raw.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    passwd pw{};
    passwd* result = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when the user has no entry and then leaves result null, so both
    // are tested. pw_dir points into the local buffer; the conversion to std::string copies it
    // before the buffer goes away.
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return "/tmp";
}

// Unset, empty and relative values all come back as empty text, which the folder functions take as
// the signal to use their default.
std::string AbsoluteEnvironmentFolder(const char* name) {
    const char* value = std::getenv(name);
    if (value && value[0] == '/') return value;
    return {};
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    // Text beyond 511 characters is cut, and vsnprintf still terminates it. Keep this limit in
    // mind before formatting paths or other long texts here.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

}  // namespace

OsVersionInfoEx GetOsVersionInfo() {
    OsVersionInfoEx info;
    info.size = sizeof(OsVersionInfoEx);
    info.majorVersion = kReportedMajor;
    info.minorVersion = kReportedMinor;
    info.buildNumber = kReportedBuild;
    info.platformId = kPlatformNt;
    info.productType = kProductWorkstation;
    const std::string kernel = KernelText();
    // The record starts zeroed and at most 127 characters are copied, so the text stays terminated
    // however long the kernel release is.
    std::strncpy(info.csdVersion, kernel.c_str(), sizeof info.csdVersion - 1);
    return info;
}

RtlOsVersionInfo GetRtlVersionInfo() {
    RtlOsVersionInfo info;
    info.size = sizeof(RtlOsVersionInfo);
    info.majorVersion = kReportedMajor;
    info.minorVersion = kReportedMinor;
    info.buildNumber = kReportedBuild;
    info.platformId = kPlatformNt;
    const std::u16string kernel = Orv::cp1252_to_wide(KernelText());
    // Stops one element short of the array so that the initial zero at its end remains as
    // terminator.
    for (std::size_t i = 0; i < kernel.size() && i + 1 < std::size(info.csdVersion); ++i)
        info.csdVersion[i] = kernel[i];
    return info;
}

// The platform decides first because equal numbers mean different systems: 4.0 is 400 on the 9x
// line but 499 on NT. From major 10 on the minor is ignored and the build tells the generations
// apart.
int GetWindowsVersionCode(std::uint32_t platformId, std::uint16_t productType, std::uint32_t major,
                          std::uint32_t minor, std::uint32_t build) {
    switch (platformId) {
        case kPlatformWin32s: return 310;
        case kPlatformWindows9x:
            if (major != 4) return 0;
            if (minor == 0) return 400;
            if (minor == 10) return 410;
            if (minor == 90) return 490;
            return 0;
        case kPlatformNt:
            if (major <= 4) return 499;
            if (major == 5) {
                if (minor == 0) return 500;
                if (minor == 1) return 510;
                if (minor == 2) {
                    if (productType == kProductWorkstation) return 520;
                    if (productType == kProductServer) return 521;
                    return 0;
                }
                return 0;
            }
            // Majors 6 to 9 follow a formula, with 1 added for anything but a workstation: 6.1
            // gives 610 on a workstation and 611 on a server or domain controller. A result
            // outside the name table, such as 640, is later shown as "Unknown Windows".
            if (major <= 9)
                return static_cast<int>(major * 100 + minor * 10) + (productType != kProductWorkstation ? 1 : 0);
            // Each bound is the first build of the next generation: workstation build 21999 gives
            // 1000 and 22000 gives 1003, while server build 17763 gives 1002 and 20348 gives 1004.
            // The reported build 0 therefore yields 1000.
            if (productType == kProductWorkstation) return build < 22000 ? 1000 : 1003;
            if (build < 17763) return 1001;
            if (build < 20348) return 1002;
            return 1004;
        default: return 0;
    }
}

std::string GetWindowsVersionName(int code) {
    switch (code) {
        case 310: return "Windows 3.1";
        case 400: return "Windows 95";
        case 410: return "Windows 98";
        case 490: return "Windows ME";
        case 499: return "Windows NT";
        case 500: return "Windows 2000";
        case 510: return "Windows XP";
        case 520: return "Windows XP 64-Bit";
        case 521: return "Windows Server 2003";
        case 522: return "Windows Server 2003 R2";
        case 600: return "Windows Vista";
        case 601: return "Windows Server 2008";
        case 610: return "Windows 7";
        case 611: return "Windows Server 2008 R2";
        case 620: return "Windows 8";
        case 621: return "Windows Server 2012";
        case 630: return "Windows 8.1";
        case 631: return "Windows Server 2012 R2";
        case 1000: return "Windows 10";
        case 1001: return "Windows Server 2016";
        case 1002: return "Windows Server 2019";
        case 1003: return "Windows 11";
        case 1004: return "Windows Server 2022";
        default: return "Unknown Windows";
    }
}

std::string FormatVersionNumbers(const OsVersionInfoEx& info) {
    return Printf("%u.%u.%u", info.majorVersion, info.minorVersion, info.buildNumber);
}

std::string FormatVersionNumbers(const RtlOsVersionInfo& info) {
    return Printf("%u.%u.%u", info.majorVersion, info.minorVersion, info.buildNumber);
}

// Other platforms give 0, so a Windows 9x record with major 4 cannot pass for NT 4 in a version
// comparison.
std::uint32_t GetNtMajorVersion(const OsVersionInfoEx& info) {
    return info.platformId == kPlatformNt ? info.majorVersion : 0;
}

std::uint32_t GetNtMajorVersion(const RtlOsVersionInfo& info) {
    return info.platformId == kPlatformNt ? info.majorVersion : 0;
}

std::string GetWindowsReleaseId(std::uint32_t build) {
    switch (build) {
        case 10240: return "1507";
        case 10586: return "1511";
        case 14393: return "1607";
        case 15063: return "1703";
        case 16299: return "1709";
        case 17134: return "1803";
        case 17763: return "1809";
        case 18362: return "1903";
        case 18363: return "1909";
        case 19041: return "2004";
        case 19042: return "20H2";
        case 19043: return "21H1";
        case 19044: return "21H2";
        default: return {};
    }
}

namespace {

// Only builds in the release table get the bracketed part: 19044 gives "build 19044 (21H2)", while
// 22000 gives just "build 22000".
std::string BuildText(std::uint32_t build) {
    std::string text = Printf("build %d", static_cast<int>(build));
    const std::string release = GetWindowsReleaseId(build);
    if (!release.empty()) text += " (" + release + ")";
    return text;
}

}  // namespace

std::string GetServicePackText(const OsVersionInfoEx& info) {
    if (info.majorVersion < 10) return Printf("SP %d.%d", info.servicePackMajor, info.servicePackMinor);
    return BuildText(info.buildNumber);
}

std::string GetServicePackText(const RtlOsVersionInfo& info) {
    if (info.majorVersion >= 10) return BuildText(info.buildNumber);
    // This record only has the text ("Service Pack 1"): keep its number as
    // "SP 1.0", the short form the extended record gives.
    std::string csd;
    // Reading ends at the zero or at the array's end. Characters outside ASCII become '?' because
    // a plain narrowing could invent a digit: U+0131 would turn into '1' and mislead the search
    // below.
    for (const char16_t c : info.csdVersion) {
        if (c == 0) break;
        csd.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    const std::size_t digit = csd.find_first_of("0123456789");
    const int number = digit == std::string::npos ? 0 : std::atoi(csd.c_str() + digit);
    return Printf("SP %d.0", number);
}

std::string GetWindowsVersionText(const OsVersionInfoEx& info) {
    const int code = GetWindowsVersionCode(info.platformId, info.productType, info.majorVersion,
                                           info.minorVersion, info.buildNumber);
    return Printf("%s (%d.%d %s)", GetWindowsVersionName(code).c_str(), static_cast<int>(info.majorVersion),
                  static_cast<int>(info.minorVersion), GetServicePackText(info).c_str());
}

std::string GetWindowsVersionText(const RtlOsVersionInfo& info) {
    // The record has no product type, so a workstation is assumed. Build 17763 is therefore named
    // "Windows 10" here, while the extended record of a server gives "Windows Server 2019".
    const int code = GetWindowsVersionCode(info.platformId, kProductWorkstation, info.majorVersion,
                                           info.minorVersion, info.buildNumber);
    return Printf("%s (%d.%d %s)", GetWindowsVersionName(code).c_str(), static_cast<int>(info.majorVersion),
                  static_cast<int>(info.minorVersion), GetServicePackText(info).c_str());
}

std::string GetWindowsVersionText() { return GetWindowsVersionText(GetRtlVersionInfo()); }

int GetInternetExplorerVersion() { return 0; }

int GetInternetExplorerVersionCode(const std::string& versionText) {
    int major = 0;
    int minor = 0;
    // One parsed number is enough; the minor then stays 0. So "7" gives 600 and "4.72" gives 471,
    // while a text without a leading number gives 0.
    if (std::sscanf(versionText.c_str(), "%d.%d", &major, &minor) < 1) return 0;
    switch (major) {
        case 4: return minor >= 71 ? 471 : 0;
        case 5: return minor < 55 ? 500 : 550;
        case 6:
        case 7:
        case 8: return 600;
        default: return 0;
    }
}

std::string GetErrorText(int errorCode, bool stripLineEnd) {
    // errno is read before anything else runs, since later library calls may overwrite it.
    const int code = errorCode == 0 ? errno : errorCode;
    // This GNU function returns null for an unknown number, which is what lets the fixed fallback
    // text be chosen.
    const char* description = strerrordesc_np(code);
    std::string text = description ? description : "Unknown error";
    if (stripLineEnd && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.erase(text.size() - 2);
    return text;
}

std::string GetExePath(bool folderOnly) {
    char buffer[4096];
    // readlink writes no terminator, so the string is built from the returned length. Both an
    // error (-1) and an empty result give empty text.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<std::size_t>(n));
    if (folderOnly) {
        const std::size_t start = NameStart(path);
        if (start != std::string::npos) path.erase(start);
    }
    return path;
}

std::string GetExeFileName(bool keepExtension) {
    std::string name = GetExePath(false);
    const std::size_t start = NameStart(name);
    if (start != std::string::npos) name.erase(0, start);
    if (!keepExtension) {
        // The folder has already been cut off, so a dot in a folder name cannot be mistaken for
        // the start of the extension. Only the last extension goes: "tool.v2.bin" becomes
        // "tool.v2".
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.erase(dot);
    }
    return name;
}

std::string GetCommandLineText() {
    std::string line;
    for (const std::string& arg : ReadCommandLineArguments()) {
        if (!line.empty()) line += ' ';
        // An empty argument is written as a pair of quotes, otherwise it would vanish from the
        // line. Inner quotes get a backslash, so a"b is written as "a\"b".
        if (arg.empty() || arg.find_first_of(" \t\"") != std::string::npos) {
            line += '"';
            for (const char c : arg) {
                if (c == '"') line += '\\';
                line += c;
            }
            line += '"';
        } else {
            line += arg;
        }
    }
    return line;
}

std::string GetCommandLineTail(const std::string& commandLine) {
    std::vector<std::size_t> quotes;
    for (std::size_t i = 0; i < commandLine.size(); ++i)
        if (commandLine[i] == '"') quotes.push_back(i);
    // With at least three quoted parts and a closing quote at the very end, only the content of
    // the last but one part is returned: "p" "one" "two" gives one, without quotes. With fewer
    // quotes the whole remainder is returned.
    if (!commandLine.empty() && commandLine.back() == '"' && quotes.size() >= 6) {
        const std::size_t from = quotes[quotes.size() - 4] + 1;
        const std::size_t to = quotes[quotes.size() - 3];
        return commandLine.substr(from, to - from);
    }
    std::size_t start = std::string::npos;
    const std::size_t exe = commandLine.find(".exe");
    if (exe != std::string::npos) {
        // Skips the four characters of the extension and the one after them, a closing quote or a
        // blank. When nothing follows, start lies past the end, which the size test below catches
        // before any search.
        start = exe + 5;
    } else {
        // Programs here carry no ".exe": the tail follows the first (possibly quoted) word.
        std::size_t i = commandLine.find_first_not_of(" \t");
        if (i == std::string::npos) return {};
        if (commandLine[i] == '"') {
            // A first word whose quote is never closed takes up the whole line, leaving an empty
            // tail.
            const std::size_t close = commandLine.find('"', i + 1);
            start = close == std::string::npos ? commandLine.size() : close + 1;
        } else {
            start = commandLine.find_first_of(" \t", i);
            if (start == std::string::npos) start = commandLine.size();
        }
    }
    if (start >= commandLine.size()) return {};
    const std::size_t first = commandLine.find_first_not_of(" \t\r\n", start);
    return first == std::string::npos ? std::string() : commandLine.substr(first);
}

std::string GetCommandLineTail() { return GetCommandLineTail(GetCommandLineText()); }

// Entries already in the vector are kept, and the result tells whether arguments were read now,
// not whether the vector holds any.
bool GetCommandLineArguments(std::vector<std::string>& arguments) {
    const std::vector<std::string> args = ReadCommandLineArguments();
    for (const std::string& arg : args) {
        std::string ansi = Utf8ToAnsi(arg);
        std::erase(ansi, '"');
        arguments.push_back(std::move(ansi));
    }
    return !args.empty();
}

std::string GetEnvironmentText(const std::string& name) {
    if (name.empty()) return {};
    const char* value = std::getenv(name.c_str());
    return value ? value : std::string();
}

int GetUiLanguage() { return 9; }

std::string GetCurrentFolder(bool withTrailingSeparator) {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return {};
    std::string folder = buffer;
    if (withTrailingSeparator) folder += '/';
    return folder;
}

// The current folder belongs to the whole process, so a change affects relative paths in every
// thread.
bool SetCurrentFolder(const char* path) {
    if (!path) return false;
    return chdir(path) == 0;
}

std::string GetCommonProgramFilesFolder() {
    std::string folder = AbsoluteEnvironmentFolder("ORV_COMMON_PROGRAM_FILES");
    return folder.empty() ? "/usr/local/share" : folder;
}

std::string GetPlugInFolder() {
    std::string folder = AbsoluteEnvironmentFolder("ORV_PLUGIN_FOLDER");
    // GetExePath leaves a separator at the end, which the loop below strips. The loop stops at one
    // character so that the root folder stays "/".
    if (folder.empty()) folder = GetExePath(true);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string GetCommonDocumentsFolder() {
    std::string folder = AbsoluteEnvironmentFolder("ORV_COMMON_DOCUMENTS");
    return folder.empty() ? GetLocalAppDataFolder() + "/Common Documents" : folder;
}

std::string GetDocumentsFolder() {
    std::string folder = AbsoluteEnvironmentFolder("XDG_DOCUMENTS_DIR");
    return folder.empty() ? HomeFolder() + "/Documents" : folder;
}

std::string GetLocalAppDataFolder(bool withMakerFolder) {
    std::string folder = AbsoluteEnvironmentFolder("XDG_DATA_HOME");
    if (folder.empty()) folder = HomeFolder() + "/.local/share";
    if (withMakerFolder) {
        folder += "/ORV";
        struct stat st{};
        // Only the last level is created, so this fails when the data folder itself is missing.
        // The result is ignored and the path returned either way; callers learn of a failure when
        // they use the folder.
        if (stat(folder.c_str(), &st) != 0) (void)mkdir(folder.c_str(), 0755);
    }
    return folder;
}

bool OpenMakerWebSite() { return ShellOpen("https://www.kavex.example/"); }

bool OpenSupportDesk() { return ShellOpen("https://support.kavex.example/servicedesk"); }

// Callers still evaluate the arguments, so side effects in them take place although nothing is
// written.
int TraceMessage(const char* /*format*/, ...) { return 0; }

void TraceSystemError(std::uint32_t /*errorCode*/) {}
