/*
 * Puts a one-time setup, a severity mapping and a record of whether anything was written in front
 * of KLog, which does the writing. Both entry methods first configure with defaults if nobody has,
 * then map the severity and pass the text on. Configure fills the file name and level under a
 * mutex and publishes them through an atomic flag, and the destructor uses the flags and the name
 * to decide whether the file goes.
 */
#include "foundation/logging/KavexLogger.h"

#include "foundation/time/OrvTime.h"
#include "foundation/settings/SettingsProvider.h"
#include "foundation/system/SystemInfo.h"

#include <cstdio>

namespace {

constexpr int kDefaultFlags = KLog::kFlagFile | KLog::kFlagConsole;
constexpr int kLevelWithoutSettings = 3;
constexpr int kDefaultLevel = 1;

// The relative file path of a '\'-separated name: names that would leave the
// folder or mean nothing are dropped (the driver name comes from the host).
std::string RelativeFilePath(const std::string& name) {
    std::string path;
    std::string part;
    auto flush = [&] {
        if (!part.empty() && part != "." && part != "..") {
            if (!path.empty()) path += '/';
            path += part;
        }
        part.clear();
    };
    for (const char c : name) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    // The last part has no separator behind it, so it needs its own flush. "..\a\\b" loses ".."
    // and the empty part and becomes "a/b".
    flush();
    return path;
}

}  // namespace

KavexLogger::KavexLogger(LogFolderSource logFolder) : logFolder_(std::move(logFolder)) {}

KavexLogger::~KavexLogger() {
    // KLog has to let go of the file before it is removed, as some platforms refuse to delete an
    // open file.
    KLog::Shutdown();
    if (!HasLogged() && IsConfigured() && !fileName_.empty()) std::remove(fileName_.c_str());
}

KLog::eSeverity KavexLogger::MapSeverity(int severity) {
    switch (severity) {
        case 0: return KLog::Debug;
        case 1:
        case 2: return KLog::Info;
        case 3: return KLog::Warning;
        case 4: return KLog::Error;
        case 5:
        case 6:
        case 7: return KLog::Fatal;
        default: return KLog::Error;
    }
}

void KavexLogger::Configure(const std::string& name, ISettingsProvider* settings, bool withTimestamp, int flags) {
    std::lock_guard<std::mutex> lock(configureMutex_);
    // Two threads can both find the logger unconfigured; the second waits for the lock and leaves
    // here, so the setup runs once.
    if (IsConfigured()) return;

    std::string folder = logFolder_ ? logFolder_() : std::string();
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    std::string base = RelativeFilePath(name);
    if (base.empty()) base = GetExeFileName(false);
    if (withTimestamp) {
        CORVTime now;
        now.SetNowUtc();
        base += now.Format("_%Y%m%d_%H%M%S");
    }
    fileName_ = folder + base + ".log";

    if (settings) {
        long level = kDefaultLevel;
        if (!settings->Read("Log level", level)) {
            // Set again so that the default holds whatever a failed Read left in level.
            level = kDefaultLevel;
            settings->Write("Log level", level);
        }
        level_ = static_cast<int>(level);
    } else {
        level_ = kLevelWithoutSettings;
    }

    KLog::Configure(level_, flags, KLog::kOutConsole, fileName_.c_str(), false, 3, true, true);
    // Stored last and with release order: a thread that sees true in IsConfigured also sees the
    // finished fileName_ and level_ without the mutex.
    configured_.store(true, std::memory_order_release);
}

bool KavexLogger::IsEnabled(int severity) const {
    return !IsConfigured() || KLog::IsSeverityEnabled(MapSeverity(severity));
}

void KavexLogger::Log(int severity, const std::string& text) {
    if (!IsConfigured()) Configure({}, nullptr, false, kDefaultFlags);
    const KLog::eSeverity mapped = MapSeverity(severity);
    // A suppressed entry leaves before logged_ is set, so a run with nothing but suppressed
    // entries still loses its file.
    if (!KLog::IsSeverityEnabled(mapped)) return;
    // (There is no debugger channel to announce the entry on here.)
    KLog::Log(mapped, "%s", text.c_str());
    logged_.store(true, std::memory_order_relaxed);
}

void KavexLogger::LogAlways(int severity, const std::string& text) {
    if (!IsConfigured()) Configure({}, nullptr, false, kDefaultFlags);
    KLog::LogAlways(MapSeverity(severity), "%s", text.c_str());
    logged_.store(true, std::memory_order_relaxed);
}
