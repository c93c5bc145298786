// The central site by name: looked up off the event loop, while the session goes on, and never
// waited for without end.
#include "session_fixture.h"

namespace {

// A login to a central site given by name runs in two steps: InitiateLogin starts the lookup and
// returns, and the login init is sent only once the answer is in. The fake holds the lookup open
// until a test calls AnswerLookup or lets LOOKUP_TIMEOUT_SECONDS pass with Tick. In between, other
// datagrams, a router's own login or a second InitiateLogin can arrive, and the tests check that
// the outcome fits the state at the time of the answer.
class LookupTest : public SessionTest {
protected:
    // The fixture's session already exists when this is set, so the tests rely on the site being
    // read when a login starts.
    LookupTest() { settings.m_strCentralSite = "central.test"; }
    // This line is logged last whether the init was sent, the lookup timed out or a router's login
    // stood in the way, so by itself it does not show that anything went out.
    const std::string initiateLine = "Initiate Login - Send Login Request -";
};

TEST_F(LookupTest, TheLoginInitGoesOutWhenTheAnswerComes) {
    // The login init goes to the same port number the client listens on, so the central router has
    // to sit on clientPort to receive it.
    TestRouter central("10.0.0.9", clientPort);
    session.InitiateLogin("bob", "4444");
    EXPECT_EQ(fake.lookups, std::vector<std::string>{"central.test"});
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_FALSE(session.HaveCredentials());

    // Meanwhile the datagrams are handled as ever.
    size_t before = fake.log.size();
    RouterSends(DatagramBuilder(POLL_REQ).Build());
    EXPECT_EQ(fake.LogSince(before).at(0).text,
              "Error: State/Address/Message violation in received message.");

    ASSERT_TRUE(fake.AnswerLookup({true, 0x0A000009, 0}));
    EXPECT_EQ(ClientSent(central).type, LOGIN_INIT);
    EXPECT_EQ(fake.log.back(), (LogLine{initiateLine, STYLE_BLUE}));
    // The peer is kept under the configured name, not under the address found.
    EXPECT_EQ(session.PeerAddress(), "central.test");
    EXPECT_TRUE(session.HaveCredentials());
    EXPECT_TRUE(TimerArmed(TIMER_WAIT_ANSWER));
    EXPECT_FALSE(TimerArmed(TIMER_LOOKUP));
}

TEST_F(LookupTest, ANameServerThatDoesNotAnswerIsGivenUp) {
    session.InitiateLogin("bob", "4444");
    ASSERT_TRUE(TimerArmed(TIMER_LOOKUP));
    size_t before = fake.log.size();
    // One second short of the limit the lookup must still be running; the next tick ends it.
    Tick(LOOKUP_TIMEOUT_SECONDS - 1);
    EXPECT_TRUE(fake.LookupUnderWay());
    Tick(1);
    EXPECT_FALSE(fake.LookupUnderWay());
    EXPECT_EQ(fake.LogSince(before),
              (std::vector<LogLine>{{"Error: Central site \"central.test\" not found: "
                                     "Non-Authoritative Host not found, or SERVERFAIL.",
                                     STYLE_RED},
                                    {initiateLine, STYLE_BLUE}}));
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_TRUE(fake.timers.empty());
    EXPECT_FALSE(session.HaveCredentials());
}

TEST_F(LookupTest, ARoutersLoginThatStartsMeanwhileIsNotDisturbed) {
    session.InitiateLogin("bob", "4444");
    AcceptLoginRequest();
    size_t before = fake.log.size();
    // The router's login does not cancel the lookup. The answer is still taken, and only then does
    // the session see that it must not send.
    ASSERT_TRUE(fake.AnswerLookup({true, 0x0A000009, 0}));
    EXPECT_EQ(fake.LogSince(before),
              (std::vector<LogLine>{
                  {"Error: A router's login is in progress - nothing sent -", STYLE_RED},
                  {initiateLine, STYLE_BLUE}}));
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_FALSE(session.HaveCredentials());
    EXPECT_EQ(session.State(), AUTH_LOGIN_REQ);
    EXPECT_EQ(session.PeerAddress(), "127.0.0.1");
}

TEST_F(LookupTest, ANewLoginReplacesTheOneWaitingForItsLookup) {
    TestRouter central("10.0.0.9", clientPort);
    session.InitiateLogin("bob", "4444");
    session.InitiateLogin("carol", "5555");
    // Both logins start a lookup, but a single answer yields a single login init.
    EXPECT_EQ(fake.lookups.size(), 2u);
    ASSERT_TRUE(fake.AnswerLookup({true, 0x0A000009, 0}));
    EXPECT_EQ(ClientSent(central).type, LOGIN_INIT);
    ExpectNothingSent(central);

    // The credentials sent later are the last ones typed.
    TrustRouter(central);
    RouterSends(central, central.LoginRequest());
    const Bytes centralChallenge = ClientSent(central).Attribute(TAG_CHALLENGE);
    // No login dialog is scripted here, so the credentials opened below can only be those handed
    // to InitiateLogin.
    RouterSends(central, central.ChallengeAnswer(CHECK_REQ, centralChallenge, sessionTag,
                                                 TestRouter::Answer::Signed));
    OpenedCredentials opened = central.OpenCredentials(ClientSent(central));
    EXPECT_EQ(opened.userName, "carol");
    EXPECT_EQ(opened.passcode, "5555");
}

} // namespace
