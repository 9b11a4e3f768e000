#pragma once
// The shared-memory object under every named kernel object: header, lifetime
// and crash reclamation (see platform/KernelObjects.h). Internal to platform/.
//
// Layout of /dev/shm/orv.<tag>.<name>: a 64-byte ObjectHeader, then the payload
// (the kind's state, or the user bytes of a file mapping), 64-byte aligned.
//
// Two record locks on byte ranges of the object coordinate processes:
//   - byte 0, write-locked for the few steps of an open or a close, serialises
//     them between processes;
//   - byte 1, read-locked by every open handle for its whole life. Whoever can
//     write-lock it (under byte 0) knows that no live process holds the object.
// They are open-file-description locks, so two handles in one process count
// as two holders, and the kernel drops a killed process's locks.

#include "platform/KernelObjects.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Orv::Platform::detail {

struct ObjectHeader {
    std::uint32_t magic;
    std::uint16_t version;
    std::uint16_t kind;
    std::uint64_t payloadSize;
    std::atomic<std::int32_t> openCount;
    std::atomic<std::uint32_t> ready;
    std::uint8_t reserved[40];
};
static_assert(sizeof(ObjectHeader) == 64, "the payload starts 64-byte aligned");

class SharedObject {
public:
    enum class Mode { CreateOrOpen, OpenExisting };
    enum class SizeRule { Exact, AtLeast };
    // Fills a new (or reclaimed, already zeroed) payload.
    using Initialiser = void (*)(void* payload, std::size_t size, const void* context);

    SharedObject() = default;
    SharedObject(SharedObject&& other) noexcept;
    SharedObject& operator=(SharedObject&& other) noexcept;
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;
    ~SharedObject();

    // Opens the object, or creates it (Mode::CreateOrOpen) with a zeroed payload
    // of payloadSize bytes passed through init. An existing object must have the
    // payload size (SizeRule::Exact) or at least it (AtLeast; 0 accepts any).
    // *created tells whether the object was made (or reclaimed) by this call.
    static SharedObject Attach(ObjectKind kind, std::string_view name, std::size_t payloadSize,
                               Mode mode, SizeRule rule, Initialiser init, const void* context,
                               bool* created);

    bool IsOpen() const noexcept { return base_ != nullptr; }
    void* Payload() const noexcept;
    std::size_t PayloadSize() const noexcept { return payloadSize_; }
    std::int32_t OpenCount() const noexcept;
    const std::string& Name() const noexcept { return name_; }
    const std::string& PosixName() const noexcept { return posixName_; }
    void Close() noexcept;

private:
    int fd_ = -1;
    void* base_ = nullptr;
    std::size_t mapped_ = 0;
    std::size_t payloadSize_ = 0;
    int ownerPid_ = 0;
    std::string name_;
    std::string posixName_;
};

inline constexpr std::size_t kHeaderSize = sizeof(ObjectHeader);

}  // namespace Orv::Platform::detail
