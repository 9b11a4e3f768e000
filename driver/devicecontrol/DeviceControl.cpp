/*
 * Carries device-setting commands from the host's command buffer to a handler, and answers with
 * notifications in one block of the output buffer. The base class does the transport: it copies
 * bytes under the buffer's lock and passes them through a command queue and a notification queue.
 * The derived class adds the meaning: a table of the device's rows, a table of requested rows and
 * an index between numeric keys and row Ids. A poll reads one command, then either reports the
 * current rows or records which keys the host wants changed, for the handler to collect.
 * Initialisation must find or add the notification block first, because without its number
 * notifications stay queued.
 */
#include "driver/devicecontrol/DeviceControl.h"

#include "driver/core/DriverRecords.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/logging/KLog.h"
#include "project/definitions/ObsDefList.h"

#include <boost/format.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <algorithm>
#include <cstring>
#include <exception>

using namespace Orv::DeviceCtrl;

namespace {

// Releases a lock taken with CIpcBuffer::Lock, also when an access throws.
class BufferUnlocker {
public:
    // The caller must already hold the lock; this object just gives it back.
    explicit BufferUnlocker(CIpcBuffer& buffer) : buffer_(buffer) {}
    ~BufferUnlocker() { buffer_.Unlock(); }
    // A copy would unlock the same buffer a second time.
    BufferUnlocker(const BufferUnlocker&) = delete;
    BufferUnlocker& operator=(const BufferUnlocker&) = delete;

private:
    CIpcBuffer& buffer_;
};

// The table with the row put in place of the row of its Id, or appended.
void ReplaceOrAppend(CGridRowContainer& table, const KGridRowBase& row) {
    KGridRowBase* existing = table.FindRow(row.Id);
    if (!existing) {
        table.AddRow(row.Clone());
        return;
    }
    if (existing->CopyFrom(row)) return;
    // Another row class under the same Id: rebuild to keep the row's place.
    CGridRowContainer rebuilt;
    // The new container starts without the old one's version and visibility options, so both are
    // carried over before it takes the table's place.
    rebuilt.SetVersion(table.GetVersion());
    rebuilt.VisibilityOptions() = table.VisibilityOptions();
    // Rows are matched by address, so just the row found above is substituted and the others keep
    // their order. The table is untouched until the assignment below.
    for (const auto& r : table.GetRows()) rebuilt.AddRow(r.get() == existing ? row.Clone() : r->Clone());
    table = std::move(rebuilt);
}

}  // namespace

// ---- row builders -----------------------------------------------------------

std::string Orv::DeviceCtrl::FormatSettingId(std::int32_t a, std::uint32_t b, std::uint32_t c) {
    // The three numbers 3, 10 and 0 give "3|10|0".
    return (boost::format("%1%|%2%|%3%") % a % b % c).str();
}

std::unique_ptr<KGridRowEnum> Orv::DeviceCtrl::MakeEnumSettingRow(const std::string& id, const std::string& name,
                                                                  const std::string& tooltip,
                                                                  const std::map<std::int32_t, std::string>& options,
                                                                  std::int32_t value) {
    auto row = std::make_unique<KGridRowEnum>();
    row->Id = id;
    row->Name = name;
    row->Tooltip = tooltip;
    for (const auto& [optionValue, text] : options) row->AddOption(optionValue, text);
    // The map is sorted, so its first entry is the smallest option. With options 1 and 3, a value
    // of 3 is kept and a value of 5 becomes 1.
    const std::int32_t chosen = options.empty() || options.count(value) ? value : options.begin()->first;
    row->Default = chosen;
    row->Value = chosen;
    return row;
}

std::unique_ptr<KGridRowInt> Orv::DeviceCtrl::MakeIntRow(const std::string& id, const std::string& name,
                                                         const std::string& tooltip, std::int32_t min,
                                                         std::int32_t max, std::int32_t value) {
    auto row = std::make_unique<KGridRowInt>();
    row->Id = id;
    row->Name = name;
    row->Tooltip = tooltip;
    row->Min = min;
    row->Max = max;
    // With a range of 0 to 100, 250 becomes 100 and -5 becomes 0.
    row->Default = row->Value = std::min(max, std::max(min, value));
    return row;
}

// ---- CDrvDeviceControl ------------------------------------------------------

CDrvDeviceControl::CDrvDeviceControl() { current_.header.time = Orv::Platform::GetSystemTime(); }

bool CDrvDeviceControl::OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output) {
    const sObsDef* found = nullptr;
    for (const sObsDef& d : definitions)
        if (d.type == kObsTypeDeviceCtrl) {
            // The first matching definition wins; later ones of the same type are ignored.
            found = &d;
            break;
        }
    if (found) {
        static_assert(sizeof(sObsDef) == sizeof(definition_));
        std::memcpy(definition_, found, sizeof definition_);
        if (output && output->Lock()) {
            BufferUnlocker unlock(*output);
            try {
                // A repeated CMD_INIT finds the block it added before: the
                // host keeps the buffer and its blocks.
                Orv::MultiIPCBuffer& blocks = output->Buffer();
                // A result at or beyond the block count means that no such block exists yet.
                int index = blocks.FindBlock(kNotificationBlockType);
                if (index >= blocks.GetBlockCount())
                    index = blocks.AddBlock(kNotificationBlockType, kNotificationBlockSize, kNotificationBlockSize);
                // Stored one-based, so that 0 can mean "no block": index 3 is kept as 4 and turned
                // back into 3 when writing.
                notificationBlock_ = index + 1;
            } catch (const std::exception& e) {
                KLog::Log(KLog::Error, "Device control: the notification block could not be added: %s", e.what());
            }
        }
    }
    return notificationBlock_ > 0;
}

// Once the lock is held, a command is queued and 1 returned even when the block is missing or
// unreadable. Such a command has kind 0 if no header was copied, and the poll then drops it
// without action.
int CDrvDeviceControl::ReadHostCommand(CIpcBuffer* commands) {
    if (!commands || !commands->Lock()) return 0;
    BufferUnlocker unlock(*commands);
    // Every read starts empty, so a missing block never replays the last command.
    current_ = Command{};
    try {
        const Orv::MultiIPCBuffer& blocks = commands->Buffer();
        constexpr int index = Orv::Driver::kBlockDeviceCommand - 1;
        // A missing block counts as size 0 and so fails the header check below.
        const std::uint32_t size = index < blocks.GetBlockCount() ? blocks.GetBlockSize(index) : 0;
        if (size >= sizeof(CommandHeader)) {
            const std::uint8_t* data = blocks.GetBlockData(index);
            std::memcpy(&current_.header, data, sizeof(CommandHeader));
            const std::int32_t length = current_.header.rowsLength;
            if (length < 0) {
                KLog::Log(KLog::Error, "Device command: negative rows length %d, no rows read", length);
            } else if (length > 0) {
                const std::size_t available = size - sizeof(CommandHeader);
                // The host's length is capped by what the block holds: in a block of 156 bytes,
                // 100 remain after the 56-byte header, so a claimed length of 300 reads 100.
                const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(length), available);
                if (!current_.rows.ReadPacked(data + sizeof(CommandHeader), take))
                    KLog::Log(KLog::Error, "Device command: bad rows after %zu read", current_.rows.GetCount());
            }
        } else {
            KLog::Log(KLog::Warning, "Device command: no command block of at least %zu bytes",
                      sizeof(CommandHeader));
        }
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "Device command could not be read: %s", e.what());
    }
    commands_.PushBack(current_);
    return 1;
}

int CDrvDeviceControl::WriteNotification(CIpcBuffer* output, const SYSTEMTIME& time) {
    // The caller must hold the output buffer's lock. On this early return the queue is left alone,
    // so the notification waits for a later call.
    if (notificationBlock_ <= 0 || notifications_.IsEmpty() || !output || !output->IsLocked()) return 0;
    // A reference into the queue, so the entry may be removed only after its last use below.
    Notification& n = notifications_.Front();

    // The parts are joined without separators, and the reader splits them by the header's lengths.
    // "Connection lost" with no detail and 200 bytes of rows gives a payload of 215, with the rows
    // starting at byte 68 + 15 = 83.
    CByteArray payload(n.text.begin(), n.text.end());
    payload.insert(payload.end(), n.detail.begin(), n.detail.end());
    CByteArray rows;
    // If packing fails, the text and detail still go out without rows.
    if (n.rows.WritePacked(rows)) payload.insert(payload.end(), rows.begin(), rows.end());

    int written = 0;
    try {
        Orv::MultiIPCBuffer& blocks = output->Buffer();
        const int index = notificationBlock_ - 1;
        const std::uint32_t blockSize = index < blocks.GetBlockCount() ? blocks.GetBlockSize(index) : 0;
        // A block of 8192 bytes takes a payload of up to 8124.
        if (sizeof(NotificationHeader) + payload.size() <= blockSize) {
            NotificationHeader header{};
            header.payloadLength = static_cast<std::int32_t>(payload.size());
            header.time = n.time;
            header.code = n.code;
            header.connectionState = n.connectionState;
            header.textLength = static_cast<std::int32_t>(n.text.size());
            header.detailLength = static_cast<std::int32_t>(n.detail.size());
            std::uint8_t* data = blocks.GetBlockData(index);
            std::memcpy(data, &header, sizeof header);
            if (!payload.empty()) std::memcpy(data + sizeof header, payload.data(), payload.size());
            // This call takes the one-based block number, while the record count below takes the
            // zero-based index.
            output->SetBlockTime(notificationBlock_, time);
            blocks.SetRecordCount(index, 1);
            written = 1;
        } else {
            // The block and its time stay, so the host never reads the
            // previous notification as a new one.
            KLog::Log(KLog::Error, "Device notification \"%s\" of %zu bytes does not fit its block; dropped",
                      n.text.c_str(), payload.size());
        }
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "Device notification could not be written: %s", e.what());
    }
    // Removed whether written, too large or failed, so one bad notification cannot hold up those
    // behind it.
    notifications_.PopFront();
    return written;
}

// ---- CDrvDeviceSettingsControl ----------------------------------------------

namespace {
struct SettingPair {
    std::int32_t key;
    std::string id;
};
// Empty tags that name the two indexes, so lookups choose one by name instead of by position.
struct ByKey {};
struct ById {};
}  // namespace

namespace bmi = boost::multi_index;

// Unique on the key and on the row Id, searchable by either.
struct CDrvDeviceSettingsControl::SettingIndex {
    using Container = bmi::multi_index_container<
        SettingPair,
        bmi::indexed_by<bmi::ordered_unique<bmi::tag<ByKey>, bmi::member<SettingPair, std::int32_t, &SettingPair::key>>,
                        bmi::ordered_unique<bmi::tag<ById>, bmi::member<SettingPair, std::string, &SettingPair::id>>>>;
    Container pairs;
};

// The index type is complete only in this source file, which keeps Boost out of the header.
CDrvDeviceSettingsControl::CDrvDeviceSettingsControl(BufferAccessor output, BufferAccessor commands)
    : index_(std::make_unique<SettingIndex>()), output_(std::move(output)), commands_(std::move(commands)) {}

// Defined here because destroying the index through its unique_ptr needs the complete type.
CDrvDeviceSettingsControl::~CDrvDeviceSettingsControl() = default;

bool CDrvDeviceSettingsControl::OnCmdInit(const CObsDefList& definitions) {
    return CDrvDeviceControl::OnCmdInit(definitions, output_ ? output_() : nullptr);
}

void CDrvDeviceSettingsControl::AddSettingRow(std::int32_t key, std::unique_ptr<KGridRowBase> row) {
    if (!row) return;
    // A handler adds its rows again after every reconnection: replace, never repeat.
    ReplaceOrAppend(deviceSettings_, *row);
    // Both tables get the row, so a request starts out equal to the device's own settings.
    ReplaceOrAppend(requestedSettings_, *row);
    index_->pairs.insert(SettingPair{key, row->Id});
}

bool CDrvDeviceSettingsControl::PollHostCommand() {
    const int r = ReadHostCommand(commands_ ? commands_() : nullptr);
    CommandFifo& queue = GetCommandQueue();
    // The queue is empty here when the command buffer was missing or could not be locked.
    if (queue.IsEmpty()) return r == 1;
    const Command& command = queue.Front();
    if (command.Kind() == kCommandReport) {
        Notify(kTextUpdatedSettings, kCodeStatus);
    } else if (command.Kind() == kCommandApply) {
        const auto& byId = index_->pairs.get<ById>();
        for (const auto& row : command.rows.GetRows()) {
            const auto it = byId.find(row->Id);
            // Keys add up over several commands until the handler takes them. A row whose Id is
            // not indexed yields no key, though it is still passed to the merge below.
            if (it != byId.end()) changedKeys_.push_back(it->key);
        }
        // Starting again from the device's settings drops what an earlier request left behind.
        requestedSettings_ = deviceSettings_;
        requestedSettings_.Merge(command.rows, 0);
    }
    // The command is a reference to the front entry, so it is removed last.
    queue.PopFront();
    return r == 1;
}

std::vector<std::int32_t> CDrvDeviceSettingsControl::TakeChangedSettingKeys() {
    std::vector<std::int32_t> keys;
    // The swap hands over the list and leaves the member empty, so a key is reported once per
    // request.
    keys.swap(changedKeys_);
    return keys;
}

void CDrvDeviceSettingsControl::Notify(const std::string& text, std::int32_t code) {
    Notification n;
    n.time = Orv::Platform::GetSystemTime();
    // A copy of the rows as they are now; later table changes do not alter a waiting notification.
    n.rows = deviceSettings_;
    n.code = code;
    n.connectionState = notConnected_ ? kStateNotConnected : kStateConnected;
    n.text = text;
    GetNotificationQueue().PushBack(std::move(n));
    // Without a buffer or its lock the notification stays queued. Otherwise the oldest entry is
    // written, at most one per call.
    CIpcBuffer* output = output_ ? output_() : nullptr;
    if (output && output->Lock()) {
        BufferUnlocker unlock(*output);
        WriteNotification(output, Orv::Platform::GetSystemTime());
    }
}

void CDrvDeviceSettingsControl::SetConnectionState(std::int32_t notConnected) {
    // Only a change is announced. The state starts as 1, so a first call with 1 sends nothing and
    // a first call with 0 reports the connection.
    if (notConnected == notConnected_) return;
    // Must be set before notifying, which reads it to fill in the connection state.
    notConnected_ = notConnected;
    Notify(notConnected ? kTextConnectionLost : kTextConnectionEstablished, kCodeStatus);
}

bool CDrvDeviceSettingsControl::FindKey(const std::string& id, std::int32_t& key) const {
    const auto& byId = index_->pairs.get<ById>();
    const auto it = byId.find(id);
    // When the Id is unknown, the caller's key keeps its old value.
    if (it == byId.end()) return false;
    key = it->key;
    return true;
}

bool CDrvDeviceSettingsControl::FindId(std::int32_t key, std::string& id) const {
    const auto& byKey = index_->pairs.get<ByKey>();
    const auto it = byKey.find(key);
    if (it == byKey.end()) return false;
    id = it->id;
    return true;
}

std::size_t CDrvDeviceSettingsControl::IndexSize() const { return index_->pairs.size(); }
