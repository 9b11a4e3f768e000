#pragma once
// The device control without a network: a recording provider, a steady clock
// the test moves, a host command buffer and, unless a test asks for one, no
// output buffer, so that every notification stays in the control's queue in
// order.

#include "devices/wassp_s3/remote/WasspS3DeviceControl.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/logging/ILogger.h"
#include "project/definitions/ObsDefList.h"
#include "tests/platform/CrossProcess.h"
#include "tests/support/RecordingProvider.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/lib/DeviceControlBlocks.h"
#include "tools/wassp_builder/WasspBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace WasspTest {

namespace W = Orv::Tools::WasspBuilder;
namespace R = Orv::RemoteDriverControl;
namespace S3 = Orv::Decode::WASSP::S3;

inline constexpr std::int32_t kSystemId = 7;

class RecordingLogger : public Orv::Logging::ILogger {
public:
    void Log(int severity, const std::string& text) override { lines.push_back({severity, text}); }
    // A negative severity, the default, matches a line of whatever level; the text has to match in
    // full.
    bool Has(const std::string& text, int severity = -1) const {
        for (const auto& l : lines)
            if (l.text == text && (severity < 0 || l.severity == severity)) return true;
        return false;
    }
    std::size_t Count(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& l : lines) n += l.text == text;
        return n;
    }
    struct Line {
        int severity;
        std::string text;
    };
    std::vector<Line> lines;
};

inline std::shared_ptr<Orv::IO::CDataChunk> Chunk(const W::Bytes& bytes) {
    return std::make_shared<Orv::IO::CDataChunk>(bytes.data(), bytes.size(), CORVTime());
}

// Row 1 gives "1|7|0". DeviceValue looks rows up by this string, so its form has to match the ids
// of the control's own rows.
inline std::string RowId(std::int32_t row) {
    return std::to_string(row) + "|" + std::to_string(kSystemId) + "|0";
}

class ControlFixture : public ::testing::Test {
public:
    // The driver side opens the buffer under the name it takes from the host side. Members are
    // initialized in the order of their declaration, so hostCommands_ has to stay declared above
    // driverCommands_.
    ControlFixture()
        : hostCommands_(OrvTest::UniqueName("wsc"), CIpcBuffer::kWriter),
          driverCommands_(hostCommands_.GetName(), CIpcBuffer::kReader) {}

    // The control holds callbacks into this fixture, so it goes while the fixture's other members
    // still exist.
    void TearDown() override { control_.reset(); }

    std::unique_ptr<R::DeviceSettings> MakeSettings(CIpcBuffer* output = nullptr) {
        CObsDefList defs;
        defs.AddTail(Orv::HostSim::ObsDefinition(1, kSystemId, 54, "1"));
        defs.AddTail(Orv::HostSim::ObsDefinition(2, kSystemId, Orv::DeviceCtrl::kObsTypeDeviceCtrl, "SONAR"));
        return std::make_unique<R::DeviceSettings>(
            &log_, [output] { return output; }, [this]() -> CIpcBuffer* { return &driverCommands_; }, defs, kSystemId);
    }

    void MakeControl(bool withSettings = true,
                     std::set<R::OutputKind> kinds = {R::OutputKind::Multibeam, R::OutputKind::Sidescan,
                                                      R::OutputKind::Timetag, R::OutputKind::Navigation,
                                                      R::OutputKind::Motion, R::OutputKind::Position}) {
        // The new control is built before the assignment destroys the previous one, and both work
        // with the same provider, logger and clock. What an earlier control left in sent, lines or
        // now_ stays there unless the test resets it.
        control_ = std::make_unique<R::WasspS3DeviceControl>(provider_, &log_, withSettings ? MakeSettings() : nullptr,
                                                             kinds, [this] { return now_; });
    }

    R::ControlState Step() {
        control_->Process();
        return control_->State();
    }
    void Pass(std::chrono::milliseconds d) { now_ += d; }
    // Just past the five seconds the control waits for an answer. Only the clock moves here; the
    // time-out shows at the next Step.
    void Expire() { Pass(std::chrono::milliseconds(5001)); }

    void Ack() { control_->OnMessageRequest(S3::MessageRequest(Chunk(W::Build(W::MessageRequest{})))); }
    void Reply(const W::PingRequest& message) { control_->OnPingRequest(S3::PingRequest(Chunk(W::Build(message)))); }
    static W::PingRequest Status() { return W::PingRequest{}; }  // role 128, manual range 100, power 1 / 10
    // The status word is replaced whole, so one set in fields is lost. Role 128 accepts and 129
    // refuses, and the flags name the fields the answer covers: Answer(129, W::kRangeFlag) refuses
    // the range and says nothing yet of the rest.
    static W::PingRequest Answer(std::uint8_t role, std::uint32_t flags, W::PingRequest fields = {}) {
        fields.statusWord = role | flags;
        return fields;
    }

    // The host's change command (block 30, kind 2) and its poll.
    void HostChange(const std::vector<Orv::HostSim::DeviceRowDescription>& rows) {
        Orv::HostSim::DeviceCommandDescription command;
        command.kind = 2;
        command.rows = rows;
        const std::vector<std::uint8_t> bytes = Orv::HostSim::DeviceCommandBytes(command);
        ASSERT_TRUE(hostCommands_.Lock());
        Orv::MultiIPCBuffer& b = hostCommands_.Buffer();
        while (b.GetBlockCount() < 30) b.AddBlock(0, 0);
        // Index 29 is block 30, as indices start at 0, and the loop above adds empty blocks until
        // it exists. The block gets its size first because the copy fills it with all of bytes.
        b.ResizeBlock(29, bytes.size(), false);
        std::memcpy(b.GetBlockData(29), bytes.data(), bytes.size());
        hostCommands_.Unlock();
        // The poll reads the same buffer through driverCommands_, so it comes after the unlock. It
        // goes through the settings and thus needs a control made with them.
        control_->Settings()->PollHostCommand();
    }
    static Orv::HostSim::DeviceRowDescription EnumRow(std::int32_t row, const std::string& name, std::int32_t value,
                                                      std::vector<std::pair<std::string, std::int32_t>> options) {
        Orv::HostSim::DeviceRowDescription r;
        r.type = 3;
        r.id = RowId(row);
        r.name = name;
        r.options = std::move(options);
        r.intDefault = r.intValue = value;
        return r;
    }
    static Orv::HostSim::DeviceRowDescription IntRow(std::int32_t row, const std::string& name, std::int32_t value,
                                                     std::int32_t min, std::int32_t max) {
        Orv::HostSim::DeviceRowDescription r;
        r.type = 1;
        r.id = RowId(row);
        r.name = name;
        r.intMin = min;
        r.intMax = max;
        r.intDefault = r.intValue = value;
        return r;
    }
    void StopPinging() {
        HostChange({EnumRow(1, "Ping mode", 0, {{"Auto pinging", 1}, {"Stop pinging", 0}})});
    }

    // Drives a fresh control into a state along the normal course.
    void DriveTo(R::ControlState target) {
        // The states are numbered along the normal course, and each block below moves the control
        // on by one: a target of 4 runs the first four blocks. CommandComplete is not reached this
        // way, because the last block gives a partial answer.
        const int t = static_cast<int>(target);
        if (t >= 1) {
            provider_.Establish();
            Step();
        }
        if (t >= 2) Step();
        if (t >= 3) {
            Ack();
            Step();
        }
        if (t >= 4) Step();
        if (t >= 5) {
            Reply(Status());
            Step();
        }
        if (t >= 6) Step();
        if (t >= 7) {
            StopPinging();
            Step();
        }
        if (t >= 8) {
            // Accepting the range alone leaves the other flags open, so the control goes on to
            // wait for a second reply.
            Reply(Answer(128, W::kRangeFlag));
            Step();
        }
        // A failed assertion leaves only this function, so a caller that depends on the state has
        // to check it again.
        ASSERT_EQ(control_->State(), target);
    }

    // The notifications queued so far (text, code), then emptied.
    std::vector<std::pair<std::string, std::int32_t>> TakeNotifications() {
        std::vector<std::pair<std::string, std::int32_t>> out;
        auto& queue = control_->Settings()->Control().GetNotificationQueue();
        for (const auto& n : queue.Items()) out.emplace_back(n.text, n.code);
        while (!queue.IsEmpty()) queue.PopFront();
        return out;
    }
    std::int32_t DeviceValue(std::int32_t row) {
        auto* r = control_->Settings()->Control().DeviceSettings().FindRow(RowId(row));
        if (auto* i = dynamic_cast<KGridRowInt*>(r)) return i->Value;
        if (auto* e = dynamic_cast<KGridRowEnum*>(r)) return e->Value;
        // A missing row ends up here too, since dynamic_cast turns null into null. ADD_FAILURE
        // marks the test as failed but does not return, hence the value below.
        ADD_FAILURE() << "no row " << RowId(row);
        return -1;
    }

    RecordingLogger log_;
    OrvTest::RecordingProvider provider_;
    // Time stands still unless a test moves it, so a slow machine cannot cause a time-out.
    std::chrono::steady_clock::time_point now_{std::chrono::seconds(1000)};
    CIpcBuffer hostCommands_;
    CIpcBuffer driverCommands_;
    std::unique_ptr<R::WasspS3DeviceControl> control_;
};

}  // namespace WasspTest
