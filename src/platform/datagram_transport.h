// The session's way to the network: the one UDP endpoint the front end owns. The session opens
// and closes it and sends through it; the front end watches it and hands every datagram it
// receives to CSessionSocket::OnDatagram. No call of this interface re-enters the session.
#pragma once

#include "platform/ipv4_address.h"

class IDatagramTransport {
public:
    virtual ~IDatagramTransport() = default;
    // Binds the endpoint to the port on every local address. False when that fails (see
    // GetLastError), and also when it is open already.
    virtual bool Create(unsigned port) = 0;
    // Harmless when it is closed.
    virtual void Close() = 0;
    // Sends one datagram; the bytes sent or -1 (see GetLastError).
    virtual int SendTo(const unsigned char* data, int length, const UdpAddress& to) = 0;
    // The Winsock number of the last failure (10048 for a port in use, ...).
    virtual int GetLastError() const = 0;
};
