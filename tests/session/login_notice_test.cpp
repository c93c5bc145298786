// Which changes of the login state the desktop is told of: the ones no box in front of the user
// tells already.
#include "session_fixture.h"

namespace {

using Answer = TestRouter::Answer;

const LoginNotice AUTHENTICATED{LOGIN_AUTHENTICATED, "KOV Login - Authenticated -",
                                "You are logged in at router \"R1\"."};
const LoginNotice REFUSED{LOGIN_REFUSED, "Login failed",
                          "The login at router \"R1\" did not succeed. The monitor window tells "
                          "why."};
const LoginNotice SESSION_ENDED{LOGIN_SESSION_ENDED, "KOV Login - Not authenticated -",
                                "The session with router \"R1\" has ended."};

class LoginNoticeTest : public SessionTest {
protected:
    Bytes ErrorIndication(int code) const {
        return DatagramBuilder(ERROR_IND).Byte(TAG_CODE, code).Build();
    }
    // Runs out the wait of the message last sent (a poll's answer, as if it had been sent
    // once already): the router is reported silent.
    void RouterFallsSilent() {
        RouterSends(DatagramBuilder(POLL_REQ).Build());
        ClientSent();
        session.SendCurrentMessage(WAIT_REPEAT);
        ClientSent();
        Tick(6);
    }
};

TEST_F(LoginNoticeTest, AnAcceptedLoginIsToldWithTheRoutersName) {
    PassDeviceAuthentication();
    EXPECT_TRUE(fake.notices.empty());
    RouterSends(Answer(AUTH_CON, 0));
    EXPECT_EQ(fake.notices, std::vector<LoginNotice>{AUTHENTICATED});
}

TEST_F(LoginNoticeTest, RefusalsWithABoxOfTheirOwnAreToldByTheBoxOnly) {
    PassDeviceAuthentication();
    fake.loginScripts.push_back(PressOk("alice", "1"));
    RouterSends(Answer(AUTH_CON, 1));
    ClientSent();
    fake.loginScripts.push_back(PressOk("alice", "2"));
    RouterSends(Answer(NEWPIN_CON, 1));
    ClientSent();
    ASSERT_EQ(fake.boxes.size(), 2u);
    EXPECT_EQ(fake.boxes[0].text, "Access denied - Try again.");
    EXPECT_EQ(fake.boxes[1].text, "PIN not accepted. Try the Login again.");
    EXPECT_TRUE(fake.notices.empty());
}

// Each of these ends a login the client had answered, silently towards the router and without a
// box: only the log would tell the user, who may be waiting for a login started with Login.
TEST_F(LoginNoticeTest, ALoginEndedWithoutABoxIsToldAsFailed) {
    struct Case {
        const char* what;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"the router fails its proof",
         [this] {
             AcceptLoginRequest();
             RouterSends(
                 router.ChallengeAnswer(CHECK_REQ, Bytes(8, 0x55), sessionTag, Answer::Signed));
         }},
        {"an answer code nobody knows",
         [this] {
             PassDeviceAuthentication();
             RouterSends(Answer(AUTH_CON, 9));
         }},
        {"a new PIN confirmation code nobody knows",
         [this] {
             PassDeviceAuthentication();
             RouterSends(Answer(NEWPIN_CON, 9));
         }},
        {"an answer before the router proved itself",
         [this] {
             AcceptLoginRequest();
             RouterSends(Answer(AUTH_CON, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.notices.clear();
        c.end();
        EXPECT_EQ(session.State(), AUTH_IDLE);
        EXPECT_EQ(fake.notices, std::vector<LoginNotice>{REFUSED});
        EXPECT_TRUE(fake.boxes.empty());
    }
}

TEST_F(LoginNoticeTest, EndsTheUserChoseOrThatEndNoLoginAreNotTold) {
    // The user does not trust the router.
    fake.AnswerBox(IDNO);
    RouterSends(router.LoginRequest());
    EXPECT_EQ(session.State(), AUTH_IDLE);
    // The user gives up at the login dialog; the router confirms the disconnect.
    AcceptLoginRequest();
    fake.loginScripts.push_back(PressCancel());
    RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed));
    ClientMessage request = ClientSent();
    ASSERT_EQ(request.type, DISCONNECT_REQ);
    RouterSends(router.ChallengeAnswer(DISCONNECT_CON, request.Attribute(TAG_CHALLENGE), sessionTag,
                                       Answer::Signed));
    EXPECT_EQ(session.State(), AUTH_IDLE);
    // A check request out of place, with no login going on.
    RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed));
    EXPECT_EQ(fake.log.back(),
              (LogLine{"\nCheck request\t: : Error - Goto idle state -", STYLE_BLUE}));
    EXPECT_TRUE(fake.notices.empty());
}

TEST_F(LoginNoticeTest, AConfirmedDisconnectEndsTheSessionWithANotice) {
    Authenticate();
    fake.notices.clear();
    session.Disconnect(DISCONNECT_BUTTON);
    ClientMessage request = ClientSent();
    RouterSends(router.ChallengeAnswer(DISCONNECT_CON, request.Attribute(TAG_CHALLENGE), sessionTag,
                                       Answer::Sealed, sessionKey));
    EXPECT_EQ(fake.notices, std::vector<LoginNotice>{SESSION_ENDED});

    // A login request while the confirmation is awaited is taken for it.
    Authenticate();
    fake.notices.clear();
    session.Disconnect(DISCONNECT_BUTTON);
    ClientSent();
    RouterSends(router.LoginRequest());
    EXPECT_FALSE(session.Authenticated());
    EXPECT_EQ(fake.notices, std::vector<LoginNotice>{SESSION_ENDED});
}

TEST_F(LoginNoticeTest, QuittingEndsTheSessionWithoutANotice) {
    Authenticate();
    fake.notices.clear();
    fake.AnswerBox(IDYES);
    frame.OnClose();
    ClientMessage request = ClientSent();
    RouterSends(router.ChallengeAnswer(DISCONNECT_CON, request.Attribute(TAG_CHALLENGE), sessionTag,
                                       Answer::Sealed, sessionKey));
    EXPECT_FALSE(session.Authenticated());
    EXPECT_EQ(fake.closesPosted, 1);
    EXPECT_TRUE(fake.notices.empty());
}

TEST_F(LoginNoticeTest, TheCentralSitesEndsAndASilentRouterAreToldByTheirBoxes) {
    Authenticate();
    fake.notices.clear();
    for (int code : {6, 7, 3}) {
        RouterSends(ErrorIndication(code));
    }
    Authenticate();
    fake.notices.clear();
    RouterFallsSilent();
    EXPECT_EQ(fake.boxes.size(), 4u);
    EXPECT_TRUE(fake.notices.empty());
}

// While one box of the session is up no other can come: what it would have said comes as a
// notice, unless the box up says the same.
TEST_F(LoginNoticeTest, WhatABoxUpKeepsOffTheScreenIsToldByANotice) {
    struct Case {
        int firstCode; // the box that is up
        std::function<void()> meanwhile;
        std::vector<LoginNotice> told;
    };
    const Case cases[] = {
        {7,
         [this] { RouterSends(ErrorIndication(6)); },
         {{LOGIN_EXPIRED, "Central site time out", "Authentication expired!"}}},
        {6,
         [this] { RouterSends(ErrorIndication(7)); },
         {{LOGIN_TIMED_OUT, "Central site time out", "Authentication procedure timed out"}}},
        {6,
         [this] { RouterSends(ErrorIndication(12)); },
         {{LOGIN_CENTRAL_SITE_ERROR, "Central site time out",
           "- Error Indication received - Unexpected Error type received"}}},
        {6,
         [this] { RouterFallsSilent(); },
         {{LOGIN_ROUTER_SILENT, "Login failed", "Router \"R1\" not responding."}}},
        {6, [this] { RouterSends(ErrorIndication(6)); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstCode);
        Authenticate();
        fake.notices.clear();
        fake.boxes.clear();
        fake.boxScripts.push_back([&](const ShownBox&) {
            c.meanwhile();
            return IDOK;
        });
        RouterSends(ErrorIndication(c.firstCode));
        EXPECT_EQ(fake.boxes.size(), 1u);
        EXPECT_EQ(fake.notices, c.told);
    }
}

} // namespace
