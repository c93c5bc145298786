// While a question or dialog of the session is up, what arrives meanwhile: it never opens a
// second one, and the answer the user gives is the answer to what the user was shown.
#include "session_fixture.h"

#include <memory>

namespace {

using Answer = TestRouter::Answer;

class QuestionUpTest : public SessionTest {
protected:
    // A session with the router that ended: it stays the session's peer, and the router list
    // knows it under its first key.
    void EndedSession() {
        Authenticate();
        RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 7).Build());
        ASSERT_EQ(session.State(), AUTH_IDLE);
        fake.boxes.clear(); // the error indication's
    }
    // A login request of the router under a key of another router: a changed identity.
    Bytes RequestWithKeyOf(const TestRouter& keyHolder) const {
        return DatagramBuilder(LOGIN_REQ)
            .Add(TAG_ROUTER_KEY, keyHolder.Key().Modulus())
            .Text(TAG_ROUTER_NAME, "R1")
            .Text(TAG_SERIAL, "SN-1")
            .Build();
    }
    // The busy refusal the router got: a disconnect request with code 11.
    void ExpectRefusedAsBusy(const TestRouter& at) {
        ClientMessage refusal = ClientSent(at);
        EXPECT_EQ(refusal.type, DISCONNECT_REQ);
        EXPECT_EQ(refusal.Tags(), (std::vector<uint8_t>{TAG_CHALLENGE, TAG_CODE}));
        EXPECT_EQ(refusal.Attribute(TAG_CODE), Bytes{11});
    }
};

// Each datagram that would open a question under the one up tries to: the recursion would go on
// as long as the router sends.
TEST_F(QuestionUpTest, LoginRequestsWithNewKeysOpenNoQuestionInsideTheTrustQuestion) {
    EndedSession();
    std::vector<std::unique_ptr<TestRouter>> keys;
    for (int i = 0; i < 4; ++i) {
        keys.push_back(std::make_unique<TestRouter>());
    }
    int depth = 0;
    int deepest = 0;
    for (size_t next = 1; next <= keys.size(); ++next) {
        fake.boxScripts.push_back([&, next](const ShownBox&) {
            deepest = std::max(deepest, ++depth);
            if (next < keys.size()) {
                RouterSends(RequestWithKeyOf(*keys[next]));
                ExpectRefusedAsBusy(router);
            }
            --depth;
            return IDNO;
        });
    }
    RouterSends(RequestWithKeyOf(*keys[0]));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(session.State(), AUTH_IDLE);
}

TEST_F(QuestionUpTest, AccessDeniedOverAndOverOpensNoBoxInsideTheBox) {
    PassDeviceAuthentication();
    int depth = 0;
    int deepest = 0;
    fake.boxScripts.push_back([&](const ShownBox&) {
        deepest = std::max(deepest, ++depth);
        size_t before = fake.log.size();
        RouterSends(Answer(AUTH_CON, 1));
        RouterSends(Answer(NEWPIN_CON, 0));
        // Neither is taken: the session waits for the user as it did.
        EXPECT_EQ(fake.LogSince(before).size(), 4u);
        EXPECT_EQ(fake.LogSince(before).at(0),
                  (LogLine{"Error: A dialog of the session is open", STYLE_RED}));
        EXPECT_EQ(session.State(), AUTH_TRY_AGAIN);
        --depth;
        return IDOK;
    });
    fake.loginScripts.push_back(PressOk("alice", "2222"));
    RouterSends(Answer(AUTH_CON, 1));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.loginRuns.size(), 2u); // the first prompt and the one after the box
    EXPECT_EQ(router.OpenCredentials(ClientSent()).passcode, "2222");
    ExpectNothingSent();
}

TEST_F(QuestionUpTest, TheKeyTrustedIsTheKeyTheUserWasAskedAbout) {
    EndedSession();
    TestRouter shown;
    TestRouter meanwhile;
    fake.boxScripts.push_back([&](const ShownBox&) {
        RouterSends(RequestWithKeyOf(meanwhile));
        ExpectRefusedAsBusy(router);
        return IDYES;
    });
    RouterSends(RequestWithKeyOf(shown));
    EXPECT_EQ(fake.boxes.size(), 1u);
    ASSERT_EQ(settings.m_routerList.Records().size(), 1u);
    EXPECT_EQ(settings.m_routerList.Records().front().m_strPublicKey, shown.Key().ModulusHex());

    // The router proves itself with the key shown, and the credentials are sealed with it.
    const Bytes newChallenge = ClientSent().Attribute(TAG_CHALLENGE);
    fake.loginScripts.push_back(PressOk("alice", "4321"));
    RouterSends(shown.ChallengeAnswer(CHECK_REQ, newChallenge, sessionTag, Answer::Signed));
    EXPECT_EQ(shown.OpenCredentials(ClientSent()).passcode, "4321");
}

TEST_F(QuestionUpTest, ARefusedRequestLeavesTheRouterKeyAlone) {
    Authenticate();
    TestRouter other;
    // Answered as busy under the login dialog, then refused by the user: neither key counts.
    fake.loginScripts.push_back([&](CLoginDlg& dialog) {
        RouterSends(RequestWithKeyOf(other));
        ExpectRefusedAsBusy(router);
        return dialog.OnCancel();
    });
    session.OnLoginCommand();
    fake.AnswerBox(IDNO);
    RouterSends(RequestWithKeyOf(other));
    ASSERT_EQ(fake.boxes.size(), 1u);
    ASSERT_EQ(session.State(), AUTH_IDLE);

    // What the router signs still opens with the key of the session it last had.
    RouterSends(router.ChallengeAnswer(DISCONNECT_CON, challenge, sessionTag, Answer::Signed));
    EXPECT_EQ(fake.log.back(), (LogLine{"- Disconnect Confirmation -", STYLE_BLUE}));
}

TEST_F(QuestionUpTest, TheBusyRefusalGoesToTheRouterThatAsked) {
    EndedSession();
    TestRouter second("127.0.0.3");
    fake.loginScripts.push_back([&](CLoginDlg& dialog) {
        RouterSends(second, second.LoginRequest("R2"));
        return dialog.OnCancel();
    });
    size_t before = fake.log.size();
    session.OnLoginCommand();

    ExpectRefusedAsBusy(second);
    ExpectNothingSent(router);
    EXPECT_EQ(fake.LogSince(before)[0].text,
              "\nLogin request from 127.0.0.3, Port " + std::to_string(second.Port()) +
                  "\nRouter\t\t: R2\nSerial#\t\t: SN-1\nInfo\t\t: Test router\nPubKey\t\t: " +
                  second.Key().ModulusHex().substr(0, 15) +
                  "...\n- Return KOV_DISCONNECT_REQ because dialog is open -\n");
    // Nothing of the session changed.
    EXPECT_EQ(session.State(), AUTH_IDLE);
    EXPECT_EQ(session.PeerAddress(), "127.0.0.1");
    EXPECT_EQ(session.PeerPort(), router.Port());
    EXPECT_TRUE(fake.timers.empty());
}

TEST_F(QuestionUpTest, ARouterRefusedBeforeAnySessionDoesNotBecomeThePeer) {
    TestRouter stranger("127.0.0.3");
    fake.loginScripts.push_back([&](CLoginDlg& dialog) {
        RouterSends(stranger, stranger.LoginRequest());
        ExpectRefusedAsBusy(stranger);
        // Its error indication is a stranger's: the user's dialog stays up.
        RouterSends(stranger, DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 6).Build());
        EXPECT_EQ(dialog.m_bActive, 1);
        return dialog.OnCancel();
    });
    EXPECT_EQ(session.OnLoginCommand(), IDCANCEL);
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(session.PeerAddress(), "");
    EXPECT_EQ(session.PeerPort(), 0u);

    // The user's later disconnect has nobody to go to.
    session.Disconnect(DISCONNECT_BUTTON);
    EXPECT_TRUE(transport.sent.empty());
}

TEST_F(QuestionUpTest, TheRoutersConfirmationOfABusyRefusalChangesNothing) {
    Authenticate();
    Bytes refusalChallenge;
    fake.loginScripts.push_back([&](CLoginDlg& dialog) {
        RouterSends(router.LoginRequest());
        refusalChallenge = ClientSent().Attribute(TAG_CHALLENGE);
        RouterSends(
            router.ChallengeAnswer(DISCONNECT_CON, refusalChallenge, sessionTag, Answer::Signed));
        return dialog.OnCancel();
    });
    session.OnLoginCommand();
    EXPECT_EQ(fake.log.back(), (LogLine{"- Disconnect Confirmation -", STYLE_BLUE}));
    EXPECT_EQ(session.State(), AUTH_DONE);
    EXPECT_TRUE(session.Authenticated());
    EXPECT_EQ(fake.trayIcons.back(), IDI_AUTHENTICATED);
}

// What the session's box lets in may change the state under it: the box still is the only one.
TEST_F(QuestionUpTest, ASessionBoxOpensNoSecondOneWhateverChangesUnderIt) {
    Authenticate();
    int depth = 0;
    int deepest = 0;
    fake.boxScripts.push_back([&](const ShownBox&) {
        deepest = std::max(deepest, ++depth);
        // A check request out of turn ends the session under the box...
        RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed));
        EXPECT_EQ(session.State(), AUTH_IDLE);
        // ...and the next error indication finds the box up all the same.
        RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 7).Build());
        --depth;
        return IDOK;
    });
    fake.boxScripts.push_back([&](const ShownBox&) {
        deepest = std::max(deepest, ++depth);
        --depth;
        return IDOK;
    });
    RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 6).Build());
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(session.State(), AUTH_IDLE);
}

TEST_F(QuestionUpTest, TheLoginCommandOpensNoSecondDialog) {
    // Under its own dialog it brings that one forward.
    fake.loginScripts.push_back([&](CLoginDlg& dialog) {
        EXPECT_EQ(session.OnLoginCommand(), IDCANCEL);
        return dialog.OnCancel();
    });
    session.OnLoginCommand();
    EXPECT_EQ(fake.loginRuns.size(), 1u);
    EXPECT_EQ(fake.loginForwarded, 1);

    // Under the trust question the user answers that first.
    fake.boxScripts.push_back([&](const ShownBox&) {
        EXPECT_EQ(session.OnLoginCommand(), IDCANCEL);
        return IDNO;
    });
    RouterSends(router.LoginRequest());
    EXPECT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.loginRuns.size(), 1u);
}

// The user opened the login window while the router's login ran; the router's check request
// comes while it is up.
TEST_F(QuestionUpTest, TheLoginCommandStartsNoLoginWhileARoutersLoginRuns) {
    settings.m_strCentralSite = "127.0.0.1";
    TestRouter central("127.0.0.1", clientPort);
    AcceptLoginRequest();
    fake.loginScripts.push_back([&](CLoginDlg& dialog) {
        EXPECT_EQ(dialog.m_nSessionState, AUTH_LOGIN_REQ);
        size_t before = fake.log.size();
        RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed));
        // It waits for the user's dialog to close: nothing changed meanwhile.
        EXPECT_EQ(fake.LogSince(before).at(0),
                  (LogLine{"Error: A dialog of the session is open", STYLE_RED}));
        EXPECT_EQ(session.State(), AUTH_LOGIN_REQ);
        // "Press OK": the name field and the passcode are off, so the passcode is empty.
        return dialog.OnOK("alice", "").endResult;
    });
    EXPECT_EQ(session.OnLoginCommand(), IDOK);
    ExpectNothingSent(central);
    EXPECT_FALSE(session.HaveCredentials());
    EXPECT_EQ(session.State(), AUTH_LOGIN_REQ);
    EXPECT_TRUE(TimerArmed(TIMER_WAIT_ANSWER)); // the wait for the router's check request

    // The router asks again (its own repetition, or after the client's): the user is prompted.
    fake.loginScripts.push_back(PressOk("alice", "9876"));
    RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed));
    EXPECT_EQ(router.OpenCredentials(ClientSent()).passcode, "9876");
}

TEST_F(QuestionUpTest, ALoginInitKeepsNoEmptyCredentials) {
    settings.m_strCentralSite = "127.0.0.1";
    TestRouter central("127.0.0.1", clientPort);
    fake.loginScripts.push_back(PressOk("bob", ""));
    session.OnLoginCommand();
    EXPECT_EQ(ClientSent(central).type, LOGIN_INIT);
    EXPECT_FALSE(session.HaveCredentials());

    // The router's check request then asks the user.
    TrustRouter(central);
    RouterSends(central, central.LoginRequest());
    const Bytes centralChallenge = ClientSent(central).Attribute(TAG_CHALLENGE);
    fake.loginScripts.push_back(PressOk("bob", "5555"));
    RouterSends(central,
                central.ChallengeAnswer(CHECK_REQ, centralChallenge, sessionTag, Answer::Signed));
    EXPECT_EQ(central.OpenCredentials(ClientSent(central)).passcode, "5555");
}

TEST_F(QuestionUpTest, ATrustAnswerAfterTheSessionChangedIsDropped) {
    EndedSession();
    TestRouter shown;
    fake.boxScripts.push_back([&](const ShownBox&) {
        // The router ends the session under the question; its box closes first.
        RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 7).Build());
        return IDYES;
    });
    RouterSends(RequestWithKeyOf(shown));
    EXPECT_EQ(fake.boxes.size(), 2u);
    ExpectNothingSent();
    EXPECT_EQ(session.State(), AUTH_IDLE);
    EXPECT_EQ(fake.log.back(),
              (LogLine{"- Login request dropped: the session changed while the question was up -",
                       STYLE_BLUE}));
    EXPECT_NE(settings.m_routerList.Records().front().m_strPublicKey, shown.Key().ModulusHex());
}

TEST_F(QuestionUpTest, AnAnswerAfterTheSessionChangedIsDropped) {
    AcceptLoginRequest();
    fake.loginScripts.push_back([&](CLoginDlg& dialog) {
        // The router's check request comes once more: the session ends under the prompt.
        RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed));
        EXPECT_EQ(session.State(), AUTH_IDLE);
        return dialog.OnOK("alice", "1234").endResult;
    });
    RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed));
    ExpectNothingSent();
    EXPECT_EQ(session.State(), AUTH_IDLE);
    EXPECT_EQ(
        fake.log.back(),
        (LogLine{"- Answer dropped: the session changed while the dialog was up -", STYLE_BLUE}));
}

} // namespace
