// Message box styles and the results of boxes and dialogs, with the numbers the session and
// the dialogs have always used, so that a style or a result means the same on every front end.
#pragma once

#include <string>

constexpr unsigned MB_OK = 0x0000;
constexpr unsigned MB_YESNO = 0x0004;
constexpr unsigned MB_ICONHAND = 0x0010;        // stop icon
constexpr unsigned MB_ICONEXCLAMATION = 0x0030; // warning icon
constexpr unsigned MB_ICONASTERISK = 0x0040;    // information icon; also the beep of that name
constexpr unsigned MB_SYSTEMMODAL = 0x1000;     // stays on top of every other window

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Message boxes and the system sounds that go with them.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    // Shows a modal box owned by the main window and returns the button chosen (IDOK, IDYES,
    // IDNO, ...; IDCANCEL when the box is closed otherwise). `type` combines the MB_ values
    // above. Re-entrant: while the box is up the front end goes on delivering datagrams
    // (CSessionSocket::OnDatagram), timer ticks (CMainFrame::OnTimer) and posted messages, so
    // the session may have changed when this returns.
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;
    // Plays the system sound of the icon kind (MB_ICONASTERISK, ...); returns at once.
    virtual void MessageBeep(unsigned type) = 0;
};
