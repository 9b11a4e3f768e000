// The WASSP S3 device control on arbitrary replies, connection events, host
// changes and clock steps (a recording provider and an injected steady
// clock, no network). Replies go through the parser as the handler hands
// them on, so any byte count and any status word reach the control. After
// every input each command sent must have ended for the host exactly once:
// in code 2 or 3, or by the time-out of its acknowledgement, which the host
// hears as a status text, or by the silent time-out of a second
// acknowledgement; a read outside a reply is an ASan error.
#include "devices/wassp_s3/decode/ParseException.h"
#include "devices/wassp_s3/decode/Parser.h"
#include "devices/wassp_s3/remote/WasspS3DeviceControl.h"
#include "driver/ipc/IpcBuffer.h"
#include "foundation/logging/ILogger.h"
#include "project/definitions/ObsDefList.h"
#include "tests/support/RecordingProvider.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/lib/DeviceControlBlocks.h"
#include "tools/wassp_builder/WasspBuilder.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

namespace S3 = Orv::Decode::WASSP::S3;
namespace W = Orv::Tools::WasspBuilder;
namespace R = Orv::RemoteDriverControl;

class QuietLogger : public Orv::Logging::ILogger {
public:
    void Log(int, const std::string&) override {}
};

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool Empty() const { return at >= size; }
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::uint32_t Word() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{Byte()} << (8 * i);
        return v;
    }
};

CIpcBuffer& HostCommands() {
    static CIpcBuffer buffer("orvt_" + std::to_string(getpid()) + "_fuzz_wassp_control", CIpcBuffer::kWriter);
    return buffer;
}
CIpcBuffer& DriverCommands() {
    static CIpcBuffer buffer(HostCommands().GetName(), CIpcBuffer::kReader);
    return buffer;
}

void WriteHostChange(Input& in) {
    Orv::HostSim::DeviceCommandDescription command;
    command.kind = 1 + (in.Byte() & 1);
    const int rows = in.Byte() % 6;
    static const std::int32_t kRowNumbers[] = {1, 5, 0, 6, 7, 9};
    for (int k = 0; k < rows; ++k) {
        Orv::HostSim::DeviceRowDescription r;
        const std::uint8_t pick = in.Byte();
        r.type = pick & 1 ? 3 : 1;
        r.id = std::to_string(kRowNumbers[pick % 6]) + "|7|0";
        r.name = "row";
        r.intMin = -100000;
        r.intMax = 100000;
        r.intValue = r.intDefault = static_cast<std::int32_t>(in.Word());
        if (r.type == 3) r.options = {{"a", 0}, {"b", 1}, {"c", 2}};
        command.rows.push_back(r);
    }
    const std::vector<std::uint8_t> bytes = Orv::HostSim::DeviceCommandBytes(command);
    CIpcBuffer& host = HostCommands();
    if (!host.Lock()) return;
    Orv::MultiIPCBuffer& b = host.Buffer();
    while (b.GetBlockCount() < 30) b.AddBlock(0, 0);
    b.ResizeBlock(29, bytes.size(), false);
    std::memcpy(b.GetBlockData(29), bytes.data(), bytes.size());
    host.Unlock();
}

// A "PING_REQ" or "MSG_REQ_" of a chosen size and status word with chosen body bytes.
W::Bytes Reply(Input& in, const char* id) {
    const std::uint32_t status = in.Word();
    std::size_t body = in.Byte();
    if (body & 0x80) body = 60 + (body & 0x3F);  // mostly around the 96-byte layout
    W::Bytes b;
    for (std::size_t k = 0; k < body; ++k) b.push_back(in.Byte());
    W::Bytes message = W::Build(id, b, status);
    if (in.Byte() == 0xFF && message.size() > 8) message.resize(in.Byte() % message.size());
    return message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogger logger;
    OrvTest::RecordingProvider provider;
    auto now = std::chrono::steady_clock::time_point(std::chrono::seconds(1000));
    CObsDefList defs;
    defs.AddTail(Orv::HostSim::ObsDefinition(1, 7, 54, "1"));
    auto settings = std::make_unique<R::DeviceSettings>(
        &logger, [] { return static_cast<CIpcBuffer*>(nullptr); }, [] { return &DriverCommands(); }, defs, 7);
    R::WasspS3DeviceControl control(provider, &logger, std::move(settings),
                                    {R::OutputKind::Multibeam, R::OutputKind::Navigation}, [&now] { return now; });
    S3::Parser parser(&logger);
    parser.SetPingRequestCallback([&](S3::PingRequest& m) { control.OnPingRequest(m); });
    parser.SetMessageRequestCallback([&](const S3::MessageRequest& m) { control.OnMessageRequest(m); });

    std::size_t commandsSent = 0, commandsEnded = 0, sentSeen = 0;
    R::ControlState seen = control.State();
    const auto account = [&] {
        for (; sentSeen < provider.sent.size(); ++sentSeen) {
            const auto& b = provider.sent[sentSeen].bytes;
            if (b.size() >= 96 && std::memcmp(b.data() + 8, "PING_REQ", 8) == 0 && (b[20] == 1)) ++commandsSent;
        }
        auto& queue = control.Settings()->Control().GetNotificationQueue();
        bool outcome = false;
        for (; !queue.IsEmpty(); queue.PopFront()) {
            const auto& n = queue.Front();
            if (n.code == 2 || n.code == 3 || n.text == "Settings change command timed out.") {
                ++commandsEnded;
                outcome = true;
            }
        }
        // A second acknowledgement that never comes ends the command unheard.
        const R::ControlState now_state = control.State();
        if (seen == R::ControlState::WaitForSecondSettingsAcknowledge &&
            now_state == R::ControlState::WaitForSettingsChange && !outcome)
            ++commandsEnded;
        seen = now_state;
    };

    Input in{data, size};
    while (!in.Empty()) {
        const std::uint8_t op = in.Byte();
        try {
            switch (op % 8) {
            case 0:
            case 1: control.Process(); break;
            case 2: provider.Establish("127.0.0.1:" + std::to_string(in.Byte())); break;
            case 3: provider.Lose(); break;
            case 4: now += std::chrono::milliseconds(std::uint64_t{in.Byte()} * 40 + (op >> 3)); break;
            case 5:
            case 6: {
                const W::Bytes reply = Reply(in, op % 8 == 6 ? "PING_REQ" : "MSG_REQ_");
                parser.Parse(std::make_shared<Orv::IO::CDataChunk>(reply.data(), reply.size(), CORVTime()));
                break;
            }
            case 7:
                WriteHostChange(in);
                control.Settings()->PollHostCommand();
                break;
            }
        } catch (const S3::ParseException&) {
            // A short reply: the handler logs and drops it.
        }
        account();
    }
    // Whatever was left waiting runs out. A pass takes at most one of the
    // replies the control holds, and it holds up to eight: eight passes of
    // more than the time-out each.
    for (int k = 0; k < 8; ++k) {
        now += std::chrono::seconds(6);
        control.Process();
        account();
    }
    if (commandsSent != commandsEnded) std::abort();
    return 0;
}
