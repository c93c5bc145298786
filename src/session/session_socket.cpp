#include "session/session_socket.h"

#include "crypto/random.h"
#include "platform/ipv4_address.h"
#include "platform/socket_errors.h"
#include "platform/string_table.h"
#include "session/main_frame.h"
#include "session/session_message.h"
#include "settings/login_settings.h"

#include <cstring>
#include <type_traits>

CSessionSocket::CSessionSocket(CMainFrame& frame, PlatformServices& platform,
                               LoginSettings& settings)
    : m_loginDlg(settings, platform.log), m_frame(frame), m_platform(platform),
      m_settings(settings) {
    ClearMessage();
}

bool CSessionSocket::OpenListenPort(unsigned nPort) {
    m_nState = AUTH_IDLE;
    m_nSavedState = AUTH_IDLE;
    m_bHaveCredentials = false;
    m_bQuitting = false;
    m_bAuthenticated = false;
    m_nPeerVersion = 0;
    m_nListenPort = static_cast<int>(nPort);

    if (!m_platform.endpoint.Create(nPort)) {
        ReportSocketError("Create Socket", -1);
        return false;
    }
    m_platform.log.AddText("\nListening for Login requests on port " + std::to_string(nPort) + "\n",
                           STYLE_NORMAL);
    m_platform.mainWindow.SetBigIcon(IDI_NOT_AUTHENTICATED);
    return true;
}

void CSessionSocket::Close() {
    m_platform.endpoint.Close();
}

void CSessionSocket::OnReceive(int /*nErrorCode*/) {
    unsigned char buffer[KOV_MAX_DATAGRAM];
    int length =
        m_platform.endpoint.ReceiveFrom(buffer, sizeof buffer, &m_strSenderAddress, &m_nSenderPort);
    const std::string line = "\nIncomming UDP packet from " + m_strSenderAddress + ", Port " +
                             std::to_string(m_nSenderPort);

    if (length < 0 || DecodeMessage(&m_msg, buffer, length, m_abRouterKey, m_abSessionKey) != 0) {
        LogEvent(line + "\n- Message ignored -\n", "Can't decode received message");
        return;
    }
    if (!(m_msg.m_nType == KOV_LOGIN_REQ && m_nState == AUTH_IDLE) && !IsFromPeer()) {
        LogEvent(line + "\n- Message ignored -",
                 "State/Address/Message violation in received message.");
        return;
    }
    // Only a message the session takes may end its wait: a stray sender must not cancel the
    // time-out of a session it has no part in.
    m_frame.StopWaitTimer();
    Dispatch();
}

bool CSessionSocket::IsFromPeer() const {
    uint32_t sender = 0;
    return ParseIpv4(m_strSenderAddress, &sender) && sender == m_nPeerAddress &&
           static_cast<int>(m_nSenderPort) == m_nPeerPort;
}

void CSessionSocket::Dispatch() {
    switch (m_msg.m_nType) {
    case KOV_LOGIN_REQ:
        OnLoginRequest();
        break;
    case KOV_CHECK_REQ:
        OnCheckRequest();
        break;
    case KOV_AUTH_CON:
    case KOV_NEXTCODE_CON:
        OnAuthAnswer();
        break;
    case KOV_NEWPIN_CON:
        OnNewPinConfirmation();
        break;
    case KOV_SESSION_CHECK:
        OnSessionCheck();
        break;
    case KOV_POLL_REQ:
        OnPoll();
        break;
    case KOV_DISCONNECT_CON:
        OnDisconnectConfirmation();
        break;
    case KOV_ERROR_IND:
        OnErrorIndication();
        break;
    default:
        break;
    }
}

int CSessionSocket::SendCurrentMessage(int nWait) {
    if (m_msg.m_nType == MSG_NONE) {
        return -1;
    }
    std::memcpy(m_msg.m_abSessionKey, m_abSessionKey, sizeof m_abSessionKey);
    std::memcpy(m_msg.m_abSessionTag, m_abSessionTag, sizeof m_abSessionTag);

    unsigned char buffer[KOV_MAX_DATAGRAM];
    int length = EncodeMessage(&m_msg, buffer);
    if (length < 0) {
        // Only the sealed credentials can fail to encode.
        LogEvent("",
                 std::strlen(m_msg.m_szPasscode) > MAX_SEALED_PASSCODE
                     ? "Passcode longer than 24 characters - Message not sent -"
                     : "Credentials can't be sealed with the router's key - Message not sent -");
        return -1;
    }

    int sent = m_platform.endpoint.SendTo(buffer, length, m_nPeerAddress,
                                          static_cast<unsigned>(m_nPeerPort));
    if (sent < length) {
        m_platform.log.AddText("OnSend: Buffer incomplete.", STYLE_RED);
    }
    if (sent == -1) {
        ReportSocketError("SendTo", -1);
        if (nWait == WAIT_QUIT) {
            m_platform.mainWindow.PostClose();
        }
        return -1;
    }
    if (nWait == WAIT_QUIT) {
        m_bQuitting = true;
    }
    if (nWait == WAIT_ANSWER || nWait == WAIT_REPEAT || nWait == WAIT_QUIT) {
        m_frame.StartWaitTimer(nWait);
    }
    return sent;
}

void CSessionSocket::ClearMessage() {
    static_assert(std::is_trivially_copyable_v<SessionMessage>);
    std::memset(&m_msg, 0, sizeof m_msg);
}

void CSessionSocket::LogEvent(const std::string& strEvent, const std::string& strError) {
    if (!strError.empty()) {
        m_platform.log.AddText("Error: " + strError, STYLE_RED);
    }
    if (!strEvent.empty()) {
        m_platform.log.AddText(strEvent, STYLE_BLUE);
    }
}

int CSessionSocket::SessionMessageBox(const std::string& text, const std::string& caption,
                                      unsigned type) {
    if (m_nState == AUTH_MSGBOX) {
        return 0;
    }
    m_nState = AUTH_MSGBOX;
    m_strSessionBoxText = text;
    int result = m_platform.messageBox.MessageBox(text, caption, type | MB_SYSTEMMODAL);
    m_strSessionBoxText.clear();
    m_nState = AUTH_IDLE;
    return result;
}

void CSessionSocket::ReportSocketError(const std::string& strWhere, int nCode) {
    if (nCode == 0) {
        return;
    }
    if (nCode == -1) {
        nCode = m_platform.endpoint.GetLastError();
    }
    const std::string message = "Socket error in " + strWhere + "\n\n" +
                                "Error code: " + std::to_string(nCode) + "\n\n" +
                                SocketErrorDescription(nCode) + ".";
    m_platform.messageBox.MessageBeep(MB_ICONASTERISK);
    m_platform.messageBox.MessageBox(message, LoadString(57344), MB_ICONHAND);
    m_platform.log.AddText(message, STYLE_RED);
}

void CSessionSocket::EndSessionSilently(const std::string& strText, const std::string& strError) {
    const int stateBefore = m_nState;
    m_nState = AUTH_IDLE;
    m_bHaveCredentials = false;
    LogEvent(strText + ": Error - Goto idle state -", strError);
    NotifyLoginFailed(stateBefore);
}

void CSessionSocket::NewChallenge() {
    RandomBytes(m_msg.m_abChallenge, sizeof m_abChallenge);
    std::memcpy(m_abChallenge, m_msg.m_abChallenge, sizeof m_abChallenge);
}

void CSessionSocket::ForgetSessionKey() {
    std::memset(m_abSessionKey, 0, sizeof m_abSessionKey);
}

void CSessionSocket::ShowLoginState(bool bAuthenticated) {
    unsigned icon = bAuthenticated ? IDI_AUTHENTICATED : IDI_NOT_AUTHENTICATED;
    m_platform.trayIcon.ChangeIcon(icon);
    m_platform.mainWindow.SetBigIcon(icon);
}
