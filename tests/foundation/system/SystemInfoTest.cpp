/*
 * Pins down what the system information functions return, partly from hand-made records and
 * strings and partly from the live process. The Windows version tests feed numbers to a code
 * lookup, then feed that code or a whole version record to the text functions. The process tests
 * compare executable path, command line and folders with one another or with /proc/self/exe. Tests
 * that change environment variables put them back or unset them, because the environment is shared
 * by the whole test program.
 */
#include "foundation/system/SystemInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace {

TEST(WindowsVersion, CodesAndNames) {
    struct Case {
        std::uint32_t platform;
        std::uint16_t product;
        std::uint32_t major, minor, build;
        int code;
        const char* name;
    };
    // Neighbouring builds fix the exact switch points: 21999 is still Windows 10 and 22000 is
    // Windows 11, while server build 17762 gives 1001 and 17763 gives 1002. Version 5.2.3790
    // appears with three product types and has a different answer for each, so the version numbers
    // alone don't decide the code.
    const Case cases[] = {
        {2, 3, 10, 0, 17763, 1002, "Windows Server 2019"},
        {2, 1, 10, 0, 22000, 1003, "Windows 11"},
        {2, 1, 10, 0, 21999, 1000, "Windows 10"},
        {2, 3, 10, 0, 17762, 1001, "Windows Server 2016"},
        {2, 3, 10, 0, 20348, 1004, "Windows Server 2022"},
        {2, 2, 5, 2, 3790, 0, "Unknown Windows"},
        {2, 1, 5, 2, 3790, 520, "Windows XP 64-Bit"},
        {2, 3, 5, 2, 3790, 521, "Windows Server 2003"},
        {2, 1, 5, 1, 2600, 510, "Windows XP"},
        {2, 1, 6, 1, 7601, 610, "Windows 7"},
        {2, 3, 6, 1, 7601, 611, "Windows Server 2008 R2"},
        {2, 1, 6, 3, 9600, 630, "Windows 8.1"},
        {2, 1, 4, 0, 1381, 499, "Windows NT"},
        {1, 0, 4, 10, 0, 410, "Windows 98"},
        {1, 0, 4, 20, 0, 0, "Unknown Windows"},
        {0, 0, 3, 10, 0, 310, "Windows 3.1"},
        {3, 1, 10, 0, 0, 0, "Unknown Windows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int code = GetWindowsVersionCode(c.platform, c.product, c.major, c.minor, c.build);
        EXPECT_EQ(code, c.code);
        // The name is looked up from the computed code, not the expected one, so a wrong code
        // normally fails both checks.
        EXPECT_EQ(GetWindowsVersionName(code), c.name);
    }
    // No row above yields 522, so its name is checked directly.
    EXPECT_EQ(GetWindowsVersionName(522), "Windows Server 2003 R2");
}

TEST(WindowsVersion, Texts) {
    OsVersionInfoEx xp;
    xp.majorVersion = 5;
    xp.minorVersion = 1;
    xp.buildNumber = 2600;
    xp.platformId = kPlatformNt;
    xp.productType = kProductWorkstation;
    xp.servicePackMajor = 3;
    // The minor service pack number is never set, so the 0 in "SP 3.0" comes from the record's
    // initial value.
    EXPECT_EQ(GetWindowsVersionText(xp), "Windows XP (5.1 SP 3.0)");
    EXPECT_EQ(FormatVersionNumbers(xp), "5.1.2600");

    RtlOsVersionInfo server;
    server.majorVersion = 10;
    server.buildNumber = 19044;
    server.platformId = kPlatformNt;
    // The kernel's record has no product type: a server names the workstation generation.
    EXPECT_EQ(GetWindowsVersionText(server), "Windows 10 (10.0 build 19044 (21H2))");
    // A build with a known release label gets it in parentheses. Build 20000 below has none, and
    // the parentheses go too.
    EXPECT_EQ(GetServicePackText(server), "build 19044 (21H2)");
    server.buildNumber = 20000;
    EXPECT_EQ(GetServicePackText(server), "build 20000");

    RtlOsVersionInfo win7;
    win7.majorVersion = 6;
    win7.minorVersion = 1;
    win7.platformId = kPlatformNt;
    // This text is the record's only service pack information. The copy writes 14 characters and
    // no terminator, which leaves the end of the text to the field's initial contents.
    const std::u16string csd = u"Service Pack 1";
    std::copy(csd.begin(), csd.end(), win7.csdVersion);
    EXPECT_EQ(GetServicePackText(win7), "SP 1.0");
    EXPECT_EQ(GetWindowsVersionText(win7), "Windows 7 (6.1 SP 1.0)");

    OsVersionInfoEx nine;
    nine.platformId = kPlatformWindows9x;
    nine.majorVersion = 4;
    // Major version 4 is set, yet the result is 0 because the platform is not the NT one.
    EXPECT_EQ(GetNtMajorVersion(nine), 0u);
    EXPECT_EQ(GetWindowsReleaseId(19041), "2004");
    EXPECT_EQ(GetWindowsReleaseId(22000), "");
}

TEST(WindowsVersion, RunningSystemIsNtClass) {
    const OsVersionInfoEx os = GetOsVersionInfo();
    // The sizes are those of the Windows structures: 20 bytes of leading numbers plus 128 one-byte
    // characters and 8 more bytes here, and 20 plus 128 two-byte characters (276) for the kernel's
    // record.
    EXPECT_EQ(os.size, 156u);
    EXPECT_EQ(GetNtMajorVersion(os), 10u);
    const RtlOsVersionInfo rtl = GetRtlVersionInfo();
    EXPECT_EQ(rtl.size, 276u);
    // The kernel's record lacks a product type, so the workstation one is supplied. Code 1000 also
    // requires the reported build to stay below 22000.
    EXPECT_EQ(GetWindowsVersionCode(rtl.platformId, kProductWorkstation, rtl.majorVersion, rtl.minorVersion,
                                    rtl.buildNumber),
              1000);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the build number open.
    EXPECT_EQ(GetWindowsVersionText().rfind("Windows 10 (10.0 build", 0), 0u);
}

TEST(InternetExplorer, VersionCodes) {
    EXPECT_EQ(GetInternetExplorerVersion(), 0);
    // Codes are fixed steps, not the digits of the version: 5.55 gives 550 and 8.0 gives 600,
    // while 4.70, 9.11 and empty text give 0.
    EXPECT_EQ(GetInternetExplorerVersionCode("4.72.3110.0"), 471);
    EXPECT_EQ(GetInternetExplorerVersionCode("4.70"), 0);
    EXPECT_EQ(GetInternetExplorerVersionCode("5.55.4807"), 550);
    EXPECT_EQ(GetInternetExplorerVersionCode("5.00"), 500);
    EXPECT_EQ(GetInternetExplorerVersionCode("8.0.6001"), 600);
    EXPECT_EQ(GetInternetExplorerVersionCode("9.11.19041.0"), 0);
    EXPECT_EQ(GetInternetExplorerVersionCode(""), 0);
}

TEST(Executable, NameAndPath) {
    const std::string path = GetExePath();
    // Stops the test here, since front() on an empty string is undefined.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    const std::string folder = GetExePath(true);
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder + GetExeFileName(true), path);
    // Depends on the name of the test binary, so renaming that target means changing this text.
    EXPECT_EQ(GetExeFileName(false), "orv_tests_foundation");
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

TEST(CommandLine, TailRules) {
    struct Case {
        const char* line;
        const char* tail;
    };
    // An unquoted program name ends at the first space, a quoted one at its closing quote, and
    // extra spaces after it are dropped. In the row with several quoted options the result is the
    // contents of the third quoted part, not the rest of the line.
    const Case cases[] = {
        {R"(C:\Tools\drv.exe KONGSBERG_KMALL_UDP UTC)", "KONGSBERG_KMALL_UDP UTC"},
        {R"("C:\Program Files\drv.exe"   ACTIVE)", "ACTIVE"},
        {R"("C:\x.exe" --a="1" --b="two words" --c="3")", "two words"},
        {R"(/opt/orv/bin/drv WASSP_S3)", "WASSP_S3"},
        {R"("/opt/my tools/drv"  UTC)", "UTC"},
        {R"(drv)", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(GetCommandLineTail(c.line), c.tail);
    }
}

TEST(CommandLine, ArgumentsOfThisProcess) {
    std::vector<std::string> args;
    ASSERT_TRUE(GetCommandLineArguments(args));
    ASSERT_FALSE(args.empty());
    EXPECT_NE(GetCommandLineText().find(args.front()), std::string::npos);
}

TEST(Environment, TextsAndFolders) {
    EXPECT_EQ(GetEnvironmentText(""), "");
    ::setenv("ORV_SYSINFO_TEST_VAR", "value", 1);
    EXPECT_EQ(GetEnvironmentText("ORV_SYSINFO_TEST_VAR"), "value");
    ::unsetenv("ORV_SYSINFO_TEST_VAR");
    // An unset variable reads as empty text, the same as an empty name.
    EXPECT_EQ(GetEnvironmentText("ORV_SYSINFO_TEST_VAR"), "");
    EXPECT_EQ(GetUiLanguage(), 9);
    EXPECT_FALSE(SetCurrentFolder(nullptr));
    const std::string cwd = GetCurrentFolder(false);
    EXPECT_EQ(GetCurrentFolder(true), cwd + "/");
    EXPECT_EQ(TraceMessage("S: %s\n", "x"), 0);
}

TEST(Environment, LocalAppDataFolderCreatesMakerFolder) {
    // The process id keeps test programs running at the same time out of each other's folder.
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("orv_appdata_" + std::to_string(::getpid()));
    std::filesystem::create_directories(base);
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. After that the pointer
    // serves only to tell whether the variable existed.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", base.c_str(), 1);
    EXPECT_EQ(GetLocalAppDataFolder(false), base.string());
    // With true the maker folder is appended and also created, as the next check confirms.
    EXPECT_EQ(GetLocalAppDataFolder(true), base.string() + "/ORV");
    EXPECT_TRUE(std::filesystem::is_directory(base / "ORV"));
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(base);
}

// Beside the program unless the setting names an absolute folder.
TEST(Environment, PlugInFolder) {
    const char* old = std::getenv("ORV_PLUGIN_FOLDER");
    const std::string saved = old ? old : "";
    // The path ends in a slash but the plug-in folder is returned without one, so it is stripped
    // before comparing.
    std::string program = GetExePath(true);
    while (program.size() > 1 && program.back() == '/') program.pop_back();
    ::unsetenv("ORV_PLUGIN_FOLDER");
    EXPECT_EQ(GetPlugInFolder(), program);
    ::setenv("ORV_PLUGIN_FOLDER", "relative/plugins", 1);
    // A relative setting is ignored and the program's folder is used.
    EXPECT_EQ(GetPlugInFolder(), program);
    ::setenv("ORV_PLUGIN_FOLDER", "/opt/orv/plugins/", 1);
    EXPECT_EQ(GetPlugInFolder(), "/opt/orv/plugins");
    if (old) ::setenv("ORV_PLUGIN_FOLDER", saved.c_str(), 1); else ::unsetenv("ORV_PLUGIN_FOLDER");
}

TEST(ErrorText, SystemTexts) {
    EXPECT_EQ(GetErrorText(ENOENT), "No such file or directory");
    // Gives the next call a known errno, since earlier calls may have left a value there.
    errno = 0;
    EXPECT_EQ(GetErrorText(0, true), "Success");
    // The text carries no number, unlike glibc's own message for an unknown code.
    EXPECT_EQ(GetErrorText(123456), "Unknown error");
}

}  // namespace
