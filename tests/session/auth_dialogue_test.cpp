// The router's answers to the credentials, the next code, the three new PIN procedures and the
// login the user starts.
#include "session_fixture.h"

#include "dialogs/new_pin_dlg.h"
#include "dialogs/pin_mode_dlg.h"

namespace {

using AuthDialogueTest = SessionTest;

// The box expected for each AUTH_CON with code 1 below. ShownBox is compared as a whole, so a
// change to the text, the title or the flags breaks every test that uses it.
const ShownBox ACCESS_DENIED{"Access denied - Try again.", "Login failed",
                             MB_ICONHAND | MB_SYSTEMMODAL};

TEST_F(AuthDialogueTest, AcceptanceAuthenticatesAndSendsNothing) {
    PassDeviceAuthentication();
    // The log already holds the lines of the device authentication. The size taken here lets
    // LogSince return just what the next message adds, and the comparison of the whole vector then
    // also fails on an extra line.
    size_t before = fake.log.size();
    RouterSends(Answer(AUTH_CON, 0));
    EXPECT_EQ(session.State(), AUTH_DONE);
    EXPECT_TRUE(session.Authenticated());
    EXPECT_EQ(fake.trayIcons, std::vector<unsigned>{IDI_AUTHENTICATED});
    EXPECT_EQ(fake.bigIcons.back(), IDI_AUTHENTICATED);
    EXPECT_EQ(fake.LogSince(before),
              (std::vector<LogLine>{{"\n- User authentification passed -", STYLE_BLUE}}));
    ExpectNothingSent();
    // Acceptance has to disarm the wait for an answer as well. A timer left running would later
    // fire on a session that is already authenticated.
    EXPECT_TRUE(fake.timers.empty());
}

// Two refusals in a row show that a retry can be repeated. Each round has to prompt again and seal
// the new passcode, while the session key stays the one of the first request, kept in `first`.
TEST_F(AuthDialogueTest, RefusedPasscodesAreAskedAgainUnderTheOneSessionKey) {
    OpenedCredentials first = PassDeviceAuthentication();
    for (const std::string passcode : {"2222", "3333"}) {
        // The script has to be queued before the router's answer, because the login dialog runs
        // while RouterSends is still handling that answer.
        fake.loginScripts.push_back(PressOk("alice", passcode));
        size_t boxes = fake.boxes.size();
        size_t before = fake.log.size();
        RouterSends(Answer(AUTH_CON, 1));
        // `boxes` is the count before the answer, so this index is the first box of the present
        // round. With no new box, at() throws and the test fails instead of comparing an older
        // one.
        EXPECT_EQ(fake.boxes.at(boxes), ACCESS_DENIED);
        EXPECT_EQ(fake.LogSince(before).at(0),
                  (LogLine{"Error: Authentification failed", STYLE_RED}));
        EXPECT_EQ(fake.LogSince(before).at(1), (LogLine{"Try again...", STYLE_BLUE}));
        EXPECT_EQ(session.State(), AUTH_TRY_AGAIN);
        EXPECT_EQ(fake.loginRuns.back().sessionState, AUTH_TRY_AGAIN);
        OpenedCredentials again = router.OpenCredentials(ClientSent());
        EXPECT_EQ(again.passcode, passcode);
        EXPECT_EQ(again.sessionKey, first.sessionKey);
    }
}

// A refusal normally leads to AUTH_TRY_AGAIN. After an accepted new PIN the session stays in
// AUTH_USER_NPIN instead, and the login dialog is told that state too, although the box and the
// AUTH_REQ are the same as for any other refusal.
TEST_F(AuthDialogueTest, ARefusalAfterANewPinKeepsTheState) {
    PassDeviceAuthentication();
    fake.loginScripts.push_back(PressOk("alice", "4321998877"));
    RouterSends(Answer(NEWPIN_CON, 0));
    // Takes the first AUTH_REQ off the socket, so that the check at the end of the test sees the
    // one sent after the refusal.
    ASSERT_EQ(ClientSent().type, AUTH_REQ);
    ASSERT_EQ(session.State(), AUTH_USER_NPIN);

    fake.loginScripts.push_back(PressOk("alice", "4321998877"));
    size_t before = fake.log.size();
    RouterSends(Answer(AUTH_CON, 1));
    EXPECT_EQ(fake.boxes.back(), ACCESS_DENIED);
    EXPECT_EQ(fake.LogSince(before).at(1), (LogLine{"- keep orginal state -", STYLE_BLUE}));
    EXPECT_EQ(session.State(), AUTH_USER_NPIN);
    EXPECT_EQ(fake.loginRuns.back().sessionState, AUTH_USER_NPIN);
    EXPECT_EQ(ClientSent().type, AUTH_REQ);
}

TEST_F(AuthDialogueTest, TheNextCodeGoesOutEncipheredWithoutTheUserName) {
    PassDeviceAuthentication();
    fake.loginScripts.push_back(PressOk("alice", "778899"));
    size_t before = fake.log.size();
    RouterSends(Answer(AUTH_CON, 2));
    EXPECT_EQ(fake.LogSince(before).at(0), (LogLine{"Next code required", STYLE_BLUE}));
    EXPECT_EQ(fake.loginRuns.back().sessionState, AUTH_NEXT_CODE);
    ClientMessage request = ClientSent();
    EXPECT_EQ(request.type, NEXTCODE_REQ);
    // Unlike AUTH_REQ, which carries the user name and a sealed block, this request names the
    // session by its tag and enciphers the passcode directly under the session key the router
    // already has.
    EXPECT_EQ(request.Tags(), (std::vector<uint8_t>{TAG_SESSION_TAG, TAG_PASSCODE}));
    EXPECT_EQ(request.Attribute(TAG_SESSION_TAG), sessionTag);
    EXPECT_EQ(TextOf(DesEcb(sessionKey, request.Attribute(TAG_PASSCODE), false)), "778899");

    // NEXTCODE_CON is handled like AUTH_CON: code 0 ends in AUTH_DONE here as well.
    RouterSends(Answer(NEXTCODE_CON, 0));
    EXPECT_EQ(session.State(), AUTH_DONE);
}

// Builds the AUTH_CON that demands a new PIN. The three procedures get identical attributes and
// differ just in the code: 3 shows the router's PIN, 4 has the user enter one, 5 lets the user
// choose between them. The PIN is enciphered, so the key passed in must be that of the running
// session; call this after PassDeviceAuthentication.
Bytes NewPinDemand(const Bytes& tag, int code, const Bytes& sessionKey) {
    return DatagramBuilder(AUTH_CON)
        .Add(TAG_SESSION_TAG, tag)
        .Byte(TAG_CODE, code)
        .Add(TAG_PIN, TestRouter::EncipheredPin("87654321", sessionKey))
        .Byte(TAG_PIN_MIN, 4)
        .Byte(TAG_PIN_MAX, 8)
        .Byte(TAG_PIN_ALPHANUMERIC, 0)
        .Build();
}

// Makes a script that answers the new PIN dialog through its own OnInitDialog and OnOK, with the
// same text for both entries. The PIN is captured by value because the script runs long after the
// argument is gone.
FakePlatform::NewPinScript EnterPin(const std::string& pin) {
    return [pin](CNewPinDlg& dialog) {
        dialog.OnInitDialog();
        return dialog.OnOK(pin, pin).endResult;
    };
}

TEST_F(AuthDialogueTest, ARouterPinIsShownAndConfirmedWithAnEmptyPin) {
    PassDeviceAuthentication();
    fake.showPinScripts.push_back([](CShowPinDlg&) { return IDOK; });
    size_t before = fake.log.size();
    RouterSends(NewPinDemand(sessionTag, 3, sessionKey));
    EXPECT_EQ(fake.LogSince(before).at(0), (LogLine{"New pin server mode", STYLE_BLUE}));
    EXPECT_EQ(fake.shownPins, std::vector<std::string>{"87654321"});
    ClientMessage request = ClientSent();
    EXPECT_EQ(request.type, NEWPIN_REQ);
    EXPECT_EQ(request.Tags(), (std::vector<uint8_t>{TAG_SESSION_TAG, TAG_PIN}));
    // The attribute is present but has no content: the router knows its own PIN, so an empty one
    // is enough to confirm it.
    EXPECT_TRUE(request.Attribute(TAG_PIN).empty());
    // Sending the request doesn't leave the new PIN state; the session stays there until the
    // router answers.
    EXPECT_EQ(session.State(), AUTH_NPIN_SERVER_MODE);
}

TEST_F(AuthDialogueTest, AUserPinFollowsTheRouterRules) {
    PassDeviceAuthentication();
    fake.newPinScripts.push_back(EnterPin("4321"));
    size_t before = fake.log.size();
    RouterSends(NewPinDemand(sessionTag, 4, sessionKey));
    EXPECT_EQ(fake.LogSince(before).at(0), (LogLine{"New pin user mode", STYLE_BLUE}));
    // An assertion, not an expectation, because the lines below index the first run and must not
    // be reached without one.
    ASSERT_EQ(fake.newPinRuns.size(), 1u);
    EXPECT_EQ(fake.newPinRuns[0].alphanumeric, 0);
    EXPECT_EQ(fake.newPinRuns[0].minLength, 4);
    EXPECT_EQ(fake.newPinRuns[0].maxLength, 8);
    ClientMessage request = ClientSent();
    EXPECT_EQ(request.type, NEWPIN_REQ);
    EXPECT_EQ(TextOf(DesEcb(sessionKey, request.Attribute(TAG_PIN), false)), "4321");
    EXPECT_EQ(session.State(), AUTH_NPIN_USER_MODE);
}

// In AUTH_NPIN_USER_MODE a refusal with code 1 opens the new PIN dialog again, not the login
// dialog, and the state is kept. No login script is queued here, and the second PIN must go out as
// another NEWPIN_REQ.
TEST_F(AuthDialogueTest, ARefusalInANewPinStateAsksForThePinAgain) {
    PassDeviceAuthentication();
    fake.newPinScripts.push_back(EnterPin("4321"));
    RouterSends(NewPinDemand(sessionTag, 4, sessionKey));
    ASSERT_EQ(ClientSent().type, NEWPIN_REQ);

    fake.newPinScripts.push_back(EnterPin("5678"));
    size_t before = fake.log.size();
    RouterSends(Answer(AUTH_CON, 1));
    EXPECT_EQ(fake.boxes.back(), ACCESS_DENIED);
    EXPECT_EQ(fake.LogSince(before).at(1),
              (LogLine{"- Authentification or Next code confirmation -\n", STYLE_BLUE}));
    EXPECT_EQ(session.State(), AUTH_NPIN_USER_MODE);
    EXPECT_EQ(fake.newPinRuns.size(), 2u);
    EXPECT_EQ(TextOf(DesEcb(sessionKey, ClientSent().Attribute(TAG_PIN), false)), "5678");
}

// The user's way through the choice of who makes the new PIN.
struct SelectCase {
    // What the mode dialog returns. Anything but IDOK gives the new PIN up and is expected to end
    // in a disconnect request.
    int modeResult;
    // The choice put into the dialog: 1 takes the router's PIN, 0 the user's own. It has no effect
    // when the dialog is cancelled.
    int generate;
    // This flag and the next one say which dialog must follow. They decide both which script is
    // queued and what is expected afterwards, and both are false after a cancel.
    bool pinShown;
    bool pinEntered;
};

class SelectMode : public SessionTest, public testing::WithParamInterface<SelectCase> {};

TEST_P(SelectMode, TheChoiceLeadsToTheRouterPinOrTheUserPin) {
    const SelectCase c = GetParam();
    PassDeviceAuthentication();
    fake.pinModeScripts.push_back([c](CPinModeDlg& dialog) {
        EXPECT_EQ(dialog.m_bGenerate, 0); // manual entry preselected
        dialog.m_bGenerate = c.generate;
        return c.modeResult;
    });
    // Just the dialog that should follow gets a script, and the counts below check that the other
    // one was not opened.
    if (c.pinShown) {
        fake.showPinScripts.push_back([](CShowPinDlg&) { return IDOK; });
    }
    if (c.pinEntered) {
        fake.newPinScripts.push_back(EnterPin("5555"));
    }
    size_t before = fake.log.size();
    RouterSends(NewPinDemand(sessionTag, 5, sessionKey));
    EXPECT_EQ(fake.LogSince(before).at(0), (LogLine{"New pin server/user mode", STYLE_BLUE}));
    EXPECT_EQ(fake.pinModeRuns, 1);
    EXPECT_EQ(fake.shownPins,
              c.pinShown ? std::vector<std::string>{"87654321"} : std::vector<std::string>{});
    EXPECT_EQ(fake.newPinRuns.size(), c.pinEntered ? 1u : 0u);
    ClientMessage request = ClientSent();
    if (c.modeResult != IDOK) {
        EXPECT_EQ(request.type, DISCONNECT_REQ);
        EXPECT_EQ(session.State(), AUTH_DISCONNECT_WAIT);
        return;
    }
    EXPECT_EQ(request.type, NEWPIN_REQ);
    // The request is the same for both choices and only the PIN differs. With generate 1 the
    // router's PIN is confirmed by an empty one, so the deciphered text is empty; with generate 0
    // it is the entered "5555".
    EXPECT_EQ(TextOf(DesEcb(sessionKey, request.Attribute(TAG_PIN), false)),
              c.pinEntered ? "5555" : "");
}

INSTANTIATE_TEST_SUITE_P(GenerateManualCancel, SelectMode,
                         testing::Values(SelectCase{IDOK, 1, true, false},
                                         SelectCase{IDOK, 0, false, true},
                                         SelectCase{IDCANCEL, 0, false, false}));

// Both dialogs lead to the same disconnect request when cancelled, but they log differently:
// giving up the router's PIN adds an error line, giving up the user's PIN doesn't.
TEST_F(AuthDialogueTest, GivingUpANewPinSendsADisconnectRequest) {
    PassDeviceAuthentication();
    fake.showPinScripts.push_back([](CShowPinDlg&) { return IDCANCEL; });
    size_t before = fake.log.size();
    RouterSends(NewPinDemand(sessionTag, 3, sessionKey));
    EXPECT_EQ(fake.LogSince(before).back(), (LogLine{"Error: Show PIN aborted", STYLE_RED}));
    EXPECT_EQ(ClientSent().type, DISCONNECT_REQ);

    // A user PIN given up is not logged.
    RouterSends(router.LoginRequest()); // taken as the disconnect's confirmation
    // The demand for the user's PIN needs a session that has passed device authentication again,
    // so the whole way is walked a second time before the next demand is built.
    PassDeviceAuthentication();
    fake.newPinScripts.push_back([](CNewPinDlg&) { return IDCANCEL; });
    before = fake.log.size();
    RouterSends(NewPinDemand(sessionTag, 4, sessionKey));
    // The one line is the "New pin user mode" heading written when the demand arrives; the cancel
    // itself adds none.
    EXPECT_EQ(fake.LogSince(before).size(), 1u);
    EXPECT_EQ(ClientSent().type, DISCONNECT_REQ);
    EXPECT_EQ(session.State(), AUTH_DISCONNECT_WAIT);
}

// Code 9 belongs to none of the cases tested here. The session falls back to AUTH_IDLE and the
// router isn't told, in contrast to a cancel by the user, which sends DISCONNECT_REQ.
TEST_F(AuthDialogueTest, AnUnexpectedAnswerEndsTheSessionSilently) {
    PassDeviceAuthentication();
    size_t before = fake.log.size();
    RouterSends(Answer(AUTH_CON, 9));
    EXPECT_EQ(fake.LogSince(before),
              (std::vector<LogLine>{{"Error: Auth mode: Unexpected answer received", STYLE_RED},
                                    {"- Goto idle state -", STYLE_BLUE}}));
    EXPECT_EQ(session.State(), AUTH_IDLE);
    ExpectNothingSent();
}

// AcceptLoginRequest stops before the check request, so no credentials have gone out yet. An
// acceptance arriving then, even with code 0, must not authenticate anyone. Each round ends in
// AUTH_IDLE, which lets the next one start with a new login request.
TEST_F(AuthDialogueTest, AnAnswerNobodyWaitsForEndsTheSession) {
    const std::pair<uint8_t, std::string> cases[] = {
        {AUTH_CON, "- Authentification or Next code confirmation -\n"},
        {NEXTCODE_CON, "Next code confirmation - treated as AUTH_CON -"},
    };
    for (const auto& [type, heading] : cases) {
        AcceptLoginRequest();
        size_t before = fake.log.size();
        RouterSends(Answer(type, 0));
        // The second line joins the heading of the message type with a common ending, so
        // NEXTCODE_CON logs "Next code confirmation - treated as AUTH_CON -: Error - Goto idle
        // state -".
        EXPECT_EQ(fake.LogSince(before),
                  (std::vector<LogLine>{{"Error: Unexpected Message", STYLE_RED},
                                        {heading + ": Error - Goto idle state -", STYLE_BLUE}}));
        EXPECT_EQ(session.State(), AUTH_IDLE);
        EXPECT_FALSE(session.Authenticated());
        ExpectNothingSent();
    }
}

struct NewPinAnswer {
    int code;
    int state;
    // Just the first lines logged after the answer. Those that the prompt and the next request add
    // are not listed.
    std::vector<LogLine> lines;
    uint8_t sent; // 0xFF: nothing
};

class NewPinConfirmation : public SessionTest, public testing::WithParamInterface<NewPinAnswer> {};

TEST_P(NewPinConfirmation, LeadsToTheNextPrompt) {
    const NewPinAnswer c = GetParam();
    PassDeviceAuthentication();
    // A script is queued only where a prompt is expected. The unknown code must go idle without
    // asking for anything.
    if (c.sent != 0xFF) {
        fake.loginScripts.push_back(PressOk("alice", "9999"));
    }
    size_t before = fake.log.size();
    RouterSends(Answer(NEWPIN_CON, c.code));
    std::vector<LogLine> lines = fake.LogSince(before);
    // Cuts the log to the number of expected lines: for code 1 the first two are compared and
    // later ones ignored. Taking the smaller size keeps a log that is too short from being padded
    // with empty lines, so it still fails.
    lines.resize(std::min(lines.size(), c.lines.size()));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(session.State(), c.state);
    if (c.sent == 0xFF) {
        ExpectNothingSent();
        return;
    }
    EXPECT_EQ(fake.loginRuns.back().sessionState, c.state);
    EXPECT_EQ(ClientSent().type, c.sent);
    EXPECT_EQ(fake.boxes.size(), c.code == 1 ? 1u : 0u);
    if (c.code == 1) {
        EXPECT_EQ(fake.boxes[0], (ShownBox{"PIN not accepted. Try the Login again.",
                                           "New PIN refused", MB_ICONHAND | MB_SYSTEMMODAL}));
    }
}

// Code 0 asks for a login with the new PIN, 1 shows the refusal box and asks again, and 2 goes on
// to the next code, which is why its request is NEXTCODE_REQ and not AUTH_REQ. Code 7 stands for
// any value outside these.
INSTANTIATE_TEST_SUITE_P(
    Codes, NewPinConfirmation,
    testing::Values(NewPinAnswer{0,
                                 AUTH_USER_NPIN,
                                 {{"New PIN accepted - goto AUTH_USER_NPIN state", STYLE_BLUE}},
                                 AUTH_REQ},
                    NewPinAnswer{1,
                                 AUTH_TRY_AGAIN,
                                 {{"Error: NEW PIN refused", STYLE_RED},
                                  {"- Goto AUTH_TRY_AGAIN state -", STYLE_BLUE}},
                                 AUTH_REQ},
                    NewPinAnswer{
                        2, AUTH_NEXT_CODE, {{"Next code required", STYLE_BLUE}}, NEXTCODE_REQ},
                    NewPinAnswer{7,
                                 AUTH_IDLE,
                                 {{"Error: Auth mode: Unexpected answer received", STYLE_RED},
                                  {"- Goto idle state -", STYLE_BLUE}},
                                 0xFF}));

// Follows a login from the user's command to the sealed credentials. The name is looked up first,
// the request goes out when the lookup is answered, and the passcode waits in the session until
// the central site's check request.
TEST_F(AuthDialogueTest, TheLoginCommandStartsALoginWithTheCentralSiteByName) {
    settings.m_strCentralSite = "localhost";
    TestRouter central("127.0.0.1", clientPort);
    fake.loginScripts.push_back(PressOk("bob", "55554444"));
    EXPECT_EQ(session.OnLoginCommand(), IDOK);
    EXPECT_EQ(fake.lookups, std::vector<std::string>{"localhost"});
    ASSERT_TRUE(fake.AnswerLookup({true, 0x7F000001, 0}));
    // Four header bytes, then the user name attribute with length 0. The name "bob" is not sent
    // yet; it goes out later with the sealed credentials.
    EXPECT_EQ(ClientSent(central).bytes, (Bytes{LOGIN_INIT, 1, 1, 1, TAG_USER_NAME, 0}));
    EXPECT_EQ(fake.log.back(), (LogLine{"Initiate Login - Send Login Request -", STYLE_BLUE}));
    EXPECT_EQ(session.PeerAddress(), "localhost");
    EXPECT_TRUE(session.HaveCredentials());
    EXPECT_TRUE(TimerArmed(TIMER_WAIT_ANSWER));

    // The central site is recognised by its address although it was configured by name.
    size_t before = fake.log.size();
    RouterSends(central, DatagramBuilder(POLL_REQ).Build());
    EXPECT_EQ(fake.LogSince(before), (std::vector<LogLine>{{"- Ignored -", STYLE_BLUE}}));

    // The router list has to know the central site's key before its login request arrives, as the
    // login runs on from here like one started by a router.
    TrustRouter(central);
    RouterSends(central, central.LoginRequest());
    Bytes centralChallenge = ClientSent(central).Attribute(TAG_CHALLENGE);
    RouterSends(central, central.ChallengeAnswer(CHECK_REQ, centralChallenge, sessionTag,
                                                 TestRouter::Answer::Signed));
    OpenedCredentials opened = central.OpenCredentials(ClientSent(central));
    EXPECT_EQ(opened.userName, "bob");
    EXPECT_EQ(opened.passcode, "55554444");
    EXPECT_EQ(fake.loginRuns.size(), 1u); // no second prompt
    // The stored credentials serve one login. Once they are sent they are dropped, so a later
    // check request has to ask the user again.
    EXPECT_FALSE(session.HaveCredentials());
}

TEST_F(AuthDialogueTest, ALoginWithoutAUsableCentralSiteSendsNothing) {
    const std::string unknownName = "central.test";
    const struct {
        std::string site;
        int port;
        std::string error;
    } cases[] = {
        {"", static_cast<int>(clientPort), "Error: Not configured."},
        {"127.0.0.1", 0, "Error: Not configured."},
        {unknownName, static_cast<int>(clientPort),
         "Error: Central site \"" + unknownName +
             "\" not found: Authoritative Answer: Host not found."},
    };
    for (const auto& c : cases) {
        settings.m_strCentralSite = c.site;
        settings.m_nListenPort = c.port;
        size_t before = fake.log.size();
        session.InitiateLogin("bob", "1");
        // 11001 is the Winsock error for a host that was not found, and its text ends the third
        // message. The result is not asserted, unlike in the login by name, because the same call
        // is made for sites that fail before a lookup.
        fake.AnswerLookup({false, 0, 11001});
        EXPECT_EQ(fake.LogSince(before),
                  (std::vector<LogLine>{{c.error, STYLE_RED},
                                        {"Initiate Login - Send Login Request -", STYLE_BLUE}}));
        EXPECT_FALSE(session.HaveCredentials());
        EXPECT_TRUE(fake.timers.empty());
    }
}

// OK in the dialog must not start a second login over an authenticated session, so the typed
// credentials lead to no message. The dialog is told that a disconnect is possible.
TEST_F(AuthDialogueTest, TheLoginCommandWhileAuthenticated) {
    Authenticate();
    fake.loginScripts.push_back(PressOk("alice", "1"));
    session.OnLoginCommand();
    EXPECT_EQ(fake.loginRuns.back().canDisconnect, 1);
    EXPECT_EQ(fake.loginRuns.back().sessionState, AUTH_DONE);
    ExpectNothingSent();
    EXPECT_EQ(session.State(), AUTH_DONE);

    // Cancel leaves the session as it was: checked, and ended only by a disconnect.
    fake.loginScripts.push_back(PressCancel());
    session.OnLoginCommand();
    EXPECT_EQ(session.State(), AUTH_DONE);
    EXPECT_TRUE(session.Authenticated());
    EXPECT_EQ(fake.trayIcons.back(), IDI_AUTHENTICATED);
    // A proof in reply to the router's session check shows that the session still works after the
    // cancel, beyond what its state and icon say.
    RouterSends(DatagramBuilder(SESSION_CHECK).Add(TAG_SESSION_TAG, sessionTag).Build());
    EXPECT_EQ(ClientSent().type, SESSION_PROOF);
    session.Disconnect(DISCONNECT_BUTTON);
    EXPECT_EQ(ClientSent().type, DISCONNECT_REQ);
}

// The Login command's passcode is sealed later, after the router's check request: no longer
// than the seal holds, whatever the session was doing when the dialog opened.
TEST_F(AuthDialogueTest, TheLoginCommandTakesNoPasscodeTheSealCannotHold) {
    settings.m_strCentralSite = "127.0.0.1";
    Authenticate();
    session.Disconnect(DISCONNECT_BUTTON); // waiting for the confirmation: a login may start
    // Takes the disconnect request off the socket. The session now waits for a confirmation, which
    // is the state this test wants the dialog to open in.
    ClientSent();
    ASSERT_EQ(session.State(), AUTH_DISCONNECT_WAIT);
    fake.loginScripts.push_back([](CLoginDlg& dialog) {
        // 25 characters are one too many: the dialog reports it and stays open, so the same script
        // can go on with 24, which it accepts.
        DialogOutcome tooLong = dialog.OnOK("bob", std::string(25, '7'));
        EXPECT_FALSE(tooLong.Ends());
        EXPECT_EQ(tooLong.messages.size(), 1u);
        EXPECT_EQ(tooLong.messages.at(0).text, "Passcode too long.\nRe-enter Passcode.");
        return dialog.OnOK("bob", std::string(24, '7')).endResult;
    });
    EXPECT_EQ(session.OnLoginCommand(), IDOK);
    EXPECT_TRUE(session.HaveCredentials());
}

// An error indication closes the login dialog the check request opened.
class AbortedPrompt : public SessionTest, public testing::WithParamInterface<bool> {};

TEST_P(AbortedPrompt, SendsADisconnectOnlyWhenAFieldIsEmpty) {
    const bool earlierAnswer = GetParam();
    AcceptLoginRequest();
    if (earlierAnswer) {
        // The user answered the login dialog of the Login command before: OK there starts
        // nothing while the router's login runs, but the fields keep the answer.
        fake.loginScripts.push_back(PressOk("alice", "1234"));
        session.OnLoginCommand();
    }
    // The script sends the error indication while the outer RouterSends is still inside the
    // dialog, so the session handles a message in the middle of the check request. The outer call
    // then continues with the dialog's result.
    fake.loginScripts.push_back([&](CLoginDlg& dialog) {
        EXPECT_EQ(dialog.m_bActive, 1);
        RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 6).Build());
        return IDOK; // never pressed: the dialog was closed from outside
    });
    RouterSends(
        router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, TestRouter::Answer::Signed));
    EXPECT_EQ(fake.boxes.back().text, "Authentication expired!");
    // IDOK alone doesn't tell an answered dialog from one closed from outside. With the fields
    // filled by the earlier run the session just stays idle; with empty fields the result counts
    // as giving up, and a disconnect request goes out.
    if (earlierAnswer) {
        ExpectNothingSent();
        EXPECT_EQ(session.State(), AUTH_IDLE);
    } else {
        EXPECT_EQ(ClientSent().type, DISCONNECT_REQ);
        EXPECT_EQ(session.State(), AUTH_DISCONNECT_WAIT);
    }
}

INSTANTIATE_TEST_SUITE_P(FieldsFromAnEarlierRunOrEmpty, AbortedPrompt, testing::Bool());

} // namespace
