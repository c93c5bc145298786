// Message box styles and the results of boxes and dialogs, with the numbers the session and
// the dialogs have always used, so that a style or a result means the same on every front end.
#pragma once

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
