#pragma once
// IPv4 UDP providers: a client that sends to one fixed peer and hears its
// replies, a server that listens on a port, and a multicast server that
// joins a group. One io thread serves every started UDP provider of the
// process: it sleeps in poll() on their sockets, drains each that has data a
// batch of datagrams at a time, handing each batch over whole, and sends each
// provider's queued frames one datagram each, in order. They only ever raise
// DataReceived events.
//
// receiveBufferSize is the largest datagram read. The servers listen to
// devices: they ask the kernel for a receive buffer (SO_RCVBUF) that holds a
// burst of tens of megabytes, and log when the system grants less.

#include "io/IOProvider.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Orv::IO::Provider::Network {

struct UdpLoop;

class CUdpIOProvider : public CIOProvider {
public:
    ~CUdpIOProvider() override;

    void Reset() override;

protected:
    CUdpIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger, int32_t isClient,
                   std::size_t receiveBufferSize);

    void SendData(std::shared_ptr<CRawDataFrame> frame) override;
    void Start() override;
    // Makes a new socket, replacing any previous one.
    virtual void OpenSocket() = 0;

    // Takes the provider off the io thread, which neither is in nor enters it
    // afterwards. Each most-derived destructor calls it first, so that the io
    // thread never serves an object being taken apart.
    void StopIoThread();

    // Socket and loop live here so that no socket header reaches this one.
    struct Impl;
    Impl& Io() { return *m_impl; }

private:
    friend struct UdpLoop;
    std::unique_ptr<Impl> m_impl;
};

class CUdpClientIOProvider : public CUdpIOProvider {
public:
    // host: IPv4 address text. Throws CUdpInterfaceCreationFailedException.
    CUdpClientIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger, uint16_t port,
                         const std::string& host, std::size_t receiveBufferSize);
    ~CUdpClientIOProvider() override;

protected:
    void OpenSocket() override;
};

class CUdpServerIOProvider : public CUdpIOProvider {
public:
    // address: IPv4 address text, empty for any. Throws CUdpInterfaceCreationFailedException.
    CUdpServerIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger, uint16_t port,
                         std::string address, std::size_t receiveBufferSize);
    ~CUdpServerIOProvider() override;

protected:
    void OpenSocket() override;

private:
    std::string m_listenAddress;
    uint16_t m_port;
};

class CUdpMulticastServerIOProvider : public CUdpIOProvider {
public:
    // group: IPv4 multicast address text; interfaceAddress: IPv4 address of
    // the local interface to join on, empty for the default one.
    // Throws CUdpInterfaceCreationFailedException.
    CUdpMulticastServerIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger,
                                  uint16_t port, std::string group, std::string interfaceAddress,
                                  std::size_t receiveBufferSize);
    ~CUdpMulticastServerIOProvider() override;

protected:
    void OpenSocket() override;

private:
    std::string m_groupAddress;
    uint16_t m_port;
    std::string m_interfaceAddress;
};

}  // namespace Orv::IO::Provider::Network
