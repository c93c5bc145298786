// The desktop client as a client of a Wayland compositor (run_on_weston.sh: weston, no X display
// at all), its icon shown by a StatusNotifierItem host on the session bus: the monitor window
// shows, the lock-key panes stay empty without a word, no X11 call is made, and the dialogs come
// up in front with the keyboard (on a compositor with a keyboard: the headless one has none).
#include "desktop_fixture.h"

#include "settings/profile_file.h"
#include "shell/command_ids.h"
#include "shell/lock_keys.h"
#include "shell/monitor_status_bar.h"

#include <QProcess>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <dlfcn.h>

namespace {

// The one X11 call of the program is the reading of the keyboard lights; it counts here before
// it goes on to the library.
int g_nKeyboardControlCalls = 0;

std::vector<QString> g_warnings;

void KeepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        g_warnings.push_back(message);
    }
}

class WaylandTest : public DesktopTest {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "wayland")
            << "this test needs a Wayland compositor (run_on_weston.sh)";
        // A configured client, whose login dialog takes a user name.
        ProfileFile(profilePath).WriteString("KOV", "CentralSite", "127.0.0.1");
        g_warnings.clear();
        g_nKeyboardControlCalls = 0;
        QtMessageHandler previous = qInstallMessageHandler(KeepWarnings);
        Start();
        Window().StatusBar()->UpdateIndicators();
        qInstallMessageHandler(previous);
    }
};

TEST_F(WaylandTest, TheMonitorWindowShowsAndTheLockKeyPanesStayQuietlyEmpty) {
    // No X11 at all: no connection, and no call made without one.
    EXPECT_EQ(qGuiApp->nativeInterface<QNativeInterface::QX11Application>(), nullptr);
    EXPECT_FALSE(ReadLockKeys().has_value());
    EXPECT_EQ(g_nKeyboardControlCalls, 0);
    for (int pane = 0; pane < 3; ++pane) {
        EXPECT_EQ(Window().StatusBar()->IndicatorText(pane), "");
    }
    for (const QString& warning : g_warnings) {
        ADD_FAILURE() << "start-up said: " << warning.toStdString();
    }

    // The host shows the icon, so the window starts hidden and Show Monitor Window brings it.
    ASSERT_TRUE(Window().TrayIcon().IsShown());
    EXPECT_FALSE(Window().isVisible());
    Window().OnCommand(ID_SHOW_MONITOR);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    EXPECT_TRUE(Window().Actions().Action(ID_SHOW_MONITOR)->isChecked());

    // The dialogs open on it too.
    bool shown = false;
    OnNextModal(nullptr, [&](QWidget* login) {
        shown = QTest::qWaitForWindowExposed(login);
        login->close();
    });
    Window().OnCommand(ID_LOGIN);
    EXPECT_TRUE(shown);
}

// Keys typed into the compositor's window on its X display (run_on_weston.sh --keyboard); the
// compositor hands them to the window with the keyboard focus.
void TypeIntoCompositor(const QStringList& args) {
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", qEnvironmentVariable("KOV_COMPOSITOR_DISPLAY"));
    xdotool.setProcessEnvironment(environment);
    xdotool.start("xdotool", args);
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

bool HasTheKeyboard(QWidget* window) {
    return QTest::qWaitFor(
        [window] { return QGuiApplication::focusWindow() == window->windowHandle(); });
}

TEST_F(WaylandTest, DialogsComeUpInFrontWithTheKeyboard) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("KOV_COMPOSITOR_DISPLAY"))
        << "this test needs a compositor with a keyboard (run_on_weston.sh --keyboard)";
    // No window manager on the compositor's display: its window has the keys while the pointer
    // is in it.
    TypeIntoCompositor({"mousemove", "1000", "700"});
    Window().OnCommand(ID_SHOW_MONITOR);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    ASSERT_TRUE(HasTheKeyboard(&Window()));

    bool loginHadTheKeys = false;
    QString typed;
    bool boxHadTheKeys = false;
    bool backToLogin = false;
    OnNextModal(nullptr, [&](QWidget* login) {
        loginHadTheKeys = HasTheKeyboard(login);
        TypeIntoCompositor({"type", "alice"});
        QComboBox* user = Named<QComboBox>(*static_cast<QDialog*>(login), "Login");
        // What arrived is checked once the dialog is closed.
        static_cast<void>(QTest::qWaitFor([&] { return user->currentText() == "alice"; }));
        typed = user->currentText();
        // A box the session shows while the dialog is up comes up in front and takes the keys.
        OnNextModal(login, [&](QWidget* box) {
            boxHadTheKeys = HasTheKeyboard(box);
            TypeIntoCompositor({"key", "Return"});
        });
        Window().MessageBox().MessageBox("Router \"R1\" not responding.", "Central site time out",
                                         MB_OK | MB_ICONHAND);
        backToLogin = HasTheKeyboard(login);
        TypeIntoCompositor({"key", "Escape"});
    });
    Window().OnCommand(ID_LOGIN);
    EXPECT_TRUE(loginHadTheKeys) << "the login dialog did not get the keyboard";
    EXPECT_EQ(typed, "alice");
    EXPECT_TRUE(boxHadTheKeys) << "the box did not get the keyboard";
    EXPECT_TRUE(backToLogin);
}

} // namespace

// Stands in for the library's own, which it calls, so that the test sees every call.
extern "C" xcb_get_keyboard_control_cookie_t xcb_get_keyboard_control(xcb_connection_t* c) {
    ++g_nKeyboardControlCalls;
    using Real = xcb_get_keyboard_control_cookie_t (*)(xcb_connection_t*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "xcb_get_keyboard_control"));
    return real(c);
}
