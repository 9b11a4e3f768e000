#include "devices/kmall/logging/DelayedHeaveLogger.h"

#include "foundation/files/FileHelpers.h"
#include "foundation/settings/OrvRegistry.h"
#include "foundation/text/StringUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kLogAlways = "LogAlways";
constexpr const char* kAppend = "Append";
constexpr const char* kAscii = "Ascii";
constexpr const char* kBinary = "Binary";

// Reads a REG_DWORD; a missing one is written with its default.
unsigned long ReadOrCreate(CORVRegistry& registry, const char* name, unsigned long defaultValue)
{
    unsigned long value = defaultValue;
    if (registry.Read(name, value)) return value;
    registry.Write(name, defaultValue);
    return defaultValue;
}

// Created when missing, truncated unless `keep`, locked against other
// writers; -1 when any of it fails, with `noFolder` set when the folder is
// not there (so that no file beside it can be opened either).
int OpenLogFile(const std::string& path, bool keep, bool* noFolder = nullptr)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (noFolder) *noFolder = errno == ENOENT;
        return -1;
    }
    // Lock before truncating, so that a file another writer holds is left whole.
    if (!DenyOtherWriters(fd) || (!keep && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void CloseFile(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool WriteAll(int fd, const void* data, std::size_t length)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, p, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteText(int fd, const std::string& text) { return WriteAll(fd, text.data(), text.size()); }

}  // namespace

CDelayedHeaveLogger::CDelayedHeaveLogger(const std::string& name, std::uint8_t logAlwaysDefault)
{
    Close();
    m_name = name;
    m_logAlwaysDefault = logAlwaysDefault;
    LoadSettings();
}

CDelayedHeaveLogger::~CDelayedHeaveLogger() { Close(); }

void CDelayedHeaveLogger::LoadSettings()
{
    CORVRegistry registry(m_name.c_str(), kProductKavex8, kAreaDrivers);
    const unsigned long logAlways = ReadOrCreate(registry, kLogAlways, m_logAlwaysDefault == 1 ? 1ul : 0ul);
    const unsigned long append = ReadOrCreate(registry, kAppend, 1ul);
    const unsigned long ascii = ReadOrCreate(registry, kAscii, 1ul);
    const unsigned long binary = ReadOrCreate(registry, kBinary, 1ul);

    m_logAlways = logAlways != 0 ? 1 : 0;
    m_modes = (append != 0 ? kModeAppend : 0u) | (ascii != 0 ? kModeAscii : 0u) | (binary != 0 ? kModeBinary : 0u);
}

std::string CDelayedHeaveLogger::FormatFileDate(const CORVTime& utcDate)
{
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!utcDate.IsValid()) return "Invalid";
    int year = 0, month = 0, day = 0;
    utcDate.GetDate(year, month, day);
    if (month < 1 || month > 12) return "Invalid";
    return Orv::printf_to_string("%02d-%s-%d", day, kMonths[month - 1], year);
}

std::string CDelayedHeaveLogger::BaseName(const CORVTime& utcDate) const
{
    std::string stem = m_fileStem;
    for (char& c : stem)
        if (c == '\\' || c == '?' || c == '*' || c == '/' || c == '&' || c == ':' || c == '>' || c == '<' ||
            c == '"' || c == '|')
            c = ' ';
    std::string base = m_folder;
    if (!base.empty() && base.back() != '/') base += '/';
    return base + stem + " (" + FormatFileDate(utcDate) + ")";
}

std::string CDelayedHeaveLogger::FormatLine(const sDelayedHeaveRecord& record)
{
    std::string date = "Invalid";
    std::string timeOfDay = "Invalid";
    if (record.time.IsValid()) {
        // Date and time from one millisecond rounding, so that they agree at midnight.
        int year = 0, month = 0, day = 0, dayOfWeek = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
        record.time.GetDateTimeMs(year, month, day, dayOfWeek, hour, minute, second, millisecond);
        date = Orv::printf_to_string("%02d-%02d-%02d", day, month, ((year % 100) + 100) % 100);
        timeOfDay = Orv::printf_to_string("%02d:%02d:%02d.%03d", hour, minute, second, millisecond);
    }
    return Orv::printf_to_string("%s,%s,%.4lf,%.4lf,%.4lf,%.4lf,%.4lf\r\n", date.c_str(), timeOfDay.c_str(),
                                 record.realHeave - record.trueHeave, record.trueHeave, record.trueHeaveRms,
                                 record.realHeave, record.realHeaveRms);
}

bool CDelayedHeaveLogger::Open()
{
    if (m_textOpen || m_binaryOpen) return true;
    if (m_logAlways != 1) return false;

    const std::string base = BaseName(GetUtcNow());
    const bool append = IsAppend();
    m_lastAttempt = m_clock();

    // Tried again with every batch while the folder is missing: one failed
    // open a batch then, not one per file.
    bool noFolder = false;
    if ((m_modes & kModeAscii) != 0) {
        m_textFile = OpenLogFile(base + ".txt", append, &noFolder);
        if (m_textFile >= 0) {
            m_textOpen = true;
            if (append) {
                const off_t end = ::lseek(m_textFile, 0, SEEK_END);
                if (end == 0) WriteText(m_textFile, kHeaderLine);
            } else {
                WriteText(m_textFile, kHeaderLine);
            }
        }
    }
    int error = noFolder ? ENOENT : errno;
    if ((m_modes & kModeBinary) != 0 && !noFolder) {
        m_binaryFile = OpenLogFile(base + ".bin", append);
        if (m_binaryFile >= 0) {
            m_binaryOpen = true;
            if (append) ::lseek(m_binaryFile, 0, SEEK_END);
        } else {
            error = errno;
        }
    }
    m_failed = !m_textOpen && !m_binaryOpen;
    if (!m_failed) {
        m_failureSaid = false;
    } else if (!m_failureSaid && m_report) {
        m_failureSaid = true;
        m_report("The delayed heave log \"" + base + "\" cannot be opened (" + std::strerror(error) +
                 "); tried again at most once a second");
    }
    return !m_failed;
}

bool CDelayedHeaveLogger::OpenForRecord()
{
    if (m_textOpen || m_binaryOpen) return true;
    if (m_failed && m_clock() - m_lastAttempt < kRetryInterval) return false;
    return Open();
}

void CDelayedHeaveLogger::Write(const sDelayedHeaveRecord* record, const CByteArray& bytes, std::size_t length)
{
    if (!OpenForRecord()) return;
    if ((m_modes & kModeBinary) != 0 && m_binaryOpen && bytes.size() >= length)
        WriteAll(m_binaryFile, bytes.data(), length);
    if ((m_modes & kModeAscii) != 0 && m_textOpen && record != nullptr) WriteText(m_textFile, FormatLine(*record));
}

void CDelayedHeaveLogger::WriteBatch(const std::vector<sDelayedHeaveRecord>& records, const CByteArray& bytes)
{
    if ((records.empty() && bytes.empty()) || !OpenForRecord()) return;
    if ((m_modes & kModeBinary) != 0 && m_binaryOpen && !bytes.empty())
        WriteAll(m_binaryFile, bytes.data(), bytes.size());
    if ((m_modes & kModeAscii) != 0 && m_textOpen && !records.empty()) {
        std::string lines;
        for (const sDelayedHeaveRecord& record : records) lines += FormatLine(record);
        WriteText(m_textFile, lines);
    }
}

void CDelayedHeaveLogger::Close()
{
    CloseFile(m_textFile);
    CloseFile(m_binaryFile);
    m_textOpen = false;
    m_binaryOpen = false;
    m_failed = false;
    m_failureSaid = false;
    m_logAlwaysDefault = 0;
    m_logAlways = 1;
    m_modes = kModeAppend | kModeAscii | kModeBinary;
    m_name.clear();
    m_fileStem.clear();
    m_folder.clear();
}
