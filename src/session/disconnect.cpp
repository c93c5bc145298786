// How a session stays alive and how it ends: the router's session check and poll, the
// disconnect request and its confirmation, and the router's error indication.
#include "session/session_socket.h"

#include "crypto/random.h"

#include <cstring>

void CSessionSocket::OnSessionCheck() {
    if (m_nState != AUTH_DONE) {
        return;
    }
    m_msg.m_nType = KOV_SESSION_PROOF;
    std::memcpy(m_abSessionTag, m_msg.m_abSessionTag, sizeof m_abSessionTag);
    // The proof's random half; the session's own challenge stays for a disconnect in flight.
    RandomBytes(m_msg.m_abChallenge, sizeof m_msg.m_abChallenge);
    SendCurrentMessage(WAIT_NONE);
}

void CSessionSocket::OnPoll() {
    if (m_nState == AUTH_IDLE) {
        LogEvent("- Ignored -", "");
        return;
    }
    ClearMessage();
    m_msg.m_nType = KOV_POLL_ACK;
    SendCurrentMessage(WAIT_NONE);
}

void CSessionSocket::OnDisconnectConfirmation() {
    if (std::memcmp(m_msg.m_abChallenge, m_abChallenge, sizeof m_abChallenge) != 0) {
        EndSessionSilently("", "Disconnect Authentication failed");
    } else {
        const bool wasAuthenticated = m_bAuthenticated;
        m_nState = m_nSavedState;
        m_nSavedState = AUTH_IDLE;
        m_bHaveCredentials = false;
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

void CSessionSocket::OnErrorIndication() {
    m_bHaveCredentials = false;
    if (m_loginDlg.m_bActive) {
        m_platform.dialogs.PostLoginAbort(m_loginDlg);
    }

    std::string boxText;
    std::string errorLine;
    std::string eventLine = "- Goto idle state -";
    LoginEvent event = LOGIN_CENTRAL_SITE_ERROR;
    switch (m_msg.m_nCode) {
    case 6:
        event = LOGIN_EXPIRED;
        boxText = "Authentication expired!";
        errorLine = "- Error Indication received -";
        eventLine = "Authentication expired!";
        m_msg.m_nType = MSG_NONE;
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

void CSessionSocket::Disconnect(int nReason) {
    std::string text = "\nExecute manual disconnect";
    NewChallenge();
    if (m_nState == AUTH_DONE && HasPeer()) {
        ClearMessage();
        NewChallenge();
        m_msg.m_nType = KOV_DISCONNECT_REQ;
        m_nState = AUTH_DISCONNECT_WAIT;
        LogEvent(text, "");
        SendCurrentMessage(nReason == DISCONNECT_QUIT ? WAIT_QUIT : WAIT_ANSWER);
        return;
    }
    if (nReason == DISCONNECT_QUIT) {
        text += "\n-Quit program";
        LogEvent(text, "Not connected or no sending info");
        m_bQuitting = true;
        m_platform.mainWindow.PostClose();
        return;
    }
    LogEvent(text, "Not connected or no sending info");
}
