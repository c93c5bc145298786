// How a session stays alive and how it ends: the router's session check and poll, the
// disconnect request and its confirmation, and the router's error indication.
#include "session/session_socket.h"

#include "crypto/random.h"

#include <cstring>

void CSessionSocket::OnSessionCheck(const SessionMessage& msg) {
    if (m_nState != AUTH_DONE) {
        return;
    }
    PrepareMessage(KOV_SESSION_PROOF);
    TakeSessionTag(msg);
    // The proof's random half; the session's own challenge stays for a disconnect in flight.
    RandomBytes(m_outgoing.m_abChallenge, sizeof m_outgoing.m_abChallenge);
    SendCurrentMessage(WAIT_NONE);
}

void CSessionSocket::OnPoll() {
    if (m_nState == AUTH_IDLE) {
        LogEvent("- Ignored -", "");
        return;
    }
    PrepareMessage(KOV_POLL_ACK);
    SendCurrentMessage(WAIT_NONE);
}

void CSessionSocket::OnDisconnectConfirmation(const SessionMessage& msg) {
    if (m_bBusyRefused &&
        std::memcmp(msg.m_abChallenge, m_abBusyChallenge, sizeof m_abBusyChallenge) == 0) {
        // The router took the busy refusal of its login request; the session is as it was.
        m_bBusyRefused = false;
        LogEvent("- Disconnect Confirmation -", "");
        return;
    }
    if (std::memcmp(msg.m_abChallenge, m_abChallenge, sizeof m_abChallenge) != 0) {
        EndSessionSilently("", "Disconnect Authentication failed");
    } else {
        const bool wasAuthenticated = m_bAuthenticated;
        SetState(AUTH_IDLE);
        ForgetCredentials();
        m_bAuthenticated = false;
        LogEvent("- Disconnect Confirmation -", "");
        ForgetSessionKey();
        ShowLoginState(false);
        NotifySessionEnded(wasAuthenticated);
    }
    if (m_bQuitting) {
        m_platform.mainWindow.PostClose();
    }
}

void CSessionSocket::OnErrorIndication(const SessionMessage& msg) {
    ForgetCredentials();
    if (m_platform.dialogs.LoginDialogActive()) {
        m_platform.dialogs.PostLoginAbort();
    }

    std::string boxText;
    std::string errorLine;
    std::string eventLine = "- Goto idle state -";
    LoginEvent event = LOGIN_CENTRAL_SITE_ERROR;
    switch (msg.m_nCode) {
    case 6:
        event = LOGIN_EXPIRED;
        boxText = "Authentication expired!";
        errorLine = "- Error Indication received -";
        eventLine = "Authentication expired!";
        PrepareMessage(MSG_NONE);
        m_bAuthenticated = false;
        ShowLoginState(false);
        break;
    case 7:
        event = LOGIN_TIMED_OUT;
        boxText = "Authentication procedure timed out";
        errorLine = boxText;
        break;
    default:
        boxText = "- Error Indication received - Unexpected Error type received";
        errorLine = boxText;
        break;
    }
    LoginStateBox(event, boxText, "Central site time out");
    LogEvent(eventLine, errorLine);
    if (m_bQuitting) {
        m_platform.mainWindow.PostClose();
    }
}

void CSessionSocket::Disconnect(DisconnectReason nReason) {
    std::string text = "\nExecute manual disconnect";
    if (nReason == DISCONNECT_QUIT) {
        // The frame closes once the session has ended: the router's confirmation, or the wait.
        m_bQuitting = true;
    }
    NewChallenge();
    if (m_nState == AUTH_DONE && HasPeer()) {
        PrepareMessage(KOV_DISCONNECT_REQ);
        NewChallenge();
        SetState(AUTH_DISCONNECT_WAIT);
        LogEvent(text, "");
        SendCurrentMessage(nReason == DISCONNECT_QUIT ? WAIT_QUIT : WAIT_ANSWER);
        return;
    }
    if (nReason == DISCONNECT_QUIT) {
        text += "\n-Quit program";
        LogEvent(text, "Not connected or no sending info");
        m_platform.mainWindow.PostClose();
        return;
    }
    LogEvent(text, "Not connected or no sending info");
}
