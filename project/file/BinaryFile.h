#pragma once
// Seekable binary files for the project database: raw byte reads and writes
// at a 64-bit position. Short reads are not errors (the caller sees the byte
// count); failures of the underlying file raise FileError, which names the
// operation, the cause and the path.
//
// DiskFile works on a file of the file system; MemoryFile keeps the bytes in
// memory (used where a block image is assembled or checked before it is
// written, and by tests).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orv::Project {

class FileError : public std::runtime_error {
public:
    FileError(std::string operation, int cause, std::string path);
    const std::string& Operation() const { return operation_; }
    // errno value of the failure (0 when the failure has no system cause).
    int Cause() const { return cause_; }
    const std::string& Path() const { return path_; }

private:
    std::string operation_;
    int cause_;
    std::string path_;
};

class BinaryFile {
public:
    enum class SeekFrom { Begin, Current, End };

    virtual ~BinaryFile() = default;

    // Reads up to `count` bytes at the current position; returns how many.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes all `count` bytes at the current position or throws.
    virtual void Write(const void* buffer, std::size_t count) = 0;
    // Moves the position and returns the new one. Seeking before the start
    // throws; seeking past the end is allowed (a later write extends).
    virtual std::uint64_t Seek(std::int64_t offset, SeekFrom from) = 0;
    virtual std::uint64_t GetPosition() const = 0;
    virtual std::uint64_t GetLength() const = 0;
    virtual void SetLength(std::uint64_t length) = 0;
    virtual std::string GetFilePath() const = 0;

    std::uint64_t SeekToBegin() { return Seek(0, SeekFrom::Begin); }
    std::uint64_t SeekToEnd() { return Seek(0, SeekFrom::End); }
    // Bytes between the position and the end (0 when positioned past it).
    std::uint64_t Remaining() const;
};

class DiskFile final : public BinaryFile {
public:
    // Create truncates or makes the file. ReadWriteDenyWrite: other openers
    // may read but not write; a second opener in that mode (in any process)
    // fails with a sharing error (cause EBUSY) while this one is open.
    enum class Mode { Read, ReadWrite, Create, ReadWriteDenyWrite };

    DiskFile(const std::string& path, Mode mode);
    ~DiskFile() override;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::uint64_t Seek(std::int64_t offset, SeekFrom from) override;
    std::uint64_t GetPosition() const override;
    std::uint64_t GetLength() const override;
    void SetLength(std::uint64_t length) override;
    std::string GetFilePath() const override { return path_; }
    void Close();

private:
    std::string path_;
    int fd_ = -1;
};

class MemoryFile final : public BinaryFile {
public:
    MemoryFile() = default;
    explicit MemoryFile(std::vector<std::uint8_t> bytes, std::string path = "memory");

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::uint64_t Seek(std::int64_t offset, SeekFrom from) override;
    std::uint64_t GetPosition() const override { return position_; }
    std::uint64_t GetLength() const override { return bytes_.size(); }
    void SetLength(std::uint64_t length) override;
    std::string GetFilePath() const override { return path_; }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
    std::string path_ = "memory";
};

// The platform's standard report of a file error: an Error line in the log
// naming the operation, the cause and the path.
void ReportFileError(const FileError& error);

}  // namespace Orv::Project
