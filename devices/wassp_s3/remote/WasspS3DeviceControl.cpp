/*
 * Runs the exchange with the sonar as a table-driven state machine, where the return value of the
 * current step becomes the next state. Apart from a connection loss, which resets the machine,
 * events don't advance it: they leave an endpoint, a cleared awaited id or a queued reply for the
 * next step to find. Settings travel in a circle: the sonar's reply fills the status, the status
 * fills the device values, the host's requested values fill the command, and the replies to that
 * command update the status again.
 */
#include "devices/wassp_s3/remote/WasspS3DeviceControl.h"

#include "devices/wassp_s3/decode/ByteOrder.h"
#include "foundation/logging/ILogger.h"
#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/Events.h"

#include <cstring>

namespace Orv::RemoteDriverControl {

namespace S3 = Decode::WASSP::S3;
namespace LE = Decode::WASSP::S3::LittleEndian;

namespace {

constexpr int kDebug = 0;
constexpr int kError = 4;

constexpr const char* kMessageRequestId = "MSG_REQ_";
constexpr const char* kPingRequestId = "PING_REQ";

// The low byte of a status word holds the role and the upper 24 bits hold the field flags, so this
// mask separates what a message covers from what kind of message it is.
constexpr std::uint32_t kFlagMask = 0xFFFFFF00u;
constexpr std::uint32_t kSubscriptionStatusWord = 0x0000A001u;
// The request word takes bytes 66 to 69, the count 70 and 71, and the ids start at 72. The fixed
// size of 76 is those 72 bytes plus the 4 of the end word, which moves back as ids are added.
constexpr std::size_t kSubscriptionRequestWordOffset = 66;
constexpr std::size_t kSubscriptionCountOffset = 70;
constexpr std::size_t kSubscriptionIdsOffset = 72;
constexpr std::size_t kSubscriptionFixedSize = 76;

// Characters past the end of a short id read as zero, so any length can be compared without
// reading outside the string.
std::uint32_t Half(const std::string& id, std::size_t first)
{
    std::uint8_t bytes[4] = {};
    for (std::size_t i = 0; i < 4 && first + i < id.size(); ++i) bytes[i] = static_cast<std::uint8_t>(id[first + i]);
    return LE::Read<std::uint32_t>(bytes);
}

// The buffer must already have its final size, because the length field and the place of the end
// word are both taken from it. The id must supply kIdSize characters, as they are copied without
// looking for a terminator.
void WriteFrame(std::vector<std::uint8_t>& bytes, const char* id, std::uint32_t statusWord)
{
    LE::Write<std::uint32_t>(bytes.data(), S3::kStartWord);
    LE::Write<std::uint32_t>(bytes.data() + S3::kLengthOffset, static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(bytes.data() + S3::kIdOffset, id, S3::kIdSize);
    LE::Write<std::uint32_t>(bytes.data() + S3::kStatusWordOffset, statusWord);
    LE::Write<std::uint32_t>(bytes.data() + bytes.size() - S3::kEndWordSize, S3::kEndWord);
}

std::string EndpointText(const std::shared_ptr<IO::Provider::IEndpointDefinition>& endpoint)
{
    return endpoint ? endpoint->ToString() : std::string("an unknown endpoint");
}

// Ping states 0 and 3 both count as stopped and any other value as pinging. Commands write only 3
// or 2, so a sonar that reported 0 is sent 3 when the host leaves pinging stopped.
bool NotPinging(std::int32_t pingState) { return pingState == 0 || pingState == 3; }

}  // namespace

// The last character weighs most in each half. "PING_REQ" sorts before "MSG_REQ_" because their
// second halves end in Q (0x51) and _ (0x5F). Only the first eight characters count, so ids that
// differ later are one and the same to a set.
bool MessageIdLess::operator()(const std::string& a, const std::string& b) const
{
    const std::uint32_t a2 = Half(a, 4), b2 = Half(b, 4);
    if (a2 != b2) return a2 < b2;
    return Half(a, 0) < Half(b, 0);
}

// Process indexes this table with the numeric state, so the entries must stay in the order of
// ControlState. WaitForSettingsChange has no log line: the machine rests there between commands,
// and a line would be written on every pass.
const std::array<WasspS3DeviceControl::StateEntry, kControlStateCount> WasspS3DeviceControl::kTable = {{
    {&WasspS3DeviceControl::WaitForConnection, "State: WaitForConnection", false},
    {&WasspS3DeviceControl::SendSubsription, "State: SendSubsription", false},
    {&WasspS3DeviceControl::WaitForSubsriptionAcknowledge, "State: WaitForSubsriptionAcknowledge", false},
    {&WasspS3DeviceControl::SendSettingsRequest, "State: SendSettingsRequest", false},
    {&WasspS3DeviceControl::WaitForSettings, "State: WaitForSettings", false},
    {&WasspS3DeviceControl::InitializeDriverControl, "State: InitializeDriverControl", true},
    {&WasspS3DeviceControl::WaitForSettingsChange, nullptr, false},
    {&WasspS3DeviceControl::WaitForSettingsAcknowledge, "State: WaitForSettingsAcknowledge", false},
    {&WasspS3DeviceControl::WaitForSecondSettingsAcknowledge, "State: WaitForSecondSettingsAcknowledge", false},
    {&WasspS3DeviceControl::CommandComplete, "State: CommandComplete", true},
}};

WasspS3DeviceControl::WasspS3DeviceControl(IO::Provider::IIOProvider& provider, Logging::ILogger* logger,
                                           std::unique_ptr<DeviceSettings> settings,
                                           const std::set<OutputKind>& kinds, SteadyClock clock)
    : m_provider(provider), m_logger(logger), m_settings(std::move(settings)), m_clock(std::move(clock))
{
    if (!m_clock) m_clock = [] { return std::chrono::steady_clock::now(); };
    // The ping request id is subscribed whatever the output kinds are, so even an empty set of
    // kinds gives a subscription with one id.
    m_subscribed.insert(kPingRequestId);
    // Kinds may share an id, and the set keeps it once: Navigation with Motion gives PING_REQ,
    // RAW_SENS, PPSSTATS and SONASTAT, four ids in that order.
    for (const OutputKind kind : kinds) {
        switch (kind) {
        case OutputKind::Multibeam: m_subscribed.insert("BATHYRAW"); break;
        case OutputKind::Sidescan: m_subscribed.insert("SIDEDATA"); break;
        case OutputKind::Timetag: m_subscribed.insert("PPSSTATS"); break;
        case OutputKind::Navigation:
            m_subscribed.insert("PPSSTATS");
            m_subscribed.insert("SONASTAT");
            m_subscribed.insert("RAW_SENS");
            break;
        case OutputKind::Motion:
        case OutputKind::Position: m_subscribed.insert("RAW_SENS"); break;
        }
    }
    // The callbacks hold a bare this pointer, so the subscriptions are kept as members and end
    // with the object.
    m_establishedSubscription = m_provider.SubscribeToConnectionEstablishedEvent(
        [this](const IO::Provider::Event::ConnectionEstablished& event, IO::Provider::IIOProvider&) {
            OnConnectionEstablished(event);
        });
    m_lostSubscription = m_provider.SubscribeToConnectionLostEvent(
        [this](const IO::Provider::Event::ConnectionLost& event, IO::Provider::IIOProvider&) { OnConnectionLost(event); });
}

WasspS3DeviceControl::~WasspS3DeviceControl() = default;

void WasspS3DeviceControl::Log(int severity, const std::string& text) const
{
    if (m_logger) m_logger->Log(severity, text);
}

// Meant for failures the host should hear of as well. Calling Log alone keeps a message from the
// host.
void WasspS3DeviceControl::Report(const std::string& text)
{
    Log(kError, text);
    if (m_settings) m_settings->Notify(text);
}

void WasspS3DeviceControl::ArmDeadline() { m_deadline = m_clock() + kTimeout; }
// The comparison is strict, so a step that runs at exactly the deadline still counts as in time.
bool WasspS3DeviceControl::DeadlineExpired() const { return m_clock() > m_deadline; }

void WasspS3DeviceControl::Send(const std::vector<std::uint8_t>& bytes)
{
    m_provider.Send(bytes.data(), bytes.size(), m_endpoint);
}

// Four ids, for instance, give 76 + 32 = 108 bytes: ids from 72 to 103 and the end word from 104.
std::vector<std::uint8_t> WasspS3DeviceControl::BuildSubscription(const MessageIdSet& ids)
{
    std::vector<std::uint8_t> bytes(kSubscriptionFixedSize + S3::kIdSize * ids.size(), 0);
    WriteFrame(bytes, kMessageRequestId, kSubscriptionStatusWord);
    LE::Write<std::uint32_t>(bytes.data() + kSubscriptionRequestWordOffset, 1);
    LE::Write<std::uint16_t>(bytes.data() + kSubscriptionCountOffset, static_cast<std::uint16_t>(ids.size()));
    std::size_t offset = kSubscriptionIdsOffset;
    for (const std::string& id : ids) {
        // The buffer starts zeroed and the offset moves by a full id each time, so a shorter id is
        // padded with zeros and a longer one is cut.
        std::memcpy(bytes.data() + offset, id.data(), std::min(id.size(), S3::kIdSize));
        offset += S3::kIdSize;
    }
    return bytes;
}

std::vector<std::uint8_t> WasspS3DeviceControl::BuildStatusRequest()
{
    std::vector<std::uint8_t> bytes(S3::PingRequest::kMinimumSize, 0);
    // No flag is set and the fields stay zero, so the message asks for the settings without naming
    // any to change.
    WriteFrame(bytes, kPingRequestId, S3::kRoleStatusRequest);
    return bytes;
}

// ---- events ----------------------------------------------------------------------------------

void WasspS3DeviceControl::OnConnectionEstablished(const IO::Provider::Event::ConnectionEstablished& event)
{
    Log(kDebug, "Connetion establised with " + EndpointText(event.GetEndpoint()));
    // Only the endpoint is stored. The state moves on when WaitForConnection next runs and finds
    // it.
    m_endpoint = event.GetEndpoint();
    if (m_settings) m_settings->SetConnected(true);
}

void WasspS3DeviceControl::OnConnectionLost(const IO::Provider::Event::ConnectionLost& event)
{
    Log(kError, "Connetion with " + EndpointText(event.GetEndpoint()) + " lost. Trying to reconnect");
    // A command the sonar can no longer answer still ends for the host, as
    // failed; one whose replies are all in but not yet reported ends with
    // their outcome, since the sonar did answer it.
    if (m_state == ControlState::WaitForSettingsAcknowledge ||
        m_state == ControlState::WaitForSecondSettingsAcknowledge) {
        // Setting the refusal first makes CommandComplete report a failure. The command has to be
        // closed before the status is dropped below, since the device values are still written
        // from it.
        m_declined = true;
        CommandComplete();
    } else if (m_state == ControlState::CommandComplete) {
        // The step's return value is ignored here, as the state is set to WaitForConnection right
        // after.
        CommandComplete();
    }
    m_endpoint.reset();
    m_state = ControlState::WaitForConnection;
    // Nothing of the old link may answer the new one.
    m_awaited.clear();
    m_replies.clear();
    m_status.reset();
    m_command.reset();
    m_declined = false;
    // Comes last, so the host hears the outcome of its command before it hears that the connection
    // is gone.
    if (m_settings) m_settings->SetConnected(false);
}

void WasspS3DeviceControl::OnMessageRequest(const S3::MessageRequest&)
{
    Log(kDebug, "Received message request message");
    // The content of the message is not looked at: any message request that arrives counts as the
    // acknowledgement.
    m_awaited.erase(kMessageRequestId);
}

void WasspS3DeviceControl::OnPingRequest(const S3::PingRequest& message)
{
    Log(kDebug, "Received ping request message");
    m_awaited.erase(kPingRequestId);
    m_replies.push_back(message);
    // The oldest reply gives way: with eight waiting, a ninth pushes out the first.
    if (m_replies.size() > kMaxPendingReplies) m_replies.pop_front();
}

std::optional<S3::PingRequest> WasspS3DeviceControl::TakeReply()
{
    if (m_replies.empty()) return std::nullopt;
    // The reply is copied out before the pop, which destroys the queued element.
    std::optional<S3::PingRequest> reply = m_replies.front();
    m_replies.pop_front();
    return reply;
}

// ---- the steps -------------------------------------------------------------------------------

void WasspS3DeviceControl::Process()
{
    const StateEntry& entry = kTable[static_cast<std::size_t>(m_state)];
    // Logged before the step runs and on every pass, so a waiting state repeats its line until it
    // is left.
    if (entry.logLine && (!entry.logNeedsSettings || m_settings)) Log(kDebug, entry.logLine);
    // Exactly one step runs per call, so a full round from request to settings takes several
    // passes even when the replies are already queued.
    m_state = (this->*entry.step)();
}

ControlState WasspS3DeviceControl::WaitForConnection()
{
    return m_endpoint ? ControlState::SendSubsription : ControlState::WaitForConnection;
}

ControlState WasspS3DeviceControl::SendSubsription()
{
    if (!m_endpoint) {
        Log(kError, "Endoint not initialized in SendSubsription method. This is a code error!");
        return ControlState::WaitForConnection;
    }
    Send(BuildSubscription(m_subscribed));
    m_awaited.insert(kMessageRequestId);
    ArmDeadline();
    return ControlState::WaitForSubsriptionAcknowledge;
}

ControlState WasspS3DeviceControl::WaitForSubsriptionAcknowledge()
{
    // The whole awaited set must be empty, not just the subscription id. That holds because the
    // ping request id is added only after this state, and a connection loss clears the set.
    ControlState next = m_awaited.empty() ? ControlState::SendSettingsRequest : ControlState::WaitForSubsriptionAcknowledge;
    // Even an acknowledged subscription goes again once its deadline passed.
    if (DeadlineExpired()) {
        Report("Subscription command timed out. Trying to send it again");
        next = ControlState::SendSubsription;
    }
    return next;
}

ControlState WasspS3DeviceControl::SendSettingsRequest()
{
    if (!m_endpoint) {
        Log(kError, "Endoint not initialized in SendSettingsRequest method. This is a code error!");
        return ControlState::WaitForConnection;
    }
    // Replies queued before this request would otherwise be taken as its answer.
    m_replies.clear();
    m_awaited.insert(kPingRequestId);
    Send(BuildStatusRequest());
    ArmDeadline();
    return ControlState::WaitForSettings;
}

ControlState WasspS3DeviceControl::WaitForSettings()
{
    // The deadline is tested before the queue, so a reply still waiting when it has passed is not
    // used; the repeated request clears it.
    if (DeadlineExpired()) {
        Report("Request for current settings timed out. Trying to send it again");
        return ControlState::SendSettingsRequest;
    }
    const std::optional<S3::PingRequest> taken = TakeReply();
    if (!taken) return ControlState::WaitForSettings;
    const S3::PingRequest& reply = *taken;
    if (reply.GetRole() == S3::kRoleRefuse) {
        Log(kError, "Received a NACK on our ping request status request message. Retrying...");
        return ControlState::SendSettingsRequest;
    }
    m_status = reply;
    const auto& chunk = reply.GetChunk();
    // The command is built on a chunk of its own, made from the reply's bytes, and so starts out
    // with the values the sonar reported.
    auto copy = std::make_shared<IO::CDataChunk>(chunk->bytes.data(), chunk->bytes.size(), chunk->time);
    m_command.emplace(std::move(copy));
    // Clears the role and flags inherited from the reply. UpdateDeviceSettings keeps the flag bits
    // it finds, so leftovers would be sent and then expected back in the acknowledgement.
    m_command->SetStatusWord(0);
    return ControlState::InitializeDriverControl;
}

ControlState WasspS3DeviceControl::InitializeDriverControl()
{
    // Without settings the machine stays in this state until the connection is lost: the
    // subscription is in place, but no command is ever sent.
    if (!m_settings) return ControlState::InitializeDriverControl;
    if (!m_status) {
        Log(kError, "InitializeDriverControl: Current ping request status unknow. This is a code error.");
        return ControlState::SendSettingsRequest;
    }
    // Range mode 1 is manual and any other value counts as automatic. Only the low byte of the
    // power mode is used, so 0x0102 would be taken as 2.
    m_settings->Initialize(NotPinging(m_status->GetPingState()), m_status->GetRangeMode() != 1, m_status->GetRange(),
                           static_cast<std::uint8_t>(m_status->GetPowerMode() & 0xFF), m_status->GetPowerLevel());
    return ControlState::WaitForSettingsChange;
}

ControlState WasspS3DeviceControl::WaitForSettingsChange()
{
    // Asking also takes the changed ids, so a change is seen once and must be acted on in this
    // same step.
    if (!m_settings || !m_settings->HasPendingChanges()) return ControlState::WaitForSettingsChange;
    UpdateDeviceSettings();
    ArmDeadline();
    return ControlState::WaitForSettingsAcknowledge;
}

// Works on the flags of all replies so far. If flags 0x300 were sent, replies with 0x100 and 0x200
// cover them together though neither does alone.
bool WasspS3DeviceControl::ReplyCoversCommand() const { return (m_repliedFlags & m_sentFlags) == m_sentFlags; }

void WasspS3DeviceControl::CountReply(const S3::PingRequest& reply)
{
    // A refusal's flagged fields are what the sonar holds instead.
    ApplyReplyFields(reply);
    // The refusal sticks: an accepting reply after it doesn't clear it, and only a new command or
    // a connection loss does.
    if (reply.GetRole() != S3::kRoleAccept) m_declined = true;
    m_repliedFlags |= reply.GetStatusWord() & kFlagMask;
}

ControlState WasspS3DeviceControl::WaitForSettingsAcknowledge()
{
    if (DeadlineExpired()) {
        Report("Settings change command timed out.");
        return ControlState::WaitForSettingsChange;
    }
    const std::optional<S3::PingRequest> taken = TakeReply();
    if (!taken) return ControlState::WaitForSettingsAcknowledge;
    const S3::PingRequest& reply = *taken;
    const std::uint32_t flags = reply.GetStatusWord() & kFlagMask;
    // Judged on this reply alone, which decides whether a second one is waited for. A refusal that
    // covers all the flags ends the command at once.
    const bool covers = (flags & m_sentFlags) == m_sentFlags;
    // Accepting only part of the flags is also reported, as "partially declined", before the
    // second reply is in.
    if (!(reply.GetRole() == S3::kRoleAccept && covers))
        Report(std::string("Command was ") + (covers ? "" : "partially ") + "declined by the device");
    CountReply(reply);
    return covers ? ControlState::CommandComplete : ControlState::WaitForSecondSettingsAcknowledge;
}

ControlState WasspS3DeviceControl::WaitForSecondSettingsAcknowledge()
{
    if (DeadlineExpired()) {
        Log(kError, "Settings change command second reply timed out. This means we expected a second ack/nack because "
                    "the previous ack/nack applied only to part of the command.");
        return ControlState::WaitForSettingsChange;
    }
    const std::optional<S3::PingRequest> taken = TakeReply();
    if (!taken) return ControlState::WaitForSecondSettingsAcknowledge;
    const S3::PingRequest& reply = *taken;
    CountReply(reply);
    // No third reply is awaited, so flags still unanswered after two make the command fail.
    if (!ReplyCoversCommand()) m_declined = true;
    return ControlState::CommandComplete;
}

ControlState WasspS3DeviceControl::CommandComplete()
{
    if (!m_settings) return ControlState::CommandComplete;
    // The device values are written before the outcome goes out, so they already hold the sonar's
    // answer when the host is told.
    if (m_status) {
        m_settings->SetPingMode(NotPinging(m_status->GetPingState()));
        m_settings->SetRange(m_status->GetRange());
        m_settings->SetRangeMode(m_status->GetRangeMode() != 1);
        m_settings->SetPowerMode(m_status->GetPowerMode() & 0xFF);
        m_settings->SetPowerLevel(m_status->GetPowerLevel());
    }
    m_settings->ConfirmCommand(!m_declined);
    return ControlState::WaitForSettingsChange;
}

void WasspS3DeviceControl::UpdateDeviceSettings()
{
    if (!m_settings) return;
    if (!m_status || !m_command) {
        Log(kError, "UpdateDeviceSettings called before we retrieved the current status from the unit. This is "
                    "indicative of a code error");
        // With no flags sent, any reply counts as covering the command, and the refusal set here
        // makes it end as failed.
        m_sentFlags = 0;
        m_repliedFlags = 0;
        m_declined = true;
        return;
    }
    S3::PingRequest& command = *m_command;
    // All five settings are written and flagged, not just those the host changed, so the sonar has
    // to answer for each of them.
    command.SetPingState(m_settings->GetPingMode() == 1 ? 3 : 2);
    command.SetPingStateFlag(true);
    command.SetRange(m_settings->GetRange());
    command.SetRangeFlag(true);
    command.SetRangeMode(m_settings->GetRangeMode() == 1 ? 2 : 1);
    command.SetRangeModeFlag(true);
    command.SetPowerMode(m_settings->GetPowerMode());
    command.SetPowerModeFlag(true);
    command.SetPowerLevel(m_settings->GetPowerLevel());
    command.SetPowerLevelFlag(true);
    // Must follow the flag setters: it keeps the flag bits they set and replaces only the role
    // byte. The flags to be acknowledged are then read from the finished word.
    command.SetStatusWord((command.GetStatusWord() & kFlagMask) | S3::kRoleCommand);
    m_sentFlags = command.GetStatusWord() & kFlagMask;
    m_repliedFlags = 0;
    m_declined = false;
    // Only a reply that comes after the command answers it.
    m_replies.clear();
    m_provider.Send(command.GetData(), command.GetSize(), m_endpoint);
}

// Fields without a flag keep their earlier value. A reply flagged only for the range changes the
// range and leaves the ping state, range mode and power as they were.
void WasspS3DeviceControl::ApplyReplyFields(const S3::PingRequest& reply)
{
    if (!m_status) return;
    const std::uint32_t word = reply.GetStatusWord();
    if (word & S3::PingRequest::kPingStateFlag) m_status->SetPingState(reply.GetPingState());
    if (word & S3::PingRequest::kRangeFlag) m_status->SetRange(reply.GetRange());
    if (word & S3::PingRequest::kRangeModeFlag) m_status->SetRangeMode(reply.GetRangeMode());
    if (word & S3::PingRequest::kPowerModeFlag) m_status->SetPowerMode(reply.GetPowerMode());
    if (word & S3::PingRequest::kPowerLevelFlag) m_status->SetPowerLevel(reply.GetPowerLevel());
}

}  // namespace Orv::RemoteDriverControl
