/*
 * Puts the polled UDP control behind IDatagramPoller by passing each call straight through, so
 * that code using the factory depends on the interface and not on the socket headers.
 */
#include "devices/geometrics_mfam/UdpPoller.h"

#include "io/socket/SocketAddress.h"
#include "io/socket/UDPControl.h"

namespace Orv::Devices::Mfam {

namespace {

class UdpControlPoller final : public IDatagramPoller {
public:
    bool Open(const std::string& interfaceText, const std::string& addressText, int port, int bufferSize,
              int waitTimeoutMs, bool bind) override {
        return control_.Open(interfaceText, addressText, port, bufferSize, waitTimeoutMs, bind);
    }
    int Poll(int n) override { return control_.Poll(n); }
    bool GetPacket(CByteArrayEx& out) override { return control_.GetPacket(out); }
    std::size_t GetQueuedCount() const override { return control_.GetQueuedCount(); }
    void Close() override { control_.Close(); }

private:
    // Held by value, so it lives as long as the poller; deleting the poller through the interface
    // destroys it too, as IDatagramPoller has a virtual destructor.
    CUDPControl control_;
};

}  // namespace

std::unique_ptr<IDatagramPoller> MakeUdpPoller() { return std::make_unique<UdpControlPoller>(); }

void LocalInterfaceAddress(const std::uint8_t* address, std::string& addressText, std::string& interfaceText) {
    GetLocalInterfaceAddress(address, addressText, interfaceText, false);
}

}  // namespace Orv::Devices::Mfam
