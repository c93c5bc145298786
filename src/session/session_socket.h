// The one login session with the central site router: the router it talks to, the keys and
// random values of the session, the login dialog, and the message it last sent. The front end
// owns the UDP endpoint and hands every datagram in; each is decoded into a record of its own,
// and only one the session accepts changes anything. Replies are built in the outgoing record,
// which no received datagram touches, and go out through the platform's transport.
#pragma once

#include "platform/platform_services.h"
#include "platform/session_states.h"
#include "session/session_message.h"

#include <cstdint>
#include <functional>
#include <optional>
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

// How long the central site's name may take to look up.
constexpr unsigned LOOKUP_TIMEOUT_SECONDS = 10;

// Why Disconnect is called.
enum DisconnectReason : int {
    DISCONNECT_BUTTON = 0, // the login dialog's Disconnect button
    DISCONNECT_QUIT = 3,   // the user quits the program
};

class CSessionSocket {
public:
    CSessionSocket(CMainFrame& frame, PlatformServices& platform, LoginSettings& settings);
    ~CSessionSocket();
    CSessionSocket(const CSessionSocket&) = delete;
    CSessionSocket& operator=(const CSessionSocket&) = delete;

    // Resets the session and binds the endpoint to the port; reports a failure to the user.
    bool OpenListenPort(unsigned nPort);
    // Closes the endpoint (before OpenListenPort with another port, and when the frame closes).
    void Close();

    // A datagram the front end's endpoint received: its bytes (a longer one cut to
    // KOV_MAX_DATAGRAM) and its sender. One that needs the user while a box or dialog of the
    // session is up opens no second one: a login request is refused as busy, anything else
    // waits for the router to send it again.
    void OnDatagram(const unsigned char* data, size_t length, const UdpAddress& sender);
    // Sends the message last built to the peer and arms the wait timer; the bytes sent, or -1
    // (nothing to send, or the send failed). The timer's repetition calls it again: the same
    // message under the next sequence number.
    int SendCurrentMessage(WaitKind nWait);

    // The Login command: the login dialog, and a login with the central site on OK while no
    // router's login is under way.
    int OnLoginCommand();
    // Starts a login with the configured central site; the credentials go out later. A central
    // site given by name is looked up first, off the event loop.
    void InitiateLogin(const std::string& strUser, const std::string& strPasscode);
    // A tick of the timer that gives the central site's name lookup up after
    // LOOKUP_TIMEOUT_SECONDS.
    void OnLookupTick();
    // Ends an authenticated session from the client's side; DISCONNECT_QUIT also quits.
    void Disconnect(DisconnectReason nReason);
    // The repeated message went unanswered too: the router is reported as not responding.
    void OnRouterSilent();

    SessionState State() const { return m_nState; }
    bool Authenticated() const { return m_bAuthenticated; }
    bool Quitting() const { return m_bQuitting; }
    // The user typed the credentials before the router asked (Login command).
    bool HaveCredentials() const { return m_bHaveCredentials; }
    // The protocol version the router announced in its last login request; 0 before one.
    int PeerVersion() const { return m_nPeerVersion; }
    // The router of the session: the address as received or as configured, its UDP port (0
    // before any), the name it announced (else its address).
    const std::string& PeerAddress() const { return m_strPeerAddress; }
    unsigned PeerPort() const { return m_peer.port; }
    // Where every message goes and the only sender taken outside AUTH_IDLE.
    const UdpAddress& Peer() const { return m_peer; }
    const std::string& PeerName() const { return m_strPeerName; }
    // The router as the user knows it, to be shown: its name, else its address, in its visible
    // form.
    std::string PeerTitle() const;

private:
    bool IsFromPeer(const UdpAddress& sender) const;
    bool HasPeer() const { return m_peer.port != 0 && !m_strPeerAddress.empty(); }
    void TakeAsPeer(const UdpAddress& where, const std::string& address);
    void Dispatch(const SessionMessage& msg, const UdpAddress& sender);
    // A box or dialog of the session is on the screen.
    bool SomethingUp() const { return m_bQuestionUp || m_bSessionBoxUp; }
    // Whether the message would open a box or dialog of the session.
    bool NeedsTheUser(const SessionMessage& msg) const;
    // The refusal of a login request while a box or dialog is up: a disconnect request with
    // code 11 to the router that asked, which changes nothing of the session.
    void SendBusyRefusal(const SessionMessage& msg, const UdpAddress& sender);
    // The login request's lines for the log: sender, router, serial number, info and key.
    static std::string LoginRequestText(const SessionMessage& msg, const UdpAddress& sender);

    void OnLoginRequest(const SessionMessage& msg, const UdpAddress& sender);
    void AcceptLoginRequest(const SessionMessage& msg, const UdpAddress& sender,
                            const std::string& text, const std::string& warning);

    void OnCheckRequest(const SessionMessage& msg);
    void OnAuthAnswer(const SessionMessage& msg);
    void OnNewPinConfirmation(const SessionMessage& msg);
    void OnSessionCheck(const SessionMessage& msg);
    void OnPoll();
    void OnDisconnectConfirmation(const SessionMessage& msg);
    void OnErrorIndication(const SessionMessage& msg);
    // The session tag the router hands over with a message, when it sends one.
    void TakeSessionTag(const SessionMessage& msg);

    // Asks the user what the router's message requires and leaves the answer in the outgoing
    // record (MSG_NONE: nothing to send); the result of the last dialog run.
    int DriveDialogue(const SessionMessage& received);
    // The session as the login dialog shows it.
    LoginDialogSession LoginDialogView() const;
    // Runs a question or dialog of the session: while it is up no other opens.
    int AskUser(const std::function<int()>& run);
    // After a dialog that asked for the router's prompt: true, with nothing prepared, when the
    // session changed while it was up, so that its answer is no answer any more.
    bool AnswerOutdated(unsigned nChangesBefore, int nResult);
    int AskForPasscode(uint8_t nMessageType);
    int ShowAssignedPin(const std::string& strPin);
    int ChooseNewPin(int nAlphanumeric, int nMinLength, int nMaxLength);
    int ChoosePinMode(const SessionMessage& received);
    LoginDialogAnswer RunLoginDialog();

    // Starts the outgoing record afresh as a message of the type; what the last one carried (a
    // passcode, a PIN) is wiped.
    void PrepareMessage(uint8_t nType);
    // The credentials typed before the router asked: used once or given up, and wiped either way.
    void ForgetCredentials();
    // Encodes the message under the next sequence number and sends it; the bytes sent, or -1
    // (the message cannot be built, or the send failed, which the user is told of).
    int SendDatagram(const SessionMessage& msg, const UdpAddress& to);
    // A message that cannot be built ends the login: the user is told why.
    void EndUnsendableLogin(const SessionMessage& msg);
    // The login-init to the central site at `address`, the credentials kept for later.
    void SendLoginInit(uint32_t address, const std::string& strCentralSite,
                       const std::string& strUser, const std::string& strPasscode);
    // The login waiting for its lookup is given up; its credentials are wiped.
    void ForgetPendingLogin();
    void OnCentralSiteFound(const HostAnswer& answer);
    // No router's login is under way and the user is not authenticated: the Login command may
    // start a login.
    static bool LoginMayStart(SessionState nState);
    bool PutCredentials(const std::string& strUser, const std::string& strPasscode);
    void PrepareDisconnectRequest();
    void NewChallenge();
    void ForgetSessionKey();
    void SetState(SessionState nState) {
        m_nState = nState;
        ++m_nStateChanges;
    }
    // Stops the wait for the router's answer; the wait of a quit runs to its end.
    void EndWait();
    // Back to AUTH_IDLE without a word to the router: a message the state does not expect, or
    // a router that failed its proof.
    void EndSessionSilently(const std::string& strText, const std::string& strError);

    // Red "Error: " + error (when given), then the event in blue (when given).
    void LogEvent(const std::string& strEvent, const std::string& strError);
    // A box of the session: at most one at a time (0 at once while one is up), and the state is
    // AUTH_IDLE afterwards.
    int SessionMessageBox(const std::string& text, const std::string& caption, unsigned type);
    // The socket error box and log line; nCode -1 takes the transport's last error.
    void ReportSocketError(const std::string& strWhere, int nCode);
    // The tray icon and the main window's big icon for the login state.
    void ShowLoginState(bool bAuthenticated);
    // A session box (stop icon) that tells of a change of the login state. While another box of
    // the session is up this one can't come: the change is then told by a notice instead,
    // unless the box up says the same.
    int LoginStateBox(LoginEvent event, const std::string& text, const std::string& caption);
    void NotifyLoginEvent(LoginEvent event, const std::string& title, const std::string& text);
    void NotifyAuthenticated();
    // A login the client had answered ended unaccepted without a box; the user hears of it.
    void NotifyLoginFailed(SessionState nStateBefore);
    // An authenticated session ended on a disconnect; not worth a notice when the program ends.
    void NotifySessionEnded(bool bWasAuthenticated);

    SessionState m_nState = AUTH_IDLE;
    // Counts every setting of the state, so that code after a box or dialog sees whether the
    // session changed while it was up.
    unsigned m_nStateChanges = 0;
    bool m_bHaveCredentials = false;
    bool m_bQuitting = false;
    bool m_bAuthenticated = false;
    // Where every message goes and the only sender taken outside AUTH_IDLE, compared as numbers
    // so that a central site configured by name or in another spelling is still recognised.
    UdpAddress m_peer;
    std::string m_strPeerAddress; // as received, or the central site as configured
    std::string m_strPeerName;
    std::string m_strSavedPasscode;
    std::string m_strSavedUserName;
    unsigned char m_abChallenge[8] = {};
    unsigned char m_abSessionTag[8] = {};
    unsigned char m_abRouterKey[64] = {};
    unsigned char m_abSessionKey[8] = {};
    int m_nPeerVersion = 0;
    int m_nListenPort = 0;
    // The message last built for the router; the wait timer's repetition sends it again.
    SessionMessage m_outgoing{};
    // Header byte 3 of the next datagram: it counts every one the session sends, wrapping from
    // 255 to 0.
    uint8_t m_nSendSequence = 1;
    // The challenge of the last busy refusal, so that the peer's confirmation of it is known.
    unsigned char m_abBusyChallenge[8] = {};
    bool m_bBusyRefused = false;
    // A question or dialog of the session is up; a session box is up (its state is AUTH_MSGBOX
    // until something the box lets in changes it, which must not let a second box in).
    bool m_bQuestionUp = false;
    bool m_bSessionBoxUp = false;
    bool m_bSocketErrorUp = false;
    // The Login command's login, waiting for the central site's name to be looked up.
    struct PendingLogin {
        std::string strCentralSite;
        std::string strUser;
        std::string strPasscode;
    };
    std::optional<PendingLogin> m_pendingLogin;
    unsigned m_nLookupTicks = 0;

    // The text of the session box that is up, so that an event it already tells isn't repeated.
    std::string m_strSessionBoxText;
    CMainFrame& m_frame;
    PlatformServices& m_platform;
    LoginSettings& m_settings;
};
