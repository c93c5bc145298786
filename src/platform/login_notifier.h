// Notices of the changes of the login state that matter to the user, for a desktop that tells
// them even while the client's window is hidden.
#pragma once

#include <string>

enum LoginEvent : int {
    LOGIN_AUTHENTICATED = 0,      // the router accepted the user
    LOGIN_REFUSED = 1,            // a login in progress ended unaccepted, and no box said so
    LOGIN_EXPIRED = 2,            // the central site ended the session: authentication expired
    LOGIN_TIMED_OUT = 3,          // the authentication procedure took too long at the central site
    LOGIN_CENTRAL_SITE_ERROR = 4, // the central site reported an error of a type we don't know
    LOGIN_ROUTER_SILENT = 5,      // the router stopped answering
    LOGIN_SESSION_ENDED = 6,      // an authenticated session ended on a disconnect
};

// What happened, with the words for it: a heading and one or two sentences.
struct LoginNotice {
    LoginEvent event;
    std::string title;
    std::string text;
    bool operator==(const LoginNotice&) const = default;
};

class ILoginNotifier {
public:
    virtual ~ILoginNotifier() = default;
    // Tells the user of the change, the way the desktop shows passing notices; whether it shows
    // it at all is the front end's choice (the user's setting). The session reports a change
    // only when no box of its own tells the same. Returns at once; not re-entrant.
    virtual void NotifyLoginEvent(const LoginNotice& notice) = 0;
};
