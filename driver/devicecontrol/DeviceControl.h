#pragma once
// Device control: the host changes a device's settings through the driver.
// The host writes a command (a header and packed grid rows) into block 30 of
// its command buffer and sends CMD_DEVICE_SETTINGS; the driver answers with
// notifications in a type-98 block of its output buffer. Both directions go
// through bounded queues that drop their oldest element.
//
// The buffers are reached through accessors at each use, never kept: the
// driver base opens a new output-buffer object on every CMD_INIT and has
// none before the first.

#include "driver/devicecontrol/GridRow.h"
#include "driver/devicecontrol/GridRowContainer.h"
#include "platform/SystemTime.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CIpcBuffer;
class CObsDefList;

namespace Orv::DeviceCtrl {

// The observation type of the device-control definition ('Y').
inline constexpr std::int32_t kObsTypeDeviceCtrl = 89;
// The notification block of the output buffer: one record of 8192 bytes.
inline constexpr std::int32_t kNotificationBlockType = 98;
inline constexpr std::uint32_t kNotificationBlockSize = 8192;
inline constexpr std::size_t kQueueCapacity = 100;

// Command kinds.
inline constexpr std::int32_t kCommandReport = 1;
inline constexpr std::int32_t kCommandApply = 2;

// Notification codes and connection states.
inline constexpr std::int32_t kCodeStatus = 1;
inline constexpr std::int32_t kCodeApplied = 2;
inline constexpr std::int32_t kCodeFailed = 3;
inline constexpr std::int32_t kStateNotConnected = 1;
inline constexpr std::int32_t kStateConnected = 2;

inline constexpr const char* kTextConnectionEstablished = "Connection established";
inline constexpr const char* kTextConnectionLost = "Connection lost";
inline constexpr const char* kTextUpdatedSettings = "Updated settings";
inline constexpr const char* kTextApplied = "Applied new settings";
inline constexpr const char* kTextFailed = "Failed to apply (all) new settings within command timeout";

// The header of the command block as the host writes it; the packed rows follow.
struct CommandHeader {
    std::int32_t reserved0;
    std::int32_t rowsLength;       // 4: bytes of packed rows after the header
    SYSTEMTIME time;               // 8: kept, not interpreted
    std::uint8_t reserved24[8];
    std::int32_t kind;             // 32: 1 report, 2 apply
    std::uint8_t reserved36[20];
};
static_assert(sizeof(CommandHeader) == 56, "the command header is 56 bytes");
static_assert(offsetof(CommandHeader, rowsLength) == 4);
static_assert(offsetof(CommandHeader, time) == 8);
static_assert(offsetof(CommandHeader, reserved24) == 24);
static_assert(offsetof(CommandHeader, kind) == 32);
static_assert(offsetof(CommandHeader, reserved36) == 36);

// The header of the notification record; text, detail and packed rows follow.
struct NotificationHeader {
    std::int32_t reserved0;
    std::int32_t payloadLength;    // 4: text + detail + packed rows
    SYSTEMTIME time;               // 8: UTC
    std::uint8_t reserved24[12];
    std::int32_t code;             // 36
    std::int32_t connectionState;  // 40
    std::int32_t textLength;       // 44
    std::int32_t detailLength;     // 48
    std::uint8_t reserved52[12];
    std::int32_t reserved64;
};
static_assert(sizeof(NotificationHeader) == 68, "the notification header is 68 bytes");
static_assert(offsetof(NotificationHeader, payloadLength) == 4);
static_assert(offsetof(NotificationHeader, time) == 8);
static_assert(offsetof(NotificationHeader, reserved24) == 24);
static_assert(offsetof(NotificationHeader, code) == 36);
static_assert(offsetof(NotificationHeader, connectionState) == 40);
static_assert(offsetof(NotificationHeader, textLength) == 44);
static_assert(offsetof(NotificationHeader, detailLength) == 48);
static_assert(offsetof(NotificationHeader, reserved52) == 52);
static_assert(offsetof(NotificationHeader, reserved64) == 64);

// The most a notification's payload may take in its block.
inline constexpr std::size_t kMaxNotificationPayload = kNotificationBlockSize - sizeof(NotificationHeader);

class Command {
public:
    virtual ~Command() = default;
    std::int32_t Kind() const { return header.kind; }

    CommandHeader header{};
    CGridRowContainer rows;
};

class Notification {
public:
    virtual ~Notification() = default;

    SYSTEMTIME time{};
    std::int32_t code = kCodeStatus;
    std::int32_t connectionState = kStateNotConnected;
    CGridRowContainer rows;
    std::string text;
    std::string detail;
};

// A double-ended queue that destroys its oldest element beyond its capacity.
template <typename T>
class BoundedFifo {
public:
    explicit BoundedFifo(std::size_t capacity = kQueueCapacity) : capacity_(capacity) {}
    virtual ~BoundedFifo() = default;

    void PushBack(T value) {
        items_.push_back(std::move(value));
        while (items_.size() > capacity_) items_.pop_front();
    }
    T& Front() { return items_.front(); }
    void PopFront() { items_.pop_front(); }
    bool IsEmpty() const { return items_.empty(); }
    std::size_t GetCount() const { return items_.size(); }
    std::size_t Capacity() const { return capacity_; }
    const std::deque<T>& Items() const { return items_; }

private:
    std::deque<T> items_;
    std::size_t capacity_;
};

class CommandFifo : public BoundedFifo<Command> {
public:
    using BoundedFifo<Command>::BoundedFifo;
};

class NotificationFifo : public BoundedFifo<Notification> {
public:
    using BoundedFifo<Notification>::BoundedFifo;
};

// The buffer to use now; null when there is none.
using BufferAccessor = std::function<CIpcBuffer*()>;

// Row builders for device handlers.
// "a|b|c" in decimal; used as a row Id.
std::string FormatSettingId(std::int32_t a, std::uint32_t b, std::uint32_t c);
// Options in ascending value order; Default = Value = value when it is an
// option, else the smallest option (value itself without options).
std::unique_ptr<KGridRowEnum> MakeEnumSettingRow(const std::string& id, const std::string& name,
                                                 const std::string& tooltip,
                                                 const std::map<std::int32_t, std::string>& options,
                                                 std::int32_t value);
// Default = Value = value clamped to [min, max].
std::unique_ptr<KGridRowInt> MakeIntRow(const std::string& id, const std::string& name, const std::string& tooltip,
                                        std::int32_t min, std::int32_t max, std::int32_t value);

}  // namespace Orv::DeviceCtrl

class CDrvDeviceControl {
public:
    CDrvDeviceControl();
    virtual ~CDrvDeviceControl() = default;

    // Finds the device-control definition and the notification block (reused
    // when the buffer has one: the host keeps the buffer over CMD_INIT). True
    // when there is a notification block.
    bool OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output);
    // Reads block 30 under the command buffer's shared lock and queues the
    // command; 0 when the buffer is missing or cannot be locked.
    int ReadHostCommand(CIpcBuffer* commands);
    // Writes the oldest waiting notification into the locked output buffer
    // and takes it from the queue; 1 when written.
    int WriteNotification(CIpcBuffer* output, const SYSTEMTIME& time);

    Orv::DeviceCtrl::CommandFifo& GetCommandQueue() { return commands_; }
    Orv::DeviceCtrl::NotificationFifo& GetNotificationQueue() { return notifications_; }
    int NotificationBlockNumber() const { return notificationBlock_; }
    const std::uint8_t* Definition() const { return definition_; }

private:
    Orv::DeviceCtrl::Command current_;
    Orv::DeviceCtrl::CommandFifo commands_;
    Orv::DeviceCtrl::NotificationFifo notifications_;
    int notificationBlock_ = 0;
    std::uint8_t definition_[240] = {};
};

class CDrvDeviceSettingsControl : public CDrvDeviceControl {
public:
    CDrvDeviceSettingsControl(Orv::DeviceCtrl::BufferAccessor output, Orv::DeviceCtrl::BufferAccessor commands);
    ~CDrvDeviceSettingsControl() override;
    CDrvDeviceSettingsControl(const CDrvDeviceSettingsControl&) = delete;
    CDrvDeviceSettingsControl& operator=(const CDrvDeviceSettingsControl&) = delete;

    bool OnCmdInit(const CObsDefList& definitions);
    // A row whose Id is already in a table replaces it there; the index keeps
    // its first (key, Id) pair.
    void AddSettingRow(std::int32_t key, std::unique_ptr<KGridRowBase> row);
    // Called for CMD_DEVICE_SETTINGS: reads the host's command and handles one
    // queued command. True when the read succeeded.
    bool PollHostCommand();
    std::vector<std::int32_t> TakeChangedSettingKeys();
    void Notify(const std::string& text, std::int32_t code);
    void NotifyApplied() { Notify(Orv::DeviceCtrl::kTextApplied, Orv::DeviceCtrl::kCodeApplied); }
    void NotifyFailed() { Notify(Orv::DeviceCtrl::kTextFailed, Orv::DeviceCtrl::kCodeFailed); }
    void SetConnectionState(std::int32_t notConnected);

    CGridRowContainer& DeviceSettings() { return deviceSettings_; }
    CGridRowContainer& RequestedSettings() { return requestedSettings_; }
    const CGridRowContainer& DeviceSettings() const { return deviceSettings_; }
    const CGridRowContainer& RequestedSettings() const { return requestedSettings_; }
    // The key of a row Id, or of a key's row Id; false when not indexed.
    bool FindKey(const std::string& id, std::int32_t& key) const;
    bool FindId(std::int32_t key, std::string& id) const;
    std::size_t IndexSize() const;

private:
    struct SettingIndex;

    std::vector<std::int32_t> changedKeys_;
    CGridRowContainer deviceSettings_;
    CGridRowContainer requestedSettings_;
    std::unique_ptr<SettingIndex> index_;
    Orv::DeviceCtrl::BufferAccessor output_;
    Orv::DeviceCtrl::BufferAccessor commands_;
    std::int32_t notConnected_ = 1;
};
