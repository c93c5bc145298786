// A router's login request: the one place where the session's peer and the router's key are
// taken from a datagram, and only from one the user trusts.
#include "session/session_socket.h"

#include "crypto/random.h"
#include "platform/ipv4_address.h"
#include "platform/visible_text.h"
#include "session/record_text.h"
#include "session/version_warning.h"
#include "settings/login_settings.h"
#include "settings/trust_decision.h"

#include <cstring>

std::string CSessionSocket::LoginRequestText(const SessionMessage& msg, const UdpAddress& sender) {
    const std::string keyText = HexText(msg.m_abRouterKey, sizeof msg.m_abRouterKey);
    // The router's texts, shown: a line break or an escape sequence in them is written out.
    return "\nLogin request from " + FormatIpv4(sender.address) + ", Port " +
           std::to_string(sender.port) +
           "\nRouter\t\t: " + VisibleText(FieldText(msg.m_szRouterName)) +
           "\nSerial#\t\t: " + VisibleText(FieldText(msg.m_szSerial)) +
           "\nInfo\t\t: " + VisibleText(FieldText(msg.m_szRouterInfo)) +
           "\nPubKey\t\t: " + keyText.substr(0, 15) + "...";
}

void CSessionSocket::SendBusyRefusal(const SessionMessage& msg, const UdpAddress& sender) {
    LogEvent(LoginRequestText(msg, sender) +
                 "\n- Return KOV_DISCONNECT_REQ because dialog is open -\n",
             VersionWarning(msg.m_nVersion));
    // A refusal of its own, not the session's message: the session's challenge, key, state,
    // peer and wait stay as they are.
    SessionMessage refusal{};
    refusal.m_nType = KOV_DISCONNECT_REQ;
    refusal.m_nCode = 11;
    RandomBytes(m_abBusyChallenge, sizeof m_abBusyChallenge);
    std::memcpy(refusal.m_abChallenge, m_abBusyChallenge, sizeof m_abBusyChallenge);
    m_bBusyRefused = true;
    SendDatagram(refusal, sender);
}

void CSessionSocket::OnLoginRequest(const SessionMessage& msg, const UdpAddress& sender) {
    const std::string text = LoginRequestText(msg, sender);
    const std::string warning = VersionWarning(msg.m_nVersion);
    if (m_nState == AUTH_DISCONNECT_WAIT) {
        const bool wasAuthenticated = m_bAuthenticated;
        m_nPeerVersion = msg.m_nVersion;
        SetState(AUTH_IDLE);
        ForgetCredentials();
        m_bAuthenticated = false;
        LogEvent(text + "\n- Treated as Disconnect Confirmation -\n", warning);
        ForgetSessionKey();
        ShowLoginState(false);
        NotifySessionEnded(wasAuthenticated);
        if (m_bQuitting) {
            m_platform.mainWindow.PostClose();
        }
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
    const TrustDecision trust = DecideTrust(m_settings, request);
    if (trust.verdict == TrustDecision::Verdict::REFUSED) {
        SetState(AUTH_IDLE);
        ForgetCredentials();
        LogEvent("", trust.refusal);
        return;
    }
    if (trust.verdict == TrustDecision::Verdict::ASK) {
        const unsigned changesBefore = m_nStateChanges;
        const int answer = AskUser([&] {
            return m_platform.messageBox.MessageBox(trust.prompt, "Warning",
                                                    MB_YESNO | MB_ICONEXCLAMATION);
        });
        if (m_nStateChanges != changesBefore) {
            LogEvent("- Login request dropped: the session changed while the question was up -",
                     "");
            return;
        }
        if (answer != IDYES) {
            SetState(AUTH_IDLE);
            ForgetCredentials();
            return;
        }
        if (!m_settings.m_routerList.TrustRouter(request, trust.matched)) {
            LogEvent("", "Can't save the trusted router list");
        }
    }

    // The router is one the user trusts: from now on its key checks what it signs and seals the
    // credentials, and it is the session's peer.
    std::memcpy(m_abRouterKey, msg.m_abRouterKey, sizeof m_abRouterKey);
    m_nPeerVersion = msg.m_nVersion;
    PrepareMessage(KOV_LOGIN_RESP);
    NewChallenge();
    TakeAsPeer(sender, senderAddress);
    ForgetSessionKey();
    m_strPeerName = routerName.empty() ? senderAddress : routerName;
    SendCurrentMessage(WAIT_ANSWER);
}
