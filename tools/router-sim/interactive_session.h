// The simulator run by hand: commands typed on stdin while the router answers the client. When
// stdin ends, the router goes on answering until it is interrupted.
#pragma once

#include "router.h"
#include "token_code.h"
#include "udp_endpoint.h"
#include "user_table.h"

class InteractiveSession {
public:
    InteractiveSession(Router& router, UdpEndpoint& socket, UserTable& users, const Clock& clock);

    // Returns the exit code: 0 after "quit", the end of input or SIGINT/SIGTERM.
    int Run();

private:
    // False after "quit".
    bool Execute(const std::string& line);
    void PrintToken(const std::string& userName);
    void ReceiveOne();

    Router& m_router;
    UdpEndpoint& m_socket;
    UserTable& m_users;
    const Clock& m_clock;
};
