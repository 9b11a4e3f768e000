/*
 * Answers version queries from a record held in memory, which is built once from constants of the
 * build and which ReadVersionBlock hands out only for the running executable. Both readers keep
 * their own copy, turn a key into a path such as "\StringFileInfo\040904B0\FileVersion" and let
 * QueryString look it up. CFileVersion tries a list of translations and remembers the one that
 * worked. VersionResourceReader has one fixed translation but stores its file path, so that Reload
 * can fetch the record again.
 */
#include "foundation/files/FileVersion.h"

#include "foundation/files/FileHelpers.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/version/BuildVersion.h"

#include <sys/stat.h>

#include <cstdio>

namespace {

constexpr std::string_view kStringFileInfo = "\\StringFileInfo\\";

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

VersionBlock MakeProgramBlock() {
    using namespace Orv::BuildVersion;
    VersionBlock block;
    VersionBlock::StringTable table;
    table.translation = "040904B0";
    table.values = {
        {"CompanyName", kCompanyName},
        {"FileDescription", kFileDescription},
        {"FileVersion", kFileVersion},
        {"InternalName", GetExeFileName(false)},
        {"LegalCopyright", kLegalCopyright},
        {"OriginalFilename", GetExeFileName(true)},
        {"ProductName", kProductName},
        {"ProductVersion", kProductVersion},
    };
    block.tables.push_back(std::move(table));
    block.hasFixedInfo = true;
    block.fileVersionMS = static_cast<std::uint32_t>(kMajor) << 16 | kMinor;
    block.fileVersionLS = static_cast<std::uint32_t>(kPatch) << 16 | kBuild;
    block.productVersionMS = block.fileVersionMS;
    block.productVersionLS = block.fileVersionLS;
    return block;
}

// Compares device and inode instead of names, so a relative path or a symbolic link to the
// executable counts as the running program too. A file that stat cannot reach gives false.
bool IsRunningProgram(const std::string& file) {
    if (file.empty()) return false;
    std::string path = file;
    for (char& c : path)
        if (c == '\\') c = '/';
    struct stat a {}, b {};
    return ::stat(path.c_str(), &a) == 0 && ::stat("/proc/self/exe", &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace

// For "\StringFileInfo\040904B0\FileVersion" the prefix is cut off, the text up to the next
// backslash is the translation and the rest is the key. The result points into this block, so it
// is valid only while the block lives and its tables stay unchanged.
const std::string* VersionBlock::QueryString(std::string_view subBlock) const {
    if (subBlock.size() < kStringFileInfo.size() || !EqualsNoCase(subBlock.substr(0, kStringFileInfo.size()), kStringFileInfo))
        return nullptr;
    subBlock.remove_prefix(kStringFileInfo.size());
    const std::size_t slash = subBlock.find('\\');
    if (slash == std::string_view::npos) return nullptr;
    const std::string_view translation = subBlock.substr(0, slash);
    const std::string_view key = subBlock.substr(slash + 1);
    for (const StringTable& table : tables) {
        if (!EqualsNoCase(table.translation, translation)) continue;
        for (const auto& [name, text] : table.values)
            if (EqualsNoCase(name, key)) return &text;
    }
    return nullptr;
}

const VersionBlock& ProgramVersionBlock() {
    // Built on the first call; initialisation of a local static is thread-safe.
    static const VersionBlock block = MakeProgramBlock();
    return block;
}

std::optional<VersionBlock> ReadVersionBlock(const std::string& file) {
    if (IsRunningProgram(file)) return ProgramVersionBlock();
    return std::nullopt;
}

// ---- CFileVersion -----------------------------------------------------------------

CFileVersion::CFileVersion() : data_(ProgramVersionBlock()), translations_{"040904B0", "040904E4"} {}

CFileVersion::CFileVersion(const std::string& file, const std::string& translation)
    : data_(ReadVersionBlock(file)), translations_{translation} {}

CFileVersion::CFileVersion(const std::string& file, const std::string& translation1, const std::string& translation2)
    : data_(ReadVersionBlock(file)), translations_{translation1, translation2} {}

CFileVersion::CFileVersion(const std::string& file, const std::vector<std::string>& translations)
    : data_(ReadVersionBlock(file)), translations_(translations) {}

CFileVersion::CFileVersion(VersionBlock block, std::vector<std::string> translations)
    : data_(std::move(block)), translations_(std::move(translations)) {}

CFileVersion::~CFileVersion() = default;

// With the translations "040904E4" and "040904B0" and a table for the second only, the first hit
// reduces the list to "040904B0". From then on a key is looked up there alone, even if a dropped
// translation would have it. A key found nowhere leaves the list as it was.
std::string CFileVersion::GetValue(const std::string& key) {
    if (!data_) return {};
    for (std::size_t i = 0; i < translations_.size(); ++i) {
        const std::string subBlock = std::string(kStringFileInfo) + translations_[i] + "\\" + key;
        if (const std::string* text = data_->QueryString(subBlock)) {
            std::string value = *text;
            if (i != 0) {
                // Later queries go straight to the translation that worked.
                translations_[0] = translations_[i];
                translations_.resize(1);
            }
            return value;
        }
    }
    return {};
}

// Only the record changes. The translations stay, including a list that GetValue has already cut
// to one entry.
bool CFileVersion::Load(const std::string& file) {
    data_ = ReadVersionBlock(file);
    return data_.has_value();
}

bool CFileVersion::GetProductVersionNumbers(std::int32_t& a, std::int32_t& b, std::int32_t& c,
                                            std::int32_t& d) const {
    a = b = c = d = 0;
    if (!data_ || !data_->hasFixedInfo) return false;
    a = static_cast<std::int32_t>(data_->productVersionMS >> 16);
    b = static_cast<std::int32_t>(data_->productVersionMS & 0xFFFF);
    c = static_cast<std::int32_t>(data_->productVersionLS >> 16);
    d = static_cast<std::int32_t>(data_->productVersionLS & 0xFFFF);
    return true;
}

// ---- VersionResourceReader ---------------------------------------------------------

std::int32_t VersionResourceReader::Open(const std::string& file) {
    Free();
    // The path is settled here, so a later Reload reads the same file, or the executable that
    // stood in for a missing one.
    path_ = !file.empty() && FileExists(file) ? file : GetExePath(false);
    return Reload();
}

// Before any Open the stored path is empty, which matches no file and leaves the reader unloaded.
std::int32_t VersionResourceReader::Reload() {
    Free();
    data_ = ReadVersionBlock(path_);
    loaded_ = data_ ? 1 : 0;
    return loaded_;
}

std::int32_t VersionResourceReader::GetValue(const std::string& key, std::string& out) const {
    out.clear();
    if (!loaded_ || !data_) return 0;
    char subBlock[64];
    // Yields "\StringFileInfo\040904b0\" with a lower-case b; it still finds the table "040904B0"
    // because QueryString ignores case.
    std::snprintf(subBlock, sizeof subBlock, "\\StringFileInfo\\%04x%04x\\", 0x0409u, 0x04B0u);
    const std::string* text = data_->QueryString(std::string(subBlock) + key);
    if (!text) return 0;
    out = *text;
    return 1;
}

void VersionResourceReader::Free() {
    data_.reset();
    loaded_ = 0;
}
