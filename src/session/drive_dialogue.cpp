// The one place where the session asks the user: the login dialog or the new PIN dialogs,
// chosen by the state. The message for the router is left in the outgoing record; the callers
// send it.
#include "session/session_socket.h"

#include "crypto/random.h"
#include "crypto/wipe.h"
#include "session/record_text.h"

#include <cstring>

LoginDialogSession CSessionSocket::LoginDialogView() const {
    return {m_nState, m_bAuthenticated, m_nPeerVersion};
}

int CSessionSocket::AskUser(const std::function<int()>& run) {
    const bool outer = m_bQuestionUp;
    m_bQuestionUp = true;
    const int result = run();
    m_bQuestionUp = outer;
    return result;
}

bool CSessionSocket::LoginMayStart(SessionState nState) {
    return nState == AUTH_IDLE || nState == AUTH_DISCONNECT_WAIT;
}

int CSessionSocket::OnLoginCommand() {
    if (m_platform.dialogs.LoginDialogActive()) {
        m_platform.dialogs.BringLoginDialogForward(LoginDialogView());
        return IDCANCEL;
    }
    if (m_bQuestionUp) {
        // The user answers the session's question or dialog that is up first.
        return IDCANCEL;
    }
    const SessionState shown = m_nState;
    LoginDialogAnswer answer = RunLoginDialog();
    // Kept for the check request, or not to be sent at all: no copy outlives this call.
    WipeOnExit wipePasscode(answer.passcode);
    const int result = answer.result;
    if (result == IDOK) {
        if (LoginMayStart(shown) && LoginMayStart(m_nState)) {
            InitiateLogin(answer.userName, answer.passcode);
        } else if (shown != AUTH_LOGIN_REQ && shown != AUTH_DONE && shown != AUTH_MSGBOX) {
            // The window asked for credentials, but the router's login has them to come.
            LogEvent("Initiate Login - Send Login Request -",
                     "A router's login is in progress - nothing sent -");
        }
    } else if (result == ID_LOGIN_DISCONNECT) {
        Disconnect(DISCONNECT_BUTTON);
    } else if (result == IDCANCEL && m_nState != AUTH_MSGBOX && m_nState != AUTH_DONE) {
        SetState(AUTH_IDLE);
    }
    return result;
}

int CSessionSocket::DriveDialogue(const SessionMessage& received) {
    // Nothing goes out unless the user's answer makes a message.
    PrepareMessage(MSG_NONE);
    switch (m_nState) {
    case AUTH_DEVICE_OK:
    case AUTH_TRY_AGAIN:
    case AUTH_USER_NPIN:
        return AskForPasscode(KOV_AUTH_REQ);
    case AUTH_NEXT_CODE:
        return AskForPasscode(KOV_NEXTCODE_REQ);
    case AUTH_NPIN_SERVER_MODE: {
        std::string pin = FieldText(received.m_szPin);
        WipeOnExit wipePin(pin);
        return ShowAssignedPin(pin);
    }
    case AUTH_NPIN_USER_MODE:
        return ChooseNewPin(received.m_nPinAlphanumeric, received.m_nPinMinLength,
                            received.m_nPinMaxLength);
    case AUTH_NPIN_SELECT_MODE:
        return ChoosePinMode(received);
    default:
        return IDCANCEL;
    }
}

bool CSessionSocket::AnswerOutdated(unsigned nChangesBefore, int nResult) {
    // The router's error indication closes the dialog itself: the answer to that is the
    // session's as ever.
    if (m_nStateChanges == nChangesBefore || nResult == ID_LOGIN_ABORTED) {
        return false;
    }
    LogEvent("- Answer dropped: the session changed while the dialog was up -", "");
    PrepareMessage(MSG_NONE);
    return true;
}

LoginDialogAnswer CSessionSocket::RunLoginDialog() {
    const LoginDialogRequest request{LoginDialogView(), m_strPeerAddress, m_strPeerName};
    LoginDialogAnswer answer;
    AskUser([&] {
        answer = m_platform.dialogs.RunLoginDialog(request);
        return answer.result;
    });
    return answer;
}

int CSessionSocket::AskForPasscode(uint8_t nMessageType) {
    const unsigned changesBefore = m_nStateChanges;
    LoginDialogAnswer answer = RunLoginDialog();
    // The passcode is in the message after this, or is not to be sent.
    WipeOnExit wipePasscode(answer.passcode);
    const int result = answer.result;
    if (AnswerOutdated(changesBefore, result)) {
        return IDCANCEL;
    }
    bool put = false;
    if (result == IDOK) {
        PrepareMessage(nMessageType);
        if (nMessageType == KOV_AUTH_REQ) {
            std::memcpy(m_outgoing.m_abRouterKey, m_abRouterKey, sizeof m_abRouterKey);
        }
        put = PutCredentials(answer.userName, answer.passcode);
    }
    if (result == IDOK) {
        return put ? IDOK : IDCANCEL;
    }
    if (result == IDCANCEL || result == ID_LOGIN_DISCONNECT) {
        ForgetCredentials();
        PrepareDisconnectRequest();
        return result;
    }
    if (!answer.holdsPasscode || answer.userName.empty()) {
        ForgetCredentials();
        PrepareDisconnectRequest();
    }
    return result;
}

int CSessionSocket::ShowAssignedPin(const std::string& strPin) {
    const unsigned changesBefore = m_nStateChanges;
    int result = AskUser([&] { return m_platform.dialogs.RunShowPinDialog(strPin); });
    if (AnswerOutdated(changesBefore, result)) {
        return IDCANCEL;
    }
    if (result == IDOK) {
        // The empty PIN confirms the router's own; the PIN itself never goes back.
        PrepareMessage(KOV_NEWPIN_REQ);
        return IDOK;
    }
    m_platform.log.AddText("Error: Show PIN aborted", STYLE_RED);
    PrepareDisconnectRequest();
    return result;
}

int CSessionSocket::ChooseNewPin(int nAlphanumeric, int nMinLength, int nMaxLength) {
    const unsigned changesBefore = m_nStateChanges;
    NewPinAnswer answer;
    const int result = AskUser([&] {
        answer = m_platform.dialogs.RunNewPinDialog({nAlphanumeric, nMinLength, nMaxLength});
        return answer.result;
    });
    WipeOnExit wipePin(answer.pin);
    if (AnswerOutdated(changesBefore, result)) {
        return IDCANCEL;
    }
    if (result != IDOK) {
        PrepareDisconnectRequest();
        return result;
    }
    PrepareMessage(KOV_NEWPIN_REQ);
    if (!PutFieldText(m_outgoing.m_szPin, answer.pin)) {
        LogEvent("", "PIN too long - Message not sent -");
        PrepareMessage(MSG_NONE);
        return IDCANCEL;
    }
    return IDOK;
}

int CSessionSocket::ChoosePinMode(const SessionMessage& received) {
    std::string pin = FieldText(received.m_szPin);
    WipeOnExit wipePin(pin);
    const int alphanumeric = received.m_nPinAlphanumeric;
    const int minLength = received.m_nPinMinLength;
    const int maxLength = received.m_nPinMaxLength;

    const unsigned changesBefore = m_nStateChanges;
    PinModeAnswer answer;
    const int result = AskUser([&] {
        answer = m_platform.dialogs.RunPinModeDialog();
        return answer.result;
    });
    if (AnswerOutdated(changesBefore, result)) {
        return IDCANCEL;
    }
    if (result != IDOK) {
        PrepareDisconnectRequest();
        return result;
    }
    return answer.generate ? ShowAssignedPin(pin)
                           : ChooseNewPin(alphanumeric, minLength, maxLength);
}

// A credential that does not fit the record would go out cut, as a different one; the dialogs
// refuse such entries, so this only guards against a caller that did not.
bool CSessionSocket::PutCredentials(const std::string& strUser, const std::string& strPasscode) {
    if (PutFieldText(m_outgoing.m_szUserName, strUser) &&
        PutFieldText(m_outgoing.m_szPasscode, strPasscode)) {
        return true;
    }
    LogEvent("", "User name or passcode too long - Message not sent -");
    PrepareMessage(MSG_NONE);
    return false;
}

void CSessionSocket::PrepareDisconnectRequest() {
    PrepareMessage(KOV_DISCONNECT_REQ);
    NewChallenge();
    SetState(AUTH_DISCONNECT_WAIT);
}
