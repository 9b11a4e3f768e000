#pragma once
// KavexLogger: the driver's ILogger. Each driver logs into a file of its own
// in the project's log-file folder, at the level kept in its registry
// settings ("Log level"), through the logging module (KLog); the file is
// removed again at the end when nothing was logged through the logger.
//
//   KavexLogger logger(ProjectLogFolderSource());   // project/settings/ProjectSettings.h
//   logger.Configure("orv-driver\\Mb1", &settings, false, 5);   // <folder>/orv-driver/Mb1.log
//   logger.Log(4, "Connection lost");                            // an error
//
// Interface severities: 0 debug; 1, 2 info; 3 warning; 4 error; 5, 6, 7
// fatal; any other error. Texts are written as they are ('%' is no format
// directive). Level 0 switches logging off: no file is opened and nothing is
// written. Configuration happens once: by Configure, or with the defaults on
// the first entry (the executable's name, level 3, file and console). Any
// thread may log.

#include "foundation/logging/ILogger.h"
#include "foundation/logging/KLog.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

class ISettingsProvider;

class KavexLogger : public Orv::Logging::ILogger {
public:
    // Gives the folder for log files with its trailing separator (asked when
    // the logger configures); empty or none: the working folder.
    using LogFolderSource = std::function<std::string()>;

    explicit KavexLogger(LogFolderSource logFolder = {});
    // Shuts the logging module down (stop banner, file closed) and removes
    // the file when nothing was logged through this logger.
    ~KavexLogger() override;
    KavexLogger(const KavexLogger&) = delete;
    KavexLogger& operator=(const KavexLogger&) = delete;

    // name: '\'-separated names of the file below the folder (empty: the
    // executable's name); names "", "." and ".." are dropped, so the file
    // stays below the folder. settings: where "Log level" is kept (written
    // as 1 when missing); none: level 3. withTimestamp appends the UTC time
    // "_%Y%m%d_%H%M%S". flags: the logging module's (5 file and console, 1 file).
    void Configure(const std::string& name, ISettingsProvider* settings, bool withTimestamp, int flags);
    void Log(int severity, const std::string& text) override;
    // The same whatever the level (KLog::LogAlways): for what the log must
    // keep, such as why the driver ended.
    void LogAlways(int severity, const std::string& text);
    // Before configuration every severity counts as enabled: the first entry
    // configures, and its level is not known before.
    bool IsEnabled(int severity) const override;

    static KLog::eSeverity MapSeverity(int severity);

    bool IsConfigured() const { return configured_.load(std::memory_order_acquire); }
    bool HasLogged() const { return logged_.load(std::memory_order_relaxed); }
    // Valid once configured.
    const std::string& FileName() const { return fileName_; }
    int Level() const { return level_; }

private:
    LogFolderSource logFolder_;
    std::mutex configureMutex_;
    std::atomic<bool> configured_{false};
    std::atomic<bool> logged_{false};
    std::string fileName_;
    int level_ = 1;
};
