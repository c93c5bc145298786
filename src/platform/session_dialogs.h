// The dialogs in which the user answers the session. The session hands over what a dialog needs
// to know as a plain request and gets the user's answer back; the front end builds and runs the
// dialog over its model.
#pragma once

#include "platform/session_states.h"

#include <string>

// Results of the login dialog's run besides IDOK and IDCANCEL.
constexpr int ID_LOGIN_DISCONNECT = 45635;
constexpr int ID_LOGIN_ABORTED = 45636;

// The session as the login dialog shows it; renewed on a dialog that is up when the Login
// command raises it.
struct LoginDialogSession {
    SessionState state = AUTH_IDLE;
    bool canDisconnect = false;
    int peerVersion = 0; // the router's protocol version; 0 before a login request
};

struct LoginDialogRequest {
    LoginDialogSession session;
    std::string peerAddress;
    std::string peerName; // the address when the router sent no name
};

// What the login dialog holds when its run has ended. The passcode is the caller's to wipe.
struct LoginDialogAnswer {
    int result = 0; // IDOK, IDCANCEL, ID_LOGIN_DISCONNECT or ID_LOGIN_ABORTED
    std::string userName;
    std::string passcode;
    // A passcode was typed in this run or taken from an earlier one (a run ended from outside
    // is judged by that).
    bool holdsPasscode = false;
};

// The router's rules for a new PIN, each a signed byte of its message widened.
struct NewPinRequest {
    int alphanumeric = 0;
    int minLength = 0;
    int maxLength = 0;
};

// The PIN is the caller's to wipe.
struct NewPinAnswer {
    int result = 0;
    std::string pin; // on IDOK
};

struct PinModeAnswer {
    int result = 0;
    bool generate = false; // on IDOK: the central site generates the new PIN
};

class ISessionDialogs {
public:
    virtual ~ISessionDialogs() = default;

    // Each Run shows its dialog and returns when it has ended, with the dialog's result.
    // Re-entrant: while a dialog is up the front end goes on delivering datagrams, timer ticks
    // and posted messages, so the session may change before the call returns.
    virtual LoginDialogAnswer RunLoginDialog(const LoginDialogRequest& request) = 0;
    virtual NewPinAnswer RunNewPinDialog(const NewPinRequest& request) = 0;
    virtual PinModeAnswer RunPinModeDialog() = 0;
    // The PIN the central site generated, shown until the user has seen it.
    virtual int RunShowPinDialog(const std::string& pin) = 0;

    // The login dialog is on the screen and no button or message has ended it yet.
    virtual bool LoginDialogActive() const = 0;
    // Raises the login dialog that is up above every other window, showing the session as it
    // stands now. Not re-entrant.
    virtual void BringLoginDialogForward(const LoginDialogSession& session) = 0;
    // Posts WM_LOGIN_ABORT to the login dialog: it is handled by the next message loop that
    // runs (often a box the caller opens next), never inside this call. If the dialog is still
    // active then, it ends with ID_LOGIN_ABORTED once control is back in its own loop.
    virtual void PostLoginAbort() = 0;
};
