/*
 * Turns each inclinometer call into one request datagram over loopback UDP and waits for the
 * answer that belongs to it. The public methods only pack their arguments; Call does the exchange:
 * it finds the port in the environment, connects, drains old datagrams, sends, then polls until an
 * answer with the same sequence number arrives or the deadline passes. The socket, the sequence
 * counter and the time-outs per COM port are shared, so one mutex makes calls from several threads
 * run one after another. T7Library hands out the single object of the process.
 */
#include "platform/T7User.h"

#include "platform/T7Wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace Orv::Platform {
namespace {

using Clock = std::chrono::steady_clock;

// Used for log texts only; the request carries the ordinal itself. An unknown ordinal gives "?"
// and not a null pointer, because Call builds a std::string from the result.
const char* OperationName(std::int32_t ordinal) {
    switch (ordinal) {
        case kT7InitT7: return "InitT7";
        case kT7Close: return "CloseT7";
        case kT7ReadAngle: return "ReadT7";
        case kT7SetAngle: return "T7_SetAngle";
        case kT7SetAngleOffset: return "T7_SetAngleOffset";
        case kT7SetTimeOut: return "SetTimeOut";
    }
    return "?";
}

// Forwards each call to the endpoint named by the environment. One socket,
// connected to the endpoint, so that only its datagrams are read.
class ForwardingLibrary : public IT7Library {
public:
    ~ForwardingLibrary() override { CloseSocket(); }

    // The baud code travels in the request's value field, and unit 0 marks an operation on the
    // port as a whole.
    std::int32_t InitT7(std::uint8_t comPort, std::int32_t baudCode) override {
        return Call(kT7InitT7, comPort, 0, baudCode, 0.0, nullptr);
    }
    std::int32_t SetTimeOut(std::uint8_t comPort, std::int32_t timeOut) override {
        const std::int32_t status = Call(kT7SetTimeOut, comPort, 0, timeOut, 0.0, nullptr);
        // The simulator must accept the time-out before it is kept here, so this call itself still
        // waits under the previous one. Zero or a negative value is forwarded too, but leaves the
        // local wait unchanged.
        if (status == 0 && timeOut > 0) {
            // Call has released the mutex by now. It is not recursive, so it could not be taken
            // around the call as well.
            std::lock_guard<std::mutex> lock(mutex_);
            timeOuts_[comPort] = static_cast<std::uint32_t>(timeOut);
        }
        return status;
    }
    std::int32_t CloseT7(std::uint8_t comPort) override { return Call(kT7Close, comPort, 0, 0, 0.0, nullptr); }
    std::int32_t ReadT7(std::uint8_t comPort, std::uint8_t unit, double* out1, double* out2, double* angle,
                        double* second) override {
        // The values land in a local array first, so the caller's variables keep their contents
        // when the read fails. Each output pointer may be null on its own.
        double out[4] = {0.0, 0.0, 0.0, 0.0};
        const std::int32_t status = Call(kT7ReadAngle, comPort, unit, 0, 0.0, out);
        if (status == 0) {
            double* outs[4] = {out1, out2, angle, second};
            for (int i = 0; i < 4; ++i)
                if (outs[i]) *outs[i] = out[i];
        }
        return status;
    }
    std::int32_t T7_SetAngleOffset(std::uint8_t comPort, std::uint8_t unit, std::int32_t which,
                                   double offset) override {
        return Call(kT7SetAngleOffset, comPort, unit, which, offset, nullptr);
    }
    std::int32_t T7_SetAngle(std::uint8_t comPort, std::uint8_t unit, std::int32_t which, double angle) override {
        return Call(kT7SetAngle, comPort, unit, which, angle, nullptr);
    }
    void SetLogSink(std::function<void(const std::string&)> sink) override {
        std::lock_guard<std::mutex> lock(mutex_);
        sink_ = std::move(sink);
    }

private:
    // Runs while Call holds mutex_, so a sink that calls back into this library would block on the
    // same mutex.
    void Log(const std::string& text) {
        if (sink_) sink_(text);
    }
    // Both fields are reset together, so that Connect cannot take a closed descriptor for a live
    // link to the same port.
    void CloseSocket() {
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
        connectedPort_ = 0;
    }
    // Keeps the socket as long as the port stays the same and replaces it when the environment
    // names another. Connecting a UDP socket sends nothing; it fixes the peer and lets a refused
    // port show up as an error on a later call.
    bool Connect(std::uint16_t port) {
        if (socket_ >= 0 && connectedPort_ == port) return true;
        CloseSocket();
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (socket_ < 0) return false;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(socket_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            CloseSocket();
            return false;
        }
        connectedPort_ = port;
        return true;
    }
    // Whatever is left of answers the previous calls gave up on.
    void Drain() {
        // The loop ends on the first negative result, normally because the queue is empty. An
        // empty datagram returns 0 and does not stop it. A pending socket error is consumed here
        // as well, so a refusal left by the previous call does not fail the next one.
        std::uint8_t scrap[256];
        while (::recv(socket_, scrap, sizeof scrap, MSG_DONTWAIT) >= 0) {
        }
    }

    std::int32_t Call(std::int32_t ordinal, std::uint8_t comPort, std::uint8_t unit, std::int32_t value, double angle,
                      double* out) {
        // Held for the whole exchange, the wait included: a silent unit on one COM port delays
        // callers on the others by up to its time-out.
        std::lock_guard<std::mutex> lock(mutex_);
        const char* variable = std::getenv(T7Endpoint::kEnvironmentVariable);
        const std::uint16_t port = variable ? T7Endpoint::ParsePort(variable) : 0;
        if (port == 0) {
            // A bad address is logged once, as the flag is never cleared; an unset variable gives
            // no line at all.
            if (variable && !badEndpointLogged_) {
                Log(std::string("T7 stand-in: ") + T7Endpoint::kEnvironmentVariable + " \"" + variable +
                    "\" is not 127.0.0.1:<port>; the library is missing");
                badEndpointLogged_ = true;
            }
            return kT7StatusNoLibrary;
        }
        const auto found = timeOuts_.find(comPort);
        const std::uint32_t timeoutMs = found != timeOuts_.end() ? found->second : kT7DefaultCallTimeoutMs;
        const std::string what = std::string(OperationName(ordinal)) + "(COM" + std::to_string(comPort) +
                                 (unit ? ", unit " + std::to_string(unit) : std::string()) + ")";
        if (!Connect(port)) {
            Log("T7 stand-in: " + what + ": no socket to 127.0.0.1:" + std::to_string(port) + ": " +
                std::strerror(errno));
            return kT7StatusNoAnswer;
        }

        // Compared only for equality, so wrapping round to 0 does no harm.
        const std::uint32_t sequence = ++sequence_;
        T7Request request{kT7RequestMagic, sequence, ordinal, comPort, unit, value, angle};
        // Must come before the send: afterwards it could throw away the very answer being waited
        // for.
        Drain();
        // Without MSG_DONTWAIT a full send buffer could block here, where the time-out does not
        // apply yet.
        const ssize_t sent = ::send(socket_, &request, sizeof request, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent != static_cast<ssize_t>(sizeof request)) {
            Log("T7 stand-in: " + what + ": not sent: " + std::strerror(errno));
            return kT7StatusNoAnswer;
        }
        // Fixed once for the call, so interrupted polls and skipped answers do not lengthen the
        // wait. With 300 ms and a late answer after 120 ms, about 180 ms remain for the next poll.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{socket_, POLLIN, 0};
            // A negative time would make poll wait without limit, so a passed deadline counts as
            // "not ready" without polling. Less than a whole millisecond rounds down to 0 and has
            // also expired.
            const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                Log("T7 stand-in: " + what + ": no answer within " + std::to_string(timeoutMs) + " ms");
                return kT7StatusNoAnswer;
            }
            // With MSG_TRUNC, n may be larger than this buffer: a datagram of 100 bytes gives n =
            // 100 with 49 stored.
            std::uint8_t buffer[sizeof(T7Reply) + 1];
            // MSG_TRUNC: the datagram's whole length, so an oversized one is seen as such.
            const ssize_t n = ::recv(socket_, buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT);
            if (n < 0) {
                // Poll can report data that recv then does not find; the loop goes back to wait
                // for the time that is left.
                if (errno == EAGAIN || errno == EINTR) continue;
                // A refused port (no simulator) shows here.
                Log("T7 stand-in: " + what + ": no answer: " + std::strerror(errno));
                return kT7StatusNoAnswer;
            }
            T7Reply reply{};
            // Only a datagram of exactly the reply's size is read from the buffer.
            const T7ReplyCheck check = ReadT7Reply(buffer, static_cast<std::size_t>(n), reply);
            // A malformed datagram ends the call, unlike a late one below, since it cannot be
            // matched to any call.
            if (check != T7ReplyCheck::Ok) {
                Log("T7 stand-in: " + what + ": " + T7ReplyCheckText(check) + " answer of " + std::to_string(n) +
                    " bytes");
                return kT7StatusBadAnswer;
            }
            // Drain only removes what had arrived before the send. An answer to call 7 that comes
            // in while call 8 waits is caught here.
            if (reply.sequence != sequence) {
                Log("T7 stand-in: " + what + ": late answer to call " + std::to_string(reply.sequence) + " skipped");
                continue;
            }
            if (reply.ordinal != ordinal) {
                Log("T7 stand-in: " + what + ": garbled answer (operation " + std::to_string(reply.ordinal) + ")");
                return kT7StatusBadAnswer;
            }
            // The outputs are filled only on status 0; a unit's own failure status is passed on
            // unchanged.
            if (out && reply.status == 0)
                for (int i = 0; i < 4; ++i) out[i] = reply.out[i];
            return reply.status;
        }
    }

    // Guards all the fields below.
    std::mutex mutex_;
    std::function<void(const std::string&)> sink_;
    // Keyed by COM port. CloseT7 does not remove an entry, so a reopened port keeps its last
    // time-out.
    std::map<std::uint8_t, std::uint32_t> timeOuts_;
    std::uint32_t sequence_ = 0;
    int socket_ = -1;
    // 0 while no socket is connected.
    std::uint16_t connectedPort_ = 0;
    bool badEndpointLogged_ = false;
};

}  // namespace

std::uint16_t T7Endpoint::ParsePort(const std::string& text) {
    constexpr std::string_view kHost = "127.0.0.1:";
    if (text.size() <= kHost.size() || text.compare(0, kHost.size(), kHost) != 0) return 0;
    std::uint16_t port = 0;
    const char* begin = text.data() + kHost.size();
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(begin, end, port);
    return r.ec == std::errc() && r.ptr == end ? port : 0;
}

// Built on the first call, which the language makes thread-safe, and destroyed at normal process
// exit, when the socket is closed.
IT7Library& T7Library() {
    static ForwardingLibrary library;
    return library;
}

}  // namespace Orv::Platform
