#pragma once
// One IPv4 socket read by polling from the caller's thread, with multicast
// membership and a time-out per direction. No thread, no locks.
//
// Receiving is "start, then wait": ReceiveFrom reads at once when a datagram
// is queued and otherwise marks the receive pending (the socket is
// non-blocking; EAGAIN is the normal start of a wait); WaitForReceive then
// waits up to its time-out with poll() and reads. Nothing stays outstanding
// in the kernel between the two calls, so an expired receive leaves nothing
// behind that a later ReceiveFrom could collide with, and there is no socket
// library to start up or count users of.
//
// Results of the receive and wait operations: kPending, kDone, kFailed.
// Failing calls record errno as the last error and, with logging on, log
// "<operation> returned <errno>" at KLog Error.

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <string>

class CORVSocket {
public:
    static constexpr int kPending = 1;
    static constexpr int kDone = 2;
    static constexpr int kFailed = 3;

    explicit CORVSocket(bool logging);
    // Does not close the socket: owners call Close first.
    virtual ~CORVSocket();
    CORVSocket(const CORVSocket&) = delete;
    CORVSocket& operator=(const CORVSocket&) = delete;

    // socket(family, type, protocol), non-blocking; failure "WSASocket".
    bool Socket(int type, int protocol, int family);
    bool SetSockOpt(int level, int option, const void* value, socklen_t length);
    // Any address when the text is null or empty. A text that does not parse
    // gives false without a report; a failing bind is reported as "bind".
    bool Bind(int port, const char* address);
    // Any interface when the interface text is empty.
    bool AddMulticastGroupMembership(const std::string& group, const std::string& interfaceAddress);
    bool DropMulticastGroupMembership(const std::string& group, const std::string& interfaceAddress);
    // Outgoing interface, time to live, loop-back, in this order; true when all three succeed.
    bool SetMulticastOptions(std::uint8_t loop, std::uint8_t timeToLive, const std::string& interfaceAddress);

    // kDone with a datagram (sender taken), kPending when none is queued yet,
    // kFailed on an error. A datagram longer than `length` is dropped as a
    // failed receive ("MSG_PARTIAL").
    int ReceiveFrom(void* buffer, std::size_t length, int flags);
    // Waits up to timeoutMs for the pending receive. kDone with data, kFailed
    // for a 0-byte datagram, a cut one or an error, and once the receive
    // time-out has passed since ReceiveFrom; else kPending.
    int WaitForReceive(int timeoutMs);
    // There is no send operation: this only waits and times out.
    int WaitForSend(int timeoutMs);
    void Close();

    bool IsValid() const { return m_socket >= 0; }
    bool IsReceivePending() const { return m_receivePending; }
    int GetLastError() const { return m_lastError; }
    std::uint32_t GetBytesReceived() const { return m_bytesReceived; }
    std::uint16_t GetSenderPort() const { return m_senderPort; }
    const std::string& GetSenderAddress() const { return m_senderAddress; }
    // Seconds; 0 is none.
    void SetSendTimeout(double seconds) { m_sendTimeout = seconds; }
    void SetReceiveTimeout(double seconds) { m_receiveTimeout = seconds; }
    double GetSendTimeout() const { return m_sendTimeout; }
    double GetReceiveTimeout() const { return m_receiveTimeout; }

    using Clock = std::chrono::steady_clock;
    // Steady: a step of the system clock neither stretches nor cuts a time-out.
    static bool HasTimedOut(Clock::time_point start, double timeoutSeconds);

private:
    void ReportError(const char* operation);
    // One non-blocking read into the pending buffer; -1 with errno on failure.
    ssize_t ReadDatagram(int& messageFlags);
    void TakeSender();

    int m_lastError = 0;
    std::uint32_t m_bytesReceived = 0;
    double m_sendTimeout = 0.0;
    double m_receiveTimeout = 0.0;
    std::uint16_t m_senderPort = 0;
    std::string m_senderAddress;
    bool m_logging;
    int m_socket = -1;
    bool m_receivePending = false;
    void* m_receiveBuffer = nullptr;
    std::size_t m_receiveLength = 0;
    int m_receiveFlags = 0;
    bool m_sendPending = false;
    sockaddr_in m_senderRecord{};
    socklen_t m_senderRecordLength = sizeof(sockaddr_in);
    Clock::time_point m_sendStart{};
    Clock::time_point m_receiveStart{};
};
