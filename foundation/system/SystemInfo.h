#pragma once
// Where and on what the program runs: the operating-system version record
// and its texts, the executable's path and name, the command line, the
// environment, standard folders, error texts, and the (silent) trace hooks.
//
// Linux counterparts: the executable from /proc/self/exe, the command line
// from /proc/self/cmdline, error texts from strerror. The version record
// reports an NT-class system (platform 2, version 10.0, workstation) so that
// version checks written for the suite's Windows generations pass; the
// running kernel's release is kept in its service-pack text.
//
// Texts are UTF-8 unless a function says ANSI (Windows-1252).

#include <cstdint>
#include <string>
#include <vector>

// Layout of the system's extended version record (156 bytes).
struct OsVersionInfoEx {
    std::uint32_t size = 0;
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint32_t platformId = 0;
    char csdVersion[128] = {};
    std::uint16_t servicePackMajor = 0;
    std::uint16_t servicePackMinor = 0;
    std::uint16_t suiteMask = 0;
    std::uint8_t productType = 0;
    std::uint8_t reserved = 0;
};
static_assert(sizeof(OsVersionInfoEx) == 156, "extended version record is 156 bytes");

// Layout of the kernel's version record (276 bytes); it has no product type.
struct RtlOsVersionInfo {
    std::uint32_t size = 0;
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint32_t platformId = 0;
    char16_t csdVersion[128] = {};
};
static_assert(sizeof(RtlOsVersionInfo) == 276, "kernel version record is 276 bytes");

inline constexpr std::uint32_t kPlatformWin32s = 0;
inline constexpr std::uint32_t kPlatformWindows9x = 1;
inline constexpr std::uint32_t kPlatformNt = 2;
inline constexpr std::uint16_t kProductWorkstation = 1;
inline constexpr std::uint16_t kProductDomainController = 2;
inline constexpr std::uint16_t kProductServer = 3;

OsVersionInfoEx GetOsVersionInfo();
RtlOsVersionInfo GetRtlVersionInfo();

// One integer per Windows generation (510 XP, 610 Windows 7, 1000 Windows 10 ...); 0 unknown.
int GetWindowsVersionCode(std::uint32_t platformId, std::uint16_t productType, std::uint32_t major,
                          std::uint32_t minor, std::uint32_t build);
std::string GetWindowsVersionName(int code);
std::string FormatVersionNumbers(const OsVersionInfoEx& info);
std::string FormatVersionNumbers(const RtlOsVersionInfo& info);
std::uint32_t GetNtMajorVersion(const OsVersionInfoEx& info);
std::uint32_t GetNtMajorVersion(const RtlOsVersionInfo& info);
// Windows 10/11 release identifier ("21H2") by build number; empty for others.
std::string GetWindowsReleaseId(std::uint32_t build);
std::string GetServicePackText(const OsVersionInfoEx& info);
std::string GetServicePackText(const RtlOsVersionInfo& info);
std::string GetWindowsVersionText(const OsVersionInfoEx& info);
std::string GetWindowsVersionText(const RtlOsVersionInfo& info);
// The running system, e.g. "Windows 10 (10.0 build 0)".
std::string GetWindowsVersionText();

// There is no browser registry here: always 0.
int GetInternetExplorerVersion();
// The generation code of a browser "Version" text such as "9.11.19041.0".
int GetInternetExplorerVersionCode(const std::string& versionText);

// The system's text for an error number (0: the thread's errno); "Unknown
// error" when it has none. A trailing "\r\n" is removed when asked.
std::string GetErrorText(int errorCode = 0, bool stripLineEnd = true);

// The running executable's file name: the path cut after the last separator
// ('/' or '\', or else ':'), without the extension unless keepExtension.
std::string GetExeFileName(bool keepExtension = false);
// The executable's full path; with folderOnly, up to and including the last separator.
std::string GetExePath(bool folderOnly = false);

// The command line as one text, each argument quoted when it holds blanks.
std::string GetCommandLineText();
// The text that follows the executable in the command line.
std::string GetCommandLineTail();
// Tail of a given command line (the rules of GetCommandLineTail).
std::string GetCommandLineTail(const std::string& commandLine);
// Appends every argument (the program first) in the ANSI code page with every
// '"' removed; true when there was at least one.
bool GetCommandLineArguments(std::vector<std::string>& arguments);

// The variable's value; empty when the name is empty or it is not set.
std::string GetEnvironmentText(const std::string& name);

// The user-interface language id; 9 (English) here, as the platform has no such query.
int GetUiLanguage();

std::string GetCurrentFolder(bool withTrailingSeparator = false);
// A null path does nothing (false).
bool SetCurrentFolder(const char* path);

// Standard folders: $ORV_COMMON_PROGRAM_FILES or /usr/local/share (also the
// 32-bit one); $XDG_DOCUMENTS_DIR or ~/Documents, the user's own;
// $ORV_COMMON_DOCUMENTS or "Common Documents" below the user's data folder, the
// documents shared by every user; $XDG_DATA_HOME or ~/.local/share (with "/ORV"
// appended and created when asked). Only absolute environment paths count.
std::string GetCommonProgramFilesFolder();
std::string GetDocumentsFolder();
std::string GetCommonDocumentsFolder();
std::string GetLocalAppDataFolder(bool withMakerFolder = false);
// Where plug-in libraries named by catalogue data are loaded from:
// $ORV_PLUGIN_FOLDER, else the program's own folder. Without a trailing '/'.
std::string GetPlugInFolder();

bool OpenMakerWebSite();
bool OpenSupportDesk();

// Diagnostic hooks of the suite; they write nothing.
int TraceMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceSystemError(std::uint32_t errorCode);
