// The assigned PIN dialog: shows the PIN the central site generated for 10 seconds after the
// user asks for it, with a progress bar counting the time, then closes by itself.
#pragma once

#include "dialogs/dialog_outcome.h"

#include <string>

class CShowPinDlg {
public:
    CShowPinDlg() = default;
    ~CShowPinDlg();
    CShowPinDlg(const CShowPinDlg&) = delete;
    CShowPinDlg& operator=(const CShowPinDlg&) = delete;

    static constexpr int TEMPLATE_ID = 148;
    static constexpr unsigned HELP_CONTEXT = HELP_DIALOG_BASE + TEMPLATE_ID;
    static constexpr const char* TITLE = "Newly assigned PIN";
    static constexpr const char* INFO = "Always protect your PIN!";
    static constexpr unsigned DISPLAY_PERIOD_MS = 100;
    static constexpr int PROGRESS_RANGE = 100;

    // The show button. The front end then (re)starts its display timer, DISPLAY_PERIOD_MS, and
    // keeps the id it got in m_nDisplayTimer.
    void OnShowPin();
    // A tick of any timer of the window: IDOK when the display is over (the front end stops the
    // timer and ends the run with it), else 0.
    int OnTimer(unsigned timerId);

    bool ProgressVisible() const { return m_bProgressVisible; }
    int ProgressPosition() const { return m_nProgressPosition; }

    std::string m_strPin;      // input
    std::string m_strShownPin; // the router's PIN in its visible form
    unsigned m_nDisplayTimer = 0;
    unsigned m_nDisplayTicks = 0;

private:
    bool m_bProgressVisible = false;
    int m_nProgressPosition = 0;
};
