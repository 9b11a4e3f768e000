#pragma once
// The exceptions of the shared-memory buffers.
//
//   ResizeError: a new data segment could not be made; the buffer stays at its
//                previous generation, unchanged.
//   AddError:    a ring block or ring record could not be added (a failed
//                resize, or a block without room for one record).

#include <cstdint>
#include <exception>
#include <string>

namespace Orv::IpcBuffer {

class ResizeError : public std::exception {
public:
    // "Failed to create shared memory with size <size>: <reason>"
    ResizeError(std::uint64_t requestedSize, const std::string& reason);
    const char* what() const noexcept override { return text_.c_str(); }
    std::uint64_t RequestedSize() const noexcept { return requestedSize_; }

private:
    std::uint64_t requestedSize_;
    std::string text_;
};

class AddError : public std::exception {
public:
    explicit AddError(std::string text) : text_(std::move(text)) {}
    // "Failed to add ring block because resizing of the block failed: <error>"
    static AddError RingBlockResize(const ResizeError& error);
    // "Failed to add ring record because resizing of the block failed: <error>"
    static AddError RingRecordResize(const ResizeError& error);
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

}  // namespace Orv::IpcBuffer
