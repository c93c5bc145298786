// The notices of the login state beside the tray icon (run_with_tray.sh gives the client a
// notification area): one for each change a box does not tell, none while the box that tells it
// is up, none when the user turned them off.
#include "desktop_fixture.h"

#include "session/main_frame.h"

namespace {

using Answer = TestRouter::Answer;

// The message beside the tray icon that is on the screen, title first; the toolkit draws it as
// a window of its own where the notification area has no messages of its own. It is taken off
// the screen, so that the next one is seen afresh.
QStringList TakeShownMessage() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QBalloonTip") && window->isVisible()) {
            QStringList texts;
            for (QLabel* label : window->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    texts << label->text();
                }
            }
            window->close();
            return texts;
        }
    }
    return {};
}

QStringList NextShownMessage() {
    QStringList message;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(message = TakeShownMessage()).isEmpty(); }))
        << "no message came";
    return message;
}

class TrayNoticeTest : public DesktopTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
        Start();
        ASSERT_TRUE(Window().TrayIcon().IsShown());
    }

    Bytes ErrorIndication(int code) const {
        return DatagramBuilder(ERROR_IND).Byte(TAG_CODE, code).Build();
    }
    // The router's error indication, handled by the time this returns: it writes to the log.
    void ErrorIndicationHandled(int code) {
        const size_t before = LogTexts().size();
        RouterSends(ErrorIndication(code));
        EXPECT_TRUE(QTest::qWaitFor([&] { return LogTexts().size() > before; }));
    }
    // The router's error indication `code`; while its box is up, `meanwhile` happens. The texts
    // of the boxes shown.
    QStringList BoxOver(int code, std::function<void()> meanwhile) {
        QStringList boxes;
        OnNextModal(nullptr, [&, meanwhile](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            boxes << box->text();
            meanwhile();
            box->button(QMessageBox::Ok)->click();
        });
        RouterSends(ErrorIndication(code));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.isEmpty(); }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }));
        return boxes;
    }
};

TEST_F(TrayNoticeTest, ALoginAndTheEndOfItsSessionAreToldBesideTheIcon) {
    LogIn();
    EXPECT_EQ(NextShownMessage(),
              QStringList({"KOV Login - Authenticated -", "You are logged in at router \"R1\"."}));

    Frame().m_socket.Disconnect(DISCONNECT_BUTTON);
    ClientMessage request = NextFromClient();
    ASSERT_EQ(request.type, DISCONNECT_REQ);
    RouterSends(router.ChallengeAnswer(DISCONNECT_CON, request.Attribute(TAG_CHALLENGE), sessionTag,
                                       Answer::Signed));
    EXPECT_EQ(NextShownMessage(), QStringList({"KOV Login - Not authenticated -",
                                               "The session with router \"R1\" has ended."}));
}

TEST_F(TrayNoticeTest, ALoginEndedWithoutABoxIsToldAsFailed) {
    app->Settings().m_routerList.Append(
        {"R1", "R1", "SN-1", router.Address(), router.Key().ModulusHex()});
    RouterSends(router.LoginRequest());
    ASSERT_EQ(NextFromClient().type, LOGIN_RESP);
    // The router returns another challenge than the client's: it has not proved itself.
    RouterSends(router.ChallengeAnswer(CHECK_REQ, Bytes(8, 0x55), sessionTag, Answer::Signed));
    EXPECT_EQ(NextShownMessage(),
              QStringList({"Login failed", "The login at router \"R1\" did not succeed. The "
                                           "monitor window tells why."}));
    EXPECT_EQ(Frame().m_socket.State(), AUTH_IDLE);
}

TEST_F(TrayNoticeTest, WhatABoxUpKeepsOffTheScreenIsToldBesideTheIcon) {
    LogIn();
    TakeShownMessage();
    const QStringList central = {"Central site time out"};

    // The central site's time-out has its box; its expiry comes meanwhile and is told beside
    // the icon, the box up saying something else.
    QStringList meanwhile;
    QStringList boxes = BoxOver(7, [&] {
        EXPECT_TRUE(TakeShownMessage().isEmpty()) << "the box itself tells the time-out";
        RouterSends(ErrorIndication(6));
        meanwhile = NextShownMessage();
    });
    EXPECT_EQ(boxes, QStringList({"Authentication procedure timed out"}));
    EXPECT_EQ(meanwhile, central + QStringList({"Authentication expired!"}));

    // The same news again while its own box is up is not repeated; other news is, an unknown
    // error and the router's silence alike.
    LogIn();
    TakeShownMessage();
    QStringList told;
    BoxOver(6, [&] {
        ErrorIndicationHandled(6);
        EXPECT_TRUE(TakeShownMessage().isEmpty());
        RouterSends(ErrorIndication(12));
        told << NextShownMessage();
        // The wait for the router runs out, ticked by hand: a poll's answer sent again as the
        // repetition.
        RouterSends(DatagramBuilder(POLL_REQ).Build());
        NextFromClient();
        Frame().m_socket.SendCurrentMessage(WAIT_REPEAT);
        NextFromClient();
        for (int tick = 0; tick < 6; ++tick) {
            Frame().OnTimer(TIMER_WAIT_REPEAT);
        }
        told << NextShownMessage();
    });
    EXPECT_EQ(told, central + QStringList({"- Error Indication received - Unexpected Error type "
                                           "received",
                                           "Login failed", "Router \"R1\" not responding."}));
}

TEST_F(TrayNoticeTest, NoNoticesOnceTheUserTurnedThemOff) {
    app->Settings().m_bNotifications = false;
    LogIn();
    BoxOver(7, [this] { ErrorIndicationHandled(6); });
    EXPECT_TRUE(TakeShownMessage().isEmpty());
}

} // namespace
