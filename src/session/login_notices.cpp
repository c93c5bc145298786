// When the user hears of a change of the login state by a passing notice: only when nothing in
// front of the user says it already. A box of its own, an answer the user just gave and the end
// of the program each tell more than a notice could.
#include "session/session_socket.h"

#include "platform/string_table.h"
#include "platform/visible_text.h"

namespace {

// The router's login request was answered and no answer of the router has ended the login yet.
bool LoginInProgress(SessionState state) {
    return state == AUTH_LOGIN_REQ || AwaitsAuthAnswer(state);
}

} // namespace

std::string CSessionSocket::PeerTitle() const {
    return VisibleText(m_strPeerName.empty() ? m_strPeerAddress : m_strPeerName);
}

void CSessionSocket::NotifyLoginEvent(LoginEvent event, const std::string& title,
                                      const std::string& text) {
    m_platform.notifier.NotifyLoginEvent({event, title, text});
}

int CSessionSocket::LoginStateBox(LoginEvent event, const std::string& text,
                                  const std::string& caption) {
    if (m_bSessionBoxUp && text != m_strSessionBoxText) {
        NotifyLoginEvent(event, caption, text);
    }
    return SessionMessageBox(text, caption, MB_ICONHAND);
}

void CSessionSocket::NotifyAuthenticated() {
    NotifyLoginEvent(LOGIN_AUTHENTICATED, LoadString(IDI_AUTHENTICATED),
                     FormatString(IDS_NOTICE_AUTHENTICATED, PeerTitle()));
}

void CSessionSocket::NotifyLoginFailed(SessionState nStateBefore) {
    // The router's refusals that come with a box (access denied, new PIN refused) are told by
    // the box, and the login dialog follows at once.
    if (LoginInProgress(nStateBefore)) {
        NotifyLoginEvent(LOGIN_REFUSED, LoadString(IDS_LOGIN_FAILED),
                         FormatString(IDS_NOTICE_LOGIN_FAILED, PeerTitle()));
    }
}

void CSessionSocket::NotifySessionEnded(bool bWasAuthenticated) {
    if (bWasAuthenticated && !m_bQuitting) {
        NotifyLoginEvent(LOGIN_SESSION_ENDED, LoadString(IDI_NOT_AUTHENTICATED),
                         FormatString(IDS_NOTICE_SESSION_ENDED, PeerTitle()));
    }
}
