/*
 * Turns timer ticks into the session's timeouts, and a request to close into an orderly end of the
 * login. A message without an answer is sent again when its first wait runs out; when the second
 * does, the session is told that the router is silent. Closing ends the frame at once if the
 * session is idle or already quitting, and otherwise goes through a disconnect.
 */
#include "session/main_frame.h"

#include "platform/string_table.h"
#include "platform/visible_text.h"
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

// m_socket is declared before m_platform and so is built first: its constructor must not call back
// into this frame.
CMainFrame::CMainFrame(PlatformServices& platform, LoginSettings& settings)
    : m_socket(*this, platform, settings), m_platform(platform) {}

void CMainFrame::StartWaitTimer(WaitKind nWait) {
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
    // A timer that could not be set leaves the id at 0, and no wait is reported as running.
    m_nWaiting = m_nTimerId != 0 ? nWait : WAIT_NONE;
}

void CMainFrame::StopWaitTimer() {
    if (m_nTimerId != 0) {
        m_platform.timers.KillTimer(m_nTimerId);
        m_nTimerTicks = 0;
    }
    m_nWaiting = WAIT_NONE;
}

void CMainFrame::OnTimer(unsigned nIDEvent) {
    if (nIDEvent == TIMER_LOOKUP) {
        m_socket.OnLookupTick();
        return;
    }
    ++m_nTimerTicks;
    // With a limit of 15, ticks 1 to 15 return here and the 16th acts; a tick from a timer other
    // than the current one never acts.
    if (nIDEvent != m_nTimerId || m_nTimerTicks <= TickLimit(nIDEvent)) {
        return;
    }
    // The old wait ends before the action, so that a wait the action starts is not cleared
    // afterwards.
    m_platform.timers.KillTimer(nIDEvent);
    m_nWaiting = WAIT_NONE;
    switch (nIDEvent) {
    case TIMER_WAIT_QUIT:
        // The close comes back through OnClose, which asks nothing once the session is quitting.
        m_platform.mainWindow.PostClose();
        break;
    case TIMER_WAIT_ANSWER:
        m_socket.SendCurrentMessage(WAIT_REPEAT);
        break;
    default:
        m_socket.OnRouterSilent();
        break;
    }
}

void CMainFrame::OnClose() {
    // Exit chosen again while the question is up is the same question.
    if (m_bAskingToQuit || CloseIfNothingToEnd()) {
        return;
    }
    const bool namePeer = m_socket.State() == AUTH_DONE && !m_socket.PeerName().empty();
    const std::string question =
        namePeer ? FormatString(IDS_DISCONNECT_AND_QUIT, VisibleText(m_socket.PeerName()))
                 : std::string(LoadString(IDS_EXIT_QUESTION));
    m_bAskingToQuit = true;
    const int answer = m_platform.messageBox.MessageBox(question, LoadString(IDS_KOV_LOGIN),
                                                        MB_YESNO | MB_ICONEXCLAMATION);
    m_bAskingToQuit = false;
    if (answer == IDYES) {
        m_socket.Disconnect(DISCONNECT_QUIT);
    }
}

void CMainFrame::QuitWithoutAsking() {
    if (!CloseIfNothingToEnd()) {
        m_socket.Disconnect(DISCONNECT_QUIT);
    }
}

bool CMainFrame::CloseIfNothingToEnd() {
    if (m_socket.State() != AUTH_IDLE && !m_socket.Quitting()) {
        return false;
    }
    CloseFrame();
    return true;
}

void CMainFrame::CloseFrame() {
    // Destroying the window ends its timers and the socket with it.
    StopWaitTimer();
    m_socket.Close();
    m_platform.mainWindow.CloseFrame();
}
