#pragma once
// KLog: the process-wide logging module. Free functions over one global state
// write formatted, time-stamped entries to a log file, the console, a
// message-box sink and a process-wide signal. One module-wide lock serialises
// every entry and every configuration call, so any thread may log.
//
// Level: 0 off; 1 errors and fatals; 2 also info and warnings; 3+ also debug.
// Flags (what the process allows): kFlagFile, kFlagInteractive (message
// boxes), kFlagConsole, kFlagSignal.
// Output flags (per call): kOutMessageBox, kOutConsole, kOutNoFile,
// kOutNoSignal.
//
// Narrow texts are ANSI (split at the byte 0xA6); the wide (W) forms take
// UTF-16, convert it to UTF-8 and split at U+00A6 (C2 A6). Without that
// separator an entry is split at '|'. Each piece becomes one line.
//
// Size bound: once the open file holds kDefaultMaxFileBytes (SetMaxFileSize),
// it is closed, renamed "<name>.1" (the one before is replaced) and a new file
// of the name starts; so one log takes at most twice the bound on disk,
// whatever is logged.
//
// The fallback file of LogAlways is DefaultLogFilePath():
// $LOCALAPPDATA/ORV/Logs/<program>.log, or Logs/<program>.log (relative)
// when LOCALAPPDATA is not set.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace KLog {

enum eSeverity : int { Info = 0, Warning = 1, Error = 2, Fatal = 3, Debug = 4 /* and any other value */ };

inline constexpr int kFlagFile = 0x1;
inline constexpr int kFlagInteractive = 0x2;
inline constexpr int kFlagConsole = 0x4;
inline constexpr int kFlagSignal = 0x8;

inline constexpr int kOutMessageBox = 0x1;
inline constexpr int kOutConsole = 0x2;
inline constexpr int kOutNoFile = 0x4;
inline constexpr int kOutNoSignal = 0x10;

// Message-box icons as the system numbers them.
inline constexpr int kIconError = 16;
inline constexpr int kIconWarning = 48;
inline constexpr int kIconInformation = 64;

// ---- entries ------------------------------------------------------------------
// Filtered by IsSeverityEnabled, written with the global output flags.
void Log(eSeverity severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Wide formats follow the C library's wide printf rules (%ls: const wchar_t*).
void LogW(eSeverity severity, const char16_t* format, ...);
void LogEx(int outputFlags, eSeverity severity, const char* format, ...) __attribute__((format(printf, 3, 4)));
void LogExW(int outputFlags, eSeverity severity, const char16_t* format, ...);
// Not filtered: file logging is switched on for this entry (level at least
// 1), the fallback file is opened when no file is open (and stays open), and
// the entry goes to the file and the signal. Level and flags are restored.
void LogAlways(eSeverity severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogAlwaysW(eSeverity severity, const char16_t* format, ...);
// An already formatted text.
void WriteEntry(int outputFlags, eSeverity severity, const std::string& text);
void WriteEntryW(int outputFlags, eSeverity severity, const std::u16string& text);

// ---- configuration --------------------------------------------------------------
inline constexpr std::uint64_t kDefaultMaxFileBytes = 32ull * 1024 * 1024;
// The bound of the log file in bytes (0: none); returns the previous bound.
// A file already past the new bound rotates at once.
std::uint64_t SetMaxFileSize(std::uint64_t bytes);
// timestampDecimals 0 keeps the current value. Then OpenLogFile(fileName, append).
void Configure(int level, int flags, int outputFlags, const char* fileName, bool append, int timestampDecimals,
               bool localTime, bool splitLines);
// Stores the name (null: nothing happens); with level != 0 and kFlagFile set,
// closes the current file and opens this one. An empty caption becomes the
// file name without folder and extension.
void OpenLogFile(const char* fileName, bool append);
void OpenLogFileW(const char16_t* fileName, bool append);
// Closes the file; level 0, flags 0, output flags 12 (kOutNoFile and bit 3).
void Shutdown();
void SetCaption(const char* caption);
void SetCaption(const char16_t* caption);
void SetInteractive(bool interactive);
bool IsInteractive();
// interactive: allow message boxes. Otherwise forbid them, switch file logging
// on and, with reopen, no file open and a stored name, reopen that file for
// appending (raising level 0 to 1).
void SetFileMode(bool interactive, bool reopen);
// Each returns the previous value.
int SetFlags(int flags);
int SetLevel(int level);
int SetOutputFlags(int outputFlags);
int SetTimestampDecimals(int decimals);  // negative: no time stamp
int EnableTimestamp(bool enable);
int GetFlags();
int GetLevel();
int GetOutputFlags();
int GetTimestampDecimals();
bool IsTimestampEnabled();
bool IsSeverityEnabled(eSeverity severity);

// ---- texts -------------------------------------------------------------------------
// "INFO   : ", "WARNING: ", "ERROR  : ", "FATAL  : ", "DEBUG  : " (any other value).
const char* SeverityPrefix(eSeverity severity);
int SeverityToMessageBoxIcon(eSeverity severity);
// The caption and " : " (when one is set), then "Info", "Warning", ...
std::string MessageBoxCaption(eSeverity severity);
// Throws std::runtime_error when the program's location is unknown.
std::string DefaultLogFilePath();

// ---- message boxes -------------------------------------------------------------------
// Entries that ask for a message box go to this sink. The default shows the
// process's message box (platform/ui/MessageBox.h, "caption: text" on standard
// error unless replaced). Returns the previous sink; an empty function
// restores the default.
using MessageBoxSink = std::function<void(const std::string& text, const std::string& caption, int icon)>;
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);

// ---- the log signal -----------------------------------------------------------------
// Emitted with (severity, piece) for each line of each entry while kFlagSignal
// is set, on the thread that logs. A handle without state of its own, usable
// from static initialisation on.
class LogSignalType {
public:
    using Slot = std::function<void(eSeverity severity, const std::string& text)>;

    class Connection {
    public:
        Connection() = default;
        void disconnect();
        bool connected() const;

    private:
        friend class LogSignalType;
        struct Impl;
        std::shared_ptr<Impl> impl_;
    };

    Connection connect(Slot slot) const;
    void disconnect_all_slots() const;
    std::size_t num_slots() const;
    void operator()(eSeverity severity, const std::string& text) const;
};

inline constexpr LogSignalType LogSignal{};

}  // namespace KLog
