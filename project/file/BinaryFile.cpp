/*
 * Gives the project code one byte-level interface over two stores: a file descriptor, where the
 * kernel keeps the position, and a byte vector with a position of its own. Reads in both return
 * fewer bytes only when the end is reached, and a position past the end is legal. Failures are
 * thrown as FileError, whose message is put together when it is constructed.
 */
#include "project/file/BinaryFile.h"

#include "foundation/files/FileHelpers.h"
#include "project/common/ProjectLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace Orv::Project {
namespace {

std::string Describe(const std::string& operation, int cause, const std::string& path) {
    std::string text = "File " + operation + " failed";
    // A cause of 0 leaves out the system text, giving for example "File read failed (memory)".
    if (cause != 0) text += ": " + std::string(std::strerror(cause));
    text += " (" + path + ")";
    return text;
}

// The largest size a memory file may take; keeps size arithmetic in range.
constexpr std::uint64_t kMemoryLimit = std::numeric_limits<std::uint32_t>::max() * std::uint64_t{4};

}  // namespace

// The base class is initialised before the members, so Describe still sees the whole strings; the
// moves come after it.
FileError::FileError(std::string operation, int cause, std::string path)
    : std::runtime_error(Describe(operation, cause, path)),
      operation_(std::move(operation)),
      cause_(cause),
      path_(std::move(path)) {}

std::uint64_t BinaryFile::Remaining() const {
    const std::uint64_t length = GetLength();
    const std::uint64_t position = GetPosition();
    // The comparison keeps the unsigned difference from wrapping: length 100 and position 120 give
    // 0.
    return position < length ? length - position : 0;
}

// ---- DiskFile ----

DiskFile::DiskFile(const std::string& path, Mode mode) : path_(path) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read: flags |= O_RDONLY; break;
        case Mode::ReadWrite: flags |= O_RDWR; break;
        case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case Mode::ReadWriteDenyWrite: flags |= O_RDWR; break;
    }
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0) throw FileError("open", errno, path_);
    // The mode opens with the same flags as ReadWrite; what sets it apart is this step on the open
    // descriptor.
    if (mode == Mode::ReadWriteDenyWrite && !DenyOtherWriters(fd_)) {
        const int cause = errno == EWOULDBLOCK ? EBUSY : errno;  // held by another opener: a sharing error
        // A constructor that throws gets no destructor call, so the descriptor must be closed
        // here. The cause is saved beforehand because closing may change errno.
        Close();
        throw FileError("open", cause, path_);
    }
}

DiskFile::~DiskFile() { Close(); }

void DiskFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // The -1 makes a second Close, or the destructor after an explicit one, do nothing, and
        // lets later operations fail with EBADF instead of touching a reused descriptor number.
        fd_ = -1;
    }
}

std::size_t DiskFile::Read(void* buffer, std::size_t count) {
    if (fd_ < 0) throw FileError("read", EBADF, path_);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // One system call may deliver less than asked, so the loop goes on until the count is met
        // or 0 reports the end. A signal before any byte arrived (EINTR) is simply retried.
        const ssize_t n = ::read(fd_, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("read", errno, path_);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void DiskFile::Write(const void* buffer, std::size_t count) {
    if (fd_ < 0) throw FileError("write", EBADF, path_);
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // Partial writes are continued from where they stopped. If a later round throws, the bytes
        // written before it stay in the file and the position has moved.
        const ssize_t n = ::write(fd_, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("write", errno, path_);
        }
        done += static_cast<std::size_t>(n);
    }
}

std::uint64_t DiskFile::Seek(std::int64_t offset, SeekFrom from) {
    if (fd_ < 0) throw FileError("seek", EBADF, path_);
    const int whence = from == SeekFrom::Begin ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    const off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (result < 0) throw FileError("seek", errno, path_);
    return static_cast<std::uint64_t>(result);
}

std::uint64_t DiskFile::GetPosition() const {
    if (fd_ < 0) throw FileError("seek", EBADF, path_);
    // Moving by 0 from the current place asks the kernel for the offset without changing it.
    const off_t result = ::lseek(fd_, 0, SEEK_CUR);
    if (result < 0) throw FileError("seek", errno, path_);
    return static_cast<std::uint64_t>(result);
}

std::uint64_t DiskFile::GetLength() const {
    if (fd_ < 0) throw FileError("stat", EBADF, path_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw FileError("stat", errno, path_);
    return static_cast<std::uint64_t>(st.st_size);
}

// The position stays where it is, so after shortening it can lie past the end.
void DiskFile::SetLength(std::uint64_t length) {
    if (fd_ < 0) throw FileError("set length", EBADF, path_);
    if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        ::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
        throw FileError("set length", errno, path_);
    }
}

void ReportFileError(const FileError& error) { LogError(error.what()); }

// ---- MemoryFile ----

MemoryFile::MemoryFile(std::vector<std::uint8_t> bytes, std::string path)
    : bytes_(std::move(bytes)), path_(std::move(path)) {}

std::size_t MemoryFile::Read(void* buffer, std::size_t count) {
    // Covers a position past the end too, where the subtraction below would wrap. With 10 bytes,
    // position 8 and a count of 4, the read gives 2.
    if (position_ >= bytes_.size()) return 0;
    const std::uint64_t available = bytes_.size() - position_;
    const std::size_t n = count < available ? count : static_cast<std::size_t>(available);
    if (n) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

void MemoryFile::Write(const void* buffer, std::size_t count) {
    if (count == 0) return;
    // The position is tested first so that the subtraction cannot wrap; with both tests passed,
    // the end stays within the limit.
    if (position_ > kMemoryLimit || count > kMemoryLimit - position_) throw FileError("write", EFBIG, path_);
    const std::uint64_t end = position_ + count;
    // The vector only grows here. After a seek past the end, resize fills the gap up to the old
    // position with zeros.
    if (end > bytes_.size()) bytes_.resize(static_cast<std::size_t>(end));
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ = end;
}

std::uint64_t MemoryFile::Seek(std::int64_t offset, SeekFrom from) {
    std::int64_t base = 0;
    if (from == SeekFrom::Current) base = static_cast<std::int64_t>(position_);
    if (from == SeekFrom::End) base = static_cast<std::int64_t>(bytes_.size());
    // From position 10 an offset of -10 is accepted and gives 0, while -11 throws and leaves the
    // position alone.
    if ((offset < 0 && base < -offset) ||
        (offset > 0 && static_cast<std::uint64_t>(offset) > kMemoryLimit)) {
        throw FileError("seek", EINVAL, path_);
    }
    position_ = static_cast<std::uint64_t>(base + offset);
    return position_;
}

void MemoryFile::SetLength(std::uint64_t length) {
    if (length > kMemoryLimit) throw FileError("set length", EFBIG, path_);
    // Growing adds zero bytes; shrinking does not pull the position back, so reads may then return
    // 0.
    bytes_.resize(static_cast<std::size_t>(length));
}

}  // namespace Orv::Project
