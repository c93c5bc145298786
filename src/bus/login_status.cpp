/*
 * Takes a snapshot of the session, compares two snapshots, and words one for a person.
 * ReadLoginStatus and ChangedProperties serve the client that publishes its state; StatusLine
 * serves the command that asks, on a snapshot rebuilt from the bus reply. Nothing is kept between
 * calls.
 */
#include "bus/login_status.h"

#include "platform/visible_text.h"
#include "session/session_socket.h"

const char* SessionStateName(SessionState state) {
    switch (state) {
    case AUTH_IDLE:
        return "AUTH_IDLE";
    case AUTH_LOGIN_REQ:
        return "AUTH_LOGIN_REQ";
    case AUTH_DEVICE_OK:
        return "AUTH_DEVICE_OK";
    case AUTH_TRY_AGAIN:
        return "AUTH_TRY_AGAIN";
    case AUTH_USER_NPIN:
        return "AUTH_USER_NPIN";
    case AUTH_DONE:
        return "AUTH_DONE";
    case AUTH_NPIN_SERVER_MODE:
        return "AUTH_NPIN_SERVER_MODE";
    case AUTH_NPIN_USER_MODE:
        return "AUTH_NPIN_USER_MODE";
    case AUTH_NPIN_SELECT_MODE:
        return "AUTH_NPIN_SELECT_MODE";
    case AUTH_NEXT_CODE:
        return "AUTH_NEXT_CODE";
    case AUTH_DISCONNECT_WAIT:
        return "AUTH_DISCONNECT_WAIT";
    case AUTH_MSGBOX:
        return "AUTH_MSGBOX";
    }
    // Placed after the switch instead of in a default label, so a compiler can warn when a new
    // state has no case, and a value outside the list still gets a name.
    return "AUTH_UNKNOWN";
}

LoginStatus ReadLoginStatus(const CSessionSocket& session, unsigned listenPort) {
    LoginStatus status;
    status.state = SessionStateName(session.State());
    status.authenticated = session.Authenticated();
    // The peer stays stored after a session ends; it is the session's router only while one runs.
    const bool inSession = session.Authenticated() || session.State() != AUTH_IDLE;
    // With port 0 the router stays empty, and StatusLine then leaves it out.
    if (inSession && session.PeerPort() != 0) {
        status.router = session.PeerTitle();
    }
    status.listenPort = listenPort;
    return status;
}

// The pointers refer to constants, so they stay valid after the vector is gone. A field added to
// LoginStatus needs a comparison here, or its changes are not announced.
std::vector<const char*> ChangedProperties(const LoginStatus& before, const LoginStatus& after) {
    std::vector<const char*> changed;
    if (before.state != after.state) {
        changed.push_back(PROPERTY_STATE);
    }
    if (before.authenticated != after.authenticated) {
        changed.push_back(PROPERTY_AUTHENTICATED);
    }
    if (before.router != after.router) {
        changed.push_back(PROPERTY_ROUTER);
    }
    if (before.listenPort != after.listenPort) {
        changed.push_back(PROPERTY_LISTEN_PORT);
    }
    return changed;
}

std::string StatusLine(const LoginStatus& status) {
    std::string line = status.authenticated ? "authenticated" : "not authenticated";
    if (!status.router.empty()) {
        // For router R in state AUTH_LOGIN_REQ with port 0 the line becomes "not authenticated,
        // router R (AUTH_LOGIN_REQ), not listening".
        line += (status.authenticated ? " at " : ", router ") + VisibleText(status.router);
    }
    line += " (" + VisibleText(status.state) + "), ";
    line += status.listenPort == 0 ? std::string("not listening")
                                   : "port " + std::to_string(status.listenPort);
    return line;
}

std::string DisconnectRefusal(const CSessionSocket& session) {
    // The login dialog's Disconnect button is enabled by the same flag.
    return session.Authenticated() ? std::string()
                                   : "Not authenticated: there is no session to disconnect.";
}
