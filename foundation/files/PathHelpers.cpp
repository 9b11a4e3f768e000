/*
 * Wraps Boost.Filesystem for callers that work with plain strings, and adds a lexical containment
 * test, wildcard search and a copy from the first matching folder. The simple queries catch
 * filesystem_error and return a fallback value. The searches build on each other:
 * find_files_in_folders calls find_files per folder, which compiles the pattern once and hands it
 * to find_files_impl for the walk. Results are appended to the caller's list, so success is judged
 * by whether the list grew.
 */
#include "foundation/files/PathHelpers.h"

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

namespace fs = boost::filesystem;

namespace Orv {

namespace {

// Elements of a lexically normalised path, without the "." that marks a
// trailing separator, so "/a/b/" and "/a/b" compare as the same folder.
std::vector<std::string> elements(const fs::path& p)
{
    std::vector<std::string> out;
    for (const auto& e : p) {
        const std::string s = e.string();
        if (s.empty() || s == ".") continue;
        out.push_back(s);
    }
    return out;
}

}  // namespace

bool is_directory(const std::string& path)
{
    try {
        return fs::is_directory(fs::path(path));
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

bool path_exists(const std::string& path)
{
    try {
        boost::system::error_code ec;
        const fs::file_status st = fs::status(fs::path(path), ec);
        if (ec) return false;
        return st.type() != fs::status_error && st.type() != fs::file_not_found;
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

namespace {

const boost::regex& leading_dots()
{
    static const boost::regex re(R"(^(\.[\\/]+)+)");
    return re;
}

const boost::regex& trailing_dot()
{
    static const boost::regex re(R"((\.[\\/]+)*\.[\\/]*$)");
    return re;
}

// strip_dot_segments for comparing paths: a final ".." element is left for
// the normalisation, which takes it as the parent (the plain text form would
// cut it to ".", turning "x/.." into "x").
std::string strip_for_compare(const std::string& path)
{
    std::string text = boost::regex_replace(path, leading_dots(), "");
    // Trailing separators are skipped for the test only, so "x/../" is recognised as well as
    // "x/..".
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '/' || text[end - 1] == '\\')) --end;
    // The two dots must be a whole element: "x/y/.." ends in a parent step and later normalises to
    // "x", while a name like "a.." does not count. When `end` is not 2 it is at least 3, which
    // keeps the index in range.
    const bool parent_last = end >= 2 && text.compare(end - 2, 2, "..") == 0 &&
                             (end == 2 || text[end - 3] == '/' || text[end - 3] == '\\');
    return parent_last ? text : boost::regex_replace(text, trailing_dot(), "");
}

}  // namespace

std::string strip_dot_segments(const std::string& path)
{
    const std::string first = boost::regex_replace(path, leading_dots(), "");
    return boost::regex_replace(first, trailing_dot(), "");
}

// Works on the text alone, so neither path has to exist and symbolic links are not resolved.
// "./data/a/../b.ini" becomes "data/b.ini" and lies below "data/". Comparing whole elements keeps
// "/a/bc" from passing as below "/a/b".
bool is_sub_path(const std::string& path, const std::string& folder)
{
    const fs::path a = fs::path(strip_for_compare(path)).lexically_normal();
    std::string b_text = strip_for_compare(folder);
    if (!b_text.empty() && (b_text.back() == '/' || b_text.back() == '\\')) b_text.pop_back();
    const fs::path b = fs::path(b_text).lexically_normal();

    const auto ea = elements(a);
    const auto eb = elements(b);
    // Equal length is refused too: a folder is not below itself.
    if (ea.size() <= eb.size()) return false;
    for (std::size_t i = 0; i < eb.size(); ++i)
        if (ea[i] != eb[i]) return false;
    return true;
}

std::string make_relative_path(const std::string& path, const std::string& base, bool allowParent)
{
    try {
        // fs::relative looks at the disk and resolves symbolic links before it compares. An empty
        // result means there is no relative form, and the path is then returned as given.
        const std::string r = fs::relative(fs::path(path), fs::path(base)).string();
        if (!r.empty() && (r.size() < 3 || allowParent || r.compare(0, 2, "..") != 0)) return r;
    } catch (const fs::filesystem_error&) {
    }
    return path;
}

std::string get_file_name(const std::string& path)
{
    try {
        return fs::path(path).filename().string();
    } catch (const fs::filesystem_error&) {
        return {};
    }
}

std::string get_parent_path(const std::string& path)
{
    try {
        return fs::path(path).parent_path().string();
    } catch (const fs::filesystem_error&) {
        return {};
    }
}

std::string remove_extension(const std::string& path)
{
    try {
        return fs::path(path).replace_extension().string();
    } catch (const fs::filesystem_error&) {
        return {};
    }
}

std::string get_current_path()
{
    try {
        return fs::current_path().string();
    } catch (const fs::filesystem_error&) {
        return {};
    }
}

// False covers both an error and a folder that was already there, so a caller that needs the
// folder has to check for it afterwards.
bool create_directories(const std::string& path)
{
    try {
        return fs::create_directories(fs::path(path));
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

namespace {

void find_files_impl(std::vector<std::string>& list, const fs::path& folder, const boost::regex& re,
                     bool recursive, bool fullPath)
{
    // These iterator calls throw when a folder cannot be read. Entries come in the order the file
    // system delivers them, and those listed before the throw stay in the list.
    for (fs::directory_iterator it(folder), end; it != end; ++it) {
        const fs::path& p = it->path();
        const fs::file_status st = it->status();
        if (recursive && fs::is_directory(st)) {
            // A link to a folder may lead back up the tree; only real folders
            // are descended into.
            if (!fs::is_symlink(it->symlink_status())) find_files_impl(list, p, re, recursive, fullPath);
            continue;
        }
        if (!fs::is_regular_file(st)) continue;
        const std::string full = p.string();
        // regex_match has to cover the whole path, folder included, even when only the file name
        // is stored. A bare name therefore needs a leading "*" in its pattern.
        if (boost::regex_match(full, re)) list.push_back(fullPath ? full : p.filename().string());
    }
}

}  // namespace

bool find_files(std::vector<std::string>& list, const std::string& folder, const std::string& pattern,
                bool recursive, bool fullPath)
{
    boost::system::error_code ec;
    const fs::file_status st = fs::status(fs::path(folder), ec);
    // A missing folder is an ordinary false, checked here because the iterator would throw for it.
    if (st.type() == fs::status_error || st.type() == fs::file_not_found) return false;
    const boost::regex re(wildcard_to_regex(pattern), boost::regex::perl | boost::regex::icase);
    const std::size_t before = list.size();
    find_files_impl(list, fs::path(folder), re, recursive, fullPath);
    return list.size() > before;
}

bool find_files_in_folders(std::vector<std::string>& list, const std::vector<std::string>& folders,
                           const std::string& pattern, bool recursive, bool fullPath, bool stopAtFirst)
{
    const std::size_t before = list.size();
    for (const auto& folder : folders) {
        const bool added = find_files(list, folder, pattern, recursive, fullPath);
        // Stops after the first folder with a match, not after the first file: that folder may
        // have added several.
        if (added && stopAtFirst) break;
    }
    return list.size() > before;
}

bool copy_file_from_folders(const std::string& fileName, const std::vector<std::string>& folders,
                            const std::string& destFolder)
{
    const fs::path dest = fs::path(destFolder) / fileName;
    for (const auto& folder : folders) {
        const fs::path candidate = fs::path(folder) / fileName;
        if (fs::exists(candidate) && fs::is_regular_file(candidate)) {
            boost::system::error_code ec;
            fs::copy_file(candidate, dest, fs::copy_options::none, ec);
            // The first folder that holds the file decides. If its copy fails, for instance
            // because the destination exists, later folders are not tried.
            return !ec;
        }
    }
    return false;
}

}  // namespace Orv
