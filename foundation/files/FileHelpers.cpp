/*
 * Takes file names apart and rebuilds them as plain text, and tests, lists, creates, copies and
 * deletes files and folders through POSIX calls. Names may use '\' or '/' and are turned to '/'
 * before they reach the system. Folder work rests on one sorted listing that tells a link from the
 * folder it points at, so the recursive copy, delete and search never descend through a linked
 * folder. Folders are created in two steps: the missing ones are collected from the deepest
 * upwards, then made from the top down. Nothing is remembered between calls, so another process
 * can outdate an answer before the caller acts on it.
 */
#include "foundation/files/FileHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "foundation/system/ShellOpen.h"
#include "foundation/system/SystemInfo.h"

namespace {

constexpr const char* kSeparators = "\\/";

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t LastSeparator(const std::string& path) { return path.find_last_of(kSeparators); }

// Position of the extension's dot, or npos when the last '.' does not follow the last separator.
std::size_t ExtensionDot(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return dot;
    const std::size_t sep = LastSeparator(path);
    // A dot in a folder name is no extension: in "v1.2/readme" the dot is at 2 and the separator
    // at 4, so the result is npos. A dot right after the separator does count, so "/x/.cfg" has
    // the extension "cfg" and an empty name before it.
    if (sep != std::string::npos && dot < sep) return std::string::npos;
    return dot;
}

// Plain range tests instead of the C library's functions: the result does not depend on the
// locale, and bytes of multi-byte characters, which may be negative as char, pass through
// unchanged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Every '\' is taken as a separator, so a file whose name really contains a backslash, which POSIX
// allows, cannot be reached through these helpers.
std::string ToSystemPath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// An empty folder adds no separator, so the name stays relative instead of moving to the root. A
// rooted name is not recognised here: "/a" and "/b" give "/a//b", so callers that may get one must
// test IsRooted first.
std::string Join(const std::string& folder, const std::string& name) {
    std::string path = ToSystemPath(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    return path + ToSystemPath(name);
}

// A colon in second place is enough, so "C:x" counts as rooted as well as "C:\x".
bool IsRooted(const std::string& name) {
    return (!name.empty() && IsSeparator(name[0])) || (name.size() >= 2 && name[1] == ':');
}

bool HasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// The suite's masks follow the Windows finder: case-insensitive, "*.*" is everything.
bool MatchesMask(const std::string& mask, const std::string& name) {
    // fnmatch would want a real dot for "*.*" and so refuse "README"; the shortcut keeps the
    // Windows meaning. FNM_PERIOD is not passed below, so a leading '*' also matches names that
    // begin with a dot.
    if (mask == "*.*" || mask == "*") return true;
    return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// A link to a folder has both flags set. Code that descends or deletes must therefore look at
// isLink as well as isDirectory, or it would leave the tree it was given.
struct Entry {
    std::string name;
    bool isDirectory = false;
    bool isLink = false;
};

// Entries of a folder without "." and "..", sorted by name; false when it cannot be listed.
bool ListFolder(const std::string& folder, std::vector<Entry>& entries) {
    const std::string path = folder.empty() ? std::string(".") : ToSystemPath(folder);
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    while (const dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        Entry e;
        e.name = name;
        const std::string full = Join(path, name);
        struct stat st{};
        // lstat describes the link itself; the stat that follows overwrites st with the link's
        // target. A link to a folder so ends up with both flags, and a broken link gets mode 0 and
        // counts as a non-folder instead of dropping out of the list.
        if (lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            e.isLink = true;
            if (stat(full.c_str(), &st) != 0) st.st_mode = 0;
        } else if (lstat(full.c_str(), &st) != 0) {
            st.st_mode = 0;
        }
        e.isDirectory = S_ISDIR(st.st_mode);
        entries.push_back(std::move(e));
    }
    closedir(dir);
    // readdir gives no fixed order. Sorting makes "the first match" and "the first failure"
    // repeatable for the callers; it compares bytes, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

// Uses lstat, so a broken link also counts as present: its name is taken even though FileExists,
// which follows links, reports it missing.
bool PathExists(const std::string& path) {
    struct stat st{};
    return lstat(ToSystemPath(path).c_str(), &st) == 0;
}

// One write bit, whoever it belongs to, makes the file writable in this sense. It is a statement
// about the mode, not about what the current process may do.
bool IsReadOnlyMode(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Strips trailing separators, keeping a lone root.
std::string TrimTrailingSeparators(std::string path) {
    while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
    return path;
}

// The folder that holds `path` (ExtractFolder without separator), the root
// for a top-level rooted name, empty when the walk has run out.
std::string ParentFolder(const std::string& path) {
    // The root has no parent, and the empty result is what ends the upward walk: "/a/b" gives
    // "/a", then "/", then empty. Without this case the root would return itself for ever.
    if (path.size() == 1 && IsSeparator(path[0])) return {};
    std::string parent = ExtractFolder(path, true);
    if (parent.empty() && !path.empty() && IsSeparator(path[0])) parent = "/";
    return parent;
}

// Collects `path` and its missing parents (deepest first) until an existing
// folder is found; false when the walk runs out of folders.
bool CollectMissingFolders(const std::string& path, std::vector<std::string>& missing) {
    std::string current = TrimTrailingSeparators(path);
    while (!current.empty()) {
        // The folder found here is not added, so the list holds just the missing ones. A plain
        // file in the way is not a directory and lands in the list; mkdir then fails on it.
        if (IsDirectory(current)) return true;
        missing.push_back(current);
        current = ParentFolder(current);
    }
    return false;
}

// Creates the collected folders from the top down; on failure `created` holds those made so far.
bool CreateCollected(const std::vector<std::string>& missing, std::vector<std::string>* created) {
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted when a folder is there, because another process may have made it
        // meanwhile and because doubled separators list a folder twice: "/r/a//b" collects
        // "/r/a//b", "/r/a/" and "/r/a", and the second mkdir finds the first one's folder.
        if (mkdir(ToSystemPath(*it).c_str(), 0777) != 0 && !(errno == EEXIST && IsDirectory(*it))) return false;
        if (created) created->push_back(*it);
    }
    return true;
}

// The drive or root the folder tree of `path` starts from; empty for a
// \\server\share name, whose root only CreateFolderTreeEx accepts.
std::string TreeRoot(const std::string& path) {
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return {};
    std::string drive;
    SplitPath(path, &drive, nullptr, nullptr, nullptr);
    if (!drive.empty()) return drive;
    return (!path.empty() && IsSeparator(path[0])) ? "/" : ".";
}

bool CreateTree(const std::string& path) {
    std::vector<std::string> missing;
    if (!CollectMissingFolders(path, missing)) return false;
    return CreateCollected(missing, nullptr);
}

// Copies one file over an existing one, as long as that one is not read-only.
bool CopyOneFile(const std::string& source, const std::string& target) {
    struct stat st{};
    // A missing target makes stat fail and goes on to the copy. The mode is tested by hand because
    // a privileged process could overwrite a read-only file without an error.
    if (stat(target.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnlyMode(st.st_mode))) return false;
    std::error_code ec;
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

// Copies one level and calls itself for sub-folders. Only the targets of sub-folders are created,
// so for files at the top level the target folder must already exist. failureStored is shared by
// all levels, so failedPath keeps the first failure wherever it happened.
bool CopyFolderImpl(const std::string& source, const std::string& target, bool recursive, bool stop,
                    std::string* failedPath, bool& failureStored) {
    bool result = true;
    std::vector<Entry> entries;
    if (!ListFolder(source, entries)) return true;
    bool firstFailureSeen = false;
    for (const Entry& e : entries) {
        const std::string from = Join(source, e.name);
        const std::string to = Join(target, e.name);
        bool failed = false;
        bool fromSubFolder = false;
        if (!e.isDirectory) {
            failed = !CopyOneFile(from, to);
        } else if (recursive && !e.isLink) {
            // The target sub-folder must exist before the files are copied into it; it is made
            // even when the source sub-folder is empty.
            if (!CreateFolderTreeEx(to)) {
                failed = true;
            } else if (!CopyFolderImpl(from, to, recursive, stop, failedPath, failureStored)) {
                failed = true;
                fromSubFolder = true;
            }
        } else {
            // Linked folders, and all sub-folders when not recursive, are passed over without
            // counting as a failure.
            continue;
        }
        if (!failed) continue;
        result = false;
        if (!firstFailureSeen) {
            firstFailureSeen = true;
            // A failure inside a sub-folder was already recorded there with the exact file, so
            // this level must not replace it with the folder's name.
            if (!fromSubFolder && !failureStored) {
                if (failedPath) *failedPath = from;
                failureStored = true;
            }
        }
        // The false result makes the calling level see a failure too and break there, so one stop
        // ends the whole copy.
        if (stop) break;
    }
    return result;
}

// Works depth first, since rmdir accepts only an empty folder. One failure does not end the loop:
// as much as possible is deleted and the result tells whether something was left.
bool DeleteContents(const std::string& folder) {
    std::vector<Entry> entries;
    if (!ListFolder(folder, entries)) return false;
    bool ok = true;
    for (const Entry& e : entries) {
        const std::string path = Join(folder, e.name);
        if (e.isDirectory && !e.isLink) {
            // The call stands before "&& ok" on purpose: the other way round, one earlier failure
            // would skip the contents of every later sub-folder.
            ok = DeleteContents(path) && ok;
            if (rmdir(path.c_str()) != 0) ok = false;
        } else if (unlink(path.c_str()) != 0) {
            ok = false;
        }
    }
    return ok;
}

void FindFoldersImpl(std::vector<std::string>& out, const std::string& folder, const std::string& mask,
                     bool recursive, bool fullPath) {
    std::vector<Entry> entries;
    if (!ListFolder(folder, entries)) return;
    for (const Entry& e : entries) {
        // A folder that does not match is not entered either, so matches below it are not found. A
        // caller that wants the whole tree must pass "*.*".
        if (!e.isDirectory || !MatchesMask(mask, e.name)) continue;
        const std::string path = Join(folder, e.name);
        out.push_back(fullPath ? path : e.name);
        // A linked folder is listed but not entered, so that loops end.
        if (recursive && !e.isLink) FindFoldersImpl(out, path, mask, recursive, true);
    }
}

std::string PercentEncodePath(const std::string& path) {
    std::string out;
    for (const char ch : path) {
        // isalnum is undefined for negative values, which bytes above 127 would be where char is
        // signed.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
            out += ch;
        } else {
            // Room for '%', two hex digits and the closing null; a space becomes "%20". A line
            // break is encoded too and so cannot split the line it is written into.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace

// ---- names and extensions -------------------------------------------------

std::string ExtractFileName(const std::string& path, bool stripExtension) {
    const std::size_t sep = LastSeparator(path);
    if (sep == std::string::npos) return path;
    std::string name = path.substr(sep + 1);
    if (stripExtension) {
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.erase(dot);
    }
    return name;
}

std::string ExtractFolder(const std::string& path, bool withoutSeparator) {
    const std::size_t sep = LastSeparator(path);
    if (sep == std::string::npos) return {};
    return path.substr(0, withoutSeparator ? sep : sep + 1);
}

std::string StripExtension(const std::string& path) {
    const std::size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string ExtractExtension(const std::string& path, bool withDot) {
    const std::size_t dot = ExtensionDot(path);
    if (dot == std::string::npos) return {};
    return path.substr(withDot ? dot : dot + 1);
}

bool HasExtension(const std::string& path) { return ExtensionDot(path) != std::string::npos; }

void SetExtension(std::string& path, const std::string& extension, bool onlyIfNone) {
    if (onlyIfNone && HasExtension(path)) return;
    path = StripExtension(path);
    if (extension.empty()) return;
    if (extension[0] != '.') path += '.';
    path += extension;
}

std::string WithExtension(const std::string& path, const std::string& extension, bool onlyIfNone) {
    std::string copy = path;
    SetExtension(copy, extension, onlyIfNone);
    return copy;
}

// Works on copies of both extensions, which get a leading dot if they lack one. The match is by
// text, not by position, so the old extension is also replaced in the middle of the text. Mixed
// case fits neither pass: "Plan.Dwg" stays as it is for "dwg".
void ReplaceExtension(std::string& text, std::string oldExtension, std::string newExtension) {
    if (oldExtension.empty() || oldExtension[0] != '.') oldExtension.insert(0, 1, '.');
    if (newExtension.empty() || newExtension[0] != '.') newExtension.insert(0, 1, '.');
    auto replaceAll = [&text](const std::string& from, const std::string& to) {
        bool replaced = false;
        // The search goes on behind the inserted text. With ".dwg" to ".dwgx" it would otherwise
        // find the old extension inside the new one and never finish.
        for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
            text.replace(pos, from.size(), to);
            replaced = true;
        }
        return replaced;
    };
    auto cased = [](std::string s, char (*f)(char)) {
        std::transform(s.begin(), s.end(), s.begin(), f);
        return s;
    };
    if (!replaceAll(cased(oldExtension, AsciiLower), cased(newExtension, AsciiLower)))
        replaceAll(cased(oldExtension, AsciiUpper), cased(newExtension, AsciiUpper));
}

std::string ReplaceExtensionCopy(const std::string& path, const std::string& oldExtension,
                                 const std::string& newExtension) {
    std::string copy = path;
    ReplaceExtension(copy, oldExtension, newExtension);
    return copy;
}

// Null pointers mark parts the caller does not want. "C:\a\b.txt" gives "C:", "\a\", "b" and
// ".txt"; joined again in this order they give the path back, unless a part was cut at kMax.
void SplitPath(const std::string& path, std::string* drive, std::string* folder, std::string* name,
               std::string* extension) {
    constexpr std::size_t kMax = 255;
    std::size_t pos = 0;
    std::string d;
    if (path.size() >= 2 && path[1] == ':') {
        d = path.substr(0, 2);
        pos = 2;
    }
    std::string rest = path.substr(pos);
    const std::size_t sep = LastSeparator(rest);
    std::string f = sep == std::string::npos ? std::string() : rest.substr(0, sep + 1);
    std::string base = sep == std::string::npos ? rest : rest.substr(sep + 1);
    const std::size_t dot = base.rfind('.');
    std::string e = dot == std::string::npos ? std::string() : base.substr(dot);
    if (dot != std::string::npos) base.erase(dot);
    if (drive) *drive = d;
    if (folder) *folder = f.substr(0, kMax);
    if (name) *name = base.substr(0, kMax);
    if (extension) *extension = e.substr(0, kMax);
}

// Without a space, find returns npos and substr returns the whole text; a leading space gives an
// empty word.
std::string FirstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

std::string SanitizeFileName(const std::string& text, bool replace, char replacement) {
    static constexpr std::string_view kForbidden = "\\?*/&:><\"|";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (kForbidden.find(c) == std::string_view::npos) out += c;
        else if (replace) out += replacement;
    }
    return out;
}

std::string SanitizePath(const std::string& path, bool replace, char replacement) {
    static constexpr std::string_view kForbidden = "?*><\"|";
    std::string out;
    for (const char c : path) {
        if (kForbidden.find(c) == std::string_view::npos) out += c;
        else if (replace) out += replacement;
    }
    const std::size_t firstSep = out.find_first_of(kSeparators);
    // A separator at index 2 is taken as the end of a drive prefix, and those three characters are
    // kept: "C:\a:b" becomes "C:\ab". A bare "C:" has no separator and loses its colon.
    const std::size_t keep = firstSep == 2 ? 3 : 0;
    std::string result = out.substr(0, keep);
    for (std::size_t i = keep; i < out.size(); ++i) {
        if (out[i] != ':') result += out[i];
        else if (replace) result += replacement;
    }
    return result;
}

// Sanitizing without replacement can only remove characters, so an unchanged text contains no
// forbidden one.
bool IsValidFileName(const std::string& name) { return !name.empty() && name == SanitizeFileName(name, false); }

bool IsNotDotName(const std::string& name) { return !name.empty() && name[0] != '.'; }

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// Keeps everything up to the first separator and drops one folder per round. "C:\dir\sub\file.txt"
// with a limit of 16 becomes "C:\...\sub\file.txt", then "C:\...\file.txt". The last element is
// never cut, so the result can stay longer than maxLength.
std::string CompactPath(const std::string& path, std::size_t maxLength) {
    std::string text = path;
    const std::size_t first = text.find_first_of(kSeparators);
    if (first == std::string::npos) return text;
    std::size_t pos = first;
    while (text.size() > maxLength) {
        const std::size_t next = text.find_first_of(kSeparators, pos + 1);
        if (next == std::string::npos) break;
        text = text.substr(0, first + 1) + "..." + text.substr(next);
        // The separator right after the dots: the three dots fill first + 1 to first + 3. The next
        // search starts behind it and so removes a real folder, not the dots again.
        pos = first + 4;
    }
    return text;
}

// Works on text alone: ".." elements are not resolved, and names are compared with case. From
// "/p/a/f.txt" to "/p/b/x.txt" the parts in common are the root and "p", one folder is left to
// climb, and the result is "../b/x.txt".
bool MakeRelativePath(std::string& out, const std::string& from, const std::string& to) {
    out.clear();
    auto split = [](const std::string& p) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        // A rooted path keeps an empty first element for its root.
        if (!p.empty() && IsSeparator(p[0])) {
            parts.emplace_back();
            start = 1;
        }
        while (start <= p.size()) {
            std::size_t end = p.find_first_of(kSeparators, start);
            if (end == std::string::npos) end = p.size();
            if (end > start) {
                std::string part = p.substr(start, end - start);
                if (part != ".") parts.push_back(std::move(part));
            }
            start = end + 1;
        }
        return parts;
    };
    std::vector<std::string> base = split(from);
    const std::vector<std::string> target = split(to);
    if (HasExtension(from) && !base.empty()) base.pop_back();  // a file: start from its folder
    // The last element of the target is the file name and is kept out of the comparison, so the
    // result always ends in a name.
    std::size_t common = 0;
    while (common < base.size() && common + 1 < target.size() && base[common] == target[common]) ++common;
    // Two rooted paths share at least their empty first element, so "/a/x" and "/b/y" are still
    // related; relative paths must begin with the same name.
    if (common == 0) return false;
    std::string result;
    for (std::size_t i = common; i < base.size(); ++i) result += "../";
    if (result.empty()) result = "./";
    for (std::size_t i = common; i < target.size(); ++i) {
        result += target[i];
        if (i + 1 < target.size()) result += '/';
    }
    out = result;
    return true;
}

std::string MakeFileName(const std::string& folder, const std::string& name, const std::string& extension,
                         bool fullPath, bool unique) {
    std::string fileName = name + "." + extension;
    if (unique) {
        // The first free number wins: with "plan.dwg" and "plan (1).dwg" present the result is
        // "plan (2).dwg". The name is not reserved, so the caller must still expect it to be taken
        // when creating the file.
        for (int counter = 1; PathExists(Join(folder, fileName)); ++counter)
            fileName = name + " (" + std::to_string(counter) + ")." + extension;
    }
    return fullPath ? Join(folder, fileName) : fileName;
}

// ---- files and folders ----------------------------------------------------

bool FileExists(const std::string& name, const std::string& folder, FileFindResult* finder) {
    if (name.empty() && folder.empty()) return false;
    if (finder && folder.empty()) return false;
    // The folder is joined to the name, never made the process's current
    // directory: other threads depend on that.
    std::string path;
    if (name.empty()) path = ToSystemPath(folder);
    else if (folder.empty() || IsRooted(name)) path = ToSystemPath(name);
    else path = Join(folder, name);

    std::string found;
    bool isDirectory = false;
    const std::string last = ExtractFileName(path);
    // Only the last element is tried as a mask; wildcards in a folder part are taken literally.
    if (!name.empty() && HasWildcards(last)) {
        const std::string dir = ExtractFolder(path, false);
        std::vector<Entry> entries;
        if (!ListFolder(dir.empty() ? "." : dir, entries)) return false;
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const Entry& e) { return MatchesMask(last, e.name); });
        if (it == entries.end()) return false;
        // dir still has its trailing separator, or is empty for a bare name, so plain joining is
        // right. The sorted listing makes this the first match by name.
        found = dir + it->name;
        isDirectory = it->isDirectory;
    } else {
        struct stat st{};
        if (stat(path.c_str(), &st) != 0) return false;
        found = path;
        isDirectory = S_ISDIR(st.st_mode);
    }
    if (finder) {
        finder->filePath = found;
        // Without trimming, "/a/b/" would give an empty file name; trimmed it gives "b".
        finder->fileName = ExtractFileName(TrimTrailingSeparators(found));
        finder->isDirectory = isDirectory;
    }
    return true;
}

bool IsDirectory(const std::string& path) {
    if (path.empty()) return false;
    struct stat st{};
    return stat(ToSystemPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFolderReadOnly(const std::string& folder) {
    if (folder.empty()) return true;
    const std::string probe = Join(folder, "~1BBC170.tmp");
    const int fd = open(probe.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    close(fd);
    return unlink(probe.c_str()) != 0;
}

bool CanOpenFile(const std::string& path, unsigned openFlags) {
    const std::string sysPath = ToSystemPath(path);
    int flags = O_CLOEXEC;
    const unsigned access = openFlags & 0x3u;
    const bool writing = access == kFileModeWrite || access == kFileModeReadWrite;
    flags |= access == kFileModeWrite ? O_WRONLY : access == kFileModeReadWrite ? O_RDWR : O_RDONLY;
    // This is a real open, not a dry run: when creating for writing, a missing file is left
    // behind, and an existing one is emptied unless kFileModeNoTruncate is set.
    if (openFlags & kFileModeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & kFileModeNoTruncate)) flags |= O_TRUNC;
    }
    struct stat st{};
    // Has to come before open: a privileged process would get past the permission bits, and
    // O_TRUNC would empty the file at once.
    if (writing && stat(sysPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode))
        return false;  // a read-only file refuses writers, whoever asks
    const int fd = open(sysPath.c_str(), flags, 0666);
    if (fd < 0) {
        // Saved at once, as later calls may change errno.
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EBUSY || error == ETXTBSY) return false;
        throw FileException(error, sysPath);
    }
    close(fd);
    return true;
}

bool HasFileAccess(const std::string& file, std::uint32_t accessMask) {
    int mode = 0;
    if (accessMask & (kGenericRead | kGenericAll | 0x0001u)) mode |= R_OK;
    if (accessMask & (kGenericWrite | kGenericAll | 0x0002u | 0x0004u)) mode |= W_OK;
    if (accessMask & (kGenericExecute | kGenericAll | 0x0020u)) mode |= X_OK;
    // A mask without a known right asks only whether the file exists. AT_EACCESS below tests with
    // the effective user and group, as a real open would, where plain access() takes the real
    // ones.
    if (mode == 0) mode = F_OK;
    return faccessat(AT_FDCWD, ToSystemPath(file).c_str(), mode, AT_EACCESS) == 0;
}

bool CanCreateFile(const std::string& path) {
    if (FileExists(path)) return true;
    std::vector<std::string> missing;
    // Looks for the missing parents first, because the trial file needs its folder; they are made
    // for the test and taken away again.
    if (!CollectMissingFolders(ParentFolder(path), missing)) return false;
    std::vector<std::string> created;
    auto removeCreated = [&created] {
        // Goes backwards because created is filled from the top down and a parent can only go
        // after its children. rmdir refuses a folder with content, so one that somebody has filled
        // meanwhile stays.
        for (auto it = created.rbegin(); it != created.rend(); ++it) rmdir(ToSystemPath(*it).c_str());
    };
    if (!CreateCollected(missing, &created)) {
        removeCreated();
        return false;
    }
    const std::string sysPath = ToSystemPath(path);
    // O_EXCL: a file that appeared meanwhile is somebody else's and stays.
    const int fd = open(sysPath.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    const bool ok = fd >= 0;
    if (ok) {
        close(fd);
        unlink(sysPath.c_str());
    }
    removeCreated();
    return ok;
}

bool CreateFolderTree(const std::string& path) {
    if (IsDirectory(path)) return true;
    if (!IsDirectory(TreeRoot(path))) return false;
    return CreateTree(path);
}

bool CreateFolderTreeEx(const std::string& path) {
    if (IsDirectory(path)) return true;
    if (!IsDirectory(TreeRoot(path))) {
        // \\server\share\...: both parts must be present and the root must exist.
        if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return false;
        // For "\\srv\data\x" serverEnd is 5 and shareEnd is 10, so "\\srv\data" must be an
        // existing folder. An empty server or share name, as in "\\\data", is refused.
        const std::size_t serverEnd = path.find_first_of(kSeparators, 2);
        if (serverEnd == std::string::npos || serverEnd == 2) return false;
        std::size_t shareEnd = path.find_first_of(kSeparators, serverEnd + 1);
        if (shareEnd == serverEnd + 1) return false;
        if (shareEnd == std::string::npos) shareEnd = path.size();
        if (!IsDirectory(path.substr(0, shareEnd))) return false;
    }
    return CreateTree(path);
}

bool DeleteFolderContents(const std::string& folder) { return DeleteContents(ToSystemPath(folder)); }

bool DeleteToRecycleBin(const std::string& path, void* /*ownerWindow*/) {
    const std::string sysPath = TrimTrailingSeparators(ToSystemPath(path));
    struct stat st{};
    // lstat, so that a broken link can be moved to the trash as well.
    if (sysPath.empty() || lstat(sysPath.c_str(), &st) != 0) return false;
    std::error_code ec;
    // The info file has to name the full original place, whatever the current directory is later.
    // Normalising works on the text only, so a link is not resolved and it is the link itself that
    // moves.
    const std::string absolute = std::filesystem::absolute(sysPath, ec).lexically_normal().string();
    if (ec) return false;
    const std::string trash = GetLocalAppDataFolder(false) + "/Trash";
    if (!CreateTree(trash + "/files") || !CreateTree(trash + "/info")) return false;

    const std::string base = ExtractFileName(absolute);
    std::string name = base;
    std::string infoPath;
    for (int counter = 1;; ++counter) {
        infoPath = trash + "/info/" + name + ".trashinfo";
        // Creating the info file with O_EXCL reserves the name: two processes that delete files of
        // the same name cannot both get it. The file is moved only after that.
        const int fd = open(infoPath.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char date[32];
            std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
            const std::string info = "[Trash Info]\nPath=" + PercentEncodePath(absolute) + "\nDeletionDate=" + date + "\n";
            const bool written = write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
            close(fd);
            if (!written) {
                unlink(infoPath.c_str());
                return false;
            }
            break;
        }
        // Only a taken name leads to another try, as "a.txt", "a.txt.1", "a.txt.2"; any other
        // error would come back each time. The counter limits the loop.
        if (errno != EEXIST || counter > 10000) return false;
        name = base + "." + std::to_string(counter);
    }
    // rename cannot cross file systems, so a file on another volume than the trash is refused and
    // stays where it is. The info file is then removed, so that no entry without a file remains.
    if (rename(absolute.c_str(), (trash + "/files/" + name).c_str()) != 0) {
        unlink(infoPath.c_str());
        return false;
    }
    return true;
}

bool CopyFolder(const std::string& source, const std::string& target, bool recursive, bool stopAtFirstFailure,
                std::string* failedPath) {
    bool failureStored = false;
    return CopyFolderImpl(ToSystemPath(source), ToSystemPath(target), recursive, stopAtFirstFailure, failedPath,
                          failureStored);
}

bool SetReadOnly(const std::string& path, bool readOnly) {
    const std::string sysPath = ToSystemPath(path);
    struct stat st{};
    if (stat(sysPath.c_str(), &st) != 0) return false;
    if (IsReadOnlyMode(st.st_mode) == readOnly) return true;
    // Setting removes all three write bits, clearing gives back only the owner's: 0664 becomes
    // 0444 and then 0644, so the group's right is not restored.
    const mode_t mode = readOnly ? (st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH))
                                 : (st.st_mode | S_IWUSR);
    return chmod(sysPath.c_str(), mode & 07777) == 0;
}

bool ClearAttributes(const std::string& path, std::uint32_t attributes) {
    const std::string sysPath = ToSystemPath(path);
    struct stat st{};
    if (stat(sysPath.c_str(), &st) != 0) return false;
    std::uint32_t current = 0;
    if (IsReadOnlyMode(st.st_mode)) current |= kFileAttributeReadOnly;
    if (S_ISDIR(st.st_mode)) current |= kFileAttributeDirectory;
    // False also means that none of the requested attributes was set, not just that the file could
    // not be read.
    if ((current & attributes) == 0) return false;
    if (attributes & current & kFileAttributeReadOnly) return chmod(sysPath.c_str(), (st.st_mode | S_IWUSR) & 07777) == 0;
    return true;  // the folder bit is not an attribute that can be cleared; nothing to change
}

bool GetFileAttributes(const std::string& path, std::uint32_t& attributes) {
    struct stat st{};
    if (stat(ToSystemPath(path).c_str(), &st) != 0) return false;
    attributes = 0;
    if (IsReadOnlyMode(st.st_mode)) attributes |= kFileAttributeReadOnly;
    if (S_ISDIR(st.st_mode)) attributes |= kFileAttributeDirectory;
    return true;
}

bool DenyOtherWriters(int fd) {
    int result;
    do {
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting. Only an
        // interruption by a signal is tried again, since it says nothing about the lock.
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

std::int64_t GetFileSize64(const std::string& path) {
    struct stat st{};
    if (stat(ToSystemPath(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::string GetTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored, as its meaning would change with the current directory. Both
    // choices are non-empty, which back() below needs.
    std::string folder = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

bool OpenWithShell(const std::string& path) { return ShellOpen(ToSystemPath(path)); }

std::string FindFirstFileIn(const std::string& folder, const std::string& mask) {
    std::vector<Entry> entries;
    if (!ListFolder(folder, entries)) return {};
    for (const Entry& e : entries)
        if (!e.isDirectory && MatchesMask(mask, e.name)) return Join(folder, e.name);
    return {};
}

bool FindFiles(std::vector<std::string>& out, const std::string& folder, const std::string& mask, bool recursive,
               bool fullPath) {
    out.clear();
    std::vector<std::string> folders{ToSystemPath(folder)};
    // The folders are collected with "*.*", so the caller's mask applies to file names only, and
    // with full paths, since each one is listed next. A linked folder is in this list, so its own
    // files are found, but not those in its sub-folders.
    if (recursive) FindFoldersImpl(folders, ToSystemPath(folder), "*.*", true, true);
    for (const std::string& f : folders) {
        std::vector<Entry> entries;
        // A folder that cannot be read is skipped and the search goes on, so a true result does
        // not mean that the whole tree was seen.
        if (!ListFolder(f, entries)) continue;
        for (const Entry& e : entries)
            if (!e.isDirectory && MatchesMask(mask, e.name)) out.push_back(fullPath ? Join(f, e.name) : e.name);
    }
    return !out.empty();
}

bool FindFolders(std::vector<std::string>& out, const std::string& folder, const std::string& mask,
                 bool recursive, bool fullPath) {
    out.clear();
    FindFoldersImpl(out, ToSystemPath(folder), mask, recursive, fullPath);
    return !out.empty();
}
