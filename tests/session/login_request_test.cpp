// A router's login request: trust, version, busy refusal and the late disconnect answer.
#include "session_fixture.h"

namespace {

using LoginRequestTest = SessionTest;

// Here a test hands the session a login request through RouterSends, then checks the bytes the
// client sent, the log, the boxes shown and the session state. TrustRouter puts a router on the
// list beforehand; otherwise the trust question comes up inside RouterSends, so its answer or
// script has to be queued first. Code in a box or dialog script runs while that window is open,
// which is how the tests deliver a datagram in the middle of a question. RequestLine builds the
// log text expected for a request with the default serial and info, showing only the first 15 hex
// digits of the key.
std::string RequestLine(const TestRouter& router, const std::string& name = "R1") {
    return "\nLogin request from 127.0.0.1, Port " + std::to_string(router.Port()) +
           "\nRouter\t\t: " + name + "\nSerial#\t\t: SN-1\nInfo\t\t: Test router\nPubKey\t\t: " +
           router.Key().ModulusHex().substr(0, 15) + "...";
}

TEST_F(LoginRequestTest, ATrustedRouterIsAnsweredWithAFreshChallenge) {
    TrustRouter(router);
    // The log already holds lines from the fixture's start, such as the listening line, so only
    // what is added after this mark is compared.
    size_t before = fake.log.size();
    RouterSends(router.LoginRequest());

    ClientMessage response = ClientSent();
    EXPECT_EQ(Bytes(response.bytes.begin(), response.bytes.begin() + 4),
              (Bytes{LOGIN_RESP, 1, 1, 1}));
    EXPECT_EQ(response.Tags(), std::vector<uint8_t>{TAG_CHALLENGE});
    // This rules out a challenge left at eight zero bytes; that it is also new for each request is
    // checked at the end of the test.
    EXPECT_NE(response.Attribute(TAG_CHALLENGE), Bytes(8, 0));
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(fake.LogSince(before), (std::vector<LogLine>{{RequestLine(router), STYLE_BLUE}}));
    EXPECT_EQ(session.State(), AUTH_LOGIN_REQ);
    EXPECT_EQ(session.PeerAddress(), "127.0.0.1");
    EXPECT_EQ(session.PeerPort(), router.Port());
    EXPECT_EQ(session.PeerName(), "R1");
    EXPECT_EQ(session.PeerVersion(), 1);
    EXPECT_TRUE(TimerArmed(TIMER_WAIT_ANSWER));

    // Another request of the same router gets another challenge.
    RouterSends(router.LoginRequest());
    // The second request arrives in AUTH_LOGIN_REQ, not in idle. It is still answered because it
    // comes from the session's own peer.
    EXPECT_NE(ClientSent().Attribute(TAG_CHALLENGE), response.Attribute(TAG_CHALLENGE));
}

// The wording depends on which side is behind. Against the client's version 1, a router with
// version 2 means the program is to be updated, and one with version 0 means the router firmware
// is. Either way the login goes on and LOGIN_RESP is sent.
TEST_F(LoginRequestTest, AnotherProtocolVersionIsLoggedAsAWarningOnly) {
    TrustRouter(router);
    const std::pair<uint8_t, std::string> cases[] = {
        {2, "KOV Protocol version conflict!\n\nCentral site version: 2\nYour version: 1\n\n"
            "This KOV Login program should be updated."},
        {0, "KOV Protocol version conflict!\n\nCentral site version: 0\nYour version: 1\n\n"
            "The central site router firmware should be updated."},
    };
    for (const auto& [version, warning] : cases) {
        size_t before = fake.log.size();
        RouterSends(router.LoginRequest("R1", "SN-1", "Test router", version));
        // The warning comes before the request line, so the order of the two entries is part of
        // what is checked.
        EXPECT_EQ(fake.LogSince(before), (std::vector<LogLine>{{"Error: " + warning, STYLE_RED},
                                                               {RequestLine(router), STYLE_BLUE}}));
        EXPECT_EQ(ClientSent().type, LOGIN_RESP);
        EXPECT_EQ(session.PeerVersion(), version);
    }
}

TEST_F(LoginRequestTest, AnUnknownRouterIsAnsweredOnlyWhenTheUserTrustsIt) {
    // The box is shown and answered before RouterSends returns, so the answer must be waiting by
    // then.
    fake.AnswerBox(IDNO);
    RouterSends(router.LoginRequest());
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0],
              (ShownBox{"An unknown router is requesting your authentication information.\n\n"
                        "Name\t\t: R1\nAddress\t\t: 127.0.0.1\nSerial number\t: SN-1\n\n"
                        "Do you want to (re)authenticate and trust this router?",
                        "Warning", MB_YESNO | MB_ICONEXCLAMATION}));
    ExpectNothingSent();
    EXPECT_EQ(session.State(), AUTH_IDLE);
    // A No leaves no trace: no record, no peer login under way, and nothing sent that would tell
    // the router of the refusal.
    EXPECT_TRUE(settings.m_routerList.Records().empty());

    fake.AnswerBox(IDYES);
    RouterSends(router.LoginRequest());
    EXPECT_EQ(ClientSent().type, LOGIN_RESP);
    EXPECT_EQ(session.State(), AUTH_LOGIN_REQ);

    // A second settings object reads the same profile, which proves that Yes wrote the router to
    // storage and not just to the list in memory.
    LoginSettings reloaded(profile);
    reloaded.LoadSettings();
    ASSERT_EQ(reloaded.m_routerList.Records().size(), 1u);
    const CRouterInfo& stored = reloaded.m_routerList.Records().front();
    EXPECT_EQ(stored.m_strName, "R1");
    EXPECT_EQ(stored.m_strSerial, "SN-1");
    EXPECT_EQ(stored.m_strAddress, "127.0.0.1");
    EXPECT_EQ(stored.m_strPublicKey, router.Key().ModulusHex());
}

TEST_F(LoginRequestTest, AChangedKeyIsNamedAndYesReplacesTheStoredRouter) {
    // This router shares name, serial and address with the one that asks later and differs in its
    // key, so the question lists the key as the only change.
    TestRouter before("127.0.0.1");
    TrustRouter(before);
    fake.AnswerBox(IDYES);
    RouterSends(router.LoginRequest());
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text,
              "The router \"R1\" requests your authentication information. \nThis routers "
              "identification information has changed since your \nlast login:\n\n"
              "The public encryption key changed.\n\n"
              "Do you want to (re)authenticate and trust this router?");
    EXPECT_EQ(ClientSent().type, LOGIN_RESP);
    // One record, not two: the new key takes the place of the old entry.
    ASSERT_EQ(settings.m_routerList.Records().size(), 1u);
    EXPECT_EQ(settings.m_routerList.Records().front().m_strPublicKey, router.Key().ModulusHex());
}

TEST_F(LoginRequestTest, ARouterWithoutANameIsCalledByItsAddress) {
    // A stored empty name never agrees, so such a router is asked about every time.
    TrustRouter(router, "");
    fake.AnswerBox(IDYES);
    size_t before = fake.log.size();
    RouterSends(router.LoginRequest(""));
    EXPECT_EQ(ClientSent().type, LOGIN_RESP);
    // The address stands in for the name in the session only; the log line below still shows the
    // name as empty, just as it was received.
    EXPECT_EQ(session.PeerName(), "127.0.0.1");
    EXPECT_EQ(fake.LogSince(before)[0].text, RequestLine(router, ""));
}

TEST_F(LoginRequestTest, WithTheRejectChoiceAnUntrustedRouterIsRefusedWithoutAQuestion) {
    settings.m_bRejectNewClients = true;
    TestRouter changed("127.0.0.1");
    TrustRouter(changed, "R2"); // same address and serial as the other router, another key
    // Both ways of being untrusted are covered: R1 is not on the list at all, while R2 is listed
    // but its request does not agree with its record.
    for (TestRouter* untrusted : {&router, &changed}) {
        const std::string name = untrusted == &router ? "R1" : "R2";
        size_t before = fake.log.size();
        // The serial SN-9 differs from the SN-1 that was stored, which is enough to refuse R2
        // although its name, address and key agree.
        RouterSends(*untrusted, untrusted->LoginRequest(name, "SN-9"));
        std::vector<LogLine> lines = fake.LogSince(before);
        // The first line is the ordinary request line. It is not compared here, because
        // RequestLine writes SN-1 and these requests carry SN-9.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(
            lines[1],
            (LogLine{"Error: Untrusted router \"" + name + "\" (127.0.0.1) rejected", STYLE_RED}));
        ExpectNothingSent(*untrusted);
        EXPECT_EQ(session.State(), AUTH_IDLE);
    }
    EXPECT_TRUE(fake.boxes.empty());
    // The one record is R2's, so a refusal neither adds the unknown router nor removes the listed
    // one.
    EXPECT_EQ(settings.m_routerList.Records().size(), 1u);

    // A router the list knows exactly is still answered.
    TrustRouter(router);
    RouterSends(router.LoginRequest());
    EXPECT_EQ(ClientSent().type, LOGIN_RESP);
}

TEST_F(LoginRequestTest, TheAnswerGoesToTheRouterTheUserWasAskedAbout) {
    TestRouter stranger("127.0.0.3");
    fake.boxScripts.push_back([&](const ShownBox&) {
        // Another datagram arrives while the trust question is up.
        RouterSends(stranger, DatagramBuilder(POLL_REQ).Build());
        return IDYES;
    });
    RouterSends(router.LoginRequest());
    // The response must go to the address kept from the request, not to the sender of the latest
    // datagram, which by now is the stranger.
    EXPECT_EQ(ClientSent().type, LOGIN_RESP);
    ExpectNothingSent(stranger);
    EXPECT_EQ(session.PeerAddress(), "127.0.0.1");
    EXPECT_EQ(session.PeerPort(), router.Port());
}

TEST_F(LoginRequestTest, WithoutAPeerYetTheRefusalGoesToTheAskingRouter) {
    // The user opened the login window before any router had asked.
    fake.loginScripts.push_back([&](CLoginDlg& dialog) {
        RouterSends(router.LoginRequest());
        // The router is unknown, yet no trust question comes up: the open dialog is met first, and
        // the request is turned down with code 11.
        ClientMessage refusal = ClientSent();
        EXPECT_EQ(refusal.type, DISCONNECT_REQ);
        EXPECT_EQ(refusal.Attribute(TAG_CODE), Bytes{11});
        // The refusal is no message of the session: nothing waits for its confirmation, which
        // comes from a router that is not the session's.
        EXPECT_FALSE(TimerArmed(TIMER_WAIT_ANSWER));
        size_t before = fake.log.size();
        RouterSends(router.ChallengeAnswer(DISCONNECT_CON, refusal.Attribute(TAG_CHALLENGE),
                                           Bytes(8, 0), TestRouter::Answer::Signed));
        // The session has no peer yet, so even a signed confirmation of its own refusal counts as
        // coming from a stranger.
        EXPECT_EQ(fake.LogSince(before).at(0).text,
                  "Error: State/Address/Message violation in received message.");
        EXPECT_EQ(session.State(), AUTH_IDLE);
        return dialog.OnCancel();
    });
    // The script above runs inside this call, so its checks are done by the time the command
    // returns.
    session.OnLoginCommand();
    EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(LoginRequestTest, ARefusalUnderASessionBoxLeavesTheSessionToTheBox) {
    Authenticate();
    fake.boxScripts.push_back([&](const ShownBox&) {
        RouterSends(router.LoginRequest());
        return IDOK;
    });
    // The error indication opens the session's box, and the script sends the login request while
    // that box is up. The refusal read next was therefore sent before this call returned.
    RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 7).Build());
    ClientMessage refusal = ClientSent();
    ASSERT_EQ(refusal.type, DISCONNECT_REQ);
    EXPECT_EQ(refusal.Attribute(TAG_CODE), Bytes{11});
    EXPECT_EQ(session.State(), AUTH_IDLE); // the box closed

    // The confirmation comes only after the box has closed and the session is idle. It must not
    // move the state, or the request that follows would be refused again.
    RouterSends(router.ChallengeAnswer(DISCONNECT_CON, refusal.Attribute(TAG_CHALLENGE), sessionTag,
                                       TestRouter::Answer::Signed));
    EXPECT_EQ(session.State(), AUTH_IDLE);
    // So the next request is not met as busy.
    RouterSends(router.LoginRequest());
    EXPECT_EQ(ClientSent().type, LOGIN_RESP);
}

TEST_F(LoginRequestTest, WhileWaitingForADisconnectARequestIsTheConfirmation) {
    Authenticate();
    session.Disconnect(DISCONNECT_BUTTON);
    ASSERT_EQ(ClientSent().type, DISCONNECT_REQ);
    ASSERT_EQ(session.State(), AUTH_DISCONNECT_WAIT);
    size_t before = fake.log.size();
    // The client has asked for a disconnect and waits. A login request from the peer shows that
    // the router has dropped the session, so it ends the wait and gets no LOGIN_RESP.
    RouterSends(router.LoginRequest());
    ExpectNothingSent();
    // There is one entry, not two: the note about the confirmation is appended to the request
    // line.
    EXPECT_EQ(
        fake.LogSince(before),
        (std::vector<LogLine>{
            {RequestLine(router) + "\n- Treated as Disconnect Confirmation -\n", STYLE_BLUE}}));
    EXPECT_EQ(session.State(), AUTH_IDLE);
    EXPECT_FALSE(session.Authenticated());
    EXPECT_EQ(fake.trayIcons.back(), IDI_NOT_AUTHENTICATED);
    EXPECT_EQ(fake.bigIcons.back(), IDI_NOT_AUTHENTICATED);
    // The session key is forgotten: a digest keyed with none is good again.
    before = fake.log.size();
    // The entry "- Ignored -" shows that the datagram was decoded and accepted as the peer's. A
    // digest that did not fit would give "Can't decode received message" instead.
    RouterSends(DatagramBuilder(POLL_REQ).BuildDigested(Bytes(8, 0)));
    EXPECT_EQ(fake.LogSince(before), (std::vector<LogLine>{{"- Ignored -", STYLE_BLUE}}));
}

} // namespace
