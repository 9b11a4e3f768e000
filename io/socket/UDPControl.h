#pragma once
// A UDP receiver polled from the caller's thread: each Poll reads what has
// arrived into a queue of packets (at most about 100; the oldest go first),
// which the owner empties with GetPacket.

#include "foundation/bytes/ByteArray.h"

#include <deque>
#include <memory>
#include <string>

class CORVSocket;

class CUDPControl {
public:
    static constexpr int kStateClosed = 0;
    static constexpr int kStateReady = 1;
    static constexpr int kStateWaitingForSend = 2;
    static constexpr int kStateWaitingForReceive = 3;
    static constexpr std::size_t kMaxQueuedPackets = 100;

    // The configured socket of a CUDPControl.
    class CSingleDuplexSocket {
    public:
        static constexpr int kDefaultBufferSize = 10240;
        static constexpr int kDefaultWaitTimeoutMs = 10;
        static constexpr int kMinKernelReceiveBuffer = 262144;

        CSingleDuplexSocket();
        virtual ~CSingleDuplexSocket();
        CSingleDuplexSocket(const CSingleDuplexSocket&) = delete;
        CSingleDuplexSocket& operator=(const CSingleDuplexSocket&) = delete;

        // A new socket on the port. A multicast address text binds any
        // address and joins the group on the interface text; otherwise,
        // with `bind`, the interface text is bound. Returns bound.
        bool Bind(bool bind, int port, const std::string& interfaceText, const std::string& addressText,
                  int bufferSize, int waitTimeoutMs);
        // Leaves the group, closes the socket, back to the defaults.
        void Close();

        CORVSocket* GetSocket() const { return m_socket.get(); }
        bool IsBound() const { return m_bound; }
        CByteArrayEx& GetReceiveBuffer() { return m_receiveBuffer; }
        const CByteArrayEx& GetReceiveBuffer() const { return m_receiveBuffer; }
        int GetBufferSize() const { return m_bufferSize; }
        int GetWaitTimeout() const { return m_waitTimeoutMs; }
        int GetPort() const { return m_port; }
        const std::string& GetInterfaceText() const { return m_interfaceText; }
        const std::string& GetAddressText() const { return m_addressText; }
        // What the last Bind asked for as the kernel's receive buffer (the
        // kernel doubles and caps it, so reading it back proves nothing).
        int GetRequestedReceiveBufferSize() const { return m_requestedReceiveBuffer; }

    private:
        std::string m_interfaceText;
        std::string m_addressText;
        int m_port = 0;
        std::unique_ptr<CORVSocket> m_socket;
        CByteArrayEx m_receiveBuffer;
        int m_bufferSize = kDefaultBufferSize;
        bool m_bound = false;
        int m_waitTimeoutMs = kDefaultWaitTimeoutMs;
        int m_requestedReceiveBuffer = 0;
    };

    CUDPControl();
    virtual ~CUDPControl();
    CUDPControl(const CUDPControl&) = delete;
    CUDPControl& operator=(const CUDPControl&) = delete;

    // Ready to receive when bound; returns bound.
    bool Open(const std::string& interfaceText, const std::string& addressText, int port, int bufferSize,
              int waitTimeoutMs, bool bind);
    // Takes in up to n packets (fewer when the wait is still pending) and
    // returns the number queued.
    int Poll(int n);
    // The oldest packet, removed from the queue; `out` empty when there is
    // none. True when `out` holds at least one byte.
    bool GetPacket(CByteArrayEx& out);
    // Closed, queue emptied, socket closed.
    void Close();

    int GetState() const { return m_state; }
    std::size_t GetQueuedCount() const { return m_packets.size(); }
    CSingleDuplexSocket& GetSocket() { return m_socket; }

private:
    void QueueReceived();

    int m_state = kStateClosed;
    std::deque<CByteArrayEx> m_packets;
    CSingleDuplexSocket m_socket;
};
