#pragma once
// Orv::RemoteDriverControl::WasspS3DeviceControl: the state machine through
// which the WASSP S3 handler subscribes to the sonar's messages, reads its
// settings, offers them to the host (DeviceSettings) and sends the host's
// changes back as a "PING_REQ" command, waiting for the acknowledgement.
// One step runs on every pass (Process); the connection events and the
// parser's "MSG_REQ_" and "PING_REQ" callbacks feed it.
//
//   0 WaitForConnection -> 1 SendSubsription -> 2 WaitForSubsriptionAcknowledge
//   -> 3 SendSettingsRequest -> 4 WaitForSettings -> 5 InitializeDriverControl
//   -> 6 WaitForSettingsChange -> 7 WaitForSettingsAcknowledge
//   (-> 8 WaitForSecondSettingsAcknowledge) -> 9 CommandComplete -> 6
// A connection loss goes to 0 from anywhere.
//
// Deadlines are 5 s on a steady clock (injectable), so a stepped wall clock
// neither stalls nor expires them. A command its replies answer ends in code
// 2 (applied) or 3 (failed): it counts as declined when any of its replies
// has role 129 or when their flags together fall short of those sent. Every
// reply, accepting or refusing, carries the sonar's values of the fields it
// flags, and those are taken over. A command whose first reply never comes
// ends with the time-out text alone; one whose second reply never comes ends
// silently for the host (the part confirmed reaches the rows with the next
// command). A connection loss while a command waits for a reply fails it for
// the host; one after its replies, before the outcome went out, sends that
// outcome first.
// A reply is taken once, and only when it came after the request or command
// it answers; replies that arrive together (the two of a partly applied
// command) wait in arrival order. A connection loss forgets everything learnt
// of the old link.

#include "devices/wassp_s3/decode/Messages.h"
#include "devices/wassp_s3/remote/DeviceSettings.h"
#include "io/IIOProvider.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Orv::RemoteDriverControl {

enum class ControlState : int {
    WaitForConnection = 0,
    SendSubsription = 1,
    WaitForSubsriptionAcknowledge = 2,
    SendSettingsRequest = 3,
    WaitForSettings = 4,
    InitializeDriverControl = 5,
    WaitForSettingsChange = 6,
    WaitForSettingsAcknowledge = 7,
    WaitForSecondSettingsAcknowledge = 8,
    CommandComplete = 9,
};
inline constexpr std::size_t kControlStateCount = 10;

// What the handler publishes; decides the subscribed ids.
enum class OutputKind { Multibeam, Sidescan, Timetag, Navigation, Motion, Position };

// Eight-character ids ordered by characters 5 to 8, then 1 to 4, each read
// as a little-endian 32-bit number.
struct MessageIdLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using MessageIdSet = std::set<std::string, MessageIdLess>;

class WasspS3DeviceControl {
public:
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kTimeout{5};

    // Subscribes to the provider's connection events for its own life; the
    // provider must outlive it. settings may be null.
    WasspS3DeviceControl(IO::Provider::IIOProvider& provider, Logging::ILogger* logger,
                         std::unique_ptr<DeviceSettings> settings, const std::set<OutputKind>& kinds,
                         SteadyClock clock = {});
    ~WasspS3DeviceControl();
    WasspS3DeviceControl(const WasspS3DeviceControl&) = delete;
    WasspS3DeviceControl& operator=(const WasspS3DeviceControl&) = delete;

    // One step of the state machine.
    void Process();

    void OnConnectionEstablished(const IO::Provider::Event::ConnectionEstablished& event);
    void OnConnectionLost(const IO::Provider::Event::ConnectionLost& event);
    void OnMessageRequest(const Decode::WASSP::S3::MessageRequest& message);
    void OnPingRequest(const Decode::WASSP::S3::PingRequest& message);

    ControlState State() const { return m_state; }
    DeviceSettings* Settings() { return m_settings.get(); }
    const MessageIdSet& SubscribedIds() const { return m_subscribed; }
    const MessageIdSet& AwaitedIds() const { return m_awaited; }
    bool HasPendingReply() const { return !m_replies.empty(); }

    // The subscription "MSG_REQ_" (76 + 8 x ids bytes) and the status request
    // "PING_REQ" (96 bytes, role 2).
    static std::vector<std::uint8_t> BuildSubscription(const MessageIdSet& ids);
    static std::vector<std::uint8_t> BuildStatusRequest();

private:
    using Step = ControlState (WasspS3DeviceControl::*)();
    struct StateEntry {
        Step step;
        const char* logLine;      // on every step spent in the state; null: none
        bool logNeedsSettings;    // logged only when settings exist
    };
    static const std::array<StateEntry, kControlStateCount> kTable;

    ControlState WaitForConnection();
    ControlState SendSubsription();
    ControlState WaitForSubsriptionAcknowledge();
    ControlState SendSettingsRequest();
    ControlState WaitForSettings();
    ControlState InitializeDriverControl();
    ControlState WaitForSettingsChange();
    ControlState WaitForSettingsAcknowledge();
    ControlState WaitForSecondSettingsAcknowledge();
    ControlState CommandComplete();

    void UpdateDeviceSettings();
    // Takes the reply's flagged fields into the status; counts its flags and a refusal.
    void CountReply(const Decode::WASSP::S3::PingRequest& reply);
    void ApplyReplyFields(const Decode::WASSP::S3::PingRequest& reply);
    bool ReplyCoversCommand() const;
    void Send(const std::vector<std::uint8_t>& bytes);
    void ArmDeadline();
    bool DeadlineExpired() const;
    void Log(int severity, const std::string& text) const;
    // Logs (severity 4) and tells the host, when there are settings.
    void Report(const std::string& text);

    IO::Provider::IIOProvider& m_provider;
    Logging::ILogger* m_logger;
    std::unique_ptr<DeviceSettings> m_settings;
    std::shared_ptr<IO::Provider::IEndpointDefinition> m_endpoint;
    ControlState m_state = ControlState::WaitForConnection;
    MessageIdSet m_awaited;
    std::optional<Decode::WASSP::S3::PingRequest> m_status;
    std::optional<Decode::WASSP::S3::PingRequest> m_command;
    // Bounded: a sonar that floods replies cannot grow it.
    static constexpr std::size_t kMaxPendingReplies = 8;
    std::deque<Decode::WASSP::S3::PingRequest> m_replies;
    std::optional<Decode::WASSP::S3::PingRequest> TakeReply();
    bool m_declined = false;
    std::uint32_t m_sentFlags = 0;
    std::uint32_t m_repliedFlags = 0;  // of the command's replies so far
    std::chrono::steady_clock::time_point m_deadline{};
    MessageIdSet m_subscribed;
    SteadyClock m_clock;
    // Last: they go first, before anything their callbacks reach.
    std::unique_ptr<IO::Subscription> m_establishedSubscription;
    std::unique_ptr<IO::Subscription> m_lostSubscription;
};

}  // namespace Orv::RemoteDriverControl
