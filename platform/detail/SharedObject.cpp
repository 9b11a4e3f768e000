/*
 * Creates, opens and reclaims named shared-memory objects, each a header followed by a payload.
 * Two one-byte file locks govern their lifetime: one serialises creating, joining, closing and
 * reclaiming, the other is held shared by each open handle. Whoever gets the second exclusively
 * knows that nobody holds the object, even if its holders were killed. Attach builds or joins
 * under the first lock, Close removes the name with the last handle, and the reclaim functions
 * sweep up what dead processes left.
 */
#include "platform/detail/SharedObject.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

namespace Orv::Platform {
namespace {

constexpr std::uint32_t kMagic = 0x4B56524F;  // "ORVK"
constexpr std::uint16_t kVersion = 1;
constexpr std::uint32_t kReady = 0x52454459;  // "REDY"
// The locks are advisory: they leave the header bytes at the same offsets alone and work on a file
// that is still empty.
constexpr off_t kSerialByte = 0;
// Read-locked by each open handle. The kernel drops the lock with the descriptor, even after a
// kill, whereas openCount keeps the share of a process that died without Close.
constexpr off_t kHolderByte = 1;
// Leaves room below NAME_MAX (255) for the file system's own limits.
constexpr std::size_t kMaxPosixName = 250;
constexpr int kMaxOpenAttempts = 1000;
constexpr const char* kShmFolder = "/dev/shm/";
constexpr std::string_view kRootPrefix = "orv.";

const char* KindTag(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Event: return "evt";
        case ObjectKind::Mutex: return "mtx";
        case ObjectKind::Semaphore: return "sem";
        case ObjectKind::FileMapping: return "map";
    }
    return "unk";
}

// '%' and '~' are left out, so in an escaped name '%' only starts an escape and '~' can only be
// the separator that PosixObjectName puts before a hash.
bool IsPlainNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// Works byte by byte, so a prefix of the name escapes to a prefix of the result, which
// ReclaimAbandonedObjects relies on. Global\Foo becomes Global%5CFoo, the backslash being 0x5C.
std::string EscapeName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsPlainNameChar(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::uint64_t Fnv1a64(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char ch : text) {
        h ^= static_cast<unsigned char>(ch);
        h *= 0x100000001b3ULL;
    }
    return h;
}

[[noreturn]] void Fail(int error, const std::string& what, std::string_view name) {
    throw std::system_error(error, std::generic_category(), what + " '" + std::string(name) + "'");
}

// Open-file-description record lock on one byte; false when a non-blocking
// attempt finds it taken.
bool LockByte(int fd, off_t byte, short type, bool wait) {
    // Open-file-description locks require l_pid to be 0, hence the zeroed struct. They belong to
    // the open file and not to the process, so two handles within one process exclude each other
    // as two processes would.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        if (!wait && (errno == EAGAIN || errno == EACCES)) return false;
        return false;
    }
}

void UnlockByte(int fd, off_t byte) { LockByte(fd, byte, F_UNLCK, false); }

// Descriptors of open handles, closed in a forked child so that a child never
// keeps its parent's locks (and so its parent's holds) alive. A spin flag, not
// a mutex: the child's thread is not the one that took it.
class HandleRegistry {
public:
    static HandleRegistry& Get() {
        static HandleRegistry* registry = [] {
            auto* r = new HandleRegistry;  // lives to the end, for late closers
            pthread_atfork(&Prepare, &Parent, &Child);
            return r;
        }();
        return *registry;
    }
    void Add(int fd) {
        Lock();
        fds_.push_back(fd);
        Unlock();
    }
    void Remove(int fd) {
        Lock();
        if (const auto it = std::find(fds_.begin(), fds_.end(), fd); it != fds_.end()) {
            *it = fds_.back();
            fds_.pop_back();
        }
        Unlock();
    }

private:
    void Lock() {
        while (busy_.test_and_set(std::memory_order_acquire)) {
        }
    }
    void Unlock() { busy_.clear(std::memory_order_release); }
    // Holding the flag across fork() gives the child a list that no other thread was halfway
    // through changing; parent and child then each release their own copy.
    static void Prepare() { Get().Lock(); }
    static void Parent() { Get().Unlock(); }
    // The child closes and must not unlock: its descriptors share the open file with the parent,
    // so F_UNLCK here would drop the parent's lock too.
    static void Child() {
        HandleRegistry& r = Get();
        for (const int fd : r.fds_) ::close(fd);
        r.fds_.clear();
        r.Unlock();
    }
    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    std::vector<int> fds_;
};

// Closes the descriptor on each early exit from Attach and after each file in ReclaimWhere, which
// also drops the locks taken through it.
class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

}  // namespace

// For an event the head "/orv.evt." counts 8 characters without its slash, so up to 242 escaped
// characters are used whole. A longer name keeps at most 250 - 8 - 17 = 225 of them, then '~' and
// 16 hash digits.
std::string PosixObjectName(ObjectKind kind, std::string_view name) {
    std::string head = "/";
    head += kRootPrefix;
    head += KindTag(kind);
    head += '.';
    const std::string escaped = EscapeName(name);
    if (head.size() - 1 + escaped.size() <= kMaxPosixName) return head + escaped;
    // Too long: keep the head of the escaped name, cut on a whole %XX, and make
    // it unique again with a hash of the full name.
    const std::size_t room = kMaxPosixName - (head.size() - 1) - 17;
    // With room 225, a '%' at index 224 moves the cut to 224 and one at 223 moves it to 223; a '%'
    // at 222 has both digits inside and stays.
    std::size_t cut = room;
    if (cut >= 1 && escaped[cut - 1] == '%') cut -= 1;
    else if (cut >= 2 && escaped[cut - 2] == '%') cut -= 2;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hash(16, '0');
    std::uint64_t h = Fnv1a64(name);
    for (int i = 15; i >= 0; --i, h >>= 4) hash[static_cast<std::size_t>(i)] = kHex[h & 0x0F];
    return head + escaped.substr(0, cut) + "~" + hash;
}

namespace detail {

// The source loses its mapping, which makes its Close do nothing. The fork list holds descriptor
// numbers and not objects, so a move leaves it valid.
SharedObject::SharedObject(SharedObject&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      base_(std::exchange(other.base_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      payloadSize_(std::exchange(other.payloadSize_, 0)),
      ownerPid_(std::exchange(other.ownerPid_, 0)),
      name_(std::move(other.name_)),
      posixName_(std::move(other.posixName_)) {}

SharedObject& SharedObject::operator=(SharedObject&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        base_ = std::exchange(other.base_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        payloadSize_ = std::exchange(other.payloadSize_, 0);
        ownerPid_ = std::exchange(other.ownerPid_, 0);
        name_ = std::move(other.name_);
        posixName_ = std::move(other.posixName_);
    }
    return *this;
}

SharedObject::~SharedObject() { Close(); }

void* SharedObject::Payload() const noexcept {
    return base_ ? static_cast<char*>(base_) + kHeaderSize : nullptr;
}

std::int32_t SharedObject::OpenCount() const noexcept {
    return base_ ? static_cast<const ObjectHeader*>(base_)->openCount.load(std::memory_order_relaxed) : 0;
}

// Under the serial lock it asks for the holder byte exclusively: success means nobody holds the
// object and it is built afresh, failure means joining what exists. Errors leave as
// std::system_error, with the descriptor and its locks dropped on the way.
SharedObject SharedObject::Attach(ObjectKind kind, std::string_view name, std::size_t payloadSize,
                                  Mode mode, SizeRule rule, Initialiser init, const void* context,
                                  bool* created) {
    if (name.empty()) Fail(EINVAL, "a shared object needs a name:", name);
    if (mode == Mode::CreateOrOpen && payloadSize == 0) Fail(EINVAL, "cannot create an empty object", name);
    const std::string posixName = PosixObjectName(kind, name);
    const std::size_t total = kHeaderSize + payloadSize;

    for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
        const int flags = O_RDWR | O_CLOEXEC | (mode == Mode::CreateOrOpen ? O_CREAT : 0);
        const int fd = shm_open(posixName.c_str(), flags, 0600);
        if (fd < 0) Fail(errno, "cannot open shared object", name);
        FdCloser closer(fd);
        if (!LockByte(fd, kSerialByte, F_WRLCK, true)) Fail(errno, "cannot lock shared object", name);

        struct stat st {};
        if (fstat(fd, &st) != 0) Fail(errno, "cannot inspect shared object", name);
        if (st.st_nlink == 0) continue;  // its last holder removed it meanwhile: open the name again

        SharedObject object;
        object.name_ = std::string(name);
        object.posixName_ = posixName;
        object.ownerPid_ = static_cast<int>(getpid());

        const bool alone = LockByte(fd, kHolderByte, F_WRLCK, false);
        if (alone) {
            // Nobody holds it: being created by us, or left by processes that all died.
            if (mode == Mode::OpenExisting) {
                if (st.st_size > 0) shm_unlink(posixName.c_str());
                Fail(ENOENT, "no such shared object", name);
            }
            // The error number comes in by value, read before shm_unlink can change errno.
            // Removing the name keeps the next opener from finding a half-built object.
            const auto removeAndFail = [&](int error, const char* what) {
                const int saved = error;
                shm_unlink(posixName.c_str());
                Fail(saved, what, name);
            };
            // Cutting to zero before growing discards leftover contents, so init starts from a
            // payload of zero bytes.
            if (st.st_size != 0 && ftruncate(fd, 0) != 0) removeAndFail(errno, "cannot clear shared object");
            if (ftruncate(fd, static_cast<off_t>(total)) != 0) removeAndFail(errno, "cannot size shared object");
            // Commit the memory now, so that a full /dev/shm is an error here and
            // not a SIGBUS at first touch.
            const int fa = posix_fallocate(fd, 0, static_cast<off_t>(total));
            // posix_fallocate returns its error and does not set errno. EOPNOTSUPP and EINVAL are
            // let through as signs of a file system without preallocation.
            if (fa != 0 && fa != EOPNOTSUPP && fa != EINVAL) removeAndFail(fa, "cannot allocate shared object");
            void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (base == MAP_FAILED) removeAndFail(errno, "cannot map shared object");
            auto* header = new (base) ObjectHeader{};
            header->magic = kMagic;
            header->version = kVersion;
            header->kind = static_cast<std::uint16_t>(kind);
            header->payloadSize = payloadSize;
            header->openCount.store(1, std::memory_order_relaxed);
            // Runs under the serial lock, so nobody can join through Attach before the payload is
            // set up.
            if (init) init(static_cast<char*>(base) + kHeaderSize, payloadSize, context);
            header->ready.store(kReady, std::memory_order_release);
            LockByte(fd, kHolderByte, F_RDLCK, false);  // from sole writer to one holder among many
            object.base_ = base;
            object.mapped_ = total;
            object.payloadSize_ = payloadSize;
            if (created) *created = true;
        } else {
            // The size is checked before mapping: a short object is an error, not a SIGBUS.
            if (st.st_size < static_cast<off_t>(kHeaderSize)) Fail(EPROTO, "damaged shared object", name);
            const auto fileSize = static_cast<std::size_t>(st.st_size);
            void* base = mmap(nullptr, fileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (base == MAP_FAILED) Fail(errno, "cannot map shared object", name);
            auto* header = static_cast<ObjectHeader*>(base);
            const bool valid = header->magic == kMagic && header->version == kVersion &&
                               header->kind == static_cast<std::uint16_t>(kind) &&
                               header->ready.load(std::memory_order_acquire) == kReady &&
                               header->payloadSize == fileSize - kHeaderSize;
            const std::size_t existing = valid ? static_cast<std::size_t>(header->payloadSize) : 0;
            const bool sizeOk = rule == SizeRule::Exact ? existing == payloadSize : existing >= payloadSize;
            if (!valid || !sizeOk) {
                munmap(base, fileSize);
                Fail(valid ? EINVAL : EPROTO,
                     valid ? "shared object exists with another size" : "damaged shared object", name);
            }
            // Taken while the serial lock still keeps closers out, so the last other holder cannot
            // remove the object between the probe above and this lock.
            if (!LockByte(fd, kHolderByte, F_RDLCK, false)) {
                munmap(base, fileSize);
                Fail(errno, "cannot hold shared object", name);
            }
            header->openCount.fetch_add(1, std::memory_order_relaxed);
            object.base_ = base;
            object.mapped_ = fileSize;
            object.payloadSize_ = existing;
            if (created) *created = false;
        }
        UnlockByte(fd, kSerialByte);
        object.fd_ = closer.Release();
        HandleRegistry::Get().Add(object.fd_);
        return object;
    }
    Fail(EAGAIN, "shared object keeps vanishing while opened", name);
}

void SharedObject::Close() noexcept {
    if (!base_) return;
    // A handle inherited through fork() has lost its descriptor in the child
    // (HandleRegistry): the child only drops its mapping.
    if (ownerPid_ == static_cast<int>(getpid())) {
        // Off the list before the descriptor is closed: a fork in between could otherwise make the
        // child close a number already reused for another file.
        HandleRegistry::Get().Remove(fd_);
        if (LockByte(fd_, kSerialByte, F_WRLCK, true)) {
            static_cast<ObjectHeader*>(base_)->openCount.fetch_sub(1, std::memory_order_relaxed);
            // The own read lock goes first, then the exclusive try shows whether another handle
            // remains. The serial lock keeps anyone from joining in between; an opener waiting for
            // it finds the file without a name and starts over in Attach.
            UnlockByte(fd_, kHolderByte);
            if (LockByte(fd_, kHolderByte, F_WRLCK, false)) {  // the last holder
                shm_unlink(posixName_.c_str());
                UnlockByte(fd_, kHolderByte);
            }
            UnlockByte(fd_, kSerialByte);
        }
        ::close(fd_);
    }
    munmap(base_, mapped_);
    base_ = nullptr;
    fd_ = -1;
    mapped_ = 0;
    payloadSize_ = 0;
}

}  // namespace detail

namespace {

// The caller-side name of an object file's escaped name; of an over-long one
// only the head before its hash.
std::string UnescapeName(std::string_view escaped) {
    if (const std::size_t hash = escaped.rfind('~'); hash != std::string_view::npos && escaped.size() - hash == 17)
        escaped = escaped.substr(0, hash);
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string name;
    name.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '%' && i + 2 < escaped.size() && hex(escaped[i + 1]) >= 0 && hex(escaped[i + 2]) >= 0) {
            name.push_back(static_cast<char>(hex(escaped[i + 1]) * 16 + hex(escaped[i + 2])));
            i += 2;
        } else {
            name.push_back(escaped[i]);
        }
    }
    return name;
}

// Removes the objects of ours that nobody holds and that `take` (given the
// escaped name and the file's status) accepts.
template <typename Take>
std::size_t ReclaimWhere(Take&& take) {
    DIR* dir = opendir(kShmFolder);
    if (!dir) return 0;
    std::size_t removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view file(entry->d_name);
        // orv.<3-letter tag>.<escaped name>
        if (file.size() < kRootPrefix.size() + 4 || file.substr(0, kRootPrefix.size()) != kRootPrefix ||
            file[kRootPrefix.size() + 3] != '.')
            continue;
        struct stat named {};
        if (fstatat(dirfd(dir), entry->d_name, &named, 0) != 0) continue;
        if (!take(file.substr(kRootPrefix.size() + 4), named)) continue;
        const std::string posixName = "/" + std::string(file);
        const int fd = shm_open(posixName.c_str(), O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        FdCloser closer(fd);
        if (!LockByte(fd, kSerialByte, F_WRLCK, true)) continue;
        struct stat st {};
        // A file already unlinked is skipped, because its name may by now belong to a new object,
        // which the shm_unlink below would remove instead.
        if (fstat(fd, &st) != 0 || st.st_nlink == 0) continue;
        // An empty file counts as ours, since a creator can die before sizing it. A creator still
        // waiting for the serial lock will see the link count at 0 and retry. Files with some
        // bytes but less than a header are left alone.
        bool ours = st.st_size == 0;
        if (st.st_size >= static_cast<off_t>(detail::kHeaderSize)) {
            std::uint32_t magic = 0;
            ours = pread(fd, &magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) && magic == kMagic;
        }
        if (ours && LockByte(fd, kHolderByte, F_WRLCK, false) && shm_unlink(posixName.c_str()) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

}  // namespace

// Compares escaped text. An empty prefix accepts every object, and an over-long name can match
// only within the head kept before its hash.
std::size_t ReclaimAbandonedObjects(std::string_view namePrefix) {
    const std::string escapedPrefix = EscapeName(namePrefix);
    return ReclaimWhere([&](std::string_view escaped, const struct stat&) {
        return escaped.substr(0, escapedPrefix.size()) == escapedPrefix;
    });
}

// Held objects stay whatever `keep` says, and an empty `keep` spares none of the rest. For an
// over-long name it gets only the beginning. A time of 2 s and 5 ns arrives as 2000000005.
std::size_t ReclaimAbandonedObjectsExcept(
    const std::function<bool(std::string_view name, std::int64_t modifiedUnixNs)>& keep) {
    return ReclaimWhere([&](std::string_view escaped, const struct stat& st) {
        const std::int64_t modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        return !keep || !keep(UnescapeName(escaped), modified);
    });
}

}  // namespace Orv::Platform
