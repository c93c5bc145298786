// A router's login request: the one place where the session's peer is taken from a datagram.
#include "session/session_socket.h"

#include "platform/ipv4_address.h"
#include "platform/string_table.h"
#include "platform/visible_text.h"
#include "session/record_text.h"
#include "settings/login_settings.h"

#include <cstring>

namespace {

constexpr int TRUSTED_SCORE = 15;

std::string VersionWarning(int version) {
    if (version < KOV_PROTOCOL_VERSION) {
        return FormatString(116, version, int{KOV_PROTOCOL_VERSION});
    }
    if (version > KOV_PROTOCOL_VERSION) {
        return FormatString(117, version, int{KOV_PROTOCOL_VERSION});
    }
    return "";
}

} // namespace

void CSessionSocket::OnLoginRequest(const SessionMessage& msg, const UdpAddress& sender) {
    const std::string senderAddress = FormatIpv4(sender.address);
    std::string text =
        "\nLogin request from " + senderAddress + ", Port " + std::to_string(sender.port);
    m_nPeerVersion = msg.m_nVersion;
    const std::string warning = VersionWarning(m_nPeerVersion);
    const std::string keyText = HexText(msg.m_abRouterKey, sizeof msg.m_abRouterKey);
    std::memcpy(m_abRouterKey, msg.m_abRouterKey, sizeof m_abRouterKey);
    // The router's texts, shown: a line break or an escape sequence in them is written out.
    text += "\nRouter\t\t: " + VisibleText(FieldText(msg.m_szRouterName)) +
            "\nSerial#\t\t: " + VisibleText(FieldText(msg.m_szSerial)) +
            "\nInfo\t\t: " + VisibleText(FieldText(msg.m_szRouterInfo)) +
            "\nPubKey\t\t: " + keyText.substr(0, 15) + "...";

    if (m_loginDlg.m_bActive || m_nState == AUTH_MSGBOX) {
        text += "\n- Return KOV_DISCONNECT_REQ because dialog is open -\n";
        LogEvent(text, warning);
        PrepareMessage(KOV_DISCONNECT_REQ);
        NewChallenge();
        ForgetSessionKey();
        m_outgoing.m_nCode = 11;
        // The box sets AUTH_IDLE when it closes; restoring AUTH_MSGBOX on the confirmation
        // would leave the session answering every later request as busy.
        m_nSavedState = m_nState == AUTH_MSGBOX ? AUTH_IDLE : m_nState;
        SetState(AUTH_DISCONNECT_WAIT);
        if (!HasPeer()) {
            // No session yet (the user opened the login window first): the asking router is
            // the only one to tell, and its confirmation is then recognised as the peer's.
            TakeAsPeer(sender, senderAddress);
        }
        SendCurrentMessage(WAIT_ANSWER);
        return;
    }
    if (m_nState == AUTH_DISCONNECT_WAIT) {
        text += "\n- Treated as Disconnect Confirmation -\n";
        const bool wasAuthenticated = m_bAuthenticated;
        SetState(AUTH_IDLE);
        ForgetCredentials();
        m_bAuthenticated = false;
        LogEvent(text, warning);
        ForgetSessionKey();
        ShowLoginState(false);
        NotifySessionEnded(wasAuthenticated);
        return;
    }
    AcceptLoginRequest(msg, sender, text, warning);
}

void CSessionSocket::AcceptLoginRequest(const SessionMessage& msg, const UdpAddress& sender,
                                        const std::string& text, const std::string& warning) {
    const std::string senderAddress = FormatIpv4(sender.address);
    const std::string routerName = FieldText(msg.m_szRouterName);

    SetState(AUTH_LOGIN_REQ);
    LogEvent(text, warning);

    CRouterInfo request;
    request.m_strTitle = routerName;
    request.m_strName = routerName;
    request.m_strSerial = FieldText(msg.m_szSerial);
    request.m_strAddress = senderAddress;
    request.m_strPublicKey = HexText(msg.m_abRouterKey, sizeof msg.m_abRouterKey);
    int score = 0;
    std::string prompt;
    CRouterInfo* matched = m_settings.m_routerList.MatchRouter(request, &score, &prompt);

    if (score != TRUSTED_SCORE) {
        if (m_settings.m_bRejectNewClients) {
            SetState(AUTH_IDLE);
            ForgetCredentials();
            LogEvent("", "Untrusted router \"" +
                             VisibleText(routerName.empty() ? senderAddress : routerName) + "\" (" +
                             senderAddress + ") rejected");
            return;
        }
        if (m_platform.messageBox.MessageBox(prompt, "Warning", MB_YESNO | MB_ICONEXCLAMATION) !=
            IDYES) {
            SetState(AUTH_IDLE);
            ForgetCredentials();
            return;
        }
        if (!m_settings.m_routerList.TrustRouter(request, matched)) {
            LogEvent("", "Can't save the trusted router list");
        }
    }

    PrepareMessage(KOV_LOGIN_RESP);
    NewChallenge();
    TakeAsPeer(sender, senderAddress);
    ForgetSessionKey();
    m_strPeerName = routerName.empty() ? senderAddress : routerName;
    SendCurrentMessage(WAIT_ANSWER);
}
