#include "io/socket/UDPControl.h"

#include "foundation/logging/KLog.h"
#include "io/socket/ORVSocket.h"
#include "io/socket/SocketAddress.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

CUDPControl::CSingleDuplexSocket::CSingleDuplexSocket() = default;

CUDPControl::CSingleDuplexSocket::~CSingleDuplexSocket() { Close(); }

bool CUDPControl::CSingleDuplexSocket::Bind(bool bind, int port, const std::string& interfaceText,
                                            const std::string& addressText, int bufferSize, int waitTimeoutMs)
{
    Close();
    m_socket = std::make_unique<CORVSocket>(true);
    m_port = port;
    m_interfaceText = interfaceText;
    m_addressText = addressText;
    m_bufferSize = bufferSize;
    m_waitTimeoutMs = waitTimeoutMs;
    m_socket->SetReceiveTimeout(1.0);
    m_socket->SetSendTimeout(3.0);

    const bool multicast = IsMulticastAddress(addressText);
    if (m_socket->Socket(SOCK_DGRAM, IPPROTO_UDP, AF_INET)) {
        const int on = 1;
        m_socket->SetSockOpt(SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (multicast) {
            m_socket->SetMulticastOptions(1, 3, interfaceText);
            // Only the groups this socket joined, not every group of the host on this port.
            const int off = 0;
            m_socket->SetSockOpt(IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
        }
        m_requestedReceiveBuffer = std::max(bufferSize, kMinKernelReceiveBuffer);
        m_socket->SetSockOpt(SOL_SOCKET, SO_RCVBUF, &m_requestedReceiveBuffer, sizeof m_requestedReceiveBuffer);
        if (!bind)
            m_bound = true;
        else if (multicast)
            // Linux delivers no group traffic to a socket bound to a unicast address.
            m_bound = m_socket->Bind(port, nullptr);
        else
            m_bound = m_socket->Bind(port, interfaceText.c_str());
    }

    if (m_bound) {
        m_receiveBuffer.assign(static_cast<std::size_t>(std::max(bufferSize, 0)), 0);
        if (multicast && m_socket->AddMulticastGroupMembership(addressText, interfaceText))
            KLog::Log(KLog::Info, "S: %s: '%s' is MULTICAST address on interface '%s'\n",
                      "CUDPControl::CSingleDuplexSocket::Bind", addressText.c_str(), interfaceText.c_str());
    } else {
        KLog::Log(KLog::Warning, "S: could not bind on port: %d", port);
        Close();
    }
    return m_bound;
}

void CUDPControl::CSingleDuplexSocket::Close()
{
    if (m_socket) {
        if (IsMulticastAddress(m_addressText) && m_socket->IsValid())
            m_socket->DropMulticastGroupMembership(m_addressText, m_interfaceText);
        m_socket->Close();
        m_socket.reset();
    }
    m_interfaceText.clear();
    m_addressText.clear();
    m_port = 0;
    m_receiveBuffer.clear();
    m_receiveBuffer.shrink_to_fit();
    m_bufferSize = kDefaultBufferSize;
    m_bound = false;
    m_waitTimeoutMs = kDefaultWaitTimeoutMs;
}

CUDPControl::CUDPControl() = default;

CUDPControl::~CUDPControl() { Close(); }

bool CUDPControl::Open(const std::string& interfaceText, const std::string& addressText, int port, int bufferSize,
                       int waitTimeoutMs, bool bind)
{
    const bool bound = m_socket.Bind(bind, port, interfaceText, addressText, bufferSize, waitTimeoutMs);
    m_state = bound ? kStateReady : kStateClosed;
    return m_socket.IsBound();
}

void CUDPControl::QueueReceived()
{
    CORVSocket* socket = m_socket.GetSocket();
    const CByteArrayEx& buffer = m_socket.GetReceiveBuffer();
    const std::size_t count = std::min<std::size_t>(socket->GetBytesReceived(), buffer.size());
    m_packets.emplace_back(buffer.data(), count);
}

int CUDPControl::Poll(int n)
{
    CORVSocket* socket = m_socket.GetSocket();
    const bool usable = socket && m_socket.IsBound();
    switch (m_state) {
    case kStateReady:
        for (int i = 0; i < n; ++i) {
            CByteArrayEx& buffer = m_socket.GetReceiveBuffer();
            const int result = usable ? socket->ReceiveFrom(buffer.data(), buffer.size(), 0) : CORVSocket::kFailed;
            if (result == CORVSocket::kPending) {
                m_state = kStateWaitingForReceive;
                break;
            }
            if (result != CORVSocket::kDone)
                break;
            QueueReceived();
        }
        break;
    case kStateWaitingForSend: {
        const int result = usable ? socket->WaitForSend(m_socket.GetWaitTimeout()) : CORVSocket::kFailed;
        if (result != CORVSocket::kPending)
            m_state = kStateReady;
        break;
    }
    case kStateWaitingForReceive: {
        const int result = usable ? socket->WaitForReceive(m_socket.GetWaitTimeout()) : CORVSocket::kFailed;
        if (result != CORVSocket::kPending)
            m_state = kStateReady;
        if (result == CORVSocket::kDone)
            QueueReceived();
        break;
    }
    default:
        break;
    }
    if (m_packets.size() > kMaxQueuedPackets)
        m_packets.pop_front();
    return static_cast<int>(m_packets.size());
}

bool CUDPControl::GetPacket(CByteArrayEx& out)
{
    if (m_packets.empty()) {
        out.clear();
        return false;
    }
    out = std::move(m_packets.front());
    m_packets.pop_front();
    return !out.empty();
}

void CUDPControl::Close()
{
    m_state = kStateClosed;
    m_packets.clear();
    m_socket.Close();
}
