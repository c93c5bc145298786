// Keeping a session alive and ending it: session check, poll, disconnect and error indication.
#include "session_fixture.h"

namespace {

using DisconnectTest = SessionTest;
using Answer = TestRouter::Answer;

// The tag a session proof carries: the router deciphers both halves and unmasks the second.
Bytes TagOfProof(const ClientMessage& proof, const Bytes& sessionKey) {
    // DES in ECB mode works on separate 8-byte blocks, so the two attributes can be joined and
    // opened in one call. With r the random first half, the second half opens to r xor tag, and
    // xoring it with r gives the tag.
    Bytes both = proof.Attribute(TAG_CHALLENGE);
    const Bytes& second = proof.Attribute(TAG_SESSION_TAG);
    both.insert(both.end(), second.begin(), second.end());
    const Bytes opened = DesEcb(sessionKey, both, false);
    return Xor(Bytes(opened.begin() + 8, opened.end()), Bytes(opened.begin(), opened.begin() + 8));
}

TEST_F(DisconnectTest, ASessionCheckIsAnsweredWithAProofUnderTheSessionKey) {
    Authenticate();
    const Bytes newTag{9, 8, 7, 6, 5, 4, 3, 2};
    size_t before = fake.log.size();
    RouterSends(DatagramBuilder(SESSION_CHECK).Add(TAG_SESSION_TAG, newTag).Build());

    ClientMessage proof = ClientSent();
    EXPECT_EQ(proof.type, SESSION_PROOF);
    EXPECT_EQ(proof.Tags(), (std::vector<uint8_t>{TAG_CHALLENGE, TAG_SESSION_TAG}));
    // 4 header bytes, the length of the bare poll answer below, and two attributes with 8 value
    // bytes and 2 further bytes each: 4 + 2 * 10 = 24.
    EXPECT_EQ(proof.bytes.size(), 24u);
    EXPECT_EQ(TagOfProof(proof, sessionKey), newTag);
    EXPECT_EQ(fake.LogSince(before).size(), 0u);
    EXPECT_TRUE(fake.timers.empty());

    // The new tag is the session's from now on: the next proof carries it.
    RouterSends(DatagramBuilder(SESSION_CHECK).Build());
    // This check has no tag attribute, so the tag in the proof can only come from what the session
    // kept of the first check.
    EXPECT_EQ(TagOfProof(ClientSent(), sessionKey), newTag);
    // The proof's random bytes are not the session's challenge: a confirmation must still
    // return the one the session last sent.
    RouterSends(
        router.ChallengeAnswer(DISCONNECT_CON, challenge, newTag, Answer::Sealed, sessionKey));
    EXPECT_EQ(fake.log.back(), (LogLine{"- Disconnect Confirmation -", STYLE_BLUE}));
}

TEST_F(DisconnectTest, ASessionCheckOutsideTheSessionIsDroppedQuietly) {
    PassDeviceAuthentication();
    size_t before = fake.log.size();
    // The router has passed its own check but has not accepted the login yet, so the request is
    // dropped, and neither the state nor the log may show it.
    RouterSends(DatagramBuilder(SESSION_CHECK).Add(TAG_SESSION_TAG, sessionTag).Build());
    ExpectNothingSent();
    EXPECT_EQ(fake.LogSince(before).size(), 0u);
    EXPECT_EQ(session.State(), AUTH_DEVICE_OK);
}

TEST_F(DisconnectTest, APollIsAnsweredInASessionAndIgnoredInIdle) {
    PassDeviceAuthentication();
    ASSERT_TRUE(TimerArmed(TIMER_WAIT_ANSWER));
    RouterSends(DatagramBuilder(POLL_REQ).Build());
    ClientMessage ack = ClientSent();
    EXPECT_EQ(Bytes(ack.bytes.begin(), ack.bytes.begin() + 3), (Bytes{POLL_ACK, 1, 1}));
    EXPECT_EQ(ack.bytes.size(), 4u);
    // From now on the client waits for the router without a time-out.
    EXPECT_TRUE(fake.timers.empty());

    // Code 9 is not a known answer, so it ends the login and takes the client back to idle, where
    // a poll gets one log line and no reply.
    RouterSends(Answer(AUTH_CON, 9)); // back to idle
    size_t before = fake.log.size();
    RouterSends(DatagramBuilder(POLL_REQ).Build());
    EXPECT_EQ(fake.LogSince(before), (std::vector<LogLine>{{"- Ignored -", STYLE_BLUE}}));
    ExpectNothingSent();
}

TEST_F(DisconnectTest, TheDisconnectButtonEndsTheSessionOnConfirmation) {
    Authenticate();
    fake.loginScripts.push_back(PressDisconnect());
    size_t before = fake.log.size();
    session.OnLoginCommand();
    ClientMessage request = ClientSent();
    EXPECT_EQ(request.type, DISCONNECT_REQ);
    EXPECT_EQ(request.Attribute(TAG_CODE), Bytes{0});
    EXPECT_EQ(fake.LogSince(before).back(), (LogLine{"\nExecute manual disconnect", STYLE_BLUE}));
    EXPECT_EQ(session.State(), AUTH_DISCONNECT_WAIT);
    EXPECT_TRUE(TimerArmed(TIMER_WAIT_ANSWER));

    before = fake.log.size();
    // The confirmation returns the challenge taken from the request, not the fixture's own,
    // because Disconnect makes a new one. It is sealed with the session key, so that key has to
    // last until the confirmation has been checked.
    RouterSends(router.ChallengeAnswer(DISCONNECT_CON, request.Attribute(TAG_CHALLENGE), sessionTag,
                                       Answer::Sealed, sessionKey));
    EXPECT_EQ(fake.LogSince(before),
              (std::vector<LogLine>{{"- Disconnect Confirmation -", STYLE_BLUE}}));
    EXPECT_EQ(session.State(), AUTH_IDLE);
    EXPECT_FALSE(session.Authenticated());
    EXPECT_EQ(fake.trayIcons.back(), IDI_NOT_AUTHENTICATED);
    EXPECT_EQ(fake.bigIcons.back(), IDI_NOT_AUTHENTICATED);
    EXPECT_TRUE(fake.timers.empty());
    EXPECT_EQ(fake.closesPosted, 0);
    // The session key is forgotten: a digest keyed with none is good again.
    before = fake.log.size();
    RouterSends(DatagramBuilder(POLL_REQ).BuildDigested(Bytes(8, 0)));
    EXPECT_EQ(fake.LogSince(before), (std::vector<LogLine>{{"- Ignored -", STYLE_BLUE}}));
}

TEST_F(DisconnectTest, AConfirmationWithTheWrongChallengeLeavesTheLoginShown) {
    Authenticate();
    session.Disconnect(DISCONNECT_BUTTON);
    ClientSent();
    size_t before = fake.log.size();
    RouterSends(router.ChallengeAnswer(DISCONNECT_CON, Bytes(8, 1), sessionTag, Answer::Signed));
    EXPECT_EQ(fake.LogSince(before),
              (std::vector<LogLine>{{"Error: Disconnect Authentication failed", STYLE_RED},
                                    {": Error - Goto idle state -", STYLE_BLUE}}));
    // A confirmation that fails its check ends the waiting but not the login: the state is idle
    // while Authenticated and the icon still say logged in. A confirmation with the right
    // challenge clears both.
    EXPECT_EQ(session.State(), AUTH_IDLE);
    EXPECT_TRUE(session.Authenticated());
    EXPECT_EQ(fake.trayIcons.back(), IDI_AUTHENTICATED);
}

TEST_F(DisconnectTest, DisconnectWithoutASessionOnlyLogsAndNewsTheChallenge) {
    AcceptLoginRequest();
    size_t before = fake.log.size();
    // Without an authenticated session no request goes out and the state stays, but the session's
    // challenge is replaced all the same.
    session.Disconnect(DISCONNECT_BUTTON);
    EXPECT_EQ(fake.LogSince(before),
              (std::vector<LogLine>{{"Error: Not connected or no sending info", STYLE_RED},
                                    {"\nExecute manual disconnect", STYLE_BLUE}}));
    ExpectNothingSent();
    EXPECT_EQ(session.State(), AUTH_LOGIN_REQ);
    EXPECT_EQ(fake.closesPosted, 0);
    // The challenge is new: the router's answer to the old one fails.
    RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed));
    EXPECT_EQ(fake.log.at(fake.log.size() - 2),
              (LogLine{"Error: Device Authentification failed", STYLE_RED}));
}

// One kind of error indication and what it must leave behind. The red text is given without the
// "Error: " that the test puts in front, and endsLogin decides both the Authenticated result and
// the tray icon expected.
struct ErrorCase {
    int code;
    std::string box;
    std::string red;
    std::string blue;
    bool endsLogin;
};

class ErrorIndication : public SessionTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorIndication, IsShownAndEndsTheSession) {
    const ErrorCase c = GetParam();
    Authenticate();
    size_t before = fake.log.size();
    // The state has to be caught from inside the box, because it is idle again by the time
    // RouterSends returns. The -1 stays if the script never runs.
    int stateDuringBox = -1;
    fake.boxScripts.push_back([&](const ShownBox&) {
        stateDuringBox = session.State();
        return IDOK;
    });
    RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, c.code).Build());
    EXPECT_EQ(fake.boxes, (std::vector<ShownBox>{
                              {c.box, "Central site time out", MB_ICONHAND | MB_SYSTEMMODAL}}));
    EXPECT_EQ(stateDuringBox, AUTH_MSGBOX);
    EXPECT_EQ(fake.LogSince(before),
              (std::vector<LogLine>{{"Error: " + c.red, STYLE_RED}, {c.blue, STYLE_BLUE}}));
    EXPECT_EQ(session.State(), AUTH_IDLE);
    EXPECT_EQ(session.Authenticated(), !c.endsLogin);
    EXPECT_EQ(fake.trayIcons.back(), c.endsLogin ? IDI_NOT_AUTHENTICATED : IDI_AUTHENTICATED);
    ExpectNothingSent();
}

// Of the three codes only 6 ends the login. Code 3 stands for the ones the client does not know,
// so the box carries the general text.
INSTANTIATE_TEST_SUITE_P(
    Types, ErrorIndication,
    testing::Values(ErrorCase{6, "Authentication expired!", "- Error Indication received -",
                              "Authentication expired!", true},
                    ErrorCase{7, "Authentication procedure timed out",
                              "Authentication procedure timed out", "- Goto idle state -", false},
                    ErrorCase{3, "- Error Indication received - Unexpected Error type received",
                              "- Error Indication received - Unexpected Error type received",
                              "- Goto idle state -", false}));

TEST_F(DisconnectTest, ASecondErrorIndicationUnderTheBoxIsOnlyLogged) {
    Authenticate();
    fake.boxScripts.push_back([&](const ShownBox&) {
        // The second indication arrives while the first box is still up. It may not open a box of
        // its own, nor move the state to idle under the first.
        RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 7).Build());
        EXPECT_EQ(session.State(), AUTH_MSGBOX);
        return IDOK;
    });
    RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 6).Build());
    EXPECT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(session.State(), AUTH_IDLE);
    // The first indication logs only after its box returns, so the end of the log reads: the
    // second's blue line, the first's red, the first's blue.
    EXPECT_EQ(fake.log.back(), (LogLine{"Authentication expired!", STYLE_BLUE}));
    EXPECT_EQ(fake.log[fake.log.size() - 3],
              (LogLine{"- Goto idle state -", STYLE_BLUE})); // the second one's
}

TEST_F(DisconnectTest, AnErrorIndicationClosesTheOpenLoginDialog) {
    Authenticate();
    int result = 0;
    fake.loginScripts.push_back([&](CLoginDlg&) {
        RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 6).Build());
        // The IDOK returned here must lose against the abort: the error posts one to the dialog,
        // the fake hands it over, and its result replaces the script's.
        return IDOK;
    });
    result = session.OnLoginCommand();
    EXPECT_EQ(result, ID_LOGIN_ABORTED);
    EXPECT_FALSE(dialogs.LoginDialogActive());
    EXPECT_EQ(fake.boxes.back().text, "Authentication expired!");
    EXPECT_EQ(fake.trayIcons.back(), IDI_NOT_AUTHENTICATED);
    ExpectNothingSent();
}

} // namespace
