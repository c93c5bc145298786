// The router's check request: device authentication and the sealed credentials.
#include "session_fixture.h"

namespace {

using CheckRequestTest = SessionTest;
using Answer = TestRouter::Answer;

class CheckRequestForms : public SessionTest, public testing::WithParamInterface<Answer> {};

// The three forms of the router's answer must be interchangeable: whichever proves that the router
// knows the challenge, the prompt, the request and the resulting state are the same.
TEST_P(CheckRequestForms, TheAnswerPassesAndTheCredentialsGoOutSealed) {
    AcceptLoginRequest();
    fake.loginScripts.push_back(PressOk("alice", "1234567890"));
    size_t before = fake.log.size();
    RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, GetParam()));

    ClientMessage request = ClientSent();
    EXPECT_EQ(request.type, AUTH_REQ);
    EXPECT_EQ(request.Tags(), (std::vector<uint8_t>{TAG_USER_NAME, TAG_SEALED_CREDENTIALS}));
    // The sum is 77 bytes: 4 of header, 2 of tag and length before the 5 of "alice", and 2 more
    // before the sealed block of 64.
    EXPECT_EQ(request.bytes.size(), 4u + 2 + 5 + 2 + 64);
    OpenedCredentials opened = router.OpenCredentials(request);
    EXPECT_EQ(opened.userName, "alice");
    EXPECT_EQ(opened.passcode, "1234567890");
    // DES works in blocks of 8 bytes, so the 10 characters of the passcode take two blocks, 16
    // bytes.
    EXPECT_EQ(opened.encipheredPasscode.size(), 16u);
    EXPECT_EQ(opened.sessionTag, sessionTag);
    EXPECT_NE(opened.sessionKey, Bytes(8, 0));

    EXPECT_EQ(fake.LogSince(before).at(0),
              (LogLine{"\nCheck request\t: Device authentication passed ...", STYLE_BLUE}));
    ASSERT_EQ(fake.loginRuns.size(), 1u);
    EXPECT_EQ(fake.loginRuns[0].sessionState, AUTH_DEVICE_OK);
    EXPECT_EQ(fake.loginRuns[0].peerName, "R1");
    EXPECT_EQ(fake.loginRuns[0].peerAddress, "127.0.0.1");
    EXPECT_EQ(session.State(), AUTH_DEVICE_OK);
    EXPECT_TRUE(TimerArmed(TIMER_WAIT_ANSWER));
    // The sealed key is the session's: the router's digests are checked with it.
    RouterSends(DatagramBuilder(POLL_REQ).BuildDigested(opened.sessionKey));
    EXPECT_EQ(ClientSent().type, POLL_ACK);
}

INSTANTIATE_TEST_SUITE_P(SignedSealedClear, CheckRequestForms,
                         testing::Values(Answer::Signed, Answer::Sealed, Answer::Clear));

TEST_F(CheckRequestTest, AWrongAnswerEndsTheSessionSilently) {
    TestRouter impostor("127.0.0.3");
    // A challenge the client did not issue. An answer built on it is well formed but proves
    // nothing about the present login.
    Bytes otherChallenge(8, 0x42);
    // Functions and not finished messages, because the third one reads `challenge`, which must be
    // the value of the login request accepted in its own round.
    const std::function<Bytes()> answers[] = {
        [&] {
            return router.ChallengeAnswer(CHECK_REQ, otherChallenge, sessionTag, Answer::Signed);
        },
        [&] {
            return router.ChallengeAnswer(CHECK_REQ, otherChallenge, sessionTag, Answer::Clear);
        },
        // Signed by a key other than the one the router announced: it does not open.
        [&] { return impostor.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed); },
    };
    for (const auto& answer : answers) {
        AcceptLoginRequest();
        size_t before = fake.log.size();
        RouterSends(answer());
        EXPECT_EQ(
            fake.LogSince(before),
            (std::vector<LogLine>{{"Error: Device Authentification failed", STYLE_RED},
                                  {"\nCheck request\t: : Error - Goto idle state -", STYLE_BLUE}}));
        ExpectNothingSent();
        EXPECT_EQ(session.State(), AUTH_IDLE);
    }
    // Checked after all three rounds: a router that fails the check never gets as far as a prompt,
    // so the user can't type a passcode for it.
    EXPECT_TRUE(fake.loginRuns.empty());
    EXPECT_TRUE(fake.trayIcons.empty());
}

// The dialogue's state and the login are separate things. A check request that nobody waits for
// resets the state to AUTH_IDLE, but Authenticated() stays true and the tray icon is not touched.
TEST_F(CheckRequestTest, ACheckRequestOutOfTurnEndsTheSessionButNotTheLogin) {
    Authenticate();
    size_t iconChanges = fake.trayIcons.size();
    size_t before = fake.log.size();
    RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed));
    EXPECT_EQ(
        fake.LogSince(before),
        (std::vector<LogLine>{{"Error: Unexpected Message", STYLE_RED},
                              {"\nCheck request\t: : Error - Goto idle state -", STYLE_BLUE}}));
    ExpectNothingSent();
    EXPECT_EQ(session.State(), AUTH_IDLE);
    EXPECT_TRUE(session.Authenticated());
    EXPECT_EQ(fake.trayIcons.size(), iconChanges);
}

class GivingUp : public SessionTest,
                 public testing::WithParamInterface<FakePlatform::LoginScript> {};

TEST_P(GivingUp, AtThePromptSendsADisconnectRequest) {
    AcceptLoginRequest();
    fake.loginScripts.push_back(GetParam());
    RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed));
    ClientMessage request = ClientSent();
    EXPECT_EQ(request.type, DISCONNECT_REQ);
    EXPECT_EQ(request.Attribute(TAG_CODE), Bytes{0});
    // The disconnect request carries a challenge of its own. Reusing the one from the login would
    // let the answer to the check request pass as a confirmation.
    EXPECT_NE(request.Attribute(TAG_CHALLENGE), challenge);
    EXPECT_EQ(session.State(), AUTH_DISCONNECT_WAIT);
    EXPECT_TRUE(TimerArmed(TIMER_WAIT_ANSWER));
    // The request's challenge is the one its confirmation must return.
    RouterSends(router.ChallengeAnswer(DISCONNECT_CON, request.Attribute(TAG_CHALLENGE), sessionTag,
                                       Answer::Signed));
    EXPECT_EQ(fake.log.back(), (LogLine{"- Disconnect Confirmation -", STYLE_BLUE}));
}

// Three ways out of the dialog that must look alike to the router: Cancel, the Disconnect button,
// and an abort message while no field has been filled.
INSTANTIATE_TEST_SUITE_P(CancelDisconnectOrClosedEmpty, GivingUp,
                         testing::Values(PressCancel(), PressDisconnect(), [](CLoginDlg& dialog) {
                             return *dialog.OnLoginMessage(
                                 WM_LOGIN_ABORT); // closed from outside, fields empty
                         }));

// The check request arrives while the Login command's dialog is open. A second dialog must not be
// opened on top of it, so the run count stays at 1 and the request is left unanswered.
TEST_F(CheckRequestTest, APromptWhileTheLoginDialogIsUpWaitsForTheRouterToAskAgain) {
    AcceptLoginRequest();
    fake.loginScripts.push_back([&](CLoginDlg& dialog) {
        RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed));
        return dialog.OnCancel();
    });
    session.OnLoginCommand();
    EXPECT_EQ(fake.loginRuns.size(), 1u);
    ExpectNothingSent();
    // Cancel gives the router's login up, as it always did.
    EXPECT_EQ(session.State(), AUTH_IDLE);
}

// A router whose key cannot seal anything (a modulus of zeros, trusted all the same): the login
// ends, and the user is told.
TEST_F(CheckRequestTest, CredentialsTheKeyCannotSealEndTheLoginWithABox) {
    // The 128 hex digits are the same 64 zero bytes the login request announces, and name and
    // serial match too, so the router counts as trusted and the login reaches the sealing.
    settings.m_routerList.Append({"R0", "R0", "SN-0", router.Address(), std::string(128, '0')});
    RouterSends(DatagramBuilder(LOGIN_REQ)
                    .Add(TAG_ROUTER_KEY, Bytes(64, 0))
                    .Text(TAG_ROUTER_NAME, "R0")
                    .Text(TAG_SERIAL, "SN-0")
                    .Build());
    // This login request is built by hand instead of through AcceptLoginRequest, so its challenge
    // has to be read from the client's reply.
    const Bytes zeroKeyChallenge = ClientSent().Attribute(TAG_CHALLENGE);
    fake.loginScripts.push_back(PressOk("alice", "1234"));
    size_t before = fake.log.size();
    // The clear form leaves the zero key out of the device authentication, so the first step to
    // fail is the sealing of the credentials.
    RouterSends(router.ChallengeAnswer(CHECK_REQ, zeroKeyChallenge, sessionTag, Answer::Clear));
    ExpectNothingSent();
    EXPECT_EQ(fake.LogSince(before).back(),
              (LogLine{"Error: Credentials can't be sealed with the router's key - Message not "
                       "sent -",
                       STYLE_RED}));
    EXPECT_EQ(fake.boxes, (std::vector<ShownBox>{{"The login at router \"R0\" has ended: the "
                                                  "router's key can't seal the credentials.",
                                                  "Login failed", MB_ICONHAND | MB_SYSTEMMODAL}}));
    EXPECT_EQ(session.State(), AUTH_IDLE);
    EXPECT_FALSE(TimerArmed(TIMER_WAIT_ANSWER));
}

// A passcode reaching the engine past the login dialog's own limit.
class PasscodeLength : public SessionTest,
                       public testing::WithParamInterface<std::pair<size_t, const char*>> {};

TEST_P(PasscodeLength, OnlyAPasscodeTheSealHoldsGoesOut) {
    const auto [length, error] = GetParam();
    const std::string passcode(length, '7');
    AcceptLoginRequest();
    fake.loginScripts.push_back([&](CLoginDlg& dialog) {
        // Fills the fields and returns IDOK without going through OnOK, which would refuse 25
        // characters. That way the session's own length check is what gets tested.
        dialog.m_strUserName = "alice";
        dialog.m_strPasscode = passcode;
        dialog.m_bActive = 0;
        return IDOK;
    });
    size_t before = fake.log.size();
    RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed));
    if (*error == '\0') {
        EXPECT_EQ(router.OpenCredentials(ClientSent()).passcode, passcode);
        return;
    }
    ExpectNothingSent();
    EXPECT_EQ(fake.LogSince(before).back(), (LogLine{error, STYLE_RED}));
    EXPECT_FALSE(TimerArmed(TIMER_WAIT_ANSWER));
}

// 24 is the longest passcode that goes out, and the router must get all of it back. 25 fails the
// limit of the seal; 33 is stopped with a different message, shared with the user name.
INSTANTIATE_TEST_SUITE_P(
    SealAndRecordLimits, PasscodeLength,
    testing::Values(
        std::make_pair(size_t{24}, ""),
        std::make_pair(size_t{25},
                       "Error: Passcode longer than 24 characters - Message not sent -"),
        std::make_pair(size_t{33}, "Error: User name or passcode too long - Message "
                                   "not sent -")));

} // namespace
