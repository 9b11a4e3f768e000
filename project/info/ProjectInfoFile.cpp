/*
 * Keeps a project's descriptive values in a small XML file whose elements sit at the top level.
 * The constructor reads the file into an array of properties, the setters change these in memory
 * and mark them, and Save reads the file again, puts only the marked values into the fresh tree
 * and replaces the file whole. Elements unknown to this code therefore survive a save, as do
 * values another writer changed in the meantime, unless the same property is marked here. The
 * destructor saves marks that are still set.
 */
#include "project/info/ProjectInfoFile.h"

#include "foundation/text/StringUtils.h"
#include "foundation/time/OrvTime.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <system_error>
#include <vector>

namespace Orv::Project {

namespace {

namespace pt = boost::property_tree;
namespace fs = std::filesystem;

// Stands in when the file has no readable version, and is the least version written together with
// a suite project version.
constexpr std::int32_t kCurrentFormatVersion = 200;
constexpr const char* kVersionKey = "version";

enum class Kind { Text, Time, Int };

std::optional<double> ParseDouble(const std::string& text) {
    double value = 0.0;
    if (!Orv::read_decimal_text(text, value)) return std::nullopt;
    return value;
}

// The whole text must be a number in 32-bit range: "200" gives 200, while "200a", "+200" and an
// empty text give nothing. from_chars skips no white space, so callers pass trimmed text.
std::optional<std::int32_t> ParseInt(const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// 17 significant digits bring any double back unchanged when read again; the classic locale keeps
// the decimal point a point and adds no digit grouping.
std::string FormatDouble(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << value;
    return out.str();
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string TrimXmlSpace(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsXmlSpace(text[begin])) ++begin;
    while (end > begin && IsXmlSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The file is read with its texts as they stand, so that a value's line
// breaks and runs of blanks come back as they were written; only the
// layout between elements goes, which the writer lays out anew.
void DropLayout(pt::ptree& tree) {
    // An element without children keeps its text even if it is all blanks, since there the blanks
    // are a value and not layout.
    if (tree.empty()) return;
    if (TrimXmlSpace(tree.data()).empty()) tree.data().clear();
    for (auto& child : tree) DropLayout(child.second);
}

// The text of the first element of that name at the top level, if any,
// without the white space around it.
std::optional<std::string> FindText(const pt::ptree& tree, const char* key) {
    const auto it = tree.find(key);
    if (it == tree.not_found()) return std::nullopt;
    return TrimXmlSpace(it->second.data());
}

// Changes the first element of that name in place, so its position and children stay; a new
// element goes to the end of the tree.
void PutText(pt::ptree& tree, const char* key, const std::string& text) {
    const auto it = tree.find(key);
    if (it == tree.not_found())
        tree.push_back(pt::ptree::value_type(key, pt::ptree(text)));
    else
        it->second.put_value(text);
}

// One value of the file. Only the optional that matches kind is ever filled, and WriteTo relies on
// this when it dereferences by kind after Present. The changed flag decides whether Save writes
// the value or reads it anew.
struct Property {
    Property(const char* propertyKey, Kind propertyKind) : key(propertyKey), kind(propertyKind) {}

    const char* key;
    Kind kind;
    std::optional<std::string> text;
    std::optional<double> time;
    std::optional<std::int32_t> integer;
    bool changed = false;

    bool Present() const { return text || time || integer; }

    // A number that does not parse leaves the property absent, just like a missing element. The
    // element itself stays in the file, because Save writes marked properties only.
    void ReadFrom(const pt::ptree& tree) {
        text.reset();
        time.reset();
        integer.reset();
        const std::optional<std::string> found = FindText(tree, key);
        if (!found) return;
        switch (kind) {
            case Kind::Text: text = *found; break;
            case Kind::Time: time = ParseDouble(*found); break;
            case Kind::Int: integer = ParseInt(*found); break;
        }
    }

    void WriteTo(pt::ptree& tree) const {
        if (!Present()) {
            // Removes every top-level element of that name, whereas PutText touches only the
            // first.
            tree.erase(key);
            return;
        }
        switch (kind) {
            case Kind::Text: PutText(tree, key, *text); break;
            case Kind::Time: PutText(tree, key, FormatDouble(*time)); break;
            case Kind::Int: PutText(tree, key, std::to_string(*integer)); break;
        }
    }
};

// Indexes into Record::properties: the order here must match the order of that array's
// initialisers, or a getter would return another property's value.
enum PropertyIndex {
    kDescription,
    kUser,
    kSurveyType,
    kCrsWkt,
    kCreationApp,
    kCreationDateTime,
    kLastOpenedApp,
    kLastOpenedDateTime,
    kJobNumber,
    kSuiteProjectVersion,
    kPropertyCount
};

// Writes the bytes to a new file beside the target and renames it over the
// target, so readers see the old file or the new one, never a part.
bool ReplaceFile(const fs::path& target, const std::string& bytes) {
    static std::atomic<unsigned> counter{0};
    fs::path temp = target;
    // The process id and the counter keep the names of concurrent writers apart, as in
    // "orv.project.tmp4711-0". The temporary file stays in the target's directory, because rename
    // cannot cross file systems.
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from done; an interrupted
        // call is repeated, and a return of 0 counts as a failure to avoid an endless loop.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, otherwise a crash could leave the target's
    // name on an incomplete file. close is checked too, as it can report a late write error.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

std::string GetDefaultInfoFileName() { return "orv.project"; }

struct ProjectInfoFile::Record {
    fs::path path;
    std::int32_t formatVersion = kCurrentFormatVersion;
    bool error = false;
    Property properties[kPropertyCount] = {
        {"description", Kind::Text},        {"user", Kind::Text},
        {"survey_type", Kind::Text},        {"crs_wkt", Kind::Text},
        {"creation_app", Kind::Text},       {"creation_date_time", Kind::Time},
        {"last_opened_app", Kind::Text},    {"last_opened_date_time", Kind::Time},
        {"job_number", Kind::Text},         {"orv_suite_project_version", Kind::Int},
    };

    // Reads the file into an empty tree. A missing file (or one whose status
    // cannot be had) is an empty tree and a success.
    bool Load(pt::ptree& tree) {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (ec || !fs::exists(status)) {
            error = false;
            return true;
        }
        // Stays set until the parse has finished, so a file that cannot be opened or parsed makes
        // Load fail, and Save then leaves that file untouched.
        error = true;
        std::ifstream in(path, std::ios::binary);
        if (in) {
            try {
                pt::read_xml(in, tree);
                DropLayout(tree);
                const std::optional<std::string> version = FindText(tree, kVersionKey);
                const std::optional<std::int32_t> number = version ? ParseInt(*version) : std::nullopt;
                formatVersion = number.value_or(kCurrentFormatVersion);
                error = false;
            } catch (const pt::ptree_error&) {
                tree.clear();
            }
        }
        return !error;
    }

    bool Write(pt::ptree& tree) {
        // A file of version 100 that holds a suite project version becomes 200; without one it
        // stays 100. A higher version, such as 210, is kept in both cases.
        if (properties[kSuiteProjectVersion].integer && formatVersion < kCurrentFormatVersion)
            formatVersion = kCurrentFormatVersion;
        PutText(tree, kVersionKey, std::to_string(formatVersion));
        error = true;
        std::ostringstream out;
        try {
            pt::write_xml(out, tree, pt::xml_writer_make_settings<std::string>('\t', 1, "utf-8"));
        } catch (const pt::ptree_error&) {
            return false;
        }
        if (!out || !ReplaceFile(path, out.str())) return false;
        error = false;
        return true;
    }

    bool AnyChanged() const {
        for (const Property& property : properties)
            if (property.changed) return true;
        return false;
    }

    std::optional<std::string> Text(PropertyIndex index) const { return properties[index].text; }

    // An empty text removes the property. Setting the value it already has marks nothing, so it
    // causes no write on destruction.
    void SetText(PropertyIndex index, const std::string& text) {
        Property& property = properties[index];
        if (text.empty()) {
            if (property.text) {
                property.text.reset();
                property.changed = true;
            }
            return;
        }
        if (property.text && *property.text == text) return;
        property.text = text;
        property.changed = true;
    }
};

// If the file cannot be read, all properties stay absent.
ProjectInfoFile::ProjectInfoFile(const std::u16string& path) : record_(std::make_unique<Record>()) {
    record_->path = fs::path(path);
    pt::ptree tree;
    if (record_->Load(tree))
        for (Property& property : record_->properties) property.ReadFrom(tree);
}

ProjectInfoFile::~ProjectInfoFile() {
    if (record_ && record_->AnyChanged()) Save();
}

// Clears only the marks: the getters still return the values set before, but the destructor no
// longer writes them.
void ProjectInfoFile::Discard() {
    for (Property& property : record_->properties) property.changed = false;
}

std::optional<std::string> ProjectInfoFile::GetDescription() const { return record_->Text(kDescription); }
std::optional<std::string> ProjectInfoFile::GetUser() const { return record_->Text(kUser); }
std::optional<std::string> ProjectInfoFile::GetSurveyType() const { return record_->Text(kSurveyType); }
std::optional<std::string> ProjectInfoFile::GetCrsWkt() const { return record_->Text(kCrsWkt); }
std::optional<std::string> ProjectInfoFile::GetJobNumber() const { return record_->Text(kJobNumber); }

void ProjectInfoFile::SetDescription(const std::string& text) { record_->SetText(kDescription, text); }
void ProjectInfoFile::SetUser(const std::string& text) { record_->SetText(kUser, text); }
void ProjectInfoFile::SetSurveyType(const std::string& text) { record_->SetText(kSurveyType, text); }
void ProjectInfoFile::SetCrsWkt(const std::string& text) { record_->SetText(kCrsWkt, text); }
void ProjectInfoFile::SetJobNumber(const std::string& text) { record_->SetText(kJobNumber, text); }

void ProjectInfoFile::SetLastOpened(const std::string& application) {
    record_->SetText(kLastOpenedApp, application);
    CORVTime now;
    now.SetNowUtc();
    double seconds = 0.0;
    if (now.IsValid()) {
        MjdTime mjd;
        now.GetMjdTime(mjd);
        // Seconds since the Unix epoch: two days after the epoch day and 30 s into the day give 2
        // * 86400 + 30 = 172830. An invalid clock time leaves 0.
        seconds = static_cast<double>(mjd.day - CORVTime::kUnixEpochMjd) * CORVTime::kSecondsPerDay + mjd.seconds;
    }
    Property& property = record_->properties[kLastOpenedDateTime];
    if (!property.time || *property.time != seconds) {
        property.time = seconds;
        property.changed = true;
    }
}

int ProjectInfoFile::Save() {
    pt::ptree tree;
    // An unreadable file ends the save here with the marks still set. A missing file gives an
    // empty tree, so a new file is created from the marked values and the version.
    if (!record_->Load(tree)) return 0;
    for (Property& property : record_->properties) {
        if (property.changed) {
            property.WriteTo(tree);
            property.changed = false;
        } else {
            // Unmarked properties take the file's present value, so after a save the getters show
            // what others wrote; if the element is gone, the property becomes absent.
            property.ReadFrom(tree);
        }
    }
    return record_->Write(tree) ? 1 : 0;
}

}  // namespace Orv::Project
