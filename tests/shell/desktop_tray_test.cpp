// The desktop client on a desktop with a notification area (run_with_tray.sh gives it one):
// the icon is added and changed in place, the window starts hidden, and real clicks on the icon
// open the popup or run Login.
#include "desktop_fixture.h"

#include "shell/command_ids.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>

namespace {

// Clicks on the screen as the user's mouse does.
void ClickOnScreen(QPoint at, const QStringList& clicks) {
    QStringList args{"mousemove", QString::number(at.x()), QString::number(at.y())};
    args << clicks;
    ASSERT_EQ(QProcess::execute("xdotool", args), 0);
}

// Where the icon is once the tray has taken it in and is done arranging its panel: until then
// the icon sits at the corner of the screen, and the panel moves it as icons come and go.
QPoint SettledCentre(const CTrayIcon& icon) {
    QRect last;
    QElapsedTimer unchanged;
    unchanged.start();
    const bool settled = QTest::qWaitFor(
        [&] {
            const QRect geometry = icon.Geometry();
            if (geometry != last || !geometry.isValid() || geometry.topLeft() == QPoint(0, 0)) {
                last = geometry;
                unchanged.restart();
            }
            return unchanged.elapsed() >= 300;
        },
        10000);
    EXPECT_TRUE(settled) << "the icon never came to rest";
    return last.center();
}

// Right-clicks the icon until its menu opens: on a busy machine the panel may still be
// embedding the icon when the first click comes, and a user clicks again.
QMenu* RightClickForMenu(const CTrayIcon& icon) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        ClickOnScreen(SettledCentre(icon), {"click", "3"});
        if (QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000)) {
            return qobject_cast<QMenu*>(QApplication::activePopupWidget());
        }
    }
    ADD_FAILURE() << "no menu after three right-clicks on the icon";
    return nullptr;
}

// Clicks the entry of the open menu that has this text.
void ChooseFromMenu(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            ClickOnScreen(menu->mapToGlobal(menu->actionGeometry(action).center()), {"click", "1"});
            return;
        }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
}

class TrayDesktopTest : public DesktopTest {
protected:
    void SetUp() override {
        // trayer takes a moment to claim the notification area.
        ASSERT_TRUE(
            QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
        Start();
    }
};

TEST_F(TrayDesktopTest, StartsWithItsIconAndTheWindowHidden) {
    EXPECT_TRUE(Window().TrayIcon().IsShown());
    EXPECT_FALSE(Window().isVisible());
    EXPECT_FALSE(Window().isMinimized());
    QAction* show = Window().Actions().Action(ID_SHOW_MONITOR);
    EXPECT_TRUE(show->isEnabled());
    EXPECT_FALSE(show->isChecked());

    // Twice Show Monitor Window: shown, then hidden as at start-up.
    Window().OnCommand(ID_SHOW_MONITOR);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(show->isChecked());
    Window().OnCommand(ID_SHOW_MONITOR);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_FALSE(Window().isMinimized());
    EXPECT_FALSE(show->isChecked());
}

TEST_F(TrayDesktopTest, TheIconChangesInPlaceAndGoesOnlyOnce) {
    CTrayIcon& tray = Window().TrayIcon();
    EXPECT_TRUE(tray.ChangeIcon(IDI_AUTHENTICATED));
    EXPECT_TRUE(tray.IsShown());
    EXPECT_EQ(tray.ToolTip(), "KOV Login - Authenticated -");
    EXPECT_TRUE(tray.ChangeIcon(0));
    EXPECT_FALSE(tray.IsShown());
    EXPECT_TRUE(tray.ChangeIcon(0));
    EXPECT_TRUE(tray.ChangeIcon(IDI_NOT_AUTHENTICATED));
    EXPECT_TRUE(tray.IsShown());
}

TEST_F(TrayDesktopTest, ARightClickOpensThePopupAndADoubleClickRunsLogin) {
    QString defaultItem;
    bool showEnabled = false;
    OnNextPopup([&](QMenu* popup) {
        defaultItem = popup->defaultAction()->text();
        showEnabled = popup->actions()[2]->isEnabled();
        popup->close();
    });
    // On a busy machine the panel may still be embedding the icon when the first click comes;
    // a user clicks again.
    QPoint centre;
    for (int attempt = 0; attempt < 3; ++attempt) {
        centre = SettledCentre(Window().TrayIcon());
        ClickOnScreen(centre, {"click", "3"});
        if (QTest::qWaitFor([&] { return !defaultItem.isEmpty(); }, 3000)) {
            break;
        }
    }
    ASSERT_FALSE(defaultItem.isEmpty()) << "no popup after three right-clicks on the icon";
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(defaultItem, "&Login...");
    EXPECT_TRUE(showEnabled);

    QString title;
    OnNextModal(nullptr, [&](QWidget* window) {
        title = window->windowTitle();
        Click(Button(*window, "Cancel"));
    });
    ClickOnScreen(centre, {"click", "--repeat", "2", "--delay", "80", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }));
    EXPECT_EQ(title, "KOV Login");
}

TEST_F(TrayDesktopTest, TheIconAnswersWhileADialogIsUp) {
    QString loginTitle;
    OnNextModal(nullptr, [&](QWidget* about) {
        // A step that fails closes the box, so that the test ends.
        auto failed = [about] {
            about->close();
            return true;
        };
        // The menu opens above the About box, with the state of its commands.
        QMenu* menu = RightClickForMenu(Window().TrayIcon());
        if (menu == nullptr && failed()) {
            return;
        }
        EXPECT_EQ(menu->defaultAction()->text(), "&Login...");
        ChooseFromMenu(menu, "&Show Monitor Window");
        EXPECT_TRUE(QTest::qWaitFor([&] { return Window().isVisible(); }));

        // A double click runs Login: its window comes up over the box.
        OnNextModal(about, [&](QWidget* login) {
            loginTitle = login->windowTitle();
            Click(Button(*login, "Cancel"));
        });
        ClickOnScreen(SettledCentre(Window().TrayIcon()),
                      {"click", "--repeat", "2", "--delay", "80", "1"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !loginTitle.isEmpty(); }));

        // Exit closes the box, then ends the program as Exit does when nothing is open.
        menu = RightClickForMenu(Window().TrayIcon());
        if (menu == nullptr && failed()) {
            return;
        }
        ChooseFromMenu(menu, "E&xit");
    });
    Window().OnCommand(ID_APP_ABOUT);
    EXPECT_EQ(loginTitle, "KOV Login");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window().IsClosed(); }));
    EXPECT_EQ(programEnds, 1);
}

} // namespace
