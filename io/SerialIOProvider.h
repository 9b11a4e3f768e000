#pragma once
// Carries bytes over one serial port: the io thread opens the port (again
// every half second until it succeeds), raises ConnectionEstablished, then
// receives continuously; queued frames are written one at a time.
//
// Port names are tty device paths, used as given. The port is held
// exclusively (TIOCEXCL and a flock on the descriptor, since TIOCEXCL does
// not stop a privileged opener), so a second opener fails instead of sharing
// the bytes. A failing read is reported, the port closed and opened again
// after the pause: a vanished device must not spin. There is no
// ConnectionLost.

#include "io/IOProvider.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace Orv::IO::Provider::Serial {

struct SerialLoop;

// Final: the io thread starts in the constructor and makes virtual calls,
// which a derived class's construction would race with.
class CSerialIOProvider final : public CIOProvider {
public:
    static constexpr std::chrono::milliseconds kOpenRetryPause{500};

    // dataBits 5 to 8 (else 8); parity 0 none, 1 even, else odd; stopBits 2
    // two, 1 one and a half (applied as two: termios has no 1.5), else one.
    // openRetryPause: the pause between open attempts.
    CSerialIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger, std::string portName,
                      unsigned baudRate, int dataBits, int parity, int stopBits, std::size_t receiveBufferSize,
                      std::chrono::milliseconds openRetryPause = kOpenRetryPause);
    ~CSerialIOProvider() override;

    // Closes the port on the io thread, ends it, and opens the port again on a
    // new one. Queued frames are dropped.
    void Reset() override;

    // "COM3 9600 8N1": the port name, the baud rate, the applied data bits,
    // the parity letter and the stop-bit text of the given inputs.
    static std::string MakeDescription(const std::string& portName, unsigned baudRate, int dataBits, int parity,
                                       int stopBits);
    const std::string& GetDescription() const;

    // Launches the io thread unless one exists (the constructor has).
    void Start() override;

protected:
    void SendData(std::shared_ptr<CRawDataFrame> frame) override;

private:
    friend struct SerialLoop;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Orv::IO::Provider::Serial
