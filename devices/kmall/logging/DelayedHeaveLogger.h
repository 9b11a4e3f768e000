#pragma once
// CDelayedHeaveLogger: writes the delayed ("true") heave that a motion sensor
// reports after the fact into two files of the project's import folder: a
// text file with one line per record and a binary file with the raw records
// back to back. Both are named "<folder>/<stem> (<d-Mon-yyyy>)" + ".txt" or
// ".bin" after the UTC date of opening (month names of the C locale); a file
// once open stays open, whatever the date, until Close.
//
// Settings: the registry component named after the logger (current user,
// product 2, area "\Drivers"), four REG_DWORD values, non-zero meaning on;
// a missing value is written with its default:
//   "LogAlways"  log at all (default: on when the log-always default is 1)
//   "Append"     continue existing files (1); off: recreate them
//   "Ascii"      the text file (1)
//   "Binary"     the binary file (1)
//
// Files are opened for writing, created when missing and locked against
// other writers (an advisory lock of the whole file); one that cannot be
// opened is left out. While neither is open, records try again at most
// once a second (Open itself always tries): a missing folder must not cost
// a failed open per datagram. The first failure after files were open, or
// since the start, goes to the report sink once. Used on one thread only.

#include "foundation/time/OrvTime.h"
#include "foundation/bytes/ByteArray.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One delayed-heave record as the text file shows it (metres).
struct sDelayedHeaveRecord {
    double trueHeave = 0.0;
    double trueHeaveRms = 0.0;
    double realHeave = 0.0;
    double realHeaveRms = 0.0;
    CORVTime time;
};

class CDelayedHeaveLogger {
public:
    static constexpr std::uint32_t kModeAppend = 1;
    static constexpr std::uint32_t kModeAscii = 2;
    static constexpr std::uint32_t kModeBinary = 4;
    static constexpr const char* kHeaderLine = "DD-MM-YY, UTC, (REAL-TRUE), TRUE HEAVE, RMS, REAL HEAVE, RMS\r\n";
    static constexpr std::chrono::seconds kRetryInterval{1};

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Report = std::function<void(const std::string& text)>;

    // name: the registry component; logAlwaysDefault 1 makes "LogAlways"
    // default to on. Reads (and completes) the settings.
    CDelayedHeaveLogger(const std::string& name, std::uint8_t logAlwaysDefault);
    ~CDelayedHeaveLogger();
    CDelayedHeaveLogger(const CDelayedHeaveLogger&) = delete;
    CDelayedHeaveLogger& operator=(const CDelayedHeaveLogger&) = delete;

    void LoadSettings();
    // Opens the files when none is open yet; true when at least one is open.
    bool Open();
    // Logs one record: the first `length` bytes of `bytes` to the binary
    // file (when it holds that many), the record's line to the text file
    // (when a record is given).
    void Write(const sDelayedHeaveRecord* record, const CByteArray& bytes, std::size_t length);
    // Logs the records of one datagram as Write would one by one, with one
    // attempt to open the files and one write to each: `bytes` (the records'
    // raw bytes back to back) to the binary file, a line per record to the
    // text file.
    void WriteBatch(const std::vector<sDelayedHeaveRecord>& records, const CByteArray& bytes);
    // Closes the files and restores the defaults (logging on, all modes, no
    // name, stem or folder).
    void Close();
    bool IsAppend() const { return (m_modes & kModeAppend) != 0; }

    // Set by the owner before the first record: the driver name and the
    // project's import folder.
    void SetFileStem(const std::string& stem) { m_fileStem = stem; }
    void SetFolder(const std::string& folder) { m_folder = folder; }
    // Where the first failed open is said; the clock of the retries (tests).
    void SetReport(Report report) { m_report = std::move(report); }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    const std::string& GetName() const { return m_name; }
    const std::string& GetFileStem() const { return m_fileStem; }
    const std::string& GetFolder() const { return m_folder; }
    std::int32_t GetLogAlways() const { return m_logAlways; }
    std::uint32_t GetModes() const { return m_modes; }
    bool IsTextOpen() const { return m_textOpen; }
    bool IsBinaryOpen() const { return m_binaryOpen; }

    // The files' path without extension for a UTC date; in the stem each of
    // \ ? * / & : > < " | becomes a blank.
    std::string BaseName(const CORVTime& utcDate) const;
    // "13-Dec-2026", the month in English whatever the locale; "Invalid" for an invalid time.
    static std::string FormatFileDate(const CORVTime& utcDate);
    // The text line of a record, CR LF included.
    static std::string FormatLine(const sDelayedHeaveRecord& record);

private:
    // Open for a record: after a failure, at most once per kRetryInterval.
    bool OpenForRecord();

    std::uint8_t m_logAlwaysDefault = 0;
    bool m_textOpen = false;
    bool m_binaryOpen = false;
    std::int32_t m_logAlways = 1;
    std::uint32_t m_modes = kModeAppend | kModeAscii | kModeBinary;
    std::string m_name;
    std::string m_fileStem;
    std::string m_folder;
    int m_textFile = -1;  // file descriptors
    int m_binaryFile = -1;
    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
    Report m_report;
    bool m_failed = false;     // the last attempt opened nothing
    bool m_failureSaid = false;
    std::chrono::steady_clock::time_point m_lastAttempt{};
};
