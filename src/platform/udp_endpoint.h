// The client's UDP endpoint: one non-blocking IPv4 datagram socket. The front end watches
// Descriptor() in its event loop, takes what arrives with ReceiveFrom and hands it to
// CSessionSocket::OnDatagram; nothing here calls back into the session, so no call of this class
// re-enters the caller.
#pragma once

#include "platform/datagram_transport.h"

#include <cstdint>
#include <string>
#include <vector>

class UdpEndpoint : public IDatagramTransport {
public:
    // The address to bind on: empty (the client's use) means any local address; tests give a
    // loopback address so that a router of their own can share the port number.
    explicit UdpEndpoint(std::string localAddress = {});
    ~UdpEndpoint() override;
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    // Creates the socket and binds it to the port (0: a port the system picks), or takes a
    // socket handed over that is bound to it already. False when that fails, and also when the
    // endpoint is already open (10022): close it first.
    bool Create(unsigned port) override;
    // A UDP socket bound before this program started, handed over to it as a service manager
    // does (see ListenSocketsHandedOver): the first Create of the port it is bound to, on the
    // endpoint's address, takes it instead of binding anew. Owned by the endpoint from now on.
    void HandOver(int fd);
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
    // The handed-over socket bound to the port on the endpoint's address, made the endpoint's
    // own; false when there is none.
    bool TakeHandedOver(unsigned port, uint32_t address);

    std::string m_strLocalAddress;
    int m_fd = -1;
    int m_nLastError = 0;
    std::vector<int> m_handedOver;
};

// The sockets a service manager handed over to this process, the way systemd's socket
// activation does (LISTEN_PID is this process, LISTEN_FDS sockets from descriptor 3 on); the
// variables are removed, so that no child takes them for its own. Empty when there are none.
// It changes the environment: call it before the program starts a thread.
std::vector<int> ListenSocketsHandedOver();
