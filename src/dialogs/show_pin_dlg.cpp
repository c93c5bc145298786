#include "dialogs/show_pin_dlg.h"

#include <algorithm>

namespace {

// The dialog closes on the tick after the bar is full: about 10.1 s after the show button.
constexpr unsigned DISPLAY_TICKS = 100;

} // namespace

void CShowPinDlg::OnShowPin() {
    m_strShownPin = m_strPin;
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
