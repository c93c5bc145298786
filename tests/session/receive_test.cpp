// The endpoint: listening, decoding, the sender check and sending.
#include "session_fixture.h"

#include "platform/udp_endpoint.h"

#include <algorithm>

namespace {

using ReceiveTest = SessionTest;

// A datagram has to decode and then come from an acceptable sender before the session acts on it.
// Failing either check logs a red error and a blue packet line, the pair Ignored builds, and
// leaves the state, the wait and its tick count as they were. The remaining tests cover opening
// the port and sending, where a socket error is logged and shown in a box. Closing the transport
// under a running session is how they make a send fail.
std::vector<LogLine> Ignored(const std::string& why, const TestRouter& from, bool undecodable) {
    return {{"Error: " + why, STYLE_RED},
            {"\nIncomming UDP packet from " + from.Address() + ", Port " +
                 std::to_string(from.Port()) + "\n- Message ignored -" + (undecodable ? "\n" : ""),
             STYLE_BLUE}};
}

TEST_F(ReceiveTest, ListeningIsLoggedAndShowsTheNotAuthenticatedIcon) {
    ASSERT_FALSE(fake.log.empty());
    EXPECT_EQ(fake.log[0], (LogLine{"\nListening for Login requests on port " +
                                        std::to_string(clientPort) + "\n",
                                    STYLE_NORMAL}));
    // Start-up sets the window's icon only; the tray gets its icon when the session later changes.
    EXPECT_EQ(fake.bigIcons, std::vector<unsigned>{IDI_NOT_AUTHENTICATED});
    EXPECT_TRUE(fake.trayIcons.empty());
}

TEST_F(ReceiveTest, APortInUseIsReportedWithCode10048) {
    // Real endpoints here: the system says whether a port is taken.
    UdpEndpoint first{"127.0.0.1"};
    // Port 0 lets the system choose a free port. Asking for that same port again below is then
    // sure to collide, whatever else runs on the machine.
    ASSERT_TRUE(first.Create(0));
    UdpEndpoint second{"127.0.0.1"};
    // The second frame has a desktop of its own, so its boxes, beeps and log lines do not mix with
    // those of the fixture's session.
    FakePlatform secondDesktop;
    SessionDialogModels secondDialogs{secondDesktop, settings, secondDesktop};
    PlatformServices secondServices{second,        secondDesktop, secondDesktop,
                                    secondDialogs, secondDesktop, secondDesktop,
                                    secondDesktop, secondDesktop, secondDesktop};
    CMainFrame secondFrame{secondServices, settings};

    EXPECT_FALSE(secondFrame.m_socket.OpenListenPort(first.LocalPort()));

    // The numbers are Winsock error codes, and 10048 is WSAEADDRINUSE. The same text has to appear
    // in the box and in the log.
    const std::string message = "Socket error in Create Socket\n\nError code: 10048\n\n"
                                "The specified address is already in use..";
    EXPECT_EQ(secondDesktop.beeps, std::vector<unsigned>{MB_ICONASTERISK});
    EXPECT_EQ(secondDesktop.boxes, (std::vector<ShownBox>{{message, "KOV", MB_ICONHAND}}));
    EXPECT_EQ(secondDesktop.log, (std::vector<LogLine>{{message, STYLE_RED}}));
    EXPECT_FALSE(second.IsOpen());
    // The session carries on without a socket.
    EXPECT_EQ(secondFrame.m_socket.State(), AUTH_IDLE);
}

// The configuration changes the port: the session is over, and the tray and the wait say so.
TEST_F(ReceiveTest, APortChangeEndsTheSessionWithItsIconAndItsWait) {
    Authenticate();
    session.Disconnect(DISCONNECT_BUTTON);
    // Taking the disconnect request out here lets the later check on transport.sent show that it
    // was not repeated.
    ClientSent();
    ASSERT_TRUE(TimerArmed(TIMER_WAIT_ANSWER));
    // The old port has to be closed first; opening over an open one fails, as the end of this test
    // shows.
    session.Close();
    EXPECT_TRUE(session.OpenListenPort(clientPort + 1));
    EXPECT_EQ(session.State(), AUTH_IDLE);
    EXPECT_FALSE(session.Authenticated());
    EXPECT_EQ(fake.trayIcons.back(), IDI_NOT_AUTHENTICATED);
    EXPECT_EQ(fake.bigIcons.back(), IDI_NOT_AUTHENTICATED);
    EXPECT_TRUE(fake.timers.empty());
    // Thirty ticks are more than the sixteen that trigger another send in
    // AFailedSendIsReportedAndArmsNoTimer, so a wait left over from the old port would show up
    // here.
    Tick(30);
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_TRUE(fake.boxes.empty());

    // A port that cannot be opened resets the session all the same.
    Authenticate();
    EXPECT_FALSE(session.OpenListenPort(clientPort + 2)); // open already: 10022
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // text begins and leaves the rest open.
    EXPECT_EQ(fake.boxes.back().text.rfind("Socket error in Create Socket\n\nError code: 10022", 0),
              0u);
    EXPECT_EQ(session.State(), AUTH_IDLE);
    EXPECT_FALSE(session.Authenticated());
    EXPECT_EQ(fake.trayIcons.back(), IDI_NOT_AUTHENTICATED);
}

TEST_F(ReceiveTest, ADatagramThatDoesNotDecodeIsIgnoredAndTheWaitGoesOn) {
    AcceptLoginRequest();
    // The count must not be zero before the bad datagrams arrive, or a reset of the wait would go
    // unnoticed.
    Tick(3);
    const Bytes cases[] = {
        {POLL_REQ, 1, 1},                                        // shorter than a header
        {0x3F, 1, 1, 1},                                         // below the router's types
        {0x49, 1, 1, 1},                                         // above them
        DatagramBuilder(POLL_REQ).BuildDigested(Bytes(8, 0x55)), // keyed with another key
    };
    for (const Bytes& datagram : cases) {
        size_t before = fake.log.size();
        RouterSends(datagram);
        EXPECT_EQ(fake.LogSince(before), Ignored("Can't decode received message", router, true));
        ExpectNothingSent();
    }
    EXPECT_EQ(session.State(), AUTH_LOGIN_REQ);
    EXPECT_TRUE(TimerArmed(TIMER_WAIT_ANSWER));
    // Still three ticks: if garbage restarted the wait, a steady flow of it could keep the session
    // from ever timing out.
    EXPECT_EQ(frame.m_nTimerTicks, 3u);
}

TEST_F(ReceiveTest, AnotherSenderIsIgnoredAndDoesNotEndTheWait) {
    AcceptLoginRequest();
    Tick(4);
    // One stray has the peer's port at another address, the other the peer's address with another
    // port. The peer is recognised only when both agree.
    TestRouter otherAddress("127.0.0.3", router.Port());
    TestRouter otherPort("127.0.0.1");
    const std::pair<TestRouter*, Bytes> strays[] = {
        {&otherAddress, DatagramBuilder(POLL_REQ).Build()},
        {&otherPort, DatagramBuilder(POLL_REQ).Build()},
        {&otherPort, DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 6).Build()},
        // A login request is taken from anybody only while the session is idle.
        {&otherAddress, otherAddress.LoginRequest()},
    };
    for (const auto& [stranger, datagram] : strays) {
        size_t before = fake.log.size();
        RouterSends(*stranger, datagram);
        EXPECT_EQ(
            fake.LogSince(before),
            Ignored("State/Address/Message violation in received message.", *stranger, false));
        ExpectNothingSent(*stranger);
    }
    // The stray error indication would have opened a box and ended the session had it been taken
    // as the peer's.
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(session.State(), AUTH_LOGIN_REQ);
    // The session's time-out still stands.
    EXPECT_TRUE(TimerArmed(TIMER_WAIT_ANSWER));
    EXPECT_EQ(frame.m_nTimerTicks, 4u);

    // The peer itself is heard, with a digest keyed by the session key, and ends the wait.
    RouterSends(DatagramBuilder(POLL_REQ).BuildDigested(Bytes(8, 0)));
    // The poll is answered and the wait is over, so the timer is gone and the count is back at 0
    // for the next one.
    EXPECT_EQ(ClientSent().bytes, (Bytes{POLL_ACK, 1, 1, 2}));
    EXPECT_FALSE(TimerArmed(TIMER_WAIT_ANSWER));
    EXPECT_EQ(frame.m_nTimerTicks, 0u);
}

// The router is not the peer yet, so its poll fails the sender check with the same error as a
// stray during a login. Its login request would be accepted in this state.
TEST_F(ReceiveTest, InIdleOnlyALoginRequestIsTakenFromAStranger) {
    size_t before = fake.log.size();
    RouterSends(DatagramBuilder(POLL_REQ).Build());
    EXPECT_EQ(fake.LogSince(before),
              Ignored("State/Address/Message violation in received message.", router, false));
    ExpectNothingSent();
}

TEST_F(ReceiveTest, NothingIsSentBeforeAMessageIsBuilt) {
    // Although WAIT_ANSWER is asked for, no timer may start, since no answer can come to a message
    // that was never sent.
    EXPECT_EQ(session.SendCurrentMessage(WAIT_ANSWER), -1);
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_TRUE(fake.timers.empty());
}

TEST_F(ReceiveTest, AFailedSendIsReportedAndArmsNoTimer) {
    AcceptLoginRequest();
    transport.Close();
    size_t before = fake.log.size();
    // The transport is closed while the session waits for the router. Sixteen ticks let that wait
    // run out, and the send this causes is the one that fails.
    Tick(16);
    const std::string message = "Socket error in SendTo\n\nError code: 10038\n\n"
                                "The descriptor is not a socket..";
    // A failed send gives two log entries, the note from OnSend and then the socket error, but
    // only one box. Code 10038 is WSAENOTSOCK.
    EXPECT_EQ(
        fake.LogSince(before),
        (std::vector<LogLine>{{"OnSend: Buffer incomplete.", STYLE_RED}, {message, STYLE_RED}}));
    EXPECT_EQ(fake.boxes, (std::vector<ShownBox>{{message, "KOV", MB_ICONHAND}}));
    // The wait that was running is gone too, so the failure is not tried again and the box does
    // not come back every few seconds.
    EXPECT_TRUE(fake.timers.empty());
    EXPECT_EQ(fake.closesPosted, 0);
}

} // namespace

namespace {

TEST_F(ReceiveTest, ASendThatFailsUnderTheSocketErrorBoxIsOnlyLogged) {
    PassDeviceAuthentication();
    transport.Close();
    int depth = 0;
    int deepest = 0;
    fake.boxScripts.push_back([&](const ShownBox&) {
        deepest = std::max(deepest, ++depth);
        // This runs while the box for the first failure is still open. A second box here could let
        // in yet another poll, and so on for as long as the router keeps polling.
        RouterSends(DatagramBuilder(POLL_REQ).Build()); // its answer fails too
        --depth;
        return IDOK;
    });
    RouterSends(DatagramBuilder(POLL_REQ).Build());
    EXPECT_EQ(deepest, 1);
    // The depth counter sees only scripted boxes and a single script is queued, so the number of
    // boxes has to be checked as well.
    ASSERT_EQ(fake.boxes.size(), 1u);
    const std::string message = "Socket error in SendTo\n\nError code: 10038\n\n"
                                "The descriptor is not a socket..";
    EXPECT_EQ(fake.boxes[0].text, message);
    // Both failures reach the log, the outer one and the one under the box. The whole log is
    // counted because other lines may stand between them.
    EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), LogLine{message, STYLE_RED}), 2);
}

} // namespace
