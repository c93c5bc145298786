// The one login session with the central site router: its UDP endpoint, the router it talks
// to, the keys and random values of the session, the login dialog, and the one message record
// into which every datagram is decoded and in which every reply is built.
#pragma once

#include "dialogs/login_dlg.h"
#include "platform/platform_services.h"
#include "session/session_message.h"
#include "session/session_states.h"

#include <cstdint>
#include <string>

class CMainFrame;
class LoginSettings;

// How SendCurrentMessage waits for the router after sending.
enum WaitKind : int {
    WAIT_NONE = 0,   // no timer; a running one is left alone
    WAIT_ANSWER = 1, // sent once more after 16 seconds of silence
    WAIT_REPEAT = 2, // the router is reported as not responding after 6 more seconds
    WAIT_QUIT = 3,   // the main frame closes after 5 seconds
};

// What makes DriveDialogue ask the user.
enum DriveEvent : int {
    DRIVE_PROTOCOL = 0,      // a router message wants the user's answer
    DRIVE_LOGIN_COMMAND = 4, // the user chose Login
};

// Why Disconnect is called.
enum DisconnectReason : int {
    DISCONNECT_BUTTON = 0, // the login dialog's Disconnect button
    DISCONNECT_QUIT = 3,   // the user quits the program
};

constexpr int KOV_PROTOCOL_VERSION = 1;
// The sealed credentials hold a passcode of at most this many characters.
constexpr size_t MAX_SEALED_PASSCODE = 24;

class CSessionSocket {
public:
    CSessionSocket(CMainFrame& frame, PlatformServices& platform, LoginSettings& settings);
    CSessionSocket(const CSessionSocket&) = delete;
    CSessionSocket& operator=(const CSessionSocket&) = delete;

    // Resets the session and binds the endpoint to the port; reports a failure to the user.
    bool OpenListenPort(unsigned nPort);
    // Closes the endpoint (before OpenListenPort with another port, and when the frame closes).
    void Close();

    // The front end calls this when the endpoint's descriptor is readable.
    void OnReceive(int nErrorCode);
    // Encodes m_msg, sends it to the peer and arms the wait timer; the bytes sent, or -1.
    int SendCurrentMessage(int nWait);
    void ClearMessage();

    // Red "Error: " + error (when given), then the event in blue (when given).
    void LogEvent(const std::string& strEvent, const std::string& strError);
    // A box of the session: at most one at a time (0 at once while one is up), and the state is
    // AUTH_IDLE afterwards.
    int SessionMessageBox(const std::string& text, const std::string& caption, unsigned type);
    // The socket error box and log line; nCode -1 takes the endpoint's last error.
    void ReportSocketError(const std::string& strWhere, int nCode);

    // Asks the user what the state requires and leaves the next message in m_msg.
    int DriveDialogue(int nEvent);
    // Starts a login with the configured central site; the credentials go out later.
    void InitiateLogin(const std::string& strUser, const std::string& strPasscode);
    // Ends an authenticated session from the client's side.
    void Disconnect(int nReason);
    // The tray icon and the main window's big icon for the login state.
    void ShowLoginState(bool bAuthenticated);
    // A session box (stop icon) that tells of a change of the login state. While another box of
    // the session is up this one can't come: the change is then told by a notice instead,
    // unless the box up says the same.
    int LoginStateBox(LoginEvent event, const std::string& text, const std::string& caption);
    // The router as the user knows it: its name, else its address.
    std::string PeerTitle() const;

    int m_nState = AUTH_IDLE;
    int m_nSavedState = AUTH_IDLE;
    bool m_bHaveCredentials = false;
    bool m_bQuitting = false;
    bool m_bAuthenticated = false;
    int m_nPeerPort = 0;
    std::string m_strPeerAddress; // as received, or the central site as configured
    std::string m_strPeerName;
    std::string m_strSavedPasscode;
    std::string m_strSavedUserName;
    unsigned char m_abChallenge[8] = {};
    unsigned char m_abSessionTag[8] = {};
    unsigned char m_abRouterKey[64] = {};
    unsigned char m_abSessionKey[8] = {};
    std::string m_strSenderAddress;
    unsigned m_nSenderPort = 0;
    int m_nPeerVersion = 0;
    CLoginDlg m_loginDlg;
    int m_nListenPort = 0;
    SessionMessage m_msg;
    // The peer's address as a number: what is sent to and what senders are compared with, so
    // that a central site configured by name or in another spelling is still recognised.
    uint32_t m_nPeerAddress = 0;

private:
    bool IsFromPeer() const;
    bool HasPeer() const { return m_nPeerPort != 0 && !m_strPeerAddress.empty(); }
    void Dispatch();

    void OnLoginRequest();
    void AcceptLoginRequest(const std::string& text, const std::string& warning);
    void TakeAsPeer(const std::string& address, unsigned port);
    void OnCheckRequest();
    void OnAuthAnswer();
    void OnNewPinConfirmation();
    void OnSessionCheck();
    void OnPoll();
    void OnDisconnectConfirmation();
    void OnErrorIndication();

    int AskForPasscode(int nMessageType);
    int ShowAssignedPin(const std::string& strPin);
    int ChooseNewPin(int nAlphanumeric, int nMinLength, int nMaxLength);
    int ChoosePinMode();
    int RunLoginDialog();

    bool PutCredentials(const std::string& strUser, const std::string& strPasscode);
    void PrepareDisconnectRequest();
    // Back to AUTH_IDLE without a word to the router: a message the state does not expect, or
    // a router that failed its proof.
    void EndSessionSilently(const std::string& strText, const std::string& strError);
    void NewChallenge();
    void ForgetSessionKey();
    void NotifyLoginEvent(LoginEvent event, const std::string& title, const std::string& text);
    void NotifyAuthenticated();
    // A login the client had answered ended unaccepted without a box; the user hears of it.
    void NotifyLoginFailed(int nStateBefore);
    // An authenticated session ended on a disconnect; not worth a notice when the program ends.
    void NotifySessionEnded(bool bWasAuthenticated);

    // The text of the session box that is up, so that an event it already tells isn't repeated.
    std::string m_strSessionBoxText;
    CMainFrame& m_frame;
    PlatformServices& m_platform;
    LoginSettings& m_settings;
};
