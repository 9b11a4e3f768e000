#pragma once
// Version records of program files: string tables per translation (language
// and code page as eight hexadecimal digits, e.g. "040904B0") and a fixed part
// with the file and product version numbers.
//
// Here the running program's record is made from the version constants of the
// build (foundation/version/BuildVersion.h): the string table "040904B0" with
// CompanyName, FileDescription, FileVersion, InternalName (the executable's
// name without extension), LegalCopyright, OriginalFilename (its file name),
// ProductName and ProductVersion, and the fixed part major.minor.patch.build.
// Other files carry no version record.
//
// Readers:
//   CFileVersion version;                       // the running program
//   version.GetProductName(), version.GetProductVersion()
//   VersionResourceReader reader;
//   reader.Open("");                            // empty: the running program
//   reader.GetValue("FileVersion", text);
// Nothing here throws; a missing record gives empty texts, false or 0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A version record.
struct VersionBlock {
    struct StringTable {
        std::string translation;                                  // "040904B0"
        std::vector<std::pair<std::string, std::string>> values;  // key, text
    };
    std::vector<StringTable> tables;
    bool hasFixedInfo = false;
    // High word first: major << 16 | minor, patch << 16 | build.
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;

    // The text at "\StringFileInfo\<translation>\<key>" (translation and key
    // compared without regard to case), or null.
    const std::string* QueryString(std::string_view subBlock) const;
};

// The running program's record.
const VersionBlock& ProgramVersionBlock();
// The record of a file: the running program's for its executable, none for
// any other file (or a file that does not exist).
std::optional<VersionBlock> ReadVersionBlock(const std::string& file);

class CFileVersion {
public:
    // The running program, with the translations "040904B0" and "040904E4".
    CFileVersion();
    CFileVersion(const std::string& file, const std::string& translation);
    CFileVersion(const std::string& file, const std::string& translation1, const std::string& translation2);
    CFileVersion(const std::string& file, const std::vector<std::string>& translations);
    // A record obtained elsewhere.
    CFileVersion(VersionBlock block, std::vector<std::string> translations);
    virtual ~CFileVersion();

    // The text of the key under the first translation that has it; when that
    // was not the first one, the list becomes that translation alone. Empty
    // when no translation has the key or there is no record.
    std::string GetValue(const std::string& key);
    // Reads another file's record (none when the file has none); true when there was one.
    bool Load(const std::string& file);
    // The four parts of the fixed product version; all 0 and false without a record.
    bool GetProductVersionNumbers(std::int32_t& a, std::int32_t& b, std::int32_t& c, std::int32_t& d) const;

    bool HasRecord() const { return data_.has_value(); }
    const std::vector<std::string>& GetTranslations() const { return translations_; }

    std::string GetComments() { return GetValue("Comments"); }
    std::string GetCompanyName() { return GetValue("CompanyName"); }
    std::string GetFileDescription() { return GetValue("FileDescription"); }
    std::string GetFileVersion() { return GetValue("FileVersion"); }
    std::string GetInternalName() { return GetValue("InternalName"); }
    std::string GetLegalCopyright() { return GetValue("LegalCopyright"); }
    std::string GetLegalTrademarks() { return GetValue("LegalTrademarks"); }
    std::string GetOriginalFilename() { return GetValue("OriginalFilename"); }
    std::string GetPrivateBuild() { return GetValue("PrivateBuild"); }
    std::string GetProductName() { return GetValue("ProductName"); }
    std::string GetProductVersion() { return GetValue("ProductVersion"); }
    std::string GetSpecialBuild() { return GetValue("SpecialBuild"); }

private:
    std::optional<VersionBlock> data_;
    std::vector<std::string> translations_;
};

// A lighter reader with the one translation 0409 / 04B0.
class VersionResourceReader {
public:
    VersionResourceReader() = default;
    ~VersionResourceReader() = default;

    // Frees a held record; reads the file when it exists, else the running
    // program. Returns the loaded flag.
    std::int32_t Open(const std::string& file);
    // Reads the stored path again.
    std::int32_t Reload();
    // 1 and the text, or 0 and an empty text (also when nothing is loaded).
    std::int32_t GetValue(const std::string& key, std::string& out) const;
    std::int32_t IsLoaded() const { return loaded_; }
    void Free();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::int32_t loaded_ = 0;
    std::optional<VersionBlock> data_;
};
