// The network of the engine tests: the session's endpoint without a socket. What the session
// sends is kept for the test, with where it went; the test hands the session its datagrams
// itself. A closed endpoint fails to send as the real one does (10038).
#pragma once

#include "platform/datagram_transport.h"

#include <deque>
#include <vector>

struct SentDatagram {
    std::vector<unsigned char> bytes;
    UdpAddress to;
};

class FakeTransport : public IDatagramTransport {
public:
    bool Create(unsigned port) override;
    void Close() override { m_bOpen = false; }
    int SendTo(const unsigned char* data, int length, const UdpAddress& to) override;
    int GetLastError() const override { return m_nLastError; }

    bool IsOpen() const { return m_bOpen; }
    unsigned Port() const { return m_nPort; }

    // What the session sent, oldest first; tests take what they look at.
    std::deque<SentDatagram> sent;

private:
    bool m_bOpen = false;
    unsigned m_nPort = 0;
    int m_nLastError = 0;
};
