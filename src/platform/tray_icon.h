// The notification-area icon that shows whether the user is authenticated.
#pragma once

// Icon resources of the two login states; the tray tip is the string of the same number.
constexpr unsigned IDI_AUTHENTICATED = 132;
constexpr unsigned IDI_NOT_AUTHENTICATED = 133;

class ITrayIcon {
public:
    virtual ~ITrayIcon() = default;
    // Shows icon `id` with the tip of string `id` (adding the icon when none is shown); 0
    // removes the icon. False when the desktop refused; the next call tries again. Not
    // re-entrant.
    virtual bool ChangeIcon(unsigned id) = 0;
};
