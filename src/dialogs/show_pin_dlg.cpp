#include "dialogs/show_pin_dlg.h"

#include "crypto/wipe.h"
#include "platform/visible_text.h"

#include <algorithm>

namespace {

// The dialog closes on the tick after the bar is full: about 10.1 s after the show button.
constexpr unsigned DISPLAY_TICKS = 100;

} // namespace

CShowPinDlg::~CShowPinDlg() {
    WipeString(m_strPin);
    WipeString(m_strShownPin);
}

void CShowPinDlg::OnShowPin() {
    // The router's text, shown: whatever it holds, it does not drive the terminal.
    WipeString(m_strShownPin);
    m_strShownPin = VisibleText(m_strPin);
    m_nDisplayTicks = 0;
    m_bProgressVisible = true;
    m_nProgressPosition = 0;
}

int CShowPinDlg::OnTimer(unsigned timerId) {
    ++m_nDisplayTicks;
    if (timerId != m_nDisplayTimer) {
        return 0;
    }
    m_nProgressPosition = std::min(m_nProgressPosition + 1, PROGRESS_RANGE);
    return m_nDisplayTicks > DISPLAY_TICKS ? IDOK : 0;
}
