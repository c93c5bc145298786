#include "session/session_socket.h"

#include "crypto/random.h"
#include "crypto/wipe.h"
#include "platform/ipv4_address.h"
#include "platform/socket_errors.h"
#include "platform/string_table.h"
#include "session/attribute_protection.h"
#include "session/main_frame.h"
#include "settings/login_settings.h"

#include <cstring>
#include <string.h>

CSessionSocket::CSessionSocket(CMainFrame& frame, PlatformServices& platform,
                               LoginSettings& settings)
    : m_frame(frame), m_platform(platform), m_settings(settings) {
    m_outgoing.m_nType = MSG_NONE;
}

CSessionSocket::~CSessionSocket() {
    ForgetPendingLogin();
}

bool CSessionSocket::OpenListenPort(unsigned nPort) {
    // Whatever the session was doing is over: its wait and its icon with it.
    m_frame.StopWaitTimer();
    if (m_bAuthenticated) {
        ShowLoginState(false);
    }
    SetState(AUTH_IDLE);
    ForgetCredentials();
    m_bQuitting = false;
    m_bAuthenticated = false;
    m_nPeerVersion = 0;
    m_nListenPort = static_cast<int>(nPort);
    PrepareMessage(MSG_NONE);

    if (!m_platform.transport.Create(nPort)) {
        ReportSocketError("Create Socket", -1);
        return false;
    }
    m_platform.log.AddText("\nListening for Login requests on port " + std::to_string(nPort) + "\n",
                           STYLE_NORMAL);
    m_platform.mainWindow.SetBigIcon(IDI_NOT_AUTHENTICATED);
    return true;
}

void CSessionSocket::Close() {
    m_platform.transport.Close();
}

void CSessionSocket::OnDatagram(const unsigned char* data, size_t length,
                                const UdpAddress& sender) {
    const std::string line = "\nIncomming UDP packet from " + FormatIpv4(sender.address) +
                             ", Port " + std::to_string(sender.port);
    // A record of its own: nothing a datagram carries reaches the session before it is taken. It
    // may hold the router's PIN for the user: wiped once the datagram is handled.
    SessionMessage msg{};
    WipeBytesOnExit wipeMsg(msg);
    const int size = static_cast<int>(std::min<size_t>(length, KOV_MAX_DATAGRAM));
    if (DecodeMessage(&msg, data, size, m_abRouterKey, m_abSessionKey) != 0) {
        LogEvent(line + "\n- Message ignored -\n", "Can't decode received message");
        return;
    }
    const bool loginRequest = msg.m_nType == KOV_LOGIN_REQ;
    if (!(loginRequest && m_nState == AUTH_IDLE) && !IsFromPeer(sender)) {
        LogEvent(line + "\n- Message ignored -",
                 "State/Address/Message violation in received message.");
        return;
    }
    if (SomethingUp() && NeedsTheUser(msg)) {
        // No box or dialog opens inside another: however many arrive, one is up at a time.
        if (loginRequest) {
            SendBusyRefusal(msg, sender);
        } else {
            LogEvent(line + "\n- Message ignored -", "A dialog of the session is open");
        }
        return;
    }
    // Only a message the session takes may end its wait: a stray sender must not cancel the
    // time-out of a session it has no part in. The message waited for is not sent again, so the
    // passcode or PIN it carried goes; every answer is built afresh.
    EndWait();
    PrepareMessage(MSG_NONE);
    Dispatch(msg, sender);
}

bool CSessionSocket::NeedsTheUser(const SessionMessage& msg) const {
    switch (msg.m_nType) {
    case KOV_LOGIN_REQ:
        return true;
    case KOV_CHECK_REQ:
        return m_nState == AUTH_LOGIN_REQ && !m_bHaveCredentials &&
               std::memcmp(msg.m_abChallenge, m_abChallenge, sizeof m_abChallenge) == 0;
    case KOV_AUTH_CON:
    case KOV_NEXTCODE_CON:
        return AwaitsAuthAnswer(m_nState) && msg.m_nCode >= 1 && msg.m_nCode <= 5;
    case KOV_NEWPIN_CON:
        return msg.m_nCode >= 0 && msg.m_nCode <= 2;
    default:
        return false;
    }
}

void CSessionSocket::EndWait() {
    if (m_frame.Waiting() != WAIT_QUIT) {
        m_frame.StopWaitTimer();
    }
}

bool CSessionSocket::IsFromPeer(const UdpAddress& sender) const {
    return HasPeer() && sender == m_peer;
}

void CSessionSocket::TakeAsPeer(const UdpAddress& where, const std::string& address) {
    m_peer = where;
    m_strPeerAddress = address;
}

void CSessionSocket::Dispatch(const SessionMessage& msg, const UdpAddress& sender) {
    switch (msg.m_nType) {
    case KOV_LOGIN_REQ:
        OnLoginRequest(msg, sender);
        break;
    case KOV_CHECK_REQ:
        OnCheckRequest(msg);
        break;
    case KOV_AUTH_CON:
    case KOV_NEXTCODE_CON:
        OnAuthAnswer(msg);
        break;
    case KOV_NEWPIN_CON:
        OnNewPinConfirmation(msg);
        break;
    case KOV_SESSION_CHECK:
        OnSessionCheck(msg);
        break;
    case KOV_POLL_REQ:
        OnPoll();
        break;
    case KOV_DISCONNECT_CON:
        OnDisconnectConfirmation(msg);
        break;
    case KOV_ERROR_IND:
        OnErrorIndication(msg);
        break;
    default:
        break;
    }
}

void CSessionSocket::TakeSessionTag(const SessionMessage& msg) {
    if (msg.m_dwPresent & (uint32_t(1) << ATTR_SESSION_TAG)) {
        std::memcpy(m_abSessionTag, msg.m_abSessionTag, sizeof m_abSessionTag);
    }
}

int CSessionSocket::SendCurrentMessage(WaitKind nWait) {
    if (m_outgoing.m_nType == MSG_NONE) {
        return -1;
    }
    // Every message carries the session's current key and tag for the encoder.
    std::memcpy(m_outgoing.m_abSessionKey, m_abSessionKey, sizeof m_abSessionKey);
    std::memcpy(m_outgoing.m_abSessionTag, m_abSessionTag, sizeof m_abSessionTag);
    const int sent = SendDatagram(m_outgoing, m_peer);
    // The record keeps no copy of the key between sends.
    WipeBytes(m_outgoing.m_abSessionKey);
    if (sent == -1) {
        if (nWait == WAIT_QUIT) {
            m_platform.mainWindow.PostClose();
        }
        return -1;
    }
    if (nWait == WAIT_QUIT) {
        m_bQuitting = true;
    }
    // Nothing cuts the wait of a quit short: the program ends on time whatever else happens.
    if (nWait != WAIT_NONE && m_frame.Waiting() != WAIT_QUIT) {
        m_frame.StartWaitTimer(nWait);
    }
    return sent;
}

int CSessionSocket::SendDatagram(const SessionMessage& msg, const UdpAddress& to) {
    SessionMessage numbered = msg;
    WipeBytesOnExit wipeNumbered(numbered);
    numbered.m_nSequence = m_nSendSequence;
    unsigned char buffer[KOV_MAX_DATAGRAM];
    const int length = EncodeMessage(&numbered, buffer);
    if (length < 0) {
        // The box that tells of it lets other datagrams in: the credentials go first.
        WipeBytes(&numbered, sizeof numbered);
        EndUnsendableLogin(msg);
        return -1;
    }
    ++m_nSendSequence;

    const int sent = m_platform.transport.SendTo(buffer, length, to);
    if (sent < length) {
        m_platform.log.AddText("OnSend: Buffer incomplete.", STYLE_RED);
    }
    if (sent == -1) {
        ReportSocketError("SendTo", -1);
    }
    return sent;
}

void CSessionSocket::EndUnsendableLogin(const SessionMessage& msg) {
    // Only the sealed credentials can fail to encode.
    const bool tooLong = strnlen(msg.m_szPasscode, sizeof msg.m_szPasscode) > MAX_SEALED_PASSCODE;
    LogEvent("", tooLong ? "Passcode longer than 24 characters - Message not sent -"
                         : "Credentials can't be sealed with the router's key - Message not "
                           "sent -");
    SetState(AUTH_IDLE);
    ForgetCredentials();
    PrepareMessage(MSG_NONE);
    const std::string text = "The login at router \"" + PeerTitle() + "\" has ended: " +
                             (tooLong ? "the passcode is longer than 24 characters."
                                      : "the router's key can't seal the credentials.");
    LoginStateBox(LOGIN_REFUSED, text, LoadString(IDS_LOGIN_FAILED));
}

void CSessionSocket::PrepareMessage(uint8_t nType) {
    WipeBytes(&m_outgoing, sizeof m_outgoing);
    m_outgoing.m_nType = nType;
}

void CSessionSocket::ForgetCredentials() {
    m_bHaveCredentials = false;
    WipeString(m_strSavedPasscode);
    WipeString(m_strSavedUserName);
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
    if (m_bSessionBoxUp) {
        return 0;
    }
    m_bSessionBoxUp = true;
    SetState(AUTH_MSGBOX);
    m_strSessionBoxText = text;
    int result = m_platform.messageBox.MessageBox(text, caption, type | MB_SYSTEMMODAL);
    m_strSessionBoxText.clear();
    m_bSessionBoxUp = false;
    SetState(AUTH_IDLE);
    return result;
}

void CSessionSocket::ReportSocketError(const std::string& strWhere, int nCode) {
    if (nCode == 0) {
        return;
    }
    if (nCode == -1) {
        nCode = m_platform.transport.GetLastError();
    }
    const std::string message = "Socket error in " + strWhere + "\n\n" +
                                "Error code: " + std::to_string(nCode) + "\n\n" +
                                SocketErrorDescription(nCode) + ".";
    // Every send fails while the network is down: one box at a time, the rest in the log.
    if (!m_bSocketErrorUp) {
        m_bSocketErrorUp = true;
        m_platform.messageBox.MessageBeep(MB_ICONASTERISK);
        m_platform.messageBox.MessageBox(message, LoadString(IDS_APP_TITLE), MB_ICONHAND);
        m_bSocketErrorUp = false;
    }
    m_platform.log.AddText(message, STYLE_RED);
}

void CSessionSocket::EndSessionSilently(const std::string& strText, const std::string& strError) {
    const SessionState stateBefore = m_nState;
    SetState(AUTH_IDLE);
    ForgetCredentials();
    LogEvent(strText + ": Error - Goto idle state -", strError);
    NotifyLoginFailed(stateBefore);
}

void CSessionSocket::NewChallenge() {
    RandomBytes(m_abChallenge, sizeof m_abChallenge);
    std::memcpy(m_outgoing.m_abChallenge, m_abChallenge, sizeof m_abChallenge);
}

void CSessionSocket::ForgetSessionKey() {
    WipeBytes(m_abSessionKey);
}

void CSessionSocket::ShowLoginState(bool bAuthenticated) {
    unsigned icon = bAuthenticated ? IDI_AUTHENTICATED : IDI_NOT_AUTHENTICATED;
    m_platform.trayIcon.ChangeIcon(icon);
    m_platform.mainWindow.SetBigIcon(icon);
}

void CSessionSocket::OnRouterSilent() {
    const std::string text = FormatString(IDS_ROUTER_NOT_RESPONDING, PeerTitle());
    m_platform.log.AddText("Error: Time out : " + text, STYLE_RED);
    // Nothing is sent again: the passcode or PIN the unanswered message carried goes, before the
    // box lets other datagrams build the next message.
    PrepareMessage(MSG_NONE);
    LoginStateBox(LOGIN_ROUTER_SILENT, text, LoadString(IDS_LOGIN_FAILED));
    ForgetCredentials();
    m_bAuthenticated = false;
    ShowLoginState(false);
}
