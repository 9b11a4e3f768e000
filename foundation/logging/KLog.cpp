// GCC 12 reports a false maybe-uninitialized inside boost::optional as
// Boost.Signals2 instantiates it; the pragma must precede every include so
// that it covers the library headers where the warning is located.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "foundation/logging/KLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/signals2/signal.hpp>

#include "foundation/time/OrvTime.h"
#include "foundation/files/PathHelpers.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/Utf.h"
#include "platform/ui/MessageBox.h"

namespace KLog {

namespace {

using SignalType = boost::signals2::signal<void(eSeverity, const std::string&)>;

// Never destroyed, so that entries logged from other static destructors stay
// harmless; the file itself is closed by LogFileCloser below.
SignalType& signal()
{
    // Built on the first call, which C++ runs once even with several threads, so an entry logged
    // from another static initialiser finds it ready.
    static SignalType* s = new SignalType;
    return *s;
}

// The process's one message box; the icon is its style.
void default_message_box(const std::string& text, const std::string& caption, int icon)
{
    Orv::Platform::ShowMessageBox(text, caption, static_cast<unsigned>(icon));
}

// The one logger state of the process. The atomics are read without the lock by the getters and
// IsSeverityEnabled; the other fields are touched only with the mutex held. The mutex is recursive
// because log_always calls write_entry, and write_entry calls MessageBoxCaption, each locking
// again on the same thread.
struct LogFile {
    std::recursive_mutex mutex;
    std::FILE* file = nullptr;
    std::string fileName;
    std::string caption;
    std::atomic<int> level{0};
    std::atomic<int> flags{0};
    std::atomic<int> outputFlags{0};
    std::atomic<int> timestampDecimals{0};
    bool localTime = true;
    bool splitLines = true;
    MessageBoxSink messageBox = default_message_box;
    // The size bound of the open file and what it holds so far.
    std::uint64_t maxFileBytes = kDefaultMaxFileBytes;
    // Kept by adding up what fprintf reports, so the size check after an entry needs no file
    // query.
    std::uint64_t fileBytes = 0;
};

LogFile& state()
{
    // Never destroyed either, so the mutex is still usable for entries logged after g_closer has
    // run.
    static LogFile* s = new LogFile;
    return *s;
}

using Lock = std::lock_guard<std::recursive_mutex>;

const std::string kRule(80, '=');

// "%d/%m/%Y" of the time, formatted directly: this runs for every entry.
std::string date_text(const CORVTime& t)
{
    int year = 0, month = 0, day = 0;
    t.GetDate(year, month, day);
    return Orv::printf_to_string("%02d/%02d/%04d", day, month, year);
}

CORVTime now_time(const LogFile& s)
{
    // Needs the lock, since localTime is a plain bool that Configure may change.
    CORVTime t;
    if (s.localTime)
        t.SetNowLocal();
    else
        t.SetNowUtc();
    return t;
}

// Lone surrogates cannot be written as UTF-8; they become U+FFFD rather than
// making the logger throw.
std::string wide_to_utf8_lenient(const std::u16string& text)
{
    std::u16string clean;
    clean.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // A high half counts as a pair only with a low half right after it. D83D DE00 is copied
        // whole; D83D followed by 'A' gives U+FFFD and then 'A'.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            clean.push_back(u);
            // The extra increment consumes the low half; otherwise the next round would take it
            // for a lone surrogate.
            clean.push_back(text[++i]);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            clean.push_back(u'\uFFFD');
        } else {
            clean.push_back(u);
        }
    }
    return Orv::utf16_to_utf8(clean);
}

// Called with the lock held.
void open_file(LogFile& s, const std::string& name, bool append)
{
    // An open file is kept, whatever the name, so callers that want a new one call close_file
    // first.
    if (s.file != nullptr) return;
    const std::string folder = Orv::get_parent_path(name);
    if (!folder.empty() && !Orv::is_directory(folder)) {
        Orv::create_directories(folder);
        // Without a folder the file stays null and no error is raised; write_entry then skips the
        // file but still serves signal and console.
        if (!Orv::is_directory(folder)) return;
    }
    s.file = std::fopen(name.c_str(), append ? "a" : "w");
    if (s.file == nullptr) return;
    s.fileBytes = 0;
    // The position after opening for append is not fixed by the C standard, so seek to the end
    // first. Text from earlier runs then counts towards the size bound.
    if (append && std::fseek(s.file, 0, SEEK_END) == 0) {
        const long at = std::ftell(s.file);
        if (at > 0) s.fileBytes = static_cast<std::uint64_t>(at);
    }

    const CORVTime t = now_time(s);
    const std::string middle = Orv::printf_to_string("%s %s %s", date_text(t).c_str(),
                                                     t.ToTimeOfDayString(0, ':').c_str(), s.localTime ? "LTZ" : "UTC");
    const int written = std::fprintf(s.file, "\n%s\n===================== Logging Started %s ==================\n\n",
                                     kRule.c_str(), middle.c_str());
    // The banner counts as content too, so a fresh file starts above zero.
    if (written > 0) s.fileBytes += static_cast<std::uint64_t>(written);
    std::fflush(s.file);
}

void close_file(LogFile& s)
{
    if (s.file == nullptr) return;
    const CORVTime t = now_time(s);
    const std::string when =
        Orv::printf_to_string("%s %s", date_text(t).c_str(), t.ToTimeOfDayString(0, ':').c_str());
    std::fprintf(s.file, "\n===================== Logging Stopped %s ======================\n%s\n\n", when.c_str(),
                 kRule.c_str());
    std::fflush(s.file);
    std::fclose(s.file);
    // Makes a second close do nothing, with no second stop banner, and lets open_file open again.
    s.file = nullptr;
}

// Called with the lock held, after an entry: a file past its bound is closed,
// becomes "<name>.1" (replacing the one before) and a new file starts, so the
// log of one name never holds more than twice the bound.
void rotate_if_full(LogFile& s)
{
    // A bound of 0 turns rotation off. With a bound of 1000, a count of 999 stays and 1000
    // rotates.
    if (s.file == nullptr || s.maxFileBytes == 0 || s.fileBytes < s.maxFileBytes) return;
    // Closing must come before the rename, because Windows does not rename a file that the C
    // runtime holds open.
    close_file(s);
    const std::string kept = s.fileName + ".1";
    // On Windows std::rename fails when the target exists, so the older copy has to go first. A
    // missing copy only makes remove fail, which does not matter.
    std::remove(kept.c_str());
    std::rename(s.fileName.c_str(), kept.c_str());
    open_file(s, s.fileName, false);
}

void open_log_file(LogFile& s, const char* fileName, bool append)
{
    if (fileName == nullptr) return;
    // The name is remembered even when nothing is opened below, so that SetFileMode can open it
    // later.
    s.fileName = fileName;
    // Level and file flag must already be set when this runs; Configure and log_always assign them
    // beforehand for this reason.
    if (s.level != 0 && (s.flags & kFlagFile) != 0) {
        close_file(s);
        open_file(s, s.fileName, append);
    }
    // Only an empty caption is derived from the file name, so a caption set earlier survives a
    // change of file.
    if (s.caption.empty()) s.caption = Orv::get_file_name(Orv::remove_extension(s.fileName));
}

std::vector<std::string> split_pieces(const std::string& text, bool splitLines, bool utf8)
{
    std::vector<std::string> pieces;
    std::string sep;
    if (splitLines) {
        // In ANSI text the broken bar is the byte A6; in UTF-8 that byte also
        // ends other characters, so there only the whole C2 A6 counts.
        const std::string bar = utf8 ? "\xC2\xA6" : "\xA6";
        // The broken bar wins over '|': a text holding both is cut only at the broken bar and
        // keeps its '|' characters.
        if (text.find(bar) != std::string::npos)
            sep = bar;
        else if (text.find('|') != std::string::npos)
            sep = "|";
    }
    if (sep.empty()) {
        // Empty text yields no pieces, so write_entry puts out no line for it.
        if (!text.empty()) pieces.push_back(text);
        return pieces;
    }
    std::size_t from = 0;
    // "a||b" gives "a" at 0, an empty piece that is dropped, then "b" from 3 to the end. After a
    // trailing separator, from equals the size, which substr accepts and answers with an empty
    // string.
    for (;;) {
        const std::size_t at = text.find(sep, from);
        const std::string piece = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (!piece.empty()) pieces.push_back(piece);
        if (at == std::string::npos) break;
        from = at + sep.size();
    }
    return pieces;
}

void write_entry(int outputFlags, eSeverity severity, const std::string& text, bool utf8)
{
    LogFile& s = state();
    // Held through the message box and the slots as well, so entries of other threads wait until
    // those return. A slot may itself log on this thread.
    Lock lock(s.mutex);
    const int flags = s.flags;

    // The box gets the whole text, not the split pieces, and comes before the other outputs. It
    // needs both the entry's request and the interactive flag.
    if ((outputFlags & kOutMessageBox) != 0 && (flags & kFlagInteractive) != 0 && s.messageBox)
        s.messageBox(text, MessageBoxCaption(severity), SeverityToMessageBoxIcon(severity));

    // The entry's outputFlags opt out of file and signal but opt in to the console; in each case
    // the global flag must allow it too.
    const bool toFile = (outputFlags & kOutNoFile) == 0 && (flags & kFlagFile) != 0 && s.file != nullptr;
    const bool toSignal = (outputFlags & kOutNoSignal) == 0 && (flags & kFlagSignal) != 0;
    const bool toConsole = (outputFlags & kOutConsole) != 0 && (flags & kFlagConsole) != 0;

    std::string header;
    const int decimals = s.timestampDecimals;
    // Negative decimals mean no timestamp: the header stays empty and width is 0.
    if ((toFile || toSignal) && decimals >= 0) {
        const CORVTime t = now_time(s);
        header = Orv::printf_to_string("%s %s -> ", date_text(t).c_str(),
                                       t.ToTimeOfDayString(decimals, ':').c_str());
    }
    const int width = static_cast<int>(header.size());
    const char* const prefix = SeverityPrefix(severity);

    bool first = true;
    for (const std::string& piece : split_pieces(text, s.splitLines, utf8)) {
        const std::string line = prefix + piece + "\n";
        if (toConsole) std::fputs(line.c_str(), stdout);
        // Slots receive the bare piece, without timestamp, severity prefix or newline; the
        // severity travels as its own argument.
        if (toSignal) signal()(severity, piece);
        // Tested again for each piece, because a slot called just above can log or shut down and
        // so close the file.
        if (toFile && s.file != nullptr) {
            // Later lines are led by blanks as wide as the header so that the
            // lines of one entry align (a single blank when there is none).
            const char* lead = first ? header.c_str() : (width > 0 ? " " : "");
            // The width pads the lead on the left. With a header of 23 characters, the second line
            // gets 23 blanks, then the separating blank, then its prefix. Without a header each
            // line starts with that one blank.
            const int written = std::fprintf(s.file, "%*s %s", width, lead, line.c_str());
            if (written > 0) s.fileBytes += static_cast<std::uint64_t>(written);
        }
        first = false;
    }
    if (toFile && s.file != nullptr) {
        // Flushed after each entry, so the text has left the process's buffer should the program
        // crash later.
        std::fflush(s.file);
        // Checked after the loop, so this call does not start a new file between the lines of its
        // own entry.
        rotate_if_full(s);
    }
}

std::string format_wide(const char16_t* format, va_list args)
{
    // Uses up args but does not end it; each caller pairs its own va_start with va_end.
    return wide_to_utf8_lenient(Orv::vprintf_to_wstring(format, args));
}

void log_always(eSeverity severity, const std::string& text, bool utf8)
{
    LogFile& s = state();
    Lock lock(s.mutex);
    const int level = s.level;
    const int flags = s.flags;
    // Flag and level are raised for this one entry because open_log_file and write_entry would
    // otherwise pass over the file. The old values are put back at the end.
    s.flags = flags | kFlagFile;
    if (level <= 0) s.level = 1;
    // A file that is already open is used as it is. Otherwise the default path becomes the
    // remembered name and its file starts empty.
    if (s.file == nullptr) {
        try {
            const std::string path = DefaultLogFilePath();
            open_log_file(s, path.c_str(), false);
        } catch (const std::exception&) {
            // No program location, no fallback file: the signal still gets it.
        }
    }
    // Output flags of 0 ask for neither box nor console, and leave the signal subject to its
    // global flag.
    write_entry(0, severity, text, utf8);
    // The file opened above stays open, so the next such entry goes on in it.
    s.flags = flags;
    s.level = level;
}

// Closes the file with its stop banner when the process ends.
struct LogFileCloser {
    // Creates the state during static initialisation, before the first explicit use needs it.
    LogFileCloser() { state(); }
    ~LogFileCloser()
    {
        LogFile& s = state();
        Lock lock(s.mutex);
        // Does nothing when Shutdown has already closed the file.
        close_file(s);
    }
} g_closer;

}  // namespace

// ---- entries --------------------------------------------------------------------------
void Log(eSeverity severity, const char* format, ...)
{
    // Tested before formatting, so a disabled entry costs no more than an atomic read.
    if (!IsSeverityEnabled(severity)) return;
    va_list args;
    va_start(args, format);
    const std::string text = Orv::vprintf_to_string(format, args);
    va_end(args);
    // Narrow text is passed as not UTF-8, so a byte A6 in it splits lines.
    write_entry(state().outputFlags, severity, text, false);
}

void LogW(eSeverity severity, const char16_t* format, ...)
{
    if (!IsSeverityEnabled(severity)) return;
    va_list args;
    va_start(args, format);
    const std::string text = format_wide(format, args);
    va_end(args);
    // The text is UTF-8 after conversion, so the two-byte form of the bar applies.
    write_entry(state().outputFlags, severity, text, true);
}

void LogEx(int outputFlags, eSeverity severity, const char* format, ...)
{
    if (!IsSeverityEnabled(severity)) return;
    va_list args;
    va_start(args, format);
    const std::string text = Orv::vprintf_to_string(format, args);
    va_end(args);
    // The caller's flags replace the configured output flags; they are not merged with them.
    write_entry(outputFlags, severity, text, false);
}

void LogExW(int outputFlags, eSeverity severity, const char16_t* format, ...)
{
    if (!IsSeverityEnabled(severity)) return;
    va_list args;
    va_start(args, format);
    const std::string text = format_wide(format, args);
    va_end(args);
    write_entry(outputFlags, severity, text, true);
}

void LogAlways(eSeverity severity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // No severity test here: the entry is formatted and written even at level 0.
    const std::string text = Orv::vprintf_to_string(format, args);
    va_end(args);
    log_always(severity, text, false);
}

void LogAlwaysW(eSeverity severity, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = format_wide(format, args);
    va_end(args);
    log_always(severity, text, true);
}

void WriteEntry(int outputFlags, eSeverity severity, const std::string& text)
{
    // Applies the flags but not the level; a caller that wants the level respected asks
    // IsSeverityEnabled first.
    write_entry(outputFlags, severity, text, false);
}

void WriteEntryW(int outputFlags, eSeverity severity, const std::u16string& text)
{
    write_entry(outputFlags, severity, wide_to_utf8_lenient(text), true);
}

// ---- configuration ------------------------------------------------------------------------
void Configure(int level, int flags, int outputFlags, const char* fileName, bool append, int timestampDecimals,
               bool localTime, bool splitLines)
{
    LogFile& s = state();
    Lock lock(s.mutex);
    s.level = level;
    s.flags = flags;
    s.outputFlags = outputFlags;
    // Here 0 means "leave as it is"; SetTimestampDecimals is the way to set 0 after another value.
    if (timestampDecimals != 0) s.timestampDecimals = timestampDecimals;
    s.localTime = localTime;
    s.splitLines = splitLines;
    // Last, since it reads the level and flags set above and its start banner uses localTime. A
    // null name leaves the current file alone.
    open_log_file(s, fileName, append);
}

void OpenLogFile(const char* fileName, bool append)
{
    LogFile& s = state();
    Lock lock(s.mutex);
    open_log_file(s, fileName, append);
}

void OpenLogFileW(const char16_t* fileName, bool append)
{
    if (fileName == nullptr) return;
    OpenLogFile(wide_to_utf8_lenient(fileName).c_str(), append);
}

void Shutdown()
{
    LogFile& s = state();
    Lock lock(s.mutex);
    close_file(s);
    // Level 0 makes Log, LogW, LogEx and LogExW return early. File name, caption and message box
    // sink are kept, so SetFileMode can resume the same log.
    s.level = 0;
    s.flags = 0;
    s.outputFlags = 12;  // kOutNoFile and bit 3
}

void SetCaption(const char* caption)
{
    if (caption == nullptr) return;
    LogFile& s = state();
    Lock lock(s.mutex);
    s.caption = caption;
}

void SetCaption(const char16_t* caption)
{
    if (caption == nullptr) return;
    SetCaption(wide_to_utf8_lenient(caption).c_str());
}

void SetInteractive(bool interactive)
{
    LogFile& s = state();
    Lock lock(s.mutex);
    if (interactive)
        s.flags |= kFlagInteractive;
    else
        s.flags &= ~kFlagInteractive;
}

bool IsInteractive() { return (state().flags & kFlagInteractive) != 0; }

void SetFileMode(bool interactive, bool reopen)
{
    LogFile& s = state();
    Lock lock(s.mutex);
    if (interactive) {
        s.flags |= kFlagInteractive;
        // The interactive case ends here: reopen is ignored and the file flag stays as it was.
        return;
    }
    s.flags = (s.flags & ~kFlagInteractive) | kFlagFile;
    if (reopen && s.file == nullptr && !s.fileName.empty()) {
        // After Shutdown the level is 0, which would silence the reopened file; 1 lets Error and
        // Fatal through.
        if (s.level == 0) s.level = 1;
        // Appends, so what was logged before the close is kept.
        open_file(s, s.fileName, true);
    }
}

std::uint64_t SetMaxFileSize(std::uint64_t bytes)
{
    LogFile& s = state();
    Lock lock(s.mutex);
    const std::uint64_t previous = s.maxFileBytes;
    s.maxFileBytes = bytes;
    // A bound lowered to or below the present size takes effect at once, not at the next entry.
    rotate_if_full(s);
    return previous;
}

int SetFlags(int flags)
{
    LogFile& s = state();
    Lock lock(s.mutex);
    // Returns the old flags so that a caller can restore them. Clearing the file flag stops
    // writing but does not close the file.
    return s.flags.exchange(flags);
}

int SetLevel(int level)
{
    LogFile& s = state();
    Lock lock(s.mutex);
    // Raising the level from 0 opens no file by itself; OpenLogFile or SetFileMode has to follow.
    return s.level.exchange(level);
}

int SetOutputFlags(int outputFlags)
{
    LogFile& s = state();
    Lock lock(s.mutex);
    return s.outputFlags.exchange(outputFlags);
}

int SetTimestampDecimals(int decimals)
{
    LogFile& s = state();
    Lock lock(s.mutex);
    return s.timestampDecimals.exchange(decimals);
}

int EnableTimestamp(bool enable)
{
    LogFile& s = state();
    Lock lock(s.mutex);
    // Enabling does not bring back an earlier precision: from 3, disabling returns 3 and stores
    // -1, and enabling then gives 0. Pass the returned value to SetTimestampDecimals to restore
    // it.
    const int previous = s.timestampDecimals;
    if (!enable)
        s.timestampDecimals = -1;
    else if (previous < 0)
        s.timestampDecimals = 0;
    return previous;
}

int GetFlags() { return state().flags; }
int GetLevel() { return state().level; }
int GetOutputFlags() { return state().outputFlags; }
int GetTimestampDecimals() { return state().timestampDecimals; }
bool IsTimestampEnabled() { return state().timestampDecimals >= 0; }

bool IsSeverityEnabled(eSeverity severity)
{
    // Level 1 passes Error and Fatal, 2 adds Info and Warning, 3 adds the rest. Read once, so both
    // tests see the same value.
    const int level = state().level;
    if (level == 0) return false;
    switch (severity) {
    case Error:
    case Fatal: return true;
    case Info:
    case Warning: return level >= 2;
    default: return level >= 3;
    }
}

// ---- texts ------------------------------------------------------------------------------------
const char* SeverityPrefix(eSeverity severity)
{
    // Each prefix is nine characters long, which keeps the texts of different severities in one
    // column.
    switch (severity) {
    case Info: return "INFO   : ";
    case Warning: return "WARNING: ";
    case Error: return "ERROR  : ";
    case Fatal: return "FATAL  : ";
    default: return "DEBUG  : ";
    }
}

int SeverityToMessageBoxIcon(eSeverity severity)
{
    switch (severity) {
    case Warning: return kIconWarning;
    case Error:
    case Fatal: return kIconError;
    // Info and debug entries share the information icon.
    default: return kIconInformation;
    }
}

std::string MessageBoxCaption(eSeverity severity)
{
    std::string caption;
    {
        LogFile& s = state();
        Lock lock(s.mutex);
        // Copied under the lock, so the text can be put together after releasing it. Caption
        // "Server" with Warning gives "Server : Warning"; an empty caption gives just "Warning".
        caption = s.caption;
    }
    // There is no foreground window whose title could stand in for a caption.
    if (!caption.empty()) caption += " : ";
    switch (severity) {
    case Info: return caption + "Info";
    case Warning: return caption + "Warning";
    case Error: return caption + "Error";
    case Fatal: return caption + "Fatal";
    default: return caption + "Debug";
    }
}

std::string DefaultLogFilePath()
{
    const std::string program = GetExeFileName(false);
    // log_always catches this; a direct caller has to be ready for it.
    if (program.empty()) throw std::runtime_error("boost::dll::program_location() failed");
    // An empty value names no folder; it is taken as not set.
    const char* base = std::getenv("LOCALAPPDATA");
    // Without the variable the folder is relative to the current directory: program "server" gives
    // "server.log" under "Logs".
    boost::filesystem::path folder =
        (base != nullptr && *base != '\0') ? boost::filesystem::path(base) / "ORV" / "Logs" : boost::filesystem::path("Logs");
    return (folder / (program + ".log")).make_preferred().string();
}

// ---- message boxes ---------------------------------------------------------------------
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink)
{
    LogFile& s = state();
    Lock lock(s.mutex);
    MessageBoxSink previous = std::move(s.messageBox);
    // An empty sink brings back the default box, so passing one is how to reset it. The sink in
    // use before goes to the caller, who can install it again later.
    s.messageBox = sink ? std::move(sink) : MessageBoxSink(default_message_box);
    return previous;
}

// ---- the log signal -----------------------------------------------------------------------
struct LogSignalType::Connection::Impl {
    // Destroying a Boost connection does not disconnect its slot, so a slot stays attached until
    // disconnect is called.
    boost::signals2::connection connection;
};

void LogSignalType::Connection::disconnect()
{
    // A Connection that did not come from connect may have no Impl; disconnecting it does nothing,
    // and connected reports false.
    if (impl_) impl_->connection.disconnect();
}

bool LogSignalType::Connection::connected() const { return impl_ && impl_->connection.connected(); }

LogSignalType::Connection LogSignalType::connect(Slot slot) const
{
    Connection c;
    c.impl_ = std::make_shared<Connection::Impl>();
    c.impl_->connection = signal().connect(std::move(slot));
    return c;
}

// There is one signal per process, so this drops the slots of every subscriber, not just the
// caller's.
void LogSignalType::disconnect_all_slots() const { signal().disconnect_all_slots(); }

std::size_t LogSignalType::num_slots() const { return signal().num_slots(); }

// Goes straight to the slots: level, flags, line splitting and the log file play no part.
void LogSignalType::operator()(eSeverity severity, const std::string& text) const { signal()(severity, text); }

}  // namespace KLog
