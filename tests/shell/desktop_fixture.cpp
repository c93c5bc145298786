/*
 * Runs the whole client inside the test process and plays its router by hand over loopback UDP.
 * The constructor writes a held port into a fresh profile and builds the client with that socket;
 * Start then brings it up. Client and test share one thread, so every wait for the client has to
 * deliver its events meanwhile, as NextFromClient does. Answers to windows and popups are armed
 * before the step that opens them, because the window's own loop then keeps the caller from going
 * on.
 */
#include "desktop_fixture.h"

#include "settings/profile_file.h"

#include <QDir>
#include <QElapsedTimer>

DesktopTest::DesktopTest() : profilePath(folder.Path() / "KELDO.INI") {
    HeldUdpPort held;
    port = held.Port();
    ProfileFile(profilePath).WriteInt("KOV", "PrxPort", static_cast<int>(port));
    // Hands over the held socket itself, so that no other program can take the port between
    // choosing it and the client's start.
    MakeApp({held.Release()});
}

void DesktopTest::MakeApp(const std::vector<int>& listenSockets) {
    app = std::make_unique<CLoginApp>(
        profilePath, QStringLiteral(KOV_HELP_SOURCE_DIR), [this] { ++programEnds; }, listenSockets);
}

void DesktopTest::OccupyThePort() {
    occupant = std::make_unique<HeldUdpPort>();
    port = occupant->Port();
    ProfileFile(profilePath).WriteInt("KOV", "PrxPort", static_cast<int>(port));
    // Ends the first client before the second is made: the assignment in MakeApp alone would
    // construct the new one while the old one still lived.
    app.reset();
    MakeApp({});
}

DesktopTest::~DesktopTest() {
    app.reset();
    // Deferred deletions of windows that closed during the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DesktopTest::Start() {
    ASSERT_TRUE(app->InitInstance());
}

std::vector<std::string> DesktopTest::LogTexts() const {
    std::vector<std::string> texts;
    for (const TextEntry& entry : app->TextView().Log().Entries()) {
        texts.push_back(entry.text);
    }
    return texts;
}

bool DesktopTest::LogHas(const std::string& text) const {
    std::vector<std::string> texts = LogTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

ClientMessage DesktopTest::NextFromClient() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (std::optional<ClientMessage> message = router.Receive(0)) {
            return *message;
        }
    }
    // After five seconds the test is marked as failed but goes on with an empty message, so
    // callers check the type before they use the attributes.
    ADD_FAILURE() << "the client sent the router nothing";
    return {};
}

void DesktopTest::RouterSends(const Bytes& datagram) {
    router.SendTo("127.0.0.1", port, datagram);
}

void DesktopTest::LogIn() {
    app->Settings().m_routerList.Append(
        {"R1", "R1", "SN-1", router.Address(), router.Key().ModulusHex()});
    RouterSends(router.LoginRequest());
    ClientMessage response = NextFromClient();
    ASSERT_EQ(response.type, LOGIN_RESP);
    challenge = response.Attribute(TAG_CHALLENGE);

    // Armed before CHECK_REQ goes out: the login window opens while NextFromClient below delivers
    // events, and without an answer its loop would keep that call from returning.
    AnswerNextLogin("alice", "1234567890");
    RouterSends(
        router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, TestRouter::Answer::Signed));
    ClientMessage request = NextFromClient();
    ASSERT_EQ(request.type, AUTH_REQ);
    EXPECT_EQ(router.OpenCredentials(request).userName, "alice");

    RouterSends(
        DatagramBuilder(AUTH_CON).Add(TAG_SESSION_TAG, sessionTag).Byte(TAG_CODE, 0).Build());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frame().m_socket.State() == AUTH_DONE; }));
}

void AnswerNextLogin(const QString& user, const QString& passcode) {
    // Captures copies, since the lambda runs after this function has returned.
    OnNextModal(nullptr, [user, passcode](QWidget* window) {
        auto* dialog = qobject_cast<QDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        Named<QComboBox>(*dialog, "Login")->setEditText(user);
        Named<QLineEdit>(*dialog, "Passcode")->setText(passcode);
        Click(Button(*dialog, "OK"));
    });
}

void AnswerNextBox(QMessageBox::StandardButton button, QString* text, QString* caption) {
    // The texts are written only when the box opens, after this call has returned, so the strings
    // pointed to must live until then.
    OnNextModal(nullptr, [button, text, caption](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr) << "expected a message box";
        if (text != nullptr) {
            *text = box->text();
        }
        if (caption != nullptr) {
            *caption = box->windowTitle();
        }
        box->button(button)->click();
    });
}

bool SameIcon(const QIcon& a, const QIcon& b) {
    return !a.isNull() && a.pixmap(16).toImage() == b.pixmap(16).toImage();
}

void OnNextPopup(std::function<void(QMenu*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // Stopped before acting: the popup is still active, so an event loop run by act would
            // fire the timer again. Deleted later because this runs inside the timer's own signal.
            poll->stop();
            poll->deleteLater();
            act(popup);
        }
    });
    poll->start();
}

void DesktopTest::ConfirmDisconnectUntilClosed() {
    ClientMessage request = NextFromClient();
    ASSERT_EQ(request.type, DISCONNECT_REQ);
    EXPECT_FALSE(Window().IsClosed());
    RouterSends(router.ChallengeAnswer(DISCONNECT_CON, request.Attribute(TAG_CHALLENGE), sessionTag,
                                       TestRouter::Answer::Signed));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window().IsClosed(); }));
    EXPECT_EQ(programEnds, 1);
}
