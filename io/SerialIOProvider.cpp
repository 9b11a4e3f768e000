/*
 * Runs one serial port on a thread of its own: open and lock the device, read until an error,
 * close, pause, open again, until a stop is requested. Received bytes, errors and finished sends
 * go to the CIOProvider hooks. SendData may be called from other threads because it only checks
 * the destination and posts the frame; the send queue and the port are then handled on the io
 * thread. Destructor and Reset both set the stop flag, wake a pausing thread and join it before
 * they touch that state themselves.
 */
#include "io/SerialIOProvider.h"

#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/Exceptions.h"
#include "io/detail/IoLoop.h"

#include <boost/asio/serial_port.hpp>
#include <boost/asio/write.hpp>
#include <boost/format.hpp>

#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

namespace Orv::IO::Provider::Serial {

namespace asio = boost::asio;
using boost::system::error_code;
using SerialBase = asio::serial_port_base;
namespace detail = Network::detail;

namespace {

// Sizes 5 to 8 pass through and anything else becomes 8: 7 gives 7, while 0 or 9 gives 8.
unsigned AppliedCharacterSize(int dataBits)
{
    return dataBits >= 5 && dataBits <= 8 ? static_cast<unsigned>(dataBits) : 8u;
}

// Codes other than 0 (none) and 1 (even) all mean odd, so 2 and 7 give the same result.
SerialBase::parity::type AppliedParity(int parity)
{
    if (parity == 0)
        return SerialBase::parity::none;
    if (parity == 1)
        return SerialBase::parity::even;
    return SerialBase::parity::odd;
}

// The argument is a code, not a count: 0 is one stop bit, 1 is one and a half, 2 is two. Other
// values fall back to one.
SerialBase::stop_bits::type AppliedStopBits(int stopBits)
{
    if (stopBits == 1)
        return SerialBase::stop_bits::onepointfive;
    if (stopBits == 2)
        return SerialBase::stop_bits::two;
    return SerialBase::stop_bits::one;
}

// Call it directly after the failed system call, since a later call may overwrite errno.
error_code LastError()
{
    return error_code(errno, boost::system::system_category());
}

}  // namespace

// The queue, the sending flag, the port and the receive buffer belong to the io thread while it
// runs and have no lock. The definition and line settings are written by the constructor before
// the thread starts and only read afterwards. `stopping` is atomic because other threads set it.
struct CSerialIOProvider::Impl {
    asio::io_context ioContext{1};  // first: the port and pending work die before it
    std::thread ioThread;
    std::unique_ptr<asio::serial_port> port;
    std::deque<std::shared_ptr<CRawDataFrame>> sendQueue;
    bool sending = false;
    std::vector<uint8_t> receiveBuffer;
    std::shared_ptr<CSerialEndpointDefinition> definition;
    unsigned characterSize = 8;
    SerialBase::parity::type parity = SerialBase::parity::none;
    SerialBase::stop_bits::type stopBits = SerialBase::stop_bits::one;
    unsigned baudRate = 0;
    std::string portName;
    std::string portDescription;
    std::atomic<bool> stopping{false};

    std::chrono::milliseconds openRetryPause;
    std::mutex pauseMutex;
    std::condition_variable pauseWake;
    bool stopBitsWarned = false;  // io thread

    // Sleeps the open pause, or less when a stop begins.
    void Pause()
    {
        // The predicate covers spurious wake-ups and a stop that began before the wait, in which
        // case it returns without sleeping.
        std::unique_lock lock(pauseMutex);
        pauseWake.wait_for(lock, openRetryPause, [this] { return stopping.load(); });
    }

    void BeginStop()
    {
        // The flag is set first, then the mutex is taken and released. A thread in Pause that had
        // already seen `stopping` as false is then really waiting before the notify; otherwise it
        // could miss the wake-up and sleep out the whole pause, holding up the join.
        stopping = true;
        { std::lock_guard lock(pauseMutex); }
        pauseWake.notify_all();
    }
};

// The io thread's side of the provider. The handlers capture the provider by plain reference, so
// it must not go away before the thread is joined.
struct SerialLoop {
    using P = CSerialIOProvider;

    static void IOServiceLoop(P& p)
    {
        auto& io = *p.m_impl;
        bool reopening = false;
        while (!io.stopping) {
            // Skipped on the first pass, so the first open is tried at once. Failed opens are
            // spaced by the inner loop instead.
            if (reopening)
                io.Pause();  // the device failed us: no tight loop against it
            bool opened = false;
            while (!io.stopping) {
                if ((opened = OpenPort(p)))
                    break;
                io.Pause();
            }
            // A stop may arrive while the port is being opened; leaving here avoids announcing a
            // connection and starting a read for it.
            if (!opened || io.stopping)
                break;
            p.OnNewConnection(io.definition);
            StartReceive(p);
            detail::RunLoop(io.ioContext, [&p](const std::string& what) {
                p.Log(4, (boost::format("%1% %2%") % "CSerialIOProvider::IOServiceLoop" % what).str());
            });
            // An io_context that ran out of work or was stopped returns from its next run at once
            // unless restarted. Done on every exit from the run, so a thread started later by
            // Reset can use the same context.
            io.ioContext.restart();
            reopening = true;
        }
        p.Log(0, "CSerialIOProvider - thread ended");
    }

    static bool OpenPort(P& p)
    {
        auto& io = *p.m_impl;
        // Every attempt gets a new port object; replacing the previous one destroys it along with
        // any descriptor it still holds.
        io.port = std::make_unique<asio::serial_port>(io.ioContext);
        auto& port = *io.port;
        error_code error;
        port.open(io.portName, error);
        if (!error) {
            // Held alone, as serial ports are: a second opener must fail, not share the bytes.
            const int fd = port.native_handle();
            // The two locks complement each other: TIOCEXCL makes later opens fail except for
            // privileged processes, and flock is advisory but also stops a privileged opener that
            // takes the same lock. LOCK_NB makes a held lock an error rather than a wait.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0)
                error = LastError();
        }
        // Each setting is applied only if all before it succeeded, so `error` keeps the first
        // failure. A rejected setting counts as a failed open and is tried again after the pause.
        if (!error)
            port.set_option(SerialBase::baud_rate(io.baudRate), error);
        if (!error)
            port.set_option(SerialBase::character_size(io.characterSize), error);
        if (!error)
            port.set_option(SerialBase::parity(io.parity), error);
        if (!error) {
            // A local copy, so the configured value stays 1.5. Asio refuses that value on POSIX,
            // and without the replacement the open would never succeed.
            auto stopBits = io.stopBits;
            if (stopBits == SerialBase::stop_bits::onepointfive) {
                stopBits = SerialBase::stop_bits::two;
                // OpenPort runs again after each failure or loss; the flag limits the warning to
                // one per provider.
                if (!io.stopBitsWarned) {
                    io.stopBitsWarned = true;
                    p.Log(3, (boost::format("CSerialInterface::open_port: 1.5 stop bits are not available for %1%; "
                                            "2 stop bits applied") %
                              io.portDescription)
                                 .str());
                }
            }
            port.set_option(SerialBase::stop_bits(stopBits), error);
        }
        if (!error)
            return true;

        const std::string text =
            (boost::format("Opening serial port %1% failed: \"%2%\"") % io.portDescription % error.message()).str();
        p.OnError(text);
        p.Log(4, (boost::format("%1%. Error code %2%") % text % error.value()).str());
        error_code ignored;
        // Closing also gives up the flock, so a port that failed on a setting is not kept from
        // others during the pause.
        port.close(ignored);
        return false;
    }

    static void StartReceive(P& p)
    {
        auto& io = *p.m_impl;
        // One read is outstanding at a time. It is also the work that keeps the context's run from
        // ending while nothing is being sent.
        io.port->async_read_some(asio::buffer(io.receiveBuffer),
                                 [&p](const error_code& e, std::size_t n) { HandleReceive(p, e, n); });
    }

    static void HandleReceive(P& p, const error_code& error, std::size_t count)
    {
        auto& io = *p.m_impl;
        // Closing the port for a stop completes the read with an error; returning first keeps that
        // from being reported as a fault, and no new read is started.
        if (io.stopping)
            return;
        if (!error) {
            // The next read starts only after this call returns, so it cannot overwrite the buffer
            // while the bytes are being handled.
            p.OnDataReceived(io.receiveBuffer.data(), count, io.definition);
            StartReceive(p);
            return;
        }
        p.OnError("Error receiving data");
        p.Log(4, (boost::format("Handle receive error: \"%1%\". Error code %2%") % error.message() % error.value())
                     .str());
        // A vanished device fails every read at once: close the port, which
        // ends the loop's run, and open it again after the pause.
        error_code ignored;
        io.port->close(ignored);
    }

    static void EnqueueFrame(P& p, std::shared_ptr<CRawDataFrame> frame)
    {
        auto& io = *p.m_impl;
        if (io.stopping)
            return;
        io.sendQueue.push_back(std::move(frame));
        // With a write under way the frame just waits; HandleSendComplete starts it in its turn.
        // Two overlapping async_write calls could mix their bytes on the line.
        if (!io.sending)
            StartSend(p);
    }

    // Starts writing the front frame, which stays in the queue until its completion. A frame that
    // cannot be sent is logged and dropped and the next one tried: with a misaddressed frame ahead
    // of a good one, the first pass pops the former and the second writes the latter.
    static void StartSend(P& p)
    {
        auto& io = *p.m_impl;
        for (;;) {
            try {
                if (io.sendQueue.empty())
                    throw Exceptions::ProgrammingError("CSerialInterface::start_send called with empty queue");
                auto frame = io.sendQueue.front();
                // A null destination means the link partner.
                const auto destination = frame->GetDestination();
                if (destination && !destination->Equals(*io.definition))
                    throw Exceptions::ProgrammingError(
                        "CSerialInterface::start_send: Message in our que with destination other than link partner");
                if (!io.port)
                    throw Exceptions::ProgrammingError("CSerialInterface::start_send called without a port");
                const std::size_t size = frame->GetData().size();
                // Composed: goes on until the whole frame is written or the port fails.
                asio::async_write(*io.port, asio::buffer(frame->GetData()),
                                  [&p, frame, size](const error_code& e, std::size_t written) {
                                      HandleSendComplete(p, e, written, size);
                                  });
                io.sending = true;
                return;
            } catch (const Exceptions::ProgrammingError& e) {
                p.Log(0, e.what());
                if (!io.sendQueue.empty())
                    io.sendQueue.pop_front();
            }
            if (io.sending || io.sendQueue.empty())
                return;
        }
    }

    static void HandleSendComplete(P& p, const error_code& error, std::size_t written, std::size_t size)
    {
        auto& io = *p.m_impl;
        // The queue and the flag are left as they are; Reset clears both after the join.
        if (io.stopping)
            return;
        if (error) {
            p.OnError("Send failed");
            p.Log(4, (boost::format("CSerialInterface::handle_send_complete error: %1%") % error.message()).str());
        } else if (written < size) {
            const std::string text =
                (boost::format("Sending of serial data partially failed. Sent %1% bytes of the %2% bytes of data") %
                 written % size)
                    .str();
            p.OnError(text);
            p.Log(4, text);
        } else {
            p.OnDataSent();
        }
        // The frame goes whether it was sent or failed; there is no second attempt. After a port
        // loss the remaining frames therefore fail one by one instead of waiting for the reopened
        // port.
        if (!io.sendQueue.empty())
            io.sendQueue.pop_front();
        io.sending = false;
        if (!io.sendQueue.empty())
            StartSend(p);
    }
};

CSerialIOProvider::CSerialIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger,
                                     std::string portName, unsigned baudRate, int dataBits, int parity, int stopBits,
                                     std::size_t receiveBufferSize, std::chrono::milliseconds openRetryPause)
    : CIOProvider(std::move(name), timeProvider, logger), m_impl(std::make_unique<Impl>())
{
    auto& io = *m_impl;
    // A zero-sized buffer would complete every read at once with nothing.
    io.receiveBuffer.resize(std::max<std::size_t>(receiveBufferSize, 1));
    io.definition = std::make_shared<CSerialEndpointDefinition>(portName);
    io.characterSize = AppliedCharacterSize(dataBits);
    io.parity = AppliedParity(parity);
    io.stopBits = AppliedStopBits(stopBits);
    io.baudRate = baudRate;
    io.portName = std::move(portName);
    io.portDescription = MakeDescription(io.portName, baudRate, dataBits, parity, stopBits);
    io.openRetryPause = openRetryPause;
    // Must come last: the thread reads the settings above without a lock and may begin before the
    // constructor returns.
    io.ioThread = std::thread([this] { SerialLoop::IOServiceLoop(*this); });
}

CSerialIOProvider::~CSerialIOProvider()
{
    auto& io = *m_impl;
    io.BeginStop();
    // The thread uses this object and its Impl, so it has to be joined before either is torn down.
    // After that the port can be closed from here.
    detail::StopAndJoin(io.ioContext, io.ioThread);
    if (io.port && io.port->is_open()) {
        error_code ignored;
        io.port->close(ignored);
    }
}

// Gives text such as "/dev/ttyS0 9600 8N1" for 9600 baud, 8 data bits, parity 0 and stop code 0.
// It shows the data bits as applied but the stop bits as requested, so code 1 reads 1.5 although
// OpenPort applies 2.
std::string CSerialIOProvider::MakeDescription(const std::string& portName, unsigned baudRate, int dataBits,
                                               int parity, int stopBits)
{
    const char parityLetter = parity == 0 ? 'N' : parity == 1 ? 'E' : 'O';
    const char* stopText = stopBits == 0 ? "1" : stopBits == 1 ? "1.5" : stopBits == 2 ? "2" : "";
    return (boost::format("%s %d %c%c%s") % portName % baudRate %
            static_cast<char>('0' + AppliedCharacterSize(dataBits)) % parityLetter % stopText)
        .str();
}

const std::string& CSerialIOProvider::GetDescription() const { return m_impl->portDescription; }

void CSerialIOProvider::Start()
{
    auto& io = *m_impl;
    // The constructor already started a thread, so this succeeds only after a join, as in Reset.
    // Assigning over a joinable std::thread would terminate the process.
    if (io.ioThread.joinable()) {
        Log(3, "Start called on an already started serial interface");
        return;
    }
    io.ioThread = std::thread([this] { SerialLoop::IOServiceLoop(*this); });
}

void CSerialIOProvider::Reset()
{
    auto& io = *m_impl;
    io.BeginStop();
    // The port belongs to the io thread: close it there, then wait for the thread.
    error_code closeError;
    detail::RunOnIoThreadAndJoin(io.ioContext, io.ioThread, [&io, &closeError] {
        if (io.port && io.port->is_open())
            io.port->close(closeError);
    });
    io.ioThread = std::thread();
    // No lock is needed, as the io thread has been joined. Queued frames are discarded, and
    // clearing `sending` lets the first new frame start a write.
    io.sendQueue.clear();
    io.sending = false;
    // Has to precede Start, or the new thread would see the flag and end at once. A close error is
    // thrown after this clean-up but before Start, so no thread is running then.
    io.stopping = false;
    if (closeError)
        throw boost::system::system_error(closeError, "CSerialInterface::Reset");
    Start();
}

void CSerialIOProvider::SendData(std::shared_ptr<CRawDataFrame> frame)
{
    auto& io = *m_impl;
    // Checked on the caller's thread, so a misaddressed frame is reported at once and never
    // posted. The frame must not be null.
    const auto destination = frame->GetDestination();
    if (destination && !destination->Equals(*io.definition)) {
        const std::string text = (boost::format("CSerialInterface::SendData: Message in our que with destination "
                                                "(%1%) other then our link partner (%2%)") %
                                  destination->ToString() % io.definition->ToString())
                                     .str();
        Log(4, text);
        OnError(text);
        return;
    }
    // Frames posted while the port is still being opened wait in the context until it runs.
    asio::post(io.ioContext, [this, frame = std::move(frame)]() mutable {
        SerialLoop::EnqueueFrame(*this, std::move(frame));
    });
}

}  // namespace Orv::IO::Provider::Serial
