// The layer of the EPSG reader that talks to SQLite: the connection, error
// texts, text columns and SQL scripts.

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <string_view>

#include "geo2/epsg/EpsgDatabase.h"

namespace Orv::geo2 {

// The position in the array is the result code, so 5 gives SQLITE_BUSY, and an entry inserted in
// the middle would misname all later ones. 1000 is not a SQLite code but the one apply_sql_script
// uses for file errors. Extended codes such as 266 fall to the default.
std::string sqlite_result_name(int code) {
    static constexpr std::array<const char*, 26> names{
        "SQLITE_OK",       "SQLITE_ERROR",  "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",  "SQLITE_BUSY",
        "SQLITE_LOCKED",   "SQLITE_NOMEM",  "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR", "SQLITE_CORRUPT",
        "SQLITE_NOTFOUND", "SQLITE_FULL",   "SQLITE_CANTOPEN", "SQLITE_PROTOCOL", "SQLITE_EMPTY",  "SQLITE_SCHEMA",
        "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT", "SQLITE_MISMATCH", "SQLITE_MISUSE", "SQLITE_NOLFS", "SQLITE_AUTH",
        "SQLITE_FORMAT",   "SQLITE_RANGE"};
    if (code >= 0 && code < static_cast<int>(names.size())) return names[static_cast<std::size_t>(code)];
    switch (code) {
        case 100: return "SQLITE_ROW";
        case 101: return "SQLITE_DONE";
        case 1000: return "FILE_ERROR";
        default: return "UNKNOWN_ERROR";
    }
}

std::string column_string(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr) return std::string();
    // The byte count is asked for after the text, so it refers to the UTF-8 form just produced,
    // and text with embedded zero bytes is kept whole.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

std::string format_g(double value) {
    // Not printf: "%g" follows the global C locale's decimal point.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

bool text_contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Shortens each run of c to one character and leaves other repeats alone: with a space, "a  bb"
// becomes "a bb". A run at the start also keeps one.
void collapse_char_runs(std::string& text, char c) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == c && !out.empty() && out.back() == c) continue;
        out.push_back(ch);
    }
    text.swap(out);
}

// Opening twice is harmless: the second call finds db set. set_error locks mutex_ again while it
// is held here, so the mutex has to be a recursive one.
bool epsg_database::open() {
    guard hold(mutex_);
    if (db != nullptr) return true;
    if (dataset_path.empty()) return false;
    const int result = sqlite3_open_v2(dataset_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (result == SQLITE_OK) return true;
    set_error(result, nullptr, std::string());
    // SQLite usually hands back a connection even when opening fails, and it must still be closed.
    if (db != nullptr) sqlite3_close_v2(db);
    db = nullptr;
    return false;
}

void epsg_database::close() {
    guard hold(mutex_);
    // Statements go before their connection; sqlite3_close_v2 would otherwise keep it alive until
    // the last one is finalized.
    finalize_cached_statements();
    if (db != nullptr) sqlite3_close_v2(db);
    db = nullptr;
    // A rebuilt or reopened dataset is read anew.
    usages = usage_cache{};
}

bool epsg_database::is_open() const {
    guard hold(mutex_);
    return db != nullptr;
}

// The lock covers only the reading of the pointer. The connection stays owned by this object and
// ends with close().
sqlite3* epsg_database::handle() const {
    guard hold(mutex_);
    return db;
}

std::string epsg_database::last_error_text() const {
    guard hold(mutex_);
    return last_error;
}

// Takes ownership of message, which must come from SQLite's allocator or be null. Each call
// replaces the previous text.
void epsg_database::set_error(int code, char* message, const std::string& context) {
    guard hold(mutex_);
    last_error = sqlite_result_name(code);
    if (message != nullptr) {
        last_error += " : ";
        last_error += message;
        sqlite3_free(message);
    }
    if (!context.empty()) last_error += " : " + context;
}

// Returns 0 on success, 1 when the file cannot be read, and otherwise SQLite's result code.
int epsg_database::apply_sql_script(sqlite3* connection, const std::string& path) {
    guard hold(mutex_);
    std::string script;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            set_error(1000, nullptr, std::string());
            return 1;
        }
        script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            set_error(1000, nullptr, std::string());
            return 1;
        }
    }
    // Only the byte-order mark goes; a statement on its line still runs.
    static constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (script.compare(0, bom.size(), bom) == 0) script.erase(0, bom.size());
    static constexpr std::string_view old_name = "Colombia - region";
    static constexpr std::string_view new_name = "Colombia region";
    // The search resumes behind the inserted text, so a replacement is not scanned again.
    for (std::size_t at = script.find(old_name); at != std::string::npos;
         at = script.find(old_name, at + new_name.size())) {
        script.replace(at, old_name.size(), new_name);
    }

    // A failing script leaves nothing behind: half a dataset would load as if
    // whole.
    char* message = nullptr;
    int result = sqlite3_exec(connection, "BEGIN TRANSACTION;", nullptr, nullptr, &message);
    if (result == SQLITE_OK) {
        result = sqlite3_exec(connection, script.c_str(), nullptr, nullptr, &message);
        if (result == SQLITE_OK) {
            char* commit_message = nullptr;
            result = sqlite3_exec(connection, "COMMIT;", nullptr, nullptr, &commit_message);
            message = commit_message;
        }
        // Some errors make SQLite roll back by itself; autocommit is then on again and a ROLLBACK
        // would fail. Its own result is ignored so that the first error is the one reported.
        if (result != SQLITE_OK && sqlite3_get_autocommit(connection) == 0) {
            sqlite3_exec(connection, "ROLLBACK;", nullptr, nullptr, nullptr);
        }
    }
    if (result != SQLITE_OK) {
        set_error(result, message, std::string());
    } else if (message != nullptr) {
        sqlite3_free(message);
    }
    return result;
}

// Uses db without locking, so the caller has to hold the connection steady. On failure it returns
// null and leaves the reason in last_error.
sqlite3_stmt* epsg_database::prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (result != SQLITE_OK) {
        set_error(result, nullptr, std::string());
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

// Statements are keyed by their SQL text and belong to the cache, so callers must not finalize
// them. A reused one still has its earlier bindings and position until it is reset. A failed
// prepare is not stored, and the next call tries again.
sqlite3_stmt* epsg_database::cached_statement(const char* sql) {
    const auto found = statement_cache.find(sql);
    if (found != statement_cache.end()) return found->second;
    sqlite3_stmt* statement = prepare(sql);
    if (statement != nullptr) statement_cache.emplace(sql, statement);
    return statement;
}

// Clearing the map afterwards matters: a pointer left in it would be handed out again by
// cached_statement.
void epsg_database::finalize_cached_statements() {
    for (auto& [sql, statement] : statement_cache) sqlite3_finalize(statement);
    statement_cache.clear();
}

}  // namespace Orv::geo2
