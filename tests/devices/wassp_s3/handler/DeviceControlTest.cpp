// The sonar's device control as a state machine, without a network: a
// recording provider, an injected steady clock, the host's commands through a
// real command buffer and the notifications in the control's queue.

#include "tests/devices/wassp_s3/handler/ControlTestSupport.h"

#include <functional>

namespace WasspTest {
namespace {

using S = R::ControlState;
using Notes = std::vector<std::pair<std::string, std::int32_t>>;

// A reply with all these flags settles a command at once. With fewer, the control expects a second
// reply, usually built here as kAll without the flags of the first.
constexpr std::uint32_t kAll = W::kAllPingRequestFlags;

// Every test starts with a control that has settings and all six output kinds. Tests that want
// another one, or a new one per case, call MakeControl again and replace it.
class DeviceControlTest : public ControlFixture {
protected:
    void SetUp() override { MakeControl(); }

    // The id takes bytes 8 to 15 of a message, after the start word and the length. It has no
    // terminating null, so its length is given. at() throws if fewer than k + 1 messages were
    // sent, which fails the test.
    std::string SentId(std::size_t k) const {
        const auto& b = provider_.sent.at(k).bytes;
        return std::string(reinterpret_cast<const char*>(b.data()) + 8, 8);
    }
    std::uint32_t SentStatusWord(std::size_t k) const { return W::ReadU32(provider_.sent.at(k).bytes, 20); }
    // Runs to WaitForSettingsChange again and returns the notifications of the way.
    Notes Finish() {
        // A command that is complete needs one step to get back, and one that timed out needs
        // none. The limit of three keeps a control that is stuck from looping forever; the test
        // then fails on the state or notes it compares.
        for (int i = 0; i < 3 && control_->State() != S::WaitForSettingsChange; ++i) Step();
        return TakeNotifications();
    }
};

// One transition per row: from a state reached along the normal course, an
// event (or none), one step, the state after it and the line it logged.
TEST_F(DeviceControlTest, TransitionTable) {
    // The event only prepares input, a loss of time or a connection; the single step after it has
    // to make the whole transition. A row whose two states are equal checks that the control stays
    // put without cause to move.
    struct Case {
        const char* name;
        S from;
        std::function<void(DeviceControlTest&)> event;
        S to;
        const char* line;  // logged by the step (severity 4); null: none expected
    };
    const auto none = [](DeviceControlTest&) {};
    const Case cases[] = {
        {"no endpoint", S::WaitForConnection, none, S::WaitForConnection, nullptr},
        {"connected", S::WaitForConnection, [](DeviceControlTest& t) { t.provider_.Establish(); }, S::SendSubsription,
         nullptr},
        {"subscription sent", S::SendSubsription, none, S::WaitForSubsriptionAcknowledge, nullptr},
        {"waiting for the ack", S::WaitForSubsriptionAcknowledge, none, S::WaitForSubsriptionAcknowledge, nullptr},
        {"acknowledged", S::WaitForSubsriptionAcknowledge, [](DeviceControlTest& t) { t.Ack(); },
         S::SendSettingsRequest, nullptr},
        {"no ack in time", S::WaitForSubsriptionAcknowledge, [](DeviceControlTest& t) { t.Expire(); },
         S::SendSubsription, "Subscription command timed out. Trying to send it again"},
        {"ack after the deadline", S::WaitForSubsriptionAcknowledge,
         [](DeviceControlTest& t) {
             // The ack is in before the clock moves, but the control looks at it only in the next
             // step, when 5001 ms have passed. The expected time-out shows that the deadline at
             // the moment of the step decides, not the time of arrival.
             t.Ack();
             t.Expire();
         },
         S::SendSubsription, "Subscription command timed out. Trying to send it again"},
        {"request sent", S::SendSettingsRequest, none, S::WaitForSettings, nullptr},
        {"waiting for the status", S::WaitForSettings, none, S::WaitForSettings, nullptr},
        {"no status in time", S::WaitForSettings, [](DeviceControlTest& t) { t.Expire(); }, S::SendSettingsRequest,
         "Request for current settings timed out. Trying to send it again"},
        {"status refused", S::WaitForSettings, [](DeviceControlTest& t) { t.Reply(Answer(129, 0)); },
         S::SendSettingsRequest, "Received a NACK on our ping request status request message. Retrying..."},
        {"status", S::WaitForSettings, [](DeviceControlTest& t) { t.Reply(Status()); }, S::InitializeDriverControl,
         nullptr},
        {"rows made", S::InitializeDriverControl, none, S::WaitForSettingsChange, nullptr},
        {"no host change", S::WaitForSettingsChange, none, S::WaitForSettingsChange, nullptr},
        {"host change", S::WaitForSettingsChange, [](DeviceControlTest& t) { t.StopPinging(); },
         S::WaitForSettingsAcknowledge, nullptr},
        {"full ack", S::WaitForSettingsAcknowledge, [](DeviceControlTest& t) { t.Reply(Answer(128, kAll)); },
         S::CommandComplete, nullptr},
        {"part ack", S::WaitForSettingsAcknowledge, [](DeviceControlTest& t) { t.Reply(Answer(128, W::kRangeFlag)); },
         S::WaitForSecondSettingsAcknowledge, "Command was partially declined by the device"},
        {"refusal of all", S::WaitForSettingsAcknowledge, [](DeviceControlTest& t) { t.Reply(Answer(129, kAll)); },
         S::CommandComplete, "Command was declined by the device"},
        {"refusal of part", S::WaitForSettingsAcknowledge,
         [](DeviceControlTest& t) { t.Reply(Answer(129, W::kRangeFlag)); }, S::WaitForSecondSettingsAcknowledge,
         "Command was partially declined by the device"},
        {"no ack in time", S::WaitForSettingsAcknowledge, [](DeviceControlTest& t) { t.Expire(); },
         S::WaitForSettingsChange, "Settings change command timed out."},
        {"second reply", S::WaitForSecondSettingsAcknowledge,
         [](DeviceControlTest& t) { t.Reply(Answer(128, kAll & ~W::kRangeFlag)); }, S::CommandComplete, nullptr},
        {"no second reply in time", S::WaitForSecondSettingsAcknowledge, [](DeviceControlTest& t) { t.Expire(); },
         S::WaitForSettingsChange,
         "Settings change command second reply timed out. This means we expected a second ack/nack because the "
         "previous ack/nack applied only to part of the command."},
        {"command complete", S::CommandComplete, none, S::WaitForSettingsChange, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(static_cast<int>(c.from)));
        provider_.sent.clear();
        log_.lines.clear();
        // Earlier rows may have moved the clock with Expire. It goes back before the control is
        // made, so each row starts from the same time.
        now_ = std::chrono::steady_clock::time_point(std::chrono::seconds(1000));
        MakeControl();
        // DriveTo ends its course with a partial answer and so cannot stop in CommandComplete. A
        // full acknowledgement from WaitForSettingsAcknowledge gets there in one step.
        if (c.from == S::CommandComplete) {
            DriveTo(S::WaitForSettingsAcknowledge);
            Reply(Answer(128, kAll));
            Step();
        } else {
            DriveTo(c.from);
        }
        // The assertion inside DriveTo does not end this test, so the starting state is checked
        // again here.
        ASSERT_EQ(control_->State(), c.from);
        // The way to the starting state can log lines of severity 4 itself: reaching
        // WaitForSecondSettingsAcknowledge logs the partial decline. Only the lines of the tested
        // step may remain.
        log_.lines.clear();
        c.event(*this);
        EXPECT_EQ(Step(), c.to);
        if (c.line) {
            EXPECT_TRUE(log_.Has(c.line, 4)) << c.line;
        }
        // Lines below severity 4, such as the "State: ..." lines, may appear freely. At 4 and
        // above only the row's own line is allowed, and none at all where line is null.
        for (const auto& l : log_.lines) EXPECT_TRUE(l.severity < 4 || (c.line && l.text == c.line)) << l.text;
    }
}

TEST_F(DeviceControlTest, ALossGoesToWaitForConnectionFromEveryState) {
    // Covers the states DriveTo can reach, 0 to 8. A loss in CommandComplete has its own test
    // further down, as a finished command still has an outcome to report.
    for (int from = 0; from <= 8; ++from) {
        SCOPED_TRACE(from);
        MakeControl();
        DriveTo(static_cast<S>(from));
        provider_.Lose("127.0.0.1:4001");
        // No step has run since Lose, so the loss is handled within that call. Awaited ids and a
        // waiting reply must be gone too, or they would be matched against the next connection.
        EXPECT_EQ(control_->State(), S::WaitForConnection);
        EXPECT_TRUE(control_->AwaitedIds().empty());
        EXPECT_FALSE(control_->HasPendingReply());
        EXPECT_TRUE(log_.Has("Connetion with 127.0.0.1:4001 lost. Trying to reconnect", 4));
        // Without a new endpoint a step changes nothing.
        EXPECT_EQ(Step(), S::WaitForConnection);
    }
}

TEST_F(DeviceControlTest, TheSubscriptionListsTheRegisteredKindsInIdOrder) {
    // Several kinds can share one message: all six kinds need six ids only because PING_REQ is
    // among them, and it is there even with no kind registered, since the control needs it for its
    // own replies. Motion asks for RAW_SENS, Multibeam for BATHYRAW and Timetag for PPSSTATS.
    struct Case {
        std::set<R::OutputKind> kinds;
        std::vector<std::string> ids;
    } cases[] = {
        {{R::OutputKind::Multibeam, R::OutputKind::Sidescan, R::OutputKind::Timetag, R::OutputKind::Navigation,
          R::OutputKind::Motion, R::OutputKind::Position},
         {"SIDEDATA", "PING_REQ", "RAW_SENS", "PPSSTATS", "SONASTAT", "BATHYRAW"}},
        {{}, {"PING_REQ"}},
        {{R::OutputKind::Multibeam, R::OutputKind::Motion}, {"PING_REQ", "RAW_SENS", "BATHYRAW"}},
        {{R::OutputKind::Timetag}, {"PING_REQ", "PPSSTATS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids.size());
        // The provider outlives each control, so its record is emptied for the subscription to be
        // message 0.
        provider_.sent.clear();
        MakeControl(true, c.kinds);
        DriveTo(S::WaitForSubsriptionAcknowledge);
        ASSERT_EQ(provider_.sent.size(), 1u);
        W::MessageRequest expected;
        expected.ids = c.ids;
        EXPECT_EQ(provider_.sent[0].bytes, W::Build(expected));
        // Each id adds 8 bytes to a fixed 76: PING_REQ alone gives 84 bytes, all six ids give 124.
        EXPECT_EQ(provider_.sent[0].bytes.size(), 76 + 8 * c.ids.size());
        EXPECT_EQ(provider_.sent[0].destination->ToString(), "127.0.0.1:4001");
    }
}

TEST_F(DeviceControlTest, TheStatusRequestIs96BytesWithRoleTwo) {
    DriveTo(S::WaitForSettings);
    // Message 0 is the subscription, message 1 the status request.
    ASSERT_EQ(provider_.sent.size(), 2u);
    // Starting from zeros and comparing the whole message also proves that the fields not patched
    // below are sent as zero.
    W::Bytes expected(96, 0);
    W::PatchU32(expected, 0, W::kStartWord);
    W::PatchU32(expected, 4, 96);
    std::memcpy(expected.data() + 8, "PING_REQ", 8);
    // Role 2 with no flags asks for the status; a settings command has role 1 in the same word,
    // together with its flags.
    W::PatchU32(expected, 20, 2);
    // The end word fills the last four of the 96 bytes.
    W::PatchU32(expected, 92, W::kEndWord);
    EXPECT_EQ(provider_.sent[1].bytes, expected);
}

TEST_F(DeviceControlTest, ACommandCarriesTheRequestedValuesWithAllFiveFlags) {
    DriveTo(S::WaitForSettingsChange);
    // All five settings change in one host command, so a single PING_REQ has to carry them
    // together. The rows come in mixed order, as they are matched by id and not by position.
    HostChange({EnumRow(1, "Ping mode", 0, {{"Auto pinging", 1}, {"Stop pinging", 0}}),
                IntRow(0, "Manual range", 3000, 1, 12000),
                EnumRow(5, "Range mode", 1, {{"Auto range", 1}, {"Manual range", 0}}),
                EnumRow(6, "Power mode", 2, {{"No transmission", 0}, {"Manual", 1}, {"Auto", 2}}),
                IntRow(7, "Manual power level", 77, 0, 100)});
    EXPECT_EQ(Step(), S::WaitForSettingsAcknowledge);
    ASSERT_EQ(provider_.sent.size(), 3u);
    const W::Bytes& b = provider_.sent[2].bytes;
    ASSERT_EQ(b.size(), 96u);
    EXPECT_EQ(SentId(2), "PING_REQ");
    EXPECT_EQ(SentStatusWord(2), 1u | kAll);
    // Reading the command back through the decoder checks each value at the place a receiver would
    // look for it.
    const S3::PingRequest command(Chunk(b));
    // Row values are not always the values sent: stopped pinging is 0 in the row and 3 in the
    // message, and automatic range is 1 in the row and 2 in the message. Power mode 2 and the two
    // numbers go out as they are.
    EXPECT_EQ(command.GetPingState(), 3);
    EXPECT_EQ(command.GetRange(), 3000.0f);
    EXPECT_EQ(command.GetRangeMode(), 2);
    EXPECT_EQ(command.GetPowerMode(), 2);
    EXPECT_EQ(command.GetPowerLevel(), 77);
}

TEST_F(DeviceControlTest, OutcomesReachTheHostAndTheDeviceRows) {
    // Each case sends the same command, stop pinging, and differs in the answers. A command
    // succeeds only if no reply refuses and the accepted flags add up to all of them: the ping
    // state first and the other four after it give "Applied new settings", while ping state and
    // range alone give the failure.
    struct Case {
        const char* name;
        std::vector<W::PingRequest> replies;  // each followed by a step
        bool expire;                          // then the deadline passes
        // Code 2 reports success and code 3 failure; code 1 goes with plain messages such as the
        // partial decline. A command gets one outcome at most, and none after a time-out.
        Notes notes;
        // The row follows a reply only where the reply has the ping state flag, whether it accepts
        // or refuses. A time-out drops what a first reply brought: with the second reply missing,
        // the row stays 1 although the first one reported the stop.
        std::int32_t pingModeRow;  // 1 auto pinging (as before), 0 stopped
    } cases[] = {
        {"accepted", {Answer(128, kAll, {.pingState = 3})}, false, {{"Applied new settings", 2}}, 0},
        // A refusal flags the fields it reports: the rows follow the sonar.
        {"refused: the rows take what the sonar holds",
         {Answer(129, kAll, {.pingState = 3})},
         false,
         {{"Command was declined by the device", 1},
          {"Failed to apply (all) new settings within command timeout", 3}},
         0},
        {"refused without flags: the rows stay",
         {Answer(129, 0, {.pingState = 3}), Answer(129, kAll & ~W::kPingStateFlag, {.pingState = 3})},
         false,
         {{"Command was partially declined by the device", 1},
          {"Failed to apply (all) new settings within command timeout", 3}},
         1},
        {"part refused, rest accepted",
         {Answer(129, W::kPingStateFlag, {.pingState = 3}), Answer(128, kAll & ~W::kPingStateFlag)},
         false,
         {{"Command was partially declined by the device", 1},
          {"Failed to apply (all) new settings within command timeout", 3}},
         0},
        {"accepted in two parts",
         {Answer(128, W::kPingStateFlag, {.pingState = 3}), Answer(128, kAll & ~W::kPingStateFlag)},
         false,
         {{"Command was partially declined by the device", 1}, {"Applied new settings", 2}},
         0},
        {"part accepted, rest refused",
         {Answer(128, W::kPingStateFlag, {.pingState = 3}), Answer(129, kAll & ~W::kPingStateFlag)},
         false,
         {{"Command was partially declined by the device", 1},
          {"Failed to apply (all) new settings within command timeout", 3}},
         0},
        {"two parts that leave flags out",
         {Answer(128, W::kPingStateFlag, {.pingState = 3}), Answer(128, W::kRangeFlag)},
         false,
         {{"Command was partially declined by the device", 1},
          {"Failed to apply (all) new settings within command timeout", 3}},
         0},
        // Time-outs: the first gives its text alone, the second is silent.
        {"silent sonar", {}, true, {{"Settings change command timed out.", 1}}, 1},
        {"second reply never comes",
         {Answer(128, W::kPingStateFlag, {.pingState = 3})},
         true,
         {{"Command was partially declined by the device", 1}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeControl();
        DriveTo(S::WaitForSettingsAcknowledge);
        // Drops the notes of connecting and of the first settings, so that only those of the
        // command are compared.
        TakeNotifications();
        for (const W::PingRequest& r : c.replies) {
            Reply(r);
            Step();
        }
        if (c.expire) {
            Expire();
            Step();
        }
        // Finish runs the step that closes the command, so it comes before the rows are read.
        EXPECT_EQ(Finish(), c.notes);
        EXPECT_EQ(DeviceValue(1), c.pingModeRow);
        // The replies carry the default range of 100, so this row must not move whatever happens
        // to the ping mode.
        EXPECT_EQ(DeviceValue(0), 100) << "the range the sonar holds";
    }
}

TEST_F(DeviceControlTest, ALeftoverSecondReplyDoesNotAcknowledgeTheNextCommand) {
    DriveTo(S::WaitForSecondSettingsAcknowledge);
    Reply(Answer(128, kAll & ~W::kRangeFlag));
    EXPECT_EQ(Step(), S::CommandComplete);
    EXPECT_FALSE(control_->HasPendingReply());
    // A reply that arrives late, before the next command, answers nothing.
    EXPECT_EQ(Step(), S::WaitForSettingsChange);
    // This reply arrives while no command is open and has all flags, so it would settle the next
    // command at once if it were kept.
    Reply(Answer(128, kAll));
    StopPinging();
    EXPECT_EQ(Step(), S::WaitForSettingsAcknowledge);
    // Sending the command has discarded the late reply, and the further step shows that the
    // control is still waiting for a real answer.
    EXPECT_FALSE(control_->HasPendingReply());
    EXPECT_EQ(Step(), S::WaitForSettingsAcknowledge);
}

TEST_F(DeviceControlTest, TwoRepliesArrivingTogetherAreTakenInTurn) {
    DriveTo(S::WaitForSettingsAcknowledge);
    TakeNotifications();
    // Both replies are queued before a step runs. Each step takes one, in order of arrival, so the
    // first must not be overwritten by the second, or its ping state flag would be missing from
    // the total and the command would fail.
    Reply(Answer(128, W::kPingStateFlag, {.pingState = 3}));
    Reply(Answer(128, kAll & ~W::kPingStateFlag));
    EXPECT_EQ(Step(), S::WaitForSecondSettingsAcknowledge);
    EXPECT_EQ(Step(), S::CommandComplete);
    EXPECT_EQ(Finish(), (Notes{{"Command was partially declined by the device", 1}, {"Applied new settings", 2}}));
}

TEST_F(DeviceControlTest, HostChangesDuringAnAcknowledgementGoIntoTheNextCommand) {
    DriveTo(S::WaitForSettingsAcknowledge);
    HostChange({IntRow(0, "Manual range", 4000, 1, 12000)});
    // The reply covers the range too and reports 100, yet the host's 4000, entered while the
    // command was open, has to survive it.
    Reply(Answer(128, kAll, {.pingState = 3}));
    EXPECT_EQ(Step(), S::CommandComplete);
    EXPECT_EQ(Step(), S::WaitForSettingsChange);
    // Still the subscription, the status request and the first command. The new range does not go
    // out with the step that closes the old command but with the one after.
    EXPECT_EQ(provider_.sent.size(), 3u);
    EXPECT_EQ(Step(), S::WaitForSettingsAcknowledge);
    ASSERT_EQ(provider_.sent.size(), 4u);
    EXPECT_EQ(S3::PingRequest(Chunk(provider_.sent[3].bytes)).GetRange(), 4000.0f);
}

TEST_F(DeviceControlTest, AReconnectionStartsAfreshAndTheOldLinkAnswersNothing) {
    DriveTo(S::WaitForSettings);
    // The old link's status came but was not taken before the loss: it is gone.
    Reply(Status());
    provider_.Lose();
    EXPECT_FALSE(control_->HasPendingReply());
    provider_.Establish("127.0.0.1:4002");
    EXPECT_EQ(Step(), S::SendSubsription);
    EXPECT_EQ(Step(), S::WaitForSubsriptionAcknowledge);
    Ack();
    EXPECT_EQ(Step(), S::SendSettingsRequest) << "no status request still awaited from before";
    EXPECT_EQ(Step(), S::WaitForSettings);
    // The new connection has another port, so this shows that the endpoint of the lost one is no
    // longer used.
    EXPECT_EQ(provider_.sent.back().destination->ToString(), "127.0.0.1:4002");
    Reply(Status());
    EXPECT_EQ(Step(), S::InitializeDriverControl);
    EXPECT_EQ(Step(), S::WaitForSettingsChange);
    EXPECT_EQ(control_->Settings()->Control().DeviceSettings().GetCount(), 5u);
    const Notes notes = TakeNotifications();
    // Nothing was taken from the queue before, so the first note is that of the first connection.
    // The loss is searched for because its place among the others does not matter here.
    EXPECT_EQ(notes.front(), Notes::value_type("Connection established", 1));
    EXPECT_NE(std::find(notes.begin(), notes.end(), Notes::value_type("Connection lost", 1)), notes.end());
}

TEST_F(DeviceControlTest, ALossDuringACommandFailsItForTheHost) {
    DriveTo(S::WaitForSettingsAcknowledge);
    TakeNotifications();
    provider_.Lose();
    // The failure comes before the loss, so the host sees its command closed first. Both are
    // queued by Lose itself, without a step.
    EXPECT_EQ(TakeNotifications(), (Notes{{"Failed to apply (all) new settings within command timeout", 3},
                                          {"Connection lost", 1}}));
}

// The replies are in but the step that reports them has not run: the loss
// still ends the command, once, with the outcome the sonar gave.
TEST_F(DeviceControlTest, ALossAfterTheRepliesEndsTheCommandWithTheirOutcome) {
    struct Case {
        const char* name;
        std::vector<W::PingRequest> replies;  // each followed by a step
        Notes notes;
    } cases[] = {
        {"accepted", {Answer(128, kAll, {.pingState = 3})}, {{"Applied new settings", 2}, {"Connection lost", 1}}},
        {"accepted in two parts",
         {Answer(128, W::kPingStateFlag, {.pingState = 3}), Answer(128, kAll & ~W::kPingStateFlag)},
         {{"Applied new settings", 2}, {"Connection lost", 1}}},
        {"refused",
         {Answer(129, kAll, {.pingState = 3})},
         {{"Failed to apply (all) new settings within command timeout", 3}, {"Connection lost", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeControl();
        DriveTo(S::WaitForSettingsAcknowledge);
        for (const W::PingRequest& r : c.replies) {
            Reply(r);
            Step();
        }
        ASSERT_EQ(control_->State(), S::CommandComplete);
        // Removes the partial decline note that the two-part case has queued by now; the outcome
        // itself is not yet reported.
        TakeNotifications();
        provider_.Lose();
        EXPECT_EQ(TakeNotifications(), c.notes);
        // The row has the new value although the step that normally closes the command never ran.
        EXPECT_EQ(DeviceValue(1), 0) << "the ping mode the sonar reported";
        // Nothing of it is reported again on the new link.
        provider_.Establish();
        // These steps connect, subscribe and wait once. After the ack two more reach
        // WaitForSettings, and after the status three reach WaitForSettingsChange and stay there
        // for one step.
        for (int k = 0; k < 3; ++k) Step();
        Ack();
        for (int k = 0; k < 2; ++k) Step();
        Reply(Status());
        for (int k = 0; k < 3; ++k) Step();
        EXPECT_EQ(control_->State(), S::WaitForSettingsChange);
        // An outcome kept from the lost link would appear here as a further note.
        EXPECT_EQ(TakeNotifications(), (Notes{{"Connection established", 1}, {"Updated settings", 1}}));
    }
}

TEST_F(DeviceControlTest, TheSubscriptionIsSentAgainEveryDeadlineUntilAcknowledged) {
    DriveTo(S::WaitForSubsriptionAcknowledge);
    for (int i = 0; i < 3; ++i) {
        // At 4999 ms the control still waits; 2 ms more make 5001 and pass the deadline. Each
        // sending starts a new deadline, so all three rounds behave alike.
        Pass(std::chrono::milliseconds(4999));
        EXPECT_EQ(Step(), S::WaitForSubsriptionAcknowledge);
        Pass(std::chrono::milliseconds(2));
        EXPECT_EQ(Step(), S::SendSubsription);
        EXPECT_EQ(Step(), S::WaitForSubsriptionAcknowledge);
    }
    // The first subscription and one more for each of the three time-outs.
    EXPECT_EQ(provider_.sent.size(), 4u);
    EXPECT_EQ(log_.Count("Subscription command timed out. Trying to send it again"), 3u);
    EXPECT_EQ(TakeNotifications().back(), Notes::value_type("Subscription command timed out. Trying to send it again", 1));
}

TEST_F(DeviceControlTest, WithoutSettingsItSubscribesAndWaits) {
    MakeControl(false, {});
    provider_.Establish();
    EXPECT_EQ(Step(), S::SendSubsription);
    EXPECT_EQ(Step(), S::WaitForSubsriptionAcknowledge);
    Ack();
    EXPECT_EQ(Step(), S::SendSettingsRequest);
    EXPECT_EQ(Step(), S::WaitForSettings);
    Reply(Status());
    EXPECT_EQ(Step(), S::InitializeDriverControl);
    // Without settings there are no rows to make, so the control remains here instead of going on
    // to wait for host changes.
    EXPECT_EQ(Step(), S::InitializeDriverControl);
    // The state is entered without its log line, whereas WaitForSettings before it has one at
    // severity 0.
    EXPECT_FALSE(log_.Has("State: InitializeDriverControl"));
    EXPECT_TRUE(log_.Has("State: WaitForSettings", 0));
}

TEST(MessageIdOrderTest, CharactersFiveToEightFirst) {
    R::MessageIdSet ids{"BATHYRAW", "SONASTAT", "PPSSTATS", "RAW_SENS", "PING_REQ", "SIDEDATA"};
    // The order fits comparing characters five to eight from the last one back, as in a
    // little-endian number: A of DATA, Q of _REQ, S of SENS and TATS, T of STAT, W of YRAW. SENS
    // and TATS both end in S, so the character before decides, N ahead of T. Plain alphabetical
    // order would put BATHYRAW first.
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.end()),
              (std::vector<std::string>{"SIDEDATA", "PING_REQ", "RAW_SENS", "PPSSTATS", "SONASTAT", "BATHYRAW"}));
}

}  // namespace
}  // namespace WasspTest
