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
    EXPECT_EQ(session.State(), AUTH_IDLE);
    EXPECT_EQ(fake.trayIcons.back(), IDI_NOT_AUTHENTICATED);
    EXPECT_EQ(fake.bigIcons.back(), IDI_NOT_AUTHENTICATED);
    EXPECT_TRUE(fake.timers.empty());
    ExpectNothingSent();
}

// What strangers send, valid or not, never reaches the message the repetition sends again: a
// stranger's key in an answer, then a datagram that does not decode but starts with the type of
// an authentication request; a poll; the type of a disconnect request.
TEST_F(WaitTimerTest, TheRepetitionIsTheMessageSentWhateverStraysCameMeanwhile) {
    TestRouter stranger("127.0.0.3");
    const OpenedCredentials first = PassDeviceAuthentication("alice", "secret123");
    RouterSends(stranger, DatagramBuilder(AUTH_CON)
                              .Add(TAG_ROUTER_KEY, stranger.Key().Modulus())
                              .Add(TAG_USER_NAME, Bytes{'m', 'a', 'l'})
                              .Build());
    RouterSends(stranger, Bytes{AUTH_REQ, 1, 1, 1});
    Tick(16);
    ClientMessage again = ClientSent();
    ASSERT_EQ(again.type, AUTH_REQ);
    OpenedCredentials opened = router.OpenCredentials(again); // the router's key sealed it
    EXPECT_EQ(opened.userName, "alice");
    EXPECT_EQ(opened.passcode, "secret123");
    EXPECT_EQ(opened.sessionKey, first.sessionKey);
    ExpectNothingSent(stranger);

    // The same before the router has proved itself.
    RouterSends(DatagramBuilder(AUTH_CON).Byte(TAG_CODE, 9).Build()); // back to idle
    AcceptLoginRequest();
    RouterSends(stranger, DatagramBuilder(POLL_REQ).Build());
    RouterSends(stranger, Bytes{DISCONNECT_REQ, 1, 1, 1});
    Tick(16);
    again = ClientSent();
    EXPECT_EQ(again.type, LOGIN_RESP);
    EXPECT_EQ(again.Attribute(TAG_CHALLENGE), challenge);
}

TEST_F(WaitTimerTest, EveryDatagramCountsInTheSequenceWhichWrapsTo0) {
    AcceptLoginRequest(); // the first datagram of the session: 1
    Tick(16);             // the repetition is a datagram of its own
    EXPECT_EQ(ClientSent().sequence, 2);
    for (int expected = 3; expected <= 256 + 2; ++expected) {
        RouterSends(DatagramBuilder(POLL_REQ).Build());
        ASSERT_EQ(ClientSent().sequence, expected % 256);
    }
}

TEST_F(WaitTimerTest, AnUnansweredLoginNamesTheConfiguredCentralSite) {
    settings.m_strCentralSite = "localhost";
    TestRouter central("127.0.0.1", clientPort);
    session.InitiateLogin("bob", "1");
    ASSERT_TRUE(fake.AnswerLookup({true, 0x7F000001, 0}));
    EXPECT_EQ(ClientSent(central).type, LOGIN_INIT);
    Tick(16);
    EXPECT_EQ(ClientSent(central).sequence, 2);
    Tick(6);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "Router \"localhost\" not responding.");
    EXPECT_FALSE(session.HaveCredentials());
}

TEST_F(WaitTimerTest, ATimeOutUnderAnotherSessionBoxIsOnlyLogged) {
    Authenticate();
    fake.boxScripts.push_back([&](const ShownBox&) {
        // A repeated message runs out while the error indication's box is still up.
        RouterSends(DatagramBuilder(POLL_REQ).Build());
        ClientSent();
        session.SendCurrentMessage(WAIT_REPEAT);
        ClientSent();
        Tick(6);
        EXPECT_EQ(fake.log.back(),
                  (LogLine{"Error: Time out : Router \"R1\" not responding.", STYLE_RED}));
        EXPECT_FALSE(session.Authenticated());
        EXPECT_FALSE(session.HaveCredentials());
        return IDOK;
    });
    RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 7).Build());
    EXPECT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(session.State(), AUTH_IDLE);
}

} // namespace
