#include "dialogs/new_pin_dlg.h"

#include "crypto/wipe.h"
#include "platform/monitor_log.h"
#include "platform/string_table.h"
#include "session/session_message.h"

#include <algorithm>

namespace {

// Stands for both PIN values in the log line; the PIN itself never reaches the log.
constexpr const char* PIN_MASK = "********";

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

CNewPinDlg::CNewPinDlg(IMonitorLog& log) : m_log(log) {}

CNewPinDlg::~CNewPinDlg() {
    WipeString(m_strPin);
    WipeString(m_strPinAgain);
}

void CNewPinDlg::OnInitDialog() {
    m_bOkEnabled = false;
    const char* kind = LoadString(m_bAlphanumeric ? IDS_PIN_DIGITS_OR_LETTERS : IDS_PIN_DIGITS);
    const char* rule = m_bAlphanumeric ? "" : LoadString(IDS_PIN_NO_LEADING_ZERO);
    size_t shownMaximum = EditLimit() != 0 ? EditLimit() : KOV_MAX_PIN;
    m_strInfo = FormatString(IDS_NEW_PIN_INFO, static_cast<int>(MinimumLength()),
                             static_cast<int>(shownMaximum), kind) +
                rule;
}

// The router sends its rules as signed bytes, and not every router sends sensible ones. A
// minimum below 1 would let an empty PIN through; a maximum of 0 or less sets no limit (as an
// edit limit of 0 does); a maximum below the minimum is raised to it, so that the PIN the
// router asks for can be typed at all. The info text names the rules as enforced.
size_t CNewPinDlg::MinimumLength() const {
    return static_cast<size_t>(std::max(m_nMinLength, 1));
}

size_t CNewPinDlg::EditLimit() const {
    if (m_nMaxLength <= 0) {
        return 0;
    }
    return std::max(static_cast<size_t>(m_nMaxLength), MinimumLength());
}

PinEditFilter CNewPinDlg::FilterPinEdit(int control, const std::string& pin,
                                        const std::string& pinAgain) {
    m_strPin = pin;
    m_strPinAgain = pinAgain;
    std::string& changed = control == IDC_PIN_AGAIN ? m_strPinAgain : m_strPin;

    PinEditFilter filter;
    // The desktop's edits hold no more than the limit; a front end without edit limits gets the
    // same through this cut.
    if (EditLimit() != 0 && changed.size() > EditLimit()) {
        changed.resize(EditLimit());
        filter.rewrite = true;
    }
    for (size_t i = 0; i < changed.size(); ++i) {
        if (Allowed(static_cast<unsigned char>(changed[i]), i)) {
            continue;
        }
        filter.beep = true;
        filter.rewrite = true;
        if (i + 1 == changed.size()) {
            // A wrong character typed at the end just does not appear.
            changed.resize(i);
            filter.caret = i;
        } else {
            // Text pasted or typed in the middle is thrown away whole.
            changed.clear();
        }
        break;
    }
    m_bOkEnabled = m_strPin.size() >= MinimumLength() && m_strPinAgain.size() >= MinimumLength();
    filter.okEnabled = m_bOkEnabled;
    return filter;
}

DialogOutcome CNewPinDlg::OnOK(const std::string& pin, const std::string& pinAgain) {
    DialogOutcome outcome;
    // OK is disabled for such entries; a front end that reaches here anyway gets nothing.
    if (!Acceptable(pin) || !Acceptable(pinAgain)) {
        return outcome;
    }
    m_strPin = pin;
    m_strPinAgain = pinAgain;
    if (m_strPinAgain.size() > MAX_PIN_AGAIN) {
        outcome.messages.push_back({"Enter no more than 32 characters.", LoadString(IDS_KOV_LOGIN),
                                    MB_OK | MB_ICONEXCLAMATION});
    }
    m_log.AddText(std::string("Ent. PIN\t: ") + PIN_MASK + "\nEnt. Re-PIN\t: " + PIN_MASK,
                  STYLE_NORMAL);

    if (m_strPin.size() > KOV_MAX_PIN) {
        m_log.AddText("Error\t\t: PIN too long", STYLE_RED);
        outcome.messages.push_back(ErrorMessage("PIN too long"));
    } else if (m_strPin != m_strPinAgain) {
        m_log.AddText("Error\t\t: PIN != re-entered PIN", STYLE_RED);
        outcome.messages.push_back(ErrorMessage(LoadString(IDS_PINS_DIFFER)));
    } else {
        outcome.endResult = IDOK;
        return outcome;
    }
    WipeString(m_strPin);
    WipeString(m_strPinAgain);
    m_bOkEnabled = false;
    outcome.emptyControls = {IDC_PIN, IDC_PIN_AGAIN};
    outcome.focusControl = IDC_PIN;
    return outcome;
}

bool CNewPinDlg::Allowed(unsigned char c, size_t index) const {
    if (m_bAlphanumeric) {
        return IsDigit(c) || IsLetter(c);
    }
    return IsDigit(c) && (index > 0 || c != '0');
}

bool CNewPinDlg::Acceptable(const std::string& entry) const {
    if (entry.size() < MinimumLength() || (EditLimit() != 0 && entry.size() > EditLimit())) {
        return false;
    }
    for (size_t i = 0; i < entry.size(); ++i) {
        if (!Allowed(static_cast<unsigned char>(entry[i]), i)) {
            return false;
        }
    }
    return true;
}
