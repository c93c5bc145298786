// The main frame as the session engine sees it: it owns the session and the session's one wait
// timer, and handles the timer's ticks and the program's closing. The Qt main window and the
// terminal front end each hold one and drive it: they hand m_socket.OnDatagram what their
// endpoint receives, and call OnTimer for every tick and OnClose for WM_CLOSE.
#pragma once

#include "platform/platform_services.h"
#include "session/session_socket.h"

class LoginSettings;

// Wait timer ids, one per wait kind, and the ticks each runs before it acts.
constexpr unsigned TIMER_WAIT_ANSWER = 2;
constexpr unsigned TIMER_WAIT_REPEAT = 3;
constexpr unsigned TIMER_WAIT_QUIT = 4;
// Gives the central site's name lookup up; not a wait for the router.
constexpr unsigned TIMER_LOOKUP = 5;
constexpr unsigned WAIT_TIMER_PERIOD_MS = 1000;

class CMainFrame {
public:
    CMainFrame(PlatformServices& platform, LoginSettings& settings);
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    void StartWaitTimer(WaitKind nWait);
    void StopWaitTimer();
    // The wait that runs: WAIT_NONE when the timer is stopped.
    WaitKind Waiting() const { return m_nWaiting; }
    // WM_TIMER: counts the wait timer's ticks and acts when a wait runs out.
    void OnTimer(unsigned nIDEvent);
    // WM_CLOSE: the program's only way out; asks first unless idle or already quitting.
    void OnClose();
    // The quit OnClose makes after Yes, for when nobody can be asked (the system ends the
    // program): an authenticated session is disconnected first.
    void QuitWithoutAsking();
    // Whether OnClose's question to quit is up.
    bool AskingToQuit() const { return m_bAskingToQuit; }

    CSessionSocket m_socket;
    unsigned m_nTimerId = 0;
    unsigned m_nTimerTicks = 0;

private:
    // Closes the frame when no session needs ending (idle, or the quit is under way already).
    bool CloseIfNothingToEnd();
    void CloseFrame();

    PlatformServices& m_platform;
    WaitKind m_nWaiting = WAIT_NONE;
    bool m_bAskingToQuit = false;
};
