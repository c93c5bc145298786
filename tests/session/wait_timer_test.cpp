// The wait timer: one repetition after 16 seconds, the time-out 6 seconds later.
#include "session_fixture.h"

namespace {

using WaitTimerTest = SessionTest;

TEST_F(WaitTimerTest, ASilentRouterGetsOneRepetitionThenTheTimeOut) {
    AcceptLoginRequest();
    Tick(15);
    ExpectNothingSent();

    Tick(1); // 16 s
    ClientMessage again = ClientSent();
    EXPECT_EQ(again.type, LOGIN_RESP);
    EXPECT_EQ(again.Attribute(TAG_CHALLENGE), challenge);
    EXPECT_EQ(again.sequence, 2); // encoded anew
    EXPECT_TRUE(TimerArmed(TIMER_WAIT_REPEAT));
    EXPECT_FALSE(TimerArmed(TIMER_WAIT_ANSWER));

    Tick(5);
    EXPECT_TRUE(fake.boxes.empty());
    size_t before = fake.log.size();
    Tick(1); // 22 s
    EXPECT_EQ(fake.boxes, (std::vector<ShownBox>{{"Router \"R1\" not responding.", "Login failed",
                                                  MB_ICONHAND | MB_SYSTEMMODAL}}));
    EXPECT_EQ(
        fake.LogSince(before),
        (std::vector<LogLine>{{"Error: Time out : Router \"R1\" not responding.", STYLE_RED}}));
    EXPECT_EQ(session.m_nState, AUTH_IDLE);
    EXPECT_EQ(fake.trayIcons.back(), IDI_NOT_AUTHENTICATED);
    EXPECT_EQ(fake.bigIcons.back(), IDI_NOT_AUTHENTICATED);
    EXPECT_TRUE(fake.timers.empty());
    ExpectNothingSent();
}

TEST_F(WaitTimerTest, AnUnansweredLoginNamesTheConfiguredCentralSite) {
    settings.m_strCentralSite = "localhost";
    TestRouter central("127.0.0.1", clientPort);
    session.InitiateLogin("bob", "1");
    EXPECT_EQ(ClientSent(central).type, LOGIN_INIT);
    Tick(16);
    EXPECT_EQ(ClientSent(central).sequence, 2);
    Tick(6);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "Router \"localhost\" not responding.");
    EXPECT_FALSE(session.m_bHaveCredentials);
}

TEST_F(WaitTimerTest, ATimeOutUnderAnotherSessionBoxIsOnlyLogged) {
    Authenticate();
    fake.boxScripts.push_back([&](const ShownBox&) {
        // A repeated message runs out while the error indication's box is still up.
        session.m_msg.m_nType = KOV_POLL_ACK;
        session.SendCurrentMessage(WAIT_REPEAT);
        ClientSent();
        Tick(6);
        EXPECT_EQ(fake.log.back(),
                  (LogLine{"Error: Time out : Router \"R1\" not responding.", STYLE_RED}));
        EXPECT_FALSE(session.m_bAuthenticated);
        EXPECT_FALSE(session.m_bHaveCredentials);
        return IDOK;
    });
    RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 7).Build());
    EXPECT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(session.m_nState, AUTH_IDLE);
}

} // namespace
