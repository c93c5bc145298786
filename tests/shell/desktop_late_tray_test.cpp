// The desktop session's panel comes up after the client, as it may when both start with the
// session (run_with_tray.sh --tray-later): the client starts without a notification area and
// moves into it once there is one.
#include "desktop_fixture.h"

#include "shell/command_ids.h"

#include <QProcess>

namespace {

class LateTrayTest : public DesktopTest {};

TEST_F(LateTrayTest, TheClientMovesIntoANotificationAreaThatComesUpLater) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable())
        << "this test needs a display whose notification area comes later";
    Start();
    QAction* show = Window().Actions().Action(ID_SHOW_MONITOR);
    EXPECT_TRUE(Window().isMinimized());
    EXPECT_FALSE(Window().TrayIcon().IsShown());
    EXPECT_FALSE(show->isEnabled());

    QProcess panel;
    panel.start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                           "--height", "28"});
    ASSERT_TRUE(panel.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window().TrayIcon().IsShown(); }, 15000));
    // The window nobody had opened went into the notification area with the icon.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window().isVisible(); }));
    EXPECT_EQ(Window().TrayIcon().ToolTip(), "KOV Login - Not authenticated -");
    Window().UpdateCommandUI();
    EXPECT_TRUE(show->isEnabled());
    EXPECT_FALSE(show->isChecked());

    // And comes back from there as from an icon that was there at start-up.
    Window().OnCommand(ID_SHOW_MONITOR);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_FALSE(Window().isMinimized());
    EXPECT_TRUE(show->isChecked());

    panel.terminate();
    panel.waitForFinished();
}

} // namespace
