#include "platform/registry/Registry.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace Orv::Platform {

namespace {

// Rows of the three trees' top keys.
constexpr std::int64_t kCurrentUserRow = 1;
constexpr std::int64_t kLocalMachineRow = 2;
constexpr std::int64_t kLocalMachine32Row = 3;
constexpr std::uint8_t kRootCurrentUser = 1;
constexpr std::uint8_t kRootLocalMachine = 2;

constexpr std::uint32_t kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_DELETE;
// How long one statement waits for another process's lock on an open store,
// and how long opening a store may wait in all: both well inside the 5 s a
// host gives a command, so that a store held by another process costs a
// command at most this and then the settings' defaults.
constexpr int kBusyTimeoutMs = 1000;
constexpr std::chrono::milliseconds kOpenBudget{1500};
// How often kept changes are tried again while the store stays locked.
constexpr std::chrono::milliseconds kKeptRetryInterval{100};
constexpr std::chrono::milliseconds kKeptRetryWhileFlushing{5};
constexpr int kLockRetryUs = 10000;
constexpr int kSchemaVersion = 1;

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  depth INTEGER NOT NULL,"
    "  UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, name));"
    "INSERT OR IGNORE INTO keys(id, parent, name, depth) VALUES"
    "  (1, 0, 'HKEY_CURRENT_USER', 0), (2, 0, 'HKEY_LOCAL_MACHINE', 0),"
    "  (3, 0, 'HKEY_LOCAL_MACHINE (32-bit view)', 0);";

// The lock wait of the process (SetRegistryLockWait) and, where set, of
// one thread (the keeper's, which never waits).
std::atomic<int> processLockWaitMs{kBusyTimeoutMs};
thread_local int threadLockWaitMs = -1;
std::atomic<bool> keepBusyChanges{false};

// Store files whose last change found them held by another process, with
// none made since: the callers that must not wait do not try them again.
std::mutex heldMutex;
std::set<std::string>& HeldStores() {
    static auto* paths = new std::set<std::string>();
    return *paths;
}
void NoteHeld(const std::string& path, bool held) {
    std::lock_guard<std::mutex> lock(heldMutex);
    if (held)
        HeldStores().insert(path);
    else if (!HeldStores().empty())
        HeldStores().erase(path);
}

int LockWaitMs() {
    return threadLockWaitMs >= 0 ? threadLockWaitMs : processLockWaitMs.load(std::memory_order_relaxed);
}

bool EnvFlag(const char* name) {
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return true;
    std::string partial;
    std::size_t pos = 0;
    while (pos <= folder.size()) {
        const std::size_t next = folder.find('/', pos);
        const std::size_t end = next == std::string::npos ? folder.size() : next;
        partial = folder.substr(0, end);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    return true;
}

// Splits a relative key path at '\', skipping empty names. False for a name
// that is too long or holds a NUL.
bool SplitKeyPath(std::string_view path, std::vector<std::string_view>& names) {
    names.clear();
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find('\\', pos);
        if (next == std::string_view::npos) next = path.size();
        const std::string_view name = path.substr(pos, next - pos);
        if (!name.empty()) {
            if (name.size() > kMaxKeyNameLength || name.find('\0') != std::string_view::npos) return false;
            names.push_back(name);
        }
        pos = next + 1;
    }
    return true;
}

bool ValidValueName(std::string_view name) {
    return name.size() <= kMaxValueNameLength && name.find('\0') == std::string_view::npos;
}

}  // namespace

namespace detail {

// One connection per store file and process, used under one mutex.
class RegistryStore {
public:
    static std::shared_ptr<RegistryStore> ForPath(const std::string& path, std::int32_t& error);

    ~RegistryStore() {
        // A connection inherited through fork() belongs to the parent: closing
        // it here could disturb the parent's locks and log, so it is left.
        if (db_ && pid_ == ::getpid()) sqlite3_close_v2(db_);
    }

    const std::string& Path() const { return path_; }
    bool ReadOnly() const { return readOnly_; }
    bool Usable() const { return pid_ == ::getpid(); }
    sqlite3* Db() { return db_; }
    // The store's mutex, with the connection set to wait for another
    // process's lock as long as the calling thread may.
    std::unique_lock<std::mutex> Lock() {
        std::unique_lock<std::mutex> lock(mutex_);
        const int wait = LockWaitMs();
        if (wait != appliedWaitMs_) {
            sqlite3_busy_timeout(db_, wait);
            appliedWaitMs_ = wait;
        }
        return lock;
    }

    // Runs body inside BEGIN IMMEDIATE ... COMMIT; rolls back when it does not
    // give ERROR_SUCCESS. ERROR_BUSY when another process held the store
    // past the lock wait; a store that refuses the change otherwise (a file
    // that cannot be written, damaged pages) is said once.
    template <class Body>
    std::int32_t Write(Body&& body) {
        if (readOnly_) return ERROR_ACCESS_DENIED;
        if (!Exec("BEGIN IMMEDIATE")) return Failed();
        std::int32_t rc = ERROR_REGISTRY_IO_FAILED;
        try {
            rc = body();
        } catch (...) {
            Exec("ROLLBACK");
            throw;
        }
        if (rc == ERROR_SUCCESS) {
            if (Exec("COMMIT")) {
                NoteHeld(path_, false);
                return ERROR_SUCCESS;
            }
            rc = ERROR_REGISTRY_IO_FAILED;
        }
        if (rc == ERROR_REGISTRY_IO_FAILED) rc = Failed();
        Exec("ROLLBACK");
        return rc;
    }

    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    RegistryStore() = default;
    // False with the reason in `why` when the file cannot serve as a store.
    bool Open(const std::string& path, bool readOnly, std::string& why);
    // The open store's wait for another process's lock, per statement.
    bool Ready() {
        appliedWaitMs_ = LockWaitMs();
        sqlite3_busy_timeout(db_, appliedWaitMs_);
        opened_ = true;
        return true;
    }
    // The result of a change that SQLite refused: busy, or a refusal (said).
    std::int32_t Failed();

    sqlite3* db_ = nullptr;
    int appliedWaitMs_ = -1;
    bool opened_ = false;  // refusals are said from here on (opening says its own)
    std::string path_;
    bool readOnly_ = false;
    pid_t pid_ = 0;
    std::mutex mutex_;
};

namespace {

// A prepared statement bound by position (1-based).
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return ok_; }
    Statement& Bind(int index, std::int64_t value) {
        ok_ = ok_ && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
        return *this;
    }
    Statement& Bind(int index, std::string_view text) {
        ok_ = ok_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
                         SQLITE_OK;
        return *this;
    }
    Statement& BindBlob(int index, const void* data, std::uint32_t size) {
        static const char empty = 0;
        ok_ = ok_ && sqlite3_bind_blob(stmt_, index, size ? data : &empty, static_cast<int>(size), SQLITE_TRANSIENT) ==
                         SQLITE_OK;
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    const void* Blob(int column) const { return sqlite3_column_blob(stmt_, column); }
    std::uint32_t Bytes(int column) const { return static_cast<std::uint32_t>(sqlite3_column_bytes(stmt_, column)); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

std::mutex& CacheMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::weak_ptr<RegistryStore>>& Cache() {
    static auto* cache = new std::map<std::string, std::weak_ptr<RegistryStore>>();
    return *cache;
}

// What a store file was when it failed: a changed or replaced file is tried again.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentifyFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, st.st_size,
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Under CacheMutex.
std::map<std::string, FileIdentity>& Failures() {
    static auto* failures = new std::map<std::string, FileIdentity>();
    return *failures;
}

std::vector<std::string>& FailureTexts() {
    static auto* texts = new std::vector<std::string>();
    return *texts;
}

// Said at once on stderr (no logger may exist yet) and kept for the logger.
void RecordFailure(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
    FailureTexts().push_back(text);
}

// Stores that refused a change, said once each (under CacheMutex).
std::set<std::string>& RefusingStores() {
    static auto* paths = new std::set<std::string>();
    return *paths;
}

// 1 when the key row exists, 0 when not, -1 on a database error.
int KeyExists(sqlite3* db, std::int64_t id) {
    Statement st(db, "SELECT 1 FROM keys WHERE id = ?");
    const int rc = st.Bind(1, id).Step();
    return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
}

// The child row of parent named name: its id, 0 when missing, -1 on error.
std::int64_t FindChild(sqlite3* db, std::int64_t parent, std::string_view name) {
    Statement st(db, "SELECT id FROM keys WHERE parent = ? AND name = ?");
    const int rc = st.Bind(1, parent).Bind(2, name).Step();
    return rc == SQLITE_ROW ? st.Int(0) : rc == SQLITE_DONE ? 0 : -1;
}

std::int32_t MissingKeyError(sqlite3* db, std::int64_t id) {
    const int exists = KeyExists(db, id);
    return exists < 0 ? ERROR_REGISTRY_IO_FAILED : exists == 0 ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

}  // namespace

std::int32_t RegistryStore::Failed() {
    const int code = sqlite3_errcode(db_);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        NoteHeld(path_, true);
        return ERROR_BUSY;
    }
    if (opened_ && code != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(db_);
        std::lock_guard<std::mutex> lock(CacheMutex());
        if (RefusingStores().insert(path_).second)
            RecordFailure("registry \"" + path_ + "\" refuses changes (" + reason + "); they are not kept");
    }
    return ERROR_REGISTRY_IO_FAILED;
}

bool RegistryStore::Open(const std::string& path, bool readOnly, std::string& why) {
    path_ = path;
    readOnly_ = readOnly;
    pid_ = ::getpid();
    const auto fail = [&](const char* what) {
        const int code = db_ ? sqlite3_errcode(db_) : SQLITE_NOMEM;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            why = "stays locked by another process";
        else
            why = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        return false;
    };
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) return fail("cannot be opened");
    // Every wait for another process's lock while opening comes out of one budget.
    const auto deadline =
        std::chrono::steady_clock::now() + std::min(kOpenBudget, std::chrono::milliseconds(LockWaitMs()));
    const auto waitLeft = [&] {
        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        sqlite3_busy_timeout(db_, static_cast<int>(std::max<milliseconds::rep>(left.count(), 0)));
        return left.count() > 0;
    };
    waitLeft();
    if (readOnly) return (Exec("SELECT 1 FROM keys LIMIT 1") && Ready()) || fail("cannot be read");

    // Setting up a new file races with other processes doing the same: the
    // busy handler waits for them; the schema statements are idempotent.
    // In WAL mode NORMAL synchronisation keeps every committed change across a
    // crash of the process; only a power loss can take the newest ones.
    // Only a busy or locked database can clear by itself; any other failure
    // (not a database, damaged, unreadable) is final at the first try.
    bool wal = false;
    while (!wal) {
        Statement mode(db_, "PRAGMA journal_mode=WAL");
        const int step = mode.Step();
        wal = step == SQLITE_ROW && mode.Text(0) == "wal";
        if (wal) break;
        const int code = step == SQLITE_ROW ? SQLITE_BUSY : sqlite3_errcode(db_);
        if (code != SQLITE_BUSY && code != SQLITE_LOCKED) return fail("cannot be used as a store");
        if (!waitLeft()) break;
        ::usleep(kLockRetryUs);
    }
    if (!wal) {
        why = "stays locked by another process";
        return false;
    }
    if (!Exec("PRAGMA synchronous=NORMAL")) return fail("cannot be set up");
    {
        // A truncated or damaged file can pass the steps above: its pages are
        // checked once here rather than failing key by key later.
        Statement check(db_, "PRAGMA quick_check(1)");
        const int step = check.Step();
        if (step != SQLITE_ROW) return fail("is damaged");
        if (check.Text(0) != "ok") {
            why = "is damaged: " + check.Text(0);
            return false;
        }
    }
    {
        // Finalised before the write below: a statement left open would hold
        // a read snapshot that the write could not upgrade.
        Statement version(db_, "PRAGMA user_version");
        if (version.Step() == SQLITE_ROW && version.Int(0) == kSchemaVersion) return Ready();
    }
    const std::int32_t rc = Write([&] {
        if (!Exec(kSchema)) return ERROR_REGISTRY_IO_FAILED;
        const std::string pragma = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
        return Exec(pragma.c_str()) ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
    });
    return (rc == ERROR_SUCCESS && Ready()) || fail("cannot be written");
}

std::shared_ptr<RegistryStore> RegistryStore::ForPath(const std::string& path, std::int32_t& error) {
    const bool readOnly = EnvFlag("ORV_REGISTRY_READONLY");
    std::lock_guard<std::mutex> lock(CacheMutex());
    const std::string cacheKey = path + (readOnly ? "\n(ro)" : "");
    auto& cache = Cache();
    if (auto it = cache.find(cacheKey); it != cache.end()) {
        if (auto store = it->second.lock(); store && store->Usable()) return store;
    }
    // A file that failed is not tried again while it stays as it was: every
    // later key open would pay for the same failure.
    auto& failures = Failures();
    if (const auto failed = failures.find(cacheKey);
        failed != failures.end() && failed->second == IdentifyFile(path)) {
        error = ERROR_REGISTRY_IO_FAILED;
        return nullptr;
    }
    std::string why;
    std::shared_ptr<RegistryStore> store;
    const std::size_t slash = path.rfind('/');
    if (!readOnly && slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) {
        why = std::string("its folder cannot be made: ") + std::strerror(errno);
    } else {
        store.reset(new RegistryStore());
        if (!store->Open(path, readOnly, why)) store.reset();
    }
    if (!store) {
        // Not tried again while the file stays as it was, a store that another
        // process held too long included: every later key open would wait
        // out the same lock. A commit of that process changes the file.
        failures[cacheKey] = IdentifyFile(path);
        RecordFailure("registry \"" + path + "\" " + why + "; settings keep their defaults");
        error = ERROR_REGISTRY_IO_FAILED;
        return nullptr;
    }
    failures.erase(cacheKey);
    cache[cacheKey] = store;
    return store;
}

// Changes that found the store locked, made in the order kept by a thread of
// their own that never waits for a lock (so that it never holds a store's
// mutex while another thread wants it), every kKeptRetryInterval.
class ChangeKeeper {
public:
    struct Change {
        std::shared_ptr<RegistryStore> store;
        std::int64_t startRow = 0;  // the row the sub-key path starts at
        std::uint8_t root = 0;
        std::string subKey;
        std::uint32_t rights = 0;
        std::string name;
        std::uint32_t type = 0;
        std::vector<unsigned char> data;
        std::uint64_t sequence = 0;
    };

    static ChangeKeeper& Instance() {
        static auto* keeper = new ChangeKeeper();  // the thread may outlive static destruction
        return *keeper;
    }

    bool HasChangesFor(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::any_of(changes_.begin(), changes_.end(),
                           [&path](const Change& c) { return c.store->Path() == path; });
    }

    std::size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return changes_.size();
    }

    void Keep(Change change) {
        std::lock_guard<std::mutex> lock(mutex_);
        change.sequence = ++sequence_;
        changes_.push_back(std::move(change));
        if (!running_ || threadPid_ != ::getpid()) {
            running_ = true;
            threadPid_ = ::getpid();
            std::thread([this] { Work(); }).detach();
        }
        wake_.notify_all();
    }

    std::size_t Flush(std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++flushing_;
        wake_.notify_all();
        done_.wait_for(lock, wait, [&] { return changes_.empty(); });
        --flushing_;
        const std::size_t dropped = changes_.size();
        if (dropped == 0) return 0;
        // Those not made go (one being tried at this moment may still be made).
        std::map<std::string, std::string> names;  // per store: the names dropped
        for (const Change& c : changes_) {
            std::string& list = names[c.store->Path()];
            list += (list.empty() ? "\"" : ", \"") + c.subKey + "\\" + c.name + "\"";
        }
        changes_.clear();
        wake_.notify_all();
        // The keeper lets go of its last try (it never waits for a lock)
        // before the caller goes on, perhaps to the end of the process.
        done_.wait_for(lock, kKeptRetryInterval, [&] { return !running_; });
        lock.unlock();
        std::lock_guard<std::mutex> cacheLock(CacheMutex());
        for (const auto& [path, list] : names)
            RecordFailure("registry \"" + path + "\" stayed locked by another process; changes not made: " + list);
        return dropped;
    }

private:
    ChangeKeeper() = default;

    // Makes the first change; ERROR_BUSY while the store stays locked.
    static std::int32_t Make(const Change& c);

    void Work() {
        threadLockWaitMs = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!changes_.empty()) {
            const Change change = changes_.front();
            lock.unlock();
            const std::int32_t rc = Make(change);
            lock.lock();
            if (rc != ERROR_BUSY) {
                // Made, or refused for good (the store said why): either way done.
                // (A flush may have dropped it meanwhile.)
                if (!changes_.empty() && changes_.front().sequence == change.sequence) changes_.pop_front();
                if (changes_.empty()) done_.notify_all();
                continue;
            }
            wake_.wait_for(lock, flushing_ ? kKeptRetryWhileFlushing : kKeptRetryInterval);
        }
        running_ = false;
        done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Change> changes_;
    bool running_ = false;
    pid_t threadPid_ = 0;
    int flushing_ = 0;
    std::uint64_t sequence_ = 0;
};

std::int32_t ChangeKeeper::Make(const Change& c) {
    RegistryKey base;
    base.store_ = c.store;
    base.id_ = c.startRow;
    base.rights_ = KEY_ALL_ACCESS;
    base.root_ = c.root;
    RegistryKey key;
    std::int32_t rc = base.CreateKey(c.subKey, c.rights, key);
    if (rc == ERROR_SUCCESS)
        rc = key.SetValue(c.name, c.type, c.data.data(), static_cast<std::uint32_t>(c.data.size()));
    return rc;
}

}  // namespace detail

using detail::FindChild;
using detail::MissingKeyError;
using detail::RegistryStore;
using detail::Statement;

std::vector<std::string> RegistryStoreFailures() {
    std::lock_guard<std::mutex> lock(detail::CacheMutex());
    return detail::FailureTexts();
}

void SetRegistryLockWait(std::chrono::milliseconds wait) {
    processLockWaitMs.store(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, 3600000)),
                            std::memory_order_relaxed);
}

void KeepBusyRegistryChanges(std::chrono::milliseconds lockWait) {
    SetRegistryLockWait(lockWait);
    keepBusyChanges.store(true, std::memory_order_relaxed);
}

bool RegistryKeepsBusyChanges() { return keepBusyChanges.load(std::memory_order_relaxed); }

bool RegistryStoreHeld(const std::string& path) {
    std::lock_guard<std::mutex> lock(heldMutex);
    return HeldStores().count(path) != 0;
}

std::size_t KeptRegistryChanges() { return detail::ChangeKeeper::Instance().Count(); }

std::size_t FlushKeptRegistryChanges(std::chrono::milliseconds wait) {
    return detail::ChangeKeeper::Instance().Flush(wait);
}

std::string RegistryStorePath() {
    if (const char* path = std::getenv("ORV_REGISTRY_PATH"); path && *path) return path;
    std::string folder;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        folder = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = std::string(home) + "/.config";
    } else {
        folder = ".config";
    }
    return folder + "/ORV/registry.sqlite3";
}

RegistryKey RegistryKey::CurrentUser() {
    RegistryKey key;
    key.root_ = kRootCurrentUser;
    key.rights_ = KEY_ALL_ACCESS;
    return key;
}

RegistryKey RegistryKey::LocalMachine() {
    RegistryKey key;
    key.root_ = kRootLocalMachine;
    key.rights_ = KEY_ALL_ACCESS;
    return key;
}

bool RegistryKey::IsSameKey(const RegistryKey& other) const noexcept {
    if (!IsOpen() || !other.IsOpen()) return false;
    if (IsRoot() || other.IsRoot()) return IsRoot() && other.IsRoot() && root_ == other.root_;
    return id_ == other.id_ && (store_ == other.store_ || store_->Path() == other.store_->Path());
}

void RegistryKey::Close() noexcept {
    store_.reset();
    id_ = 0;
    rights_ = 0;
    root_ = 0;
}

std::string RegistryKey::StorePath() const {
    if (store_) return store_->Path();
    return IsOpen() ? RegistryStorePath() : std::string();
}

std::int32_t RegistryKey::Resolve(std::shared_ptr<RegistryStore>& store, std::int64_t& id) const {
    if (!IsOpen()) return ERROR_INVALID_HANDLE;
    if (store_) {
        if (!store_->Usable()) return ERROR_INVALID_HANDLE;
        store = store_;
        id = id_;
        return ERROR_SUCCESS;
    }
    std::int32_t error = ERROR_SUCCESS;
    store = RegistryStore::ForPath(RegistryStorePath(), error);
    if (!store) return error;
    id = root_ == kRootCurrentUser ? kCurrentUserRow : kLocalMachineRow;
    return ERROR_SUCCESS;
}

namespace {

// The row that a path opened from this handle starts at: the 32-bit view of
// the local machine applies only when opening from its root.
std::int64_t StartRow(bool fromRoot, std::uint8_t root, std::int64_t id, std::uint32_t rights) {
    if (fromRoot && root == kRootLocalMachine && (rights & KEY_WOW64_32KEY)) return kLocalMachine32Row;
    return id;
}

}  // namespace

std::int32_t RegistryKey::OpenKey(std::string_view subKey, std::uint32_t rights, RegistryKey& out) const {
    std::shared_ptr<RegistryStore> store;
    std::int64_t id = 0;
    if (const std::int32_t rc = Resolve(store, id); rc != ERROR_SUCCESS) return rc;
    std::vector<std::string_view> names;
    if (!SplitKeyPath(subKey, names)) return ERROR_INVALID_PARAMETER;
    if (store->ReadOnly() && (rights & kWriteRights)) return ERROR_ACCESS_DENIED;

    auto lock = store->Lock();
    sqlite3* db = store->Db();
    std::int64_t row = StartRow(IsRoot(), root_, id, rights);
    if (!IsRoot()) {
        if (const std::int32_t rc = MissingKeyError(db, row); rc != ERROR_SUCCESS) return rc;
    }
    for (const std::string_view name : names) {
        row = FindChild(db, row, name);
        if (row < 0) return ERROR_REGISTRY_IO_FAILED;
        if (row == 0) return ERROR_FILE_NOT_FOUND;
    }
    RegistryKey key;
    key.store_ = store;
    key.id_ = row;
    key.rights_ = rights;
    key.root_ = root_;
    out = std::move(key);
    return ERROR_SUCCESS;
}

std::int32_t RegistryKey::CreateKey(std::string_view subKey, std::uint32_t rights, RegistryKey& out,
                                    bool* created) const {
    if (created) *created = false;
    std::shared_ptr<RegistryStore> store;
    std::int64_t id = 0;
    if (const std::int32_t rc = Resolve(store, id); rc != ERROR_SUCCESS) return rc;
    std::vector<std::string_view> names;
    if (!SplitKeyPath(subKey, names)) return ERROR_INVALID_PARAMETER;
    // Most calls find the key there already: no write transaction for them.
    if (const std::int32_t rc = OpenKey(subKey, rights, out); rc != ERROR_FILE_NOT_FOUND) return rc;
    if (!(rights_ & KEY_CREATE_SUB_KEY) || store->ReadOnly()) return ERROR_ACCESS_DENIED;

    auto lock = store->Lock();
    sqlite3* db = store->Db();
    std::int64_t row = StartRow(IsRoot(), root_, id, rights);
    bool made = false;
    const std::int32_t rc = store->Write([&]() -> std::int32_t {
        if (!IsRoot()) {
            if (const std::int32_t missing = MissingKeyError(db, row); missing != ERROR_SUCCESS) return missing;
        }
        for (const std::string_view name : names) {
            std::int64_t child = FindChild(db, row, name);
            if (child < 0) return ERROR_REGISTRY_IO_FAILED;
            made = child == 0;
            if (made) {
                Statement insert(db,
                                 "INSERT INTO keys(parent, name, depth) "
                                 "SELECT ?1, ?2, depth + 1 FROM keys WHERE id = ?1 AND depth < ?3");
                insert.Bind(1, row).Bind(2, name).Bind(3, static_cast<std::int64_t>(kMaxKeyDepth));
                if (insert.Step() != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
                if (sqlite3_changes(db) == 0) return ERROR_INVALID_PARAMETER;  // too deep
                child = sqlite3_last_insert_rowid(db);
            }
            row = child;
        }
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    if (created) *created = made;
    RegistryKey key;
    key.store_ = store;
    key.id_ = row;
    key.rights_ = rights;
    key.root_ = root_;
    out = std::move(key);
    return ERROR_SUCCESS;
}

std::int32_t RegistryKey::DeleteKey(std::string_view subKey) const {
    RegistryKey target;
    if (const std::int32_t rc = OpenKey(subKey, KEY_DELETE, target); rc != ERROR_SUCCESS) return rc;
    if (target.id_ == kCurrentUserRow || target.id_ == kLocalMachineRow || target.id_ == kLocalMachine32Row)
        return ERROR_ACCESS_DENIED;
    RegistryStore& store = *target.store_;
    auto lock = store.Lock();
    sqlite3* db = store.Db();
    return store.Write([&]() -> std::int32_t {
        if (const std::int32_t missing = MissingKeyError(db, target.id_); missing != ERROR_SUCCESS)
            return missing == ERROR_KEY_DELETED ? ERROR_FILE_NOT_FOUND : missing;
        Statement children(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
        const int step = children.Bind(1, target.id_).Step();
        if (step == SQLITE_ROW) return ERROR_ACCESS_DENIED;
        if (step != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
        Statement values(db, "DELETE FROM vals WHERE key = ?");
        Statement key(db, "DELETE FROM keys WHERE id = ?");
        if (values.Bind(1, target.id_).Step() != SQLITE_DONE || key.Bind(1, target.id_).Step() != SQLITE_DONE)
            return ERROR_REGISTRY_IO_FAILED;
        return ERROR_SUCCESS;
    });
}

std::int32_t RegistryKey::QueryValue(std::string_view name, std::uint32_t* type, void* data,
                                     std::uint32_t* size) const {
    std::shared_ptr<RegistryStore> store;
    std::int64_t id = 0;
    if (const std::int32_t rc = Resolve(store, id); rc != ERROR_SUCCESS) return rc;
    if (!(rights_ & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (!ValidValueName(name)) return ERROR_INVALID_PARAMETER;
    if (data && !size) return ERROR_INVALID_PARAMETER;

    auto lock = store->Lock();
    sqlite3* db = store->Db();
    Statement st(db, "SELECT type, data FROM vals WHERE key = ? AND name = ?");
    const int step = st.Bind(1, id).Bind(2, name).Step();
    if (step == SQLITE_DONE) {
        const std::int32_t missing = MissingKeyError(db, id);
        return missing == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : missing;
    }
    if (step != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
    const std::uint32_t bytes = st.Bytes(1);
    if (type) *type = static_cast<std::uint32_t>(st.Int(0));
    std::int32_t rc = ERROR_SUCCESS;
    if (data) {
        if (*size < bytes) {
            rc = ERROR_MORE_DATA;
        } else if (bytes) {
            std::memcpy(data, st.Blob(1), bytes);
        }
    }
    if (size) *size = bytes;
    return rc;
}

std::int32_t RegistryKey::SetValue(std::string_view name, std::uint32_t type, const void* data,
                                   std::uint32_t size) const {
    std::shared_ptr<RegistryStore> store;
    std::int64_t id = 0;
    if (const std::int32_t rc = Resolve(store, id); rc != ERROR_SUCCESS) return rc;
    if (!(rights_ & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!ValidValueName(name) || (size && !data)) return ERROR_INVALID_PARAMETER;

    auto lock = store->Lock();
    sqlite3* db = store->Db();
    return store->Write([&]() -> std::int32_t {
        if (const std::int32_t missing = MissingKeyError(db, id); missing != ERROR_SUCCESS) return missing;
        // An upsert keeps the value's row, and so its place in the enumeration.
        Statement st(db,
                     "INSERT INTO vals(key, name, type, data) VALUES (?, ?, ?, ?) "
                     "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
        st.Bind(1, id).Bind(2, name).Bind(3, static_cast<std::int64_t>(type)).BindBlob(4, data, size);
        return st.Step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
    });
}

std::int32_t RegistryKey::SetValueWhenFree(std::string_view subKey, std::uint32_t rights, std::string_view name,
                                           std::uint32_t type, const void* data, std::uint32_t size,
                                           bool* kept) const {
    if (kept) *kept = false;
    std::shared_ptr<RegistryStore> store;
    std::int64_t id = 0;
    if (const std::int32_t rc = Resolve(store, id); rc != ERROR_SUCCESS) return rc;
    std::vector<std::string_view> names;
    if (!SplitKeyPath(subKey, names) || !ValidValueName(name) || (size && !data)) return ERROR_INVALID_PARAMETER;
    if (store->ReadOnly()) return ERROR_ACCESS_DENIED;
    auto& keeper = detail::ChangeKeeper::Instance();
    const bool keeping = RegistryKeepsBusyChanges();
    // After a kept change the later ones wait their turn behind it; a store
    // just found held is left to the keeper to try.
    std::int32_t rc = ERROR_BUSY;
    if (!keeping || !(RegistryStoreHeld(store->Path()) || keeper.HasChangesFor(store->Path()))) {
        RegistryKey key;
        rc = CreateKey(subKey, rights | KEY_SET_VALUE, key);
        if (rc == ERROR_SUCCESS) rc = key.SetValue(name, type, data, size);
    }
    if (rc != ERROR_BUSY || !keeping) return rc;
    detail::ChangeKeeper::Change change;
    change.store = store;
    change.startRow = StartRow(IsRoot(), root_, id, rights);
    change.root = root_;
    change.subKey.assign(subKey);
    change.rights = (rights | KEY_SET_VALUE) & ~static_cast<std::uint32_t>(KEY_WOW64_32KEY);
    change.name.assign(name);
    change.type = type;
    if (size) change.data.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
    keeper.Keep(std::move(change));
    if (kept) *kept = true;
    return ERROR_SUCCESS;
}

std::int32_t RegistryKey::DeleteValue(std::string_view name) const {
    std::shared_ptr<RegistryStore> store;
    std::int64_t id = 0;
    if (const std::int32_t rc = Resolve(store, id); rc != ERROR_SUCCESS) return rc;
    if (!(rights_ & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!ValidValueName(name)) return ERROR_INVALID_PARAMETER;

    auto lock = store->Lock();
    sqlite3* db = store->Db();
    return store->Write([&]() -> std::int32_t {
        if (const std::int32_t missing = MissingKeyError(db, id); missing != ERROR_SUCCESS) return missing;
        Statement st(db, "DELETE FROM vals WHERE key = ? AND name = ?");
        if (st.Bind(1, id).Bind(2, name).Step() != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
        return sqlite3_changes(db) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

std::int32_t RegistryKey::EnumKey(std::uint32_t index, std::string& name, std::size_t nameCapacity) const {
    std::shared_ptr<RegistryStore> store;
    std::int64_t id = 0;
    if (const std::int32_t rc = Resolve(store, id); rc != ERROR_SUCCESS) return rc;
    if (!(rights_ & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;

    auto lock = store->Lock();
    sqlite3* db = store->Db();
    Statement st(db, "SELECT name FROM keys WHERE parent = ? ORDER BY name LIMIT 1 OFFSET ?");
    const int step = st.Bind(1, id).Bind(2, static_cast<std::int64_t>(index)).Step();
    if (step == SQLITE_DONE) {
        const std::int32_t missing = MissingKeyError(db, id);
        return missing == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : missing;
    }
    if (step != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
    std::string found = st.Text(0);
    if (found.size() + 1 > nameCapacity) return ERROR_MORE_DATA;
    name = std::move(found);
    return ERROR_SUCCESS;
}

std::int32_t RegistryKey::EnumValue(std::uint32_t index, std::string& name, std::size_t nameCapacity,
                                    std::uint32_t* type, void* data, std::uint32_t* size) const {
    std::shared_ptr<RegistryStore> store;
    std::int64_t id = 0;
    if (const std::int32_t rc = Resolve(store, id); rc != ERROR_SUCCESS) return rc;
    if (!(rights_ & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (data && !size) return ERROR_INVALID_PARAMETER;

    auto lock = store->Lock();
    sqlite3* db = store->Db();
    Statement st(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
    const int step = st.Bind(1, id).Bind(2, static_cast<std::int64_t>(index)).Step();
    if (step == SQLITE_DONE) {
        const std::int32_t missing = MissingKeyError(db, id);
        return missing == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : missing;
    }
    if (step != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
    std::string found = st.Text(0);
    const std::uint32_t bytes = st.Bytes(2);
    const bool nameFits = found.size() + 1 <= nameCapacity;
    const bool dataFits = !data || *size >= bytes;
    if (size) *size = bytes;
    if (!nameFits || !dataFits) return ERROR_MORE_DATA;
    name = std::move(found);
    if (type) *type = static_cast<std::uint32_t>(st.Int(1));
    if (data && bytes) std::memcpy(data, st.Blob(2), bytes);
    return ERROR_SUCCESS;
}

}  // namespace Orv::Platform
