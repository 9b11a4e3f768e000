#pragma once
// Stand-in for the system registry: a hierarchical store of keys holding named,
// typed values, kept in one SQLite database file per user.
//
//   RegistryKey key;
//   if (RegistryKey::CurrentUser().CreateKey("Software\\ORV\\KAVEX\\8.0", KEY_READ | KEY_WRITE, key) == ERROR_SUCCESS)
//       key.SetValue("Log level", REG_DWORD, &level, 4);
//   std::uint32_t type = 0, size = sizeof value;
//   key.QueryValue("Log level", &type, &value, &size);   // ERROR_MORE_DATA when it does not fit
//
// Location: the file named by the environment variable ORV_REGISTRY_PATH, else
// $XDG_CONFIG_HOME/ORV/registry.sqlite3, else ~/.config/ORV/registry.sqlite3
// (the folder is created). The variable is read whenever a key is opened from
// a root, so a test that points it at a file of its own gets a store of its
// own. With ORV_REGISTRY_READONLY set to anything but "" or "0" the store is
// opened read-only, as for a user without the right to change it: opening a
// key with write, create or delete rights then fails with ERROR_ACCESS_DENIED.
//
// Roots: RegistryKey::CurrentUser() and RegistryKey::LocalMachine(), both in
// the same file. KEY_WOW64_32KEY in the rights of a key opened from the local
// machine root selects its 32-bit view, a tree of its own; the current user's
// tree is one for both views, and keys opened from a key keep that key's view.
//
// Names: key paths are relative, with '\' between names; empty names (a
// doubled or trailing '\') are skipped; an empty path names the key itself.
// A key name has at most 255 bytes, a value name at most 16383; neither may
// hold a NUL. Keys nest at most 512 levels below a root (creating a deeper
// one gives ERROR_INVALID_PARAMETER), which also ends a runaway tree copy. Names compare without regard to ASCII case and keep the case
// they were created with. Sub-keys enumerate in case-insensitive name order,
// values in the order they were first written.
//
// Results are Windows error numbers (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND ...);
// a database that cannot be opened or written gives ERROR_REGISTRY_IO_FAILED;
// a change that found the store locked by another process past the lock
// wait gives ERROR_BUSY. An open store that refuses a change otherwise (a
// file that cannot be written, damaged pages) says why once per store file,
// on stderr and in RegistryStoreFailures().
// A store file that is no usable database (not SQLite, truncated, damaged, or
// a location that cannot be written) fails at the first try: the reason goes
// to stderr once and to RegistryStoreFailures(), and while the file stays as
// it was every later open from a root fails at once with
// ERROR_REGISTRY_IO_FAILED. Only a busy or locked database is waited for
// (and, still held after the wait, tried again at the next open).
// Rights are checked per handle as the system does: querying and enumerating
// values needs KEY_QUERY_VALUE, enumerating sub-keys KEY_ENUMERATE_SUB_KEYS,
// setting and deleting values KEY_SET_VALUE, creating sub-keys
// KEY_CREATE_SUB_KEY. A handle to a key that was deleted gives
// ERROR_KEY_DELETED.
//
// Processes and crashes: every change is one SQLite transaction (write-ahead
// log, a lock wait of 1 s per statement unless SetRegistryLockWait says
// otherwise; readers do not wait for a writer), so several processes may
// read and write at once and none loses another's change; a change that
// returned ERROR_SUCCESS survives a crash of the process (but for one that
// SetValueWhenFree kept for later: that is made only when the store lets it). After a power loss the store is whole but
// may lack the last changes (the log is synchronised at checkpoints, not at
// every change, much as the system's registry flushes lazily). Handles may be
// used from any thread. Handles do not cross fork(): in a child an inherited
// handle gives ERROR_INVALID_HANDLE; open keys afresh there.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orv::Platform {

// ---- results -------------------------------------------------------------------
inline constexpr std::int32_t ERROR_SUCCESS = 0;
inline constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::int32_t ERROR_MORE_DATA = 234;
inline constexpr std::int32_t ERROR_BUSY = 170;
inline constexpr std::int32_t ERROR_NO_MORE_ITEMS = 259;
inline constexpr std::int32_t ERROR_BADKEY = 1010;
inline constexpr std::int32_t ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr std::int32_t ERROR_KEY_DELETED = 1018;

// ---- value types (stored as given; these are the ones the suite uses) ------------
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

// ---- rights ------------------------------------------------------------------------
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_NOTIFY = 0x0010;
inline constexpr std::uint32_t KEY_WOW64_64KEY = 0x0100;
inline constexpr std::uint32_t KEY_WOW64_32KEY = 0x0200;
inline constexpr std::uint32_t KEY_DELETE = 0x00010000;  // the standard DELETE right
inline constexpr std::uint32_t KEY_READ_CONTROL = 0x00020000;
inline constexpr std::uint32_t KEY_READ = KEY_READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
inline constexpr std::uint32_t KEY_WRITE = KEY_READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0x000F003F;

inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxKeyDepth = 512;  // levels below a root
inline constexpr std::size_t kMaxValueNameLength = 16383;

namespace detail {
class RegistryStore;
class ChangeKeeper;
}

class RegistryKey {
public:
    RegistryKey() = default;  // no key: every operation gives ERROR_INVALID_HANDLE

    static RegistryKey CurrentUser();
    static RegistryKey LocalMachine();

    bool IsOpen() const noexcept { return root_ != 0; }
    explicit operator bool() const noexcept { return IsOpen(); }
    bool IsRoot() const noexcept { return root_ != 0 && !store_; }
    // True when both handles name the same key of the same store (handles of
    // a root are the same key when they name the same root and view).
    bool IsSameKey(const RegistryKey& other) const noexcept;
    void Close() noexcept;

    // Opens an existing key; ERROR_FILE_NOT_FOUND when a name on the path is missing.
    std::int32_t OpenKey(std::string_view subKey, std::uint32_t rights, RegistryKey& out) const;
    // Opens the key, creating every missing key on the path first (one
    // transaction). *created tells whether the last key was made by this call.
    std::int32_t CreateKey(std::string_view subKey, std::uint32_t rights, RegistryKey& out,
                           bool* created = nullptr) const;
    // Deletes the key at subKey (this key itself for an empty path) with its
    // values; ERROR_ACCESS_DENIED when it still has sub-keys or is a root.
    std::int32_t DeleteKey(std::string_view subKey) const;

    // Copies up to *size bytes of the value into data (data may be null to ask
    // for the size); *size becomes the value's size. ERROR_MORE_DATA when
    // the value does not fit (nothing copied), ERROR_FILE_NOT_FOUND when there
    // is no such value. type may be null.
    std::int32_t QueryValue(std::string_view name, std::uint32_t* type, void* data, std::uint32_t* size) const;
    std::int32_t SetValue(std::string_view name, std::uint32_t type, const void* data, std::uint32_t size) const;
    std::int32_t DeleteValue(std::string_view name) const;

    // The name of the index-th sub-key; ERROR_NO_MORE_ITEMS past the last one,
    // ERROR_MORE_DATA when the name and its terminator need more than
    // nameCapacity characters.
    std::int32_t EnumKey(std::uint32_t index, std::string& name, std::size_t nameCapacity = 256) const;
    // The index-th value; ERROR_NO_MORE_ITEMS past the last one. When the
    // name (with its terminator) needs more than nameCapacity characters or
    // the data more than *size bytes, ERROR_MORE_DATA with *size set to the
    // data's size. data may be null to ask for the size.
    std::int32_t EnumValue(std::uint32_t index, std::string& name, std::size_t nameCapacity, std::uint32_t* type,
                           void* data, std::uint32_t* size) const;

    // Creates subKey below this key (as CreateKey with rights) and sets the
    // value in it. In a process that keeps busy changes
    // (KeepBusyRegistryChanges), a change that finds the store locked past
    // the lock wait, or that comes while changes are kept for the store, is
    // kept and made later, in order, by a thread of this process:
    // ERROR_SUCCESS then, with *kept true. Otherwise as CreateKey and SetValue.
    std::int32_t SetValueWhenFree(std::string_view subKey, std::uint32_t rights, std::string_view name,
                                  std::uint32_t type, const void* data, std::uint32_t size,
                                  bool* kept = nullptr) const;

    // The store file the key lives in (roots: the one they would open now).
    std::string StorePath() const;

private:
    friend class detail::ChangeKeeper;
    std::int32_t Resolve(std::shared_ptr<detail::RegistryStore>& store, std::int64_t& id) const;

    std::shared_ptr<detail::RegistryStore> store_;  // null for the root handles
    std::int64_t id_ = 0;                           // the key's row (roots: resolved per call)
    std::uint32_t rights_ = 0;
    std::uint8_t root_ = 0;  // 0 none, 1 current user, 2 local machine
};

// The store file that roots open now (ORV_REGISTRY_PATH or the default).
std::string RegistryStorePath();

// Why store files could not be used, one text per failure in the order met
// in this process (each also went to stderr when met), for a logger to repeat:
// stores that could not be opened, that refused a change, and kept changes
// that were dropped.
std::vector<std::string> RegistryStoreFailures();

// ---- callers that must not wait on the store -------------------------------------------
// How long one statement of this process waits for another process's lock
// (1 s unless set); opening a store waits at most this too (and never more
// than 1.5 s in all).
void SetRegistryLockWait(std::chrono::milliseconds wait);
// Sets the lock wait and, from now on, keeps the changes made through
// SetValueWhenFree that find the store locked, for a thread of this process
// to make as soon as the store lets it (tried every 100 ms). For a process
// that does not fork once it has kept a change.
void KeepBusyRegistryChanges(std::chrono::milliseconds lockWait);
bool RegistryKeepsBusyChanges();
// True when the last change tried on the store file found it held by
// another process past the lock wait, and none has been made since.
bool RegistryStoreHeld(const std::string& path);
// Kept changes not made yet.
std::size_t KeptRegistryChanges();
// Waits up to `wait` for the kept changes to be made; those still not made
// are dropped, said in one line per store (stderr and RegistryStoreFailures()).
// The number dropped.
std::size_t FlushKeptRegistryChanges(std::chrono::milliseconds wait);

}  // namespace Orv::Platform
