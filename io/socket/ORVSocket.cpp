#include "io/socket/ORVSocket.h"

#include "foundation/logging/KLog.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Parses a dotted IPv4 text; the empty text is the any address.
bool ParseInterface(const std::string& text, in_addr& address)
{
    if (text.empty()) {
        address.s_addr = htonl(INADDR_ANY);
        return true;
    }
    return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

}  // namespace

CORVSocket::CORVSocket(bool logging) : m_logging(logging) {}

CORVSocket::~CORVSocket() = default;

void CORVSocket::ReportError(const char* operation)
{
    m_lastError = errno;
    if (m_logging && m_lastError != EAGAIN && m_lastError != EWOULDBLOCK)
        KLog::Log(KLog::Error, "%s returned %d", operation, m_lastError);
    errno = 0;
}

bool CORVSocket::Socket(int type, int protocol, int family)
{
    m_socket = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (m_socket < 0) {
        ReportError("WSASocket");
        return false;
    }
    return true;
}

bool CORVSocket::SetSockOpt(int level, int option, const void* value, socklen_t length)
{
    if (::setsockopt(m_socket, level, option, value, length) != 0) {
        ReportError("SetSockOpt");
        return false;
    }
    return true;
}

bool CORVSocket::Bind(int port, const char* address)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    if (!ParseInterface(address ? std::string(address) : std::string(), local.sin_addr))
        return false;
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ReportError("bind");
        return false;
    }
    return true;
}

bool CORVSocket::AddMulticastGroupMembership(const std::string& group, const std::string& interfaceAddress)
{
    ip_mreq request{};
    if (::inet_pton(AF_INET, group.c_str(), &request.imr_multiaddr) != 1 ||
        !ParseInterface(interfaceAddress, request.imr_interface)) {
        errno = EINVAL;
        ReportError("SetSockOpt");
        return false;
    }
    return SetSockOpt(IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
}

bool CORVSocket::DropMulticastGroupMembership(const std::string& group, const std::string& interfaceAddress)
{
    ip_mreq request{};
    if (::inet_pton(AF_INET, group.c_str(), &request.imr_multiaddr) != 1 ||
        !ParseInterface(interfaceAddress, request.imr_interface)) {
        errno = EINVAL;
        ReportError("SetSockOpt");
        return false;
    }
    return SetSockOpt(IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof request);
}

bool CORVSocket::SetMulticastOptions(std::uint8_t loop, std::uint8_t timeToLive, const std::string& interfaceAddress)
{
    in_addr outgoing{};
    bool ok = true;
    if (ParseInterface(interfaceAddress, outgoing)) {
        ok = SetSockOpt(IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing);
    } else {
        errno = EINVAL;
        ReportError("SetSockOpt");
        ok = false;
    }
    ok = SetSockOpt(IPPROTO_IP, IP_MULTICAST_TTL, &timeToLive, sizeof timeToLive) && ok;
    ok = SetSockOpt(IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) && ok;
    return ok;
}

ssize_t CORVSocket::ReadDatagram(int& messageFlags)
{
    std::memset(&m_senderRecord, 0, sizeof m_senderRecord);
    m_senderRecordLength = sizeof m_senderRecord;
    iovec vector{m_receiveBuffer, m_receiveLength};
    msghdr message{};
    message.msg_name = &m_senderRecord;
    message.msg_namelen = m_senderRecordLength;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    ssize_t received;
    do
        received = ::recvmsg(m_socket, &message, m_receiveFlags | MSG_DONTWAIT);
    while (received < 0 && errno == EINTR);
    m_senderRecordLength = message.msg_namelen;
    messageFlags = message.msg_flags;
    return received;
}

void CORVSocket::TakeSender()
{
    char text[INET_ADDRSTRLEN] = {};
    m_senderPort = ntohs(m_senderRecord.sin_port);
    m_senderAddress = ::inet_ntop(AF_INET, &m_senderRecord.sin_addr, text, sizeof text) ? text : "";
}

int CORVSocket::ReceiveFrom(void* buffer, std::size_t length, int flags)
{
    m_bytesReceived = 0;
    m_receiveStart = Clock::now();
    m_receiveBuffer = buffer;
    m_receiveLength = length;
    m_receiveFlags = flags;
    int messageFlags = 0;
    const ssize_t received = ReadDatagram(messageFlags);
    if (received < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            m_receivePending = true;
            errno = 0;
            return kPending;
        }
        ReportError("WSARecvFrom");
        return kFailed;
    }
    if ((messageFlags & MSG_TRUNC) != 0) {
        // Linux cuts a long datagram without an error: it is not data.
        if (m_logging)
            KLog::Log(KLog::Info, "E: WaitForReceive MSG_PARTIAL");
        return kFailed;
    }
    m_bytesReceived = static_cast<std::uint32_t>(received);
    TakeSender();
    return kDone;
}

int CORVSocket::WaitForReceive(int timeoutMs)
{
    pollfd wait{m_socket, POLLIN, 0};
    const int ready = ::poll(&wait, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        if (HasTimedOut(m_receiveStart, m_receiveTimeout)) {
            m_receivePending = false;
            return kFailed;
        }
        return kPending;
    }
    if (ready < 0) {
        ReportError("WaitForReceive");
        m_receivePending = false;
        return kFailed;
    }
    if ((wait.revents & POLLIN) == 0) {
        if (m_logging)
            KLog::Log(KLog::Error, "%s Unhandled wait result: %x!", "CORVSocket::WaitForReceive",
                      static_cast<unsigned>(wait.revents));
        m_receivePending = false;
        return kFailed;
    }

    int messageFlags = 0;
    const ssize_t received = ReadDatagram(messageFlags);
    if (received < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Readable, yet taken away meanwhile: still waiting.
            errno = 0;
            if (HasTimedOut(m_receiveStart, m_receiveTimeout)) {
                m_receivePending = false;
                return kFailed;
            }
            return kPending;
        }
        ReportError("GetOverlappedResult");
        m_receivePending = false;
        return kFailed;
    }
    if (m_logging && (messageFlags & MSG_OOB) != 0)
        KLog::Log(KLog::Info, "E: WaitForReceive MSG_OOB");
    m_receivePending = false;
    if ((messageFlags & MSG_TRUNC) != 0) {
        if (m_logging)
            KLog::Log(KLog::Info, "E: WaitForReceive MSG_PARTIAL");
        return kFailed;
    }
    m_bytesReceived = static_cast<std::uint32_t>(received);
    if (m_bytesReceived == 0)
        return kFailed;  // an empty datagram, as a closed receive
    TakeSender();
    return kDone;
}

int CORVSocket::WaitForSend(int timeoutMs)
{
    if (timeoutMs > 0)
        ::poll(nullptr, 0, timeoutMs);
    if (HasTimedOut(m_sendStart, m_sendTimeout)) {
        m_sendPending = false;
        return kFailed;
    }
    return kPending;
}

void CORVSocket::Close()
{
    m_receivePending = false;
    m_sendPending = false;
    if (m_socket >= 0) {
        if (::close(m_socket) != 0)
            ReportError("Close");
        m_socket = -1;
    }
}

bool CORVSocket::HasTimedOut(Clock::time_point start, double timeoutSeconds)
{
    if (timeoutSeconds == 0.0)
        return false;
    return std::chrono::duration<double>(Clock::now() - start).count() > timeoutSeconds;
}
