/*
 * Composes the full message of each buffer exception at construction, so that what() only hands
 * back a stored string.
 */
#include "driver/ipc/IpcBufferErrors.h"

namespace Orv::IpcBuffer {

ResizeError::ResizeError(std::uint64_t requestedSize, const std::string& reason)
    : requestedSize_(requestedSize),
      text_("Failed to create shared memory with size " + std::to_string(requestedSize) + ": " + reason) {}

// Keeps just the text of the resize error: the requested size survives as digits inside the
// message.
AddError AddError::RingBlockResize(const ResizeError& error) {
    return AddError(std::string("Failed to add ring block because resizing of the block failed: ") + error.what());
}

AddError AddError::RingRecordResize(const ResizeError& error) {
    return AddError(std::string("Failed to add ring record because resizing of the block failed: ") + error.what());
}

}  // namespace Orv::IpcBuffer
