// Ports for the clients the tests start. A port found by binding, closing and binding again can
// be taken by another test in between; a held port stays the test's socket until the client
// takes that very socket over, as a service manager hands sockets to the programs it starts.
#pragma once

#include "settings/unique_fd.h"

#include <vector>

// A UDP port on every address, as the client binds it, chosen by the system and held by a
// socket of the test's.
class HeldUdpPort {
public:
    HeldUdpPort();

    unsigned Port() const { return m_port; }
    // The socket, still the test's: a child process gets its own copy (HandOverInChild).
    int Descriptor() const { return m_socket.Get(); }
    // The socket, the caller's from now on (UdpEndpoint::HandOver in this process).
    int Release() { return m_socket.Release(); }

private:
    UniqueFd m_socket;
    unsigned m_port = 0;
};

// In a child about to exec a client: `sockets` become its descriptors 3, 4, ... and LISTEN_FDS
// and LISTEN_PID say so, the way systemd's socket activation does.
void HandOverInChild(const std::vector<int>& sockets);
