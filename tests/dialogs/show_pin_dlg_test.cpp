/*
 * Tests the timed PIN display without a real timer: OnShowPin reveals the PIN and resets the
 * count, and OnTimer is called by hand until it returns IDOK, the request to close.
 */
#include "dialogs/show_pin_dlg.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned TIMER = 17; // whatever id the front end's timer got

// Ticks until the dialog asks to be closed; 0 when it did not within `limit` ticks.
unsigned TicksUntilClosed(CShowPinDlg& dlg, unsigned limit) {
    for (unsigned tick = 1; tick <= limit; ++tick) {
        if (dlg.OnTimer(TIMER) == IDOK) {
            return tick;
        }
    }
    return 0;
}

TEST(ShowPinDlgTest, PinStaysHiddenUntilTheShowButton) {
    CShowPinDlg dlg;
    dlg.m_strPin = "73519";
    EXPECT_EQ(dlg.m_strShownPin, "");
    EXPECT_FALSE(dlg.ProgressVisible());
    dlg.OnShowPin();
    EXPECT_EQ(dlg.m_strShownPin, "73519");
    EXPECT_TRUE(dlg.ProgressVisible());
    EXPECT_EQ(dlg.ProgressPosition(), 0);
}

TEST(ShowPinDlgTest, RoutersPinIsShownInItsVisibleForm) {
    CShowPinDlg dlg;
    // Octal 033 is the escape character, 0x1b; it must appear as the four visible characters \x1b
    // and not act as a control code.
    dlg.m_strPin = "12\033[2J";
    dlg.OnShowPin();
    EXPECT_EQ(dlg.m_strShownPin, "12\\x1b[2J");
}

TEST(ShowPinDlgTest, ClosesItselfOnTheHundredAndFirstTickWithAFullBar) {
    CShowPinDlg dlg;
    dlg.OnShowPin();
    // Set after OnShowPin, as a front end that starts its timer once the PIN shows would do.
    dlg.m_nDisplayTimer = TIMER;
    EXPECT_EQ(TicksUntilClosed(dlg, 100), 0u);
    EXPECT_EQ(dlg.ProgressPosition(), 100);
    EXPECT_EQ(dlg.OnTimer(TIMER), IDOK);
    EXPECT_EQ(dlg.ProgressPosition(), 100);
}

TEST(ShowPinDlgTest, ShowingAgainStartsTheCountAndTheBarAnew) {
    CShowPinDlg dlg;
    dlg.OnShowPin();
    dlg.m_nDisplayTimer = TIMER;
    EXPECT_EQ(TicksUntilClosed(dlg, 60), 0u);
    dlg.OnShowPin();
    EXPECT_EQ(dlg.ProgressPosition(), 0);
    // Without the reset, only 41 more ticks would be needed after the first 60.
    EXPECT_EQ(TicksUntilClosed(dlg, 200), 101u);
}

} // namespace
