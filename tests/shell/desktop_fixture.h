// What the desktop client tests share: the whole client started over a profile in a fresh
// folder (offscreen: a desktop without a notification area), listening on a port held for it,
// and a router of the engine tests to talk to it over loopback.
#pragma once

#include "dialogs/widget_test_support.h"
#include "monitor_view_fixture.h"
#include "session/router_fixture.h"
#include "settings/temp_folder.h"
#include "support/held_udp_port.h"

#include "session/main_frame.h"
#include "shell/login_app.h"
#include "shell/main_frame_window.h"
#include "shell/text_view.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

class DesktopTest : public ::testing::Test {
protected:
    DesktopTest();
    ~DesktopTest() override;

    // The client as a start of the program makes it, with the profile's port.
    void Start();
    // Before Start: the profile names a port another program holds, and the client is made
    // again with no socket handed over, so that the start finds the port in use.
    void OccupyThePort();
    // The texts of the monitor log, oldest first.
    std::vector<std::string> LogTexts() const;
    bool LogHas(const std::string& text) const;

    // The client's next datagram to the router, delivering the client's events meanwhile.
    ClientMessage NextFromClient();
    void RouterSends(const Bytes& datagram);
    // Trusts the router and logs "alice" in through the login window: AUTH_DONE.
    void LogIn();
    // The client's disconnect request on its way out, confirmed: the program then ends.
    void ConfirmDisconnectUntilClosed();

    CMainFrame& Frame() { return app->Frame(); }
    MainFrameWindow& Window() { return app->Window(); }

    TempFolder folder;
    std::filesystem::path profilePath;
    unsigned port = 0;
    std::unique_ptr<CLoginApp> app;
    std::unique_ptr<HeldUdpPort> occupant;
    int programEnds = 0; // how often the client asked for the program to end
    LoopbackRouter router;
    Bytes challenge;
    const Bytes sessionTag{0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78};

private:
    void MakeApp(const std::vector<int>& listenSockets);
};

// Takes the place of the desktop's browser while it lives: the help pages opened are kept.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    UrlRecorder() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler("file"); }

    std::vector<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

// Acts on the next popup menu that opens, from inside its own loop.
void OnNextPopup(std::function<void(QMenu*)> act);
// Types into the login window and presses OK, from inside its own loop.
void AnswerNextLogin(const QString& user, const QString& passcode);
// Answers the next message box with the button of `button`; keeps its text and caption.
void AnswerNextBox(QMessageBox::StandardButton button, QString* text = nullptr,
                   QString* caption = nullptr);
// The same picture at 16 pixels.
bool SameIcon(const QIcon& a, const QIcon& b);
