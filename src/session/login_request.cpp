// A router's login request: the one place where the session's peer is taken from a datagram.
#include "session/session_socket.h"

#include "platform/ipv4_address.h"
#include "platform/string_table.h"
#include "session/record_text.h"
#include "settings/login_settings.h"

#include <cstring>

namespace {

constexpr int TRUSTED_SCORE = 15;

std::string VersionWarning(int version) {
    if (version < KOV_PROTOCOL_VERSION) {
        return FormatString(116, version, KOV_PROTOCOL_VERSION);
    }
    if (version > KOV_PROTOCOL_VERSION) {
        return FormatString(117, version, KOV_PROTOCOL_VERSION);
    }
    return "";
}

} // namespace

void CSessionSocket::OnLoginRequest() {
    std::string text =
        "\nLogin request from " + m_strSenderAddress + ", Port " + std::to_string(m_nSenderPort);
    m_nPeerVersion = m_msg.m_nVersion;
    const std::string warning = VersionWarning(m_nPeerVersion);
    const std::string keyText = HexText(m_msg.m_abRouterKey, sizeof m_msg.m_abRouterKey);
    std::memcpy(m_abRouterKey, m_msg.m_abRouterKey, sizeof m_abRouterKey);
    text += "\nRouter\t\t: " + FieldText(m_msg.m_szRouterName) +
            "\nSerial#\t\t: " + FieldText(m_msg.m_szSerial) +
            "\nInfo\t\t: " + FieldText(m_msg.m_szRouterInfo) +
            "\nPubKey\t\t: " + keyText.substr(0, 15) + "...";

    if (m_loginDlg.m_bActive || m_nState == AUTH_MSGBOX) {
        text += "\n- Return KOV_DISCONNECT_REQ because dialog is open -\n";
        LogEvent(text, warning);
        ClearMessage();
        NewChallenge();
        ForgetSessionKey();
        m_msg.m_nType = KOV_DISCONNECT_REQ;
        m_msg.m_nCode = 11;
        // The box sets AUTH_IDLE when it closes; restoring AUTH_MSGBOX on the confirmation
        // would leave the session answering every later request as busy.
        m_nSavedState = m_nState == AUTH_MSGBOX ? AUTH_IDLE : m_nState;
        m_nState = AUTH_DISCONNECT_WAIT;
        if (!HasPeer()) {
            // No session yet (the user opened the login window first): the asking router is
            // the only one to tell, and its confirmation is then recognised as the peer's.
            TakeAsPeer(m_strSenderAddress, m_nSenderPort);
        }
        SendCurrentMessage(WAIT_ANSWER);
        return;
    }
    if (m_nState == AUTH_DISCONNECT_WAIT) {
        text += "\n- Treated as Disconnect Confirmation -\n";
        const bool wasAuthenticated = m_bAuthenticated;
        m_nState = AUTH_IDLE;
        m_bHaveCredentials = false;
        m_bAuthenticated = false;
        LogEvent(text, warning);
        ForgetSessionKey();
        ShowLoginState(false);
        NotifySessionEnded(wasAuthenticated);
        return;
    }
    AcceptLoginRequest(text, warning);
}

void CSessionSocket::AcceptLoginRequest(const std::string& text, const std::string& warning) {
    // The trust box below lets other datagrams in, and each one overwrites the sender fields:
    // the answer must go to the router the user was asked about.
    const std::string senderAddress = m_strSenderAddress;
    const unsigned senderPort = m_nSenderPort;
    const std::string routerName = FieldText(m_msg.m_szRouterName);

    m_nState = AUTH_LOGIN_REQ;
    LogEvent(text, warning);

    CRouterInfo request;
    request.m_strTitle = routerName;
    request.m_strName = routerName;
    request.m_strSerial = FieldText(m_msg.m_szSerial);
    request.m_strAddress = senderAddress;
    request.m_strPublicKey = HexText(m_abRouterKey, sizeof m_abRouterKey);
    int score = 0;
    std::string prompt;
    CRouterInfo* matched = m_settings.m_routerList.MatchRouter(request, &score, &prompt);

    if (score != TRUSTED_SCORE) {
        if (m_settings.m_bRejectNewClients) {
            m_nState = AUTH_IDLE;
            m_bHaveCredentials = false;
            LogEvent("", "Untrusted router \"" + (routerName.empty() ? senderAddress : routerName) +
                             "\" (" + senderAddress + ") rejected");
            return;
        }
        if (m_platform.messageBox.MessageBox(prompt, "Warning", MB_YESNO | MB_ICONEXCLAMATION) !=
            IDYES) {
            m_nState = AUTH_IDLE;
            m_bHaveCredentials = false;
            return;
        }
        if (!m_settings.m_routerList.TrustRouter(request, matched)) {
            LogEvent("", "Can't save the trusted router list");
        }
    }

    ClearMessage();
    m_msg.m_nType = KOV_LOGIN_RESP;
    NewChallenge();
    TakeAsPeer(senderAddress, senderPort);
    ForgetSessionKey();
    m_strPeerName = routerName.empty() ? senderAddress : routerName;
    SendCurrentMessage(WAIT_ANSWER);
}

void CSessionSocket::TakeAsPeer(const std::string& address, unsigned port) {
    m_nPeerPort = static_cast<int>(port);
    m_strPeerAddress = address;
    ParseIpv4(address, &m_nPeerAddress);
}
