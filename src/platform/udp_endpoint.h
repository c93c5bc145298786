// The client's UDP endpoint: one non-blocking IPv4 datagram socket. The front end watches
// Descriptor() in its event loop, takes what arrives with ReceiveFrom and hands it to
// CSessionSocket::OnDatagram; nothing here calls back into the session, so no call of this class
// re-enters the caller.
#pragma once

#include "platform/datagram_transport.h"

#include <string>

class UdpEndpoint : public IDatagramTransport {
public:
    // The address to bind on: empty (the client's use) means any local address; tests give a
    // loopback address so that a router of their own can share the port number.
    explicit UdpEndpoint(std::string localAddress = {});
    ~UdpEndpoint() override;
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    // Creates the socket and binds it to the port (0: a port the system picks). False when
    // that fails, and also when the endpoint is already open (10022): close it first.
    bool Create(unsigned port) override;
    // Closes the socket; harmless when it is closed. The descriptor is gone afterwards.
    void Close() override;

    bool IsOpen() const { return m_fd >= 0; }
    // The descriptor to watch for readability; -1 while closed. A new Create gives a new one.
    int Descriptor() const { return m_fd; }
    // The port the socket is bound to; 0 while closed.
    unsigned LocalPort() const;

    // Takes one waiting datagram, cut to `size` bytes when longer. Returns its length and the
    // sender, or -1 (nothing waiting or an error: see GetLastError).
    int ReceiveFrom(unsigned char* buffer, int size, UdpAddress* sender);
    int SendTo(const unsigned char* data, int length, const UdpAddress& to) override;

    int GetLastError() const override { return m_nLastError; }

private:
    bool Fail(int errnoValue);

    std::string m_strLocalAddress;
    int m_fd = -1;
    int m_nLastError = 0;
};
