// The router's check request: it proves itself with the challenge, and the user's credentials
// go out sealed under a fresh session key.
#include "session/session_socket.h"

#include "crypto/random.h"

#include <cstring>

void CSessionSocket::OnCheckRequest(const SessionMessage& msg) {
    std::string text = "\nCheck request\t: ";
    if (m_nState != AUTH_LOGIN_REQ) {
        EndSessionSilently(text, "Unexpected Message");
        return;
    }
    std::memcpy(m_abSessionTag, msg.m_abSessionTag, sizeof m_abSessionTag);
    if (std::memcmp(msg.m_abChallenge, m_abChallenge, sizeof m_abChallenge) != 0) {
        EndSessionSilently(text, "Device Authentification failed");
        return;
    }
    text += "Device authentication passed ...";
    SetState(AUTH_DEVICE_OK);
    LogEvent(text, "");

    if (m_bHaveCredentials) {
        PrepareMessage(KOV_AUTH_REQ);
        if (!PutCredentials(m_strSavedUserName, m_strSavedPasscode)) {
            ForgetCredentials();
            return;
        }
    } else if (DriveDialogue(msg) != IDOK) {
        ForgetCredentials();
        SendCurrentMessage(WAIT_ANSWER);
        return;
    }
    m_outgoing.m_nType = KOV_AUTH_REQ;
    // Made once per session: a retry or a login with a new PIN reuses it.
    RandomBytes(m_abSessionKey, sizeof m_abSessionKey);
    std::memcpy(m_outgoing.m_abRouterKey, m_abRouterKey, sizeof m_abRouterKey);
    ForgetCredentials();
    SendCurrentMessage(WAIT_ANSWER);
}
