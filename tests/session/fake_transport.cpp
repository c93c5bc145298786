/*
 * Keeps the open state that sending depends on: SendTo works between a successful Create and
 * Close, and failed calls leave their reason for GetLastError.
 */
#include "fake_transport.h"

#include "platform/socket_errors.h"

bool FakeTransport::Create(unsigned port) {
    if (m_bOpen) {
        m_nLastError = WSAEINVAL;
        return false;
    }
    m_bOpen = true;
    m_nPort = port;
    return true;
}

int FakeTransport::SendTo(const unsigned char* data, int length, const UdpAddress& to) {
    if (!m_bOpen) {
        m_nLastError = WSAENOTSOCK;
        return -1;
    }
    sent.push_back({std::vector<unsigned char>(data, data + length), to});
    return length;
}
