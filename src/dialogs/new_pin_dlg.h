// The new PIN dialog: the user types a new PIN twice under the rules the router sent (minimum
// and maximum length, digits only or digits and letters). Built by the session for one run.
#pragma once

#include "dialogs/dialog_outcome.h"

#include <optional>
#include <string>

class IMonitorLog;

// What the front end does after a change of one of the two edits.
struct PinEditFilter {
    bool beep = false;           // the asterisk system sound
    bool rewrite = false;        // write m_strPin and m_strPinAgain back into the edits
    std::optional<size_t> caret; // caret (empty selection) of the changed edit after a cut
    bool okEnabled = false;
};

class CNewPinDlg {
public:
    static constexpr int TEMPLATE_ID = 146;
    static constexpr unsigned HELP_CONTEXT = HELP_DIALOG_BASE + TEMPLATE_ID;
    static constexpr const char* TITLE = "Enter the new PIN";
    static constexpr int IDC_PIN = 1012;
    static constexpr int IDC_PIN_AGAIN = 1019;
    // The data exchange of the re-entry edit accepts at most this many characters.
    static constexpr size_t MAX_PIN_AGAIN = 32;

    explicit CNewPinDlg(IMonitorLog& log);
    ~CNewPinDlg();
    CNewPinDlg(const CNewPinDlg&) = delete;
    CNewPinDlg& operator=(const CNewPinDlg&) = delete;

    // Opening: OK disabled, the info text made from the rules.
    void OnInitDialog();
    // The limit of both edits; 0 means no limit of their own.
    size_t EditLimit() const;
    const std::string& InfoText() const { return m_strInfo; }
    bool OkEnabled() const { return m_bOkEnabled; }

    // A change of edit `control` (IDC_PIN or IDC_PIN_AGAIN), with the texts of both edits.
    PinEditFilter FilterPinEdit(int control, const std::string& pin, const std::string& pinAgain);
    DialogOutcome OnOK(const std::string& pin, const std::string& pinAgain);

    std::string m_strPin; // output on IDOK
    std::string m_strPinAgain;
    // The router's rules, each a signed byte widened.
    int m_bAlphanumeric = 0;
    int m_nMinLength = 0;
    int m_nMaxLength = 0;

private:
    size_t MinimumLength() const;
    bool Allowed(unsigned char c, size_t index) const;
    bool Acceptable(const std::string& entry) const;

    IMonitorLog& m_log;
    std::string m_strInfo;
    bool m_bOkEnabled = false;
};
