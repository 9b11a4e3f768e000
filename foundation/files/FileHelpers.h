#pragma once
// File-name, folder and file helpers.
//
// Names may come from files and from the host with '\' or '/' separators:
// every function here accepts both. The name functions work on the text as
// given (a folder keeps the separator it was found with); paths that these
// helpers build or hand to the system use '/'.
//
// Failures are reported through results (false, empty text, -1); only
// CanOpenFile throws (FileException) for an unexpected failure.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

// ---- names and extensions -------------------------------------------------

// The part after the last separator; with stripExtension also without the
// extension. A name without separator comes back whole, flag or not.
std::string ExtractFileName(const std::string& path, bool stripExtension = false);
// The part before the last separator, with it unless withoutSeparator; empty without one.
std::string ExtractFolder(const std::string& path, bool withoutSeparator = false);
// Extensions count only when the last '.' follows the last separator.
std::string StripExtension(const std::string& path);
std::string ExtractExtension(const std::string& path, bool withDot = false);
bool HasExtension(const std::string& path);
// path = StripExtension(path) + "." + extension (a leading '.' of the extension
// is not doubled; an empty extension only strips). With onlyIfNone, a path
// that has an extension is left alone.
void SetExtension(std::string& path, const std::string& extension, bool onlyIfNone = false);
std::string WithExtension(const std::string& path, const std::string& extension, bool onlyIfNone = false);
// Replaces every occurrence of the old extension by the new one, both in lower
// case; when there was none, both in upper case.
void ReplaceExtension(std::string& text, std::string oldExtension, std::string newExtension);
std::string ReplaceExtensionCopy(const std::string& path, const std::string& oldExtension,
                                 const std::string& newExtension);
// The C runtime's split: "X:" drive, folder with its trailing separator, name,
// extension with its dot; at most 2, 255, 255 and 255 characters.
void SplitPath(const std::string& path, std::string* drive, std::string* folder, std::string* name,
               std::string* extension);
std::string FirstWord(const std::string& text);
// Removes (or replaces) \ ? * / & : > < " | .
std::string SanitizeFileName(const std::string& text, bool replace = false, char replacement = '_');
// Removes (or replaces) ? * > < " | everywhere and ':' except in a drive prefix.
std::string SanitizePath(const std::string& path, bool replace = false, char replacement = '_');
bool IsValidFileName(const std::string& name);
bool IsNotDotName(const std::string& name);
// Equal ignoring ASCII case.
bool EqualNoCase(const std::string& a, const std::string& b);
// Folds leading folders into "..." until the text fits, e.g. C:\...\file.txt.
std::string CompactPath(const std::string& path, std::size_t maxLength);
// Relative path from `from` (a file when it has an extension, else a folder)
// to the file `to`, e.g. "../b/x.txt" or "./x.txt"; false and out empty when
// the two share no root.
bool MakeRelativePath(std::string& out, const std::string& from, const std::string& to);
// "name.ext"; with unique, "name (1).ext", "name (2).ext" ... while the file
// exists in the folder; the folder path when fullPath.
std::string MakeFileName(const std::string& folder, const std::string& name, const std::string& extension,
                         bool fullPath, bool unique);

// ---- files and folders ----------------------------------------------------

// What a FileExists search found.
struct FileFindResult {
    std::string filePath;  // system path ('/')
    std::string fileName;
    bool isDirectory = false;
};

// True when a file or folder of that name exists; the name may hold the
// wildcards '*' and '?' in its last element (matched ignoring case). With a
// folder the name is looked up there (a rooted name stands alone). False when
// neither is given, and without searching when a finder but no folder is given.
bool FileExists(const std::string& name, const std::string& folder = {}, FileFindResult* finder = nullptr);
bool IsDirectory(const std::string& path);
// True unless the probe file "~1BBC170.tmp" can be created in the folder and
// deleted again; true for an empty folder name.
bool IsFolderReadOnly(const std::string& folder);

// Open flags of the file layer (their values are those the suite stores).
inline constexpr unsigned kFileModeRead = 0x0000;
inline constexpr unsigned kFileModeWrite = 0x0001;
inline constexpr unsigned kFileModeReadWrite = 0x0002;
inline constexpr unsigned kFileShareExclusive = 0x0010;
inline constexpr unsigned kFileShareDenyWrite = 0x0020;
inline constexpr unsigned kFileShareDenyRead = 0x0030;
inline constexpr unsigned kFileShareDenyNone = 0x0040;
inline constexpr unsigned kFileModeCreate = 0x1000;
inline constexpr unsigned kFileModeNoTruncate = 0x2000;

class FileException : public std::system_error {
public:
    FileException(int error, const std::string& path)
        : std::system_error(error, std::generic_category(), path), path_(path) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// True when the file opens with the flags (it is closed again); false for
// access denied, a read-only file opened for writing, or a busy file; throws
// FileException for any other failure. Sharing flags have no effect here.
bool CanOpenFile(const std::string& path, unsigned openFlags);

// Access rights for HasFileAccess.
inline constexpr std::uint32_t kGenericRead = 0x80000000u;
inline constexpr std::uint32_t kGenericWrite = 0x40000000u;
inline constexpr std::uint32_t kGenericExecute = 0x20000000u;
inline constexpr std::uint32_t kGenericAll = 0x10000000u;
// True when the process may access the file with the rights of the mask.
bool HasFileAccess(const std::string& file, std::uint32_t accessMask);
// True when the file exists or could be created; whatever this creates for the test is removed.
bool CanCreateFile(const std::string& path);
bool CreateFolderTree(const std::string& path);
// As CreateFolderTree; also accepts a \\server\share\... root that exists.
bool CreateFolderTreeEx(const std::string& path);
// Deletes every file and sub-folder below the folder; the folder stays.
// Links are removed, never followed.
bool DeleteFolderContents(const std::string& folder);
// Moves the file or folder into the user's trash (freedesktop layout under
// the local application data folder); the window is not used here.
bool DeleteToRecycleBin(const std::string& path, void* ownerWindow = nullptr);
// Copies the files of a folder (and, recursive, its sub-folders) over existing
// ones; false when anything failed, with the source path of the first failure.
bool CopyFolder(const std::string& source, const std::string& target, bool recursive,
                bool stopAtFirstFailure = false, std::string* failedPath = nullptr);

// File attributes as the suite knows them; read-only means no write permission bits.
inline constexpr std::uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
bool SetReadOnly(const std::string& path, bool readOnly);
bool ClearAttributes(const std::string& path, std::uint32_t attributes);
// The attributes of a file or folder (kFileAttribute* bits); false when it
// cannot be read.
bool GetFileAttributes(const std::string& path, std::uint32_t& attributes);
// "Other openers may read but not write": an exclusive non-blocking lock on
// an open descriptor, which another descriptor asking the same (in this or
// another process) cannot take while this one holds it; plain readers are
// not hindered. False when another holds it. Released when the descriptor
// is closed.
bool DenyOtherWriters(int fd);
// The size of a file, -1 when it is missing or not a file.
std::int64_t GetFileSize64(const std::string& path);
// $TMPDIR or /tmp, with a trailing '/'.
std::string GetTempFolder();
// Opens the file with the desktop's default application.
bool OpenWithShell(const std::string& path);
// Full path of the first (by name) file in the folder matching the mask; empty when none.
std::string FindFirstFileIn(const std::string& folder, const std::string& mask);
// Files matching the mask in the folder and, recursive, every folder below it
// (each folder followed by its sub-folders, by name); true when out is not empty.
bool FindFiles(std::vector<std::string>& out, const std::string& folder, const std::string& mask, bool recursive,
               bool fullPath);
// Folders matching the mask; with recursive each one is followed by its own matches.
bool FindFolders(std::vector<std::string>& out, const std::string& folder, const std::string& mask,
                 bool recursive, bool fullPath);
