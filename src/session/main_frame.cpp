#include "session/main_frame.h"

#include "platform/string_table.h"
#include "session/session_message.h"

namespace {

// The ticks a wait timer lets pass before it acts: 16 s for an answer, 6 s more after the
// repetition, 5 s for the confirmation of a quit.
unsigned TickLimit(unsigned timerId) {
    switch (timerId) {
    case TIMER_WAIT_ANSWER:
        return 15;
    case TIMER_WAIT_REPEAT:
        return 5;
    default:
        return 4;
    }
}

} // namespace

CMainFrame::CMainFrame(PlatformServices& platform, LoginSettings& settings)
    : m_socket(*this, platform, settings), m_platform(platform) {
    InitAttributeTable();
}

void CMainFrame::StartWaitTimer(int nWait) {
    m_platform.timers.KillTimer(m_nTimerId);
    m_nTimerTicks = 0;
    unsigned id = m_nTimerId;
    switch (nWait) {
    case WAIT_ANSWER:
        id = TIMER_WAIT_ANSWER;
        break;
    case WAIT_REPEAT:
        id = TIMER_WAIT_REPEAT;
        break;
    case WAIT_QUIT:
        id = TIMER_WAIT_QUIT;
        break;
    default:
        break;
    }
    m_nTimerId = m_platform.timers.SetTimer(id, WAIT_TIMER_PERIOD_MS);
}

void CMainFrame::StopWaitTimer() {
    if (m_nTimerId != 0) {
        m_platform.timers.KillTimer(m_nTimerId);
        m_nTimerTicks = 0;
    }
}

void CMainFrame::OnTimer(unsigned nIDEvent) {
    ++m_nTimerTicks;
    if (nIDEvent != m_nTimerId || m_nTimerTicks <= TickLimit(nIDEvent)) {
        return;
    }
    m_platform.timers.KillTimer(nIDEvent);
    switch (nIDEvent) {
    case TIMER_WAIT_QUIT:
        m_platform.mainWindow.PostClose();
        break;
    case TIMER_WAIT_ANSWER:
        m_socket.SendCurrentMessage(WAIT_REPEAT);
        break;
    default:
        ReportRouterSilent();
        break;
    }
}

void CMainFrame::ReportRouterSilent() {
    const std::string text = FormatString(171, m_socket.PeerTitle());
    m_platform.log.AddText("Error: Time out : " + text, STYLE_RED);
    m_socket.LoginStateBox(LOGIN_ROUTER_SILENT, text, LoadString(174));
    m_socket.m_bHaveCredentials = false;
    m_socket.m_bAuthenticated = false;
    m_socket.ShowLoginState(false);
}

void CMainFrame::OnClose() {
    if (CloseIfNothingToEnd()) {
        return;
    }
    const bool namePeer = m_socket.m_nState == AUTH_DONE && !m_socket.m_strPeerName.empty();
    const std::string question =
        namePeer ? FormatString(194, m_socket.m_strPeerName) : std::string(LoadString(195));
    if (m_platform.messageBox.MessageBox(question, LoadString(128),
                                         MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
        BeginQuit();
    }
}

void CMainFrame::QuitWithoutAsking() {
    if (!CloseIfNothingToEnd()) {
        BeginQuit();
    }
}

bool CMainFrame::CloseIfNothingToEnd() {
    if (m_socket.m_nState != AUTH_IDLE && !m_socket.m_bQuitting) {
        return false;
    }
    CloseFrame();
    return true;
}

void CMainFrame::BeginQuit() {
    // The frame closes once the session has ended: the router's confirmation, or the wait.
    m_socket.m_bQuitting = true;
    m_socket.Disconnect(DISCONNECT_QUIT);
}

void CMainFrame::CloseFrame() {
    // Destroying the window ends its timers and the socket with it.
    m_platform.timers.KillTimer(m_nTimerId);
    m_socket.Close();
    m_platform.mainWindow.CloseFrame();
}
