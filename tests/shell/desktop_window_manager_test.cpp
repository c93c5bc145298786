// The desktop client among other windows, as a window manager (openbox, started by
// run_with_tray.sh --window-manager) stacks and minimises them: a box comes up above the dialog
// that stays on top, the dialog that holds the monitor window stays above it, and a window the
// user minimised comes back at one click of Show Monitor Window.
#include "desktop_fixture.h"

#include "dialogs/box_caption.h"
#include "shell/command_ids.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

// The program's windows as the window manager stacks them, bottom first.
std::vector<WId> Stacking() {
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    EXPECT_TRUE(xprop.waitForFinished(10000));
    std::vector<WId> windows;
    const QString output = QString::fromLatin1(xprop.readAllStandardOutput());
    QRegularExpressionMatchIterator ids =
        QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(output);
    while (ids.hasNext()) {
        windows.push_back(ids.next().captured(0).toULongLong(nullptr, 16));
    }
    return windows;
}

// How long the window manager may take to act on a loaded machine.
constexpr int kWindowManagerMs = 20000;

// Whether the window manager stacks `upper` above `lower`, once it manages both.
bool StackedAbove(QWidget* upper, QWidget* lower) {
    return QTest::qWaitFor(
        [&] {
            const std::vector<WId> windows = Stacking();
            auto at = [&](QWidget* w) {
                return std::find(windows.begin(), windows.end(), w->winId());
            };
            return at(upper) != windows.end() && at(lower) != windows.end() &&
                   at(upper) > at(lower);
        },
        kWindowManagerMs);
}

class WindowManagerTest : public DesktopTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
        Start();
    }
};

TEST_F(WindowManagerTest, ABoxComesUpAboveTheLoginDialogAndFitsItsCaption) {
    bool above = false;
    int boxWidth = 0;
    OnNextModal(nullptr, [&](QWidget* login) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
        // As the session reports the router's word that the authentication expired while the
        // dialog is up: a text shorter than its caption.
        OnNextModal(login, [&](QWidget* box) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
            above = StackedAbove(box, login);
            boxWidth = box->width();
            Click(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok));
        });
        Window().MessageBox().MessageBox("Authentication expired!", "Central site time out",
                                         MB_OK | MB_ICONHAND);
        Click(Button(*login, "Cancel"));
    });
    Window().OnCommand(ID_LOGIN);
    EXPECT_TRUE(above) << "the box opened behind the login dialog";
    EXPECT_GE(boxWidth, CaptionWidth("Central site time out"));
}

TEST_F(WindowManagerTest, TheDialogThatHoldsTheMonitorWindowStaysAboveIt) {
    bool above = false;
    OnNextModal(nullptr, [&](QWidget* about) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
        Window().OnCommand(ID_SHOW_MONITOR);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
        above = StackedAbove(about, &Window());
        about->close();
    });
    Window().OnCommand(ID_APP_ABOUT);
    EXPECT_TRUE(above) << "the monitor window covers the box that blocks it";
}

TEST_F(WindowManagerTest, ShowMonitorWindowRestoresAWindowTheUserMinimised) {
    QAction* show = Window().Actions().Action(ID_SHOW_MONITOR);
    Window().OnCommand(ID_SHOW_MONITOR);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    ASSERT_EQ(QProcess::execute("xdotool", {"windowminimize", QString::number(Window().winId())}),
              0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window().isMinimized(); }, kWindowManagerMs));
    EXPECT_FALSE(show->isChecked());

    Window().OnCommand(ID_SHOW_MONITOR);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Window().isMinimized(); }, kWindowManagerMs));
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(show->isChecked());
}

} // namespace
