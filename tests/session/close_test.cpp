// Quitting: the question, and each way the quit then completes.
#include "session_fixture.h"

namespace {

using CloseTest = SessionTest;
using Answer = TestRouter::Answer;

TEST_F(CloseTest, IdleClosesAtOnceWithoutAQuestion) {
    frame.OnClose();
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(fake.framesClosed, 1);
    EXPECT_FALSE(transport.IsOpen());
}

TEST_F(CloseTest, WithoutALoginTheQuitNeedsNoRouter) {
    PassDeviceAuthentication();
    fake.loginScripts.push_back(PressOk("alice", "1"));
    RouterSends(Answer(AUTH_CON, 2));
    ClientSent();
    ASSERT_EQ(session.State(), AUTH_NEXT_CODE);

    // The answer has to be queued before OnClose, because the box takes its script inside that
    // call. Without one the fake reports a failure and answers No.
    fake.AnswerBox(IDNO);
    frame.OnClose();
    EXPECT_EQ(fake.boxes.back(),
              (ShownBox{"Exit KOV Login?", "KOV Login", MB_YESNO | MB_ICONEXCLAMATION}));
    EXPECT_EQ(fake.closesPosted, 0);
    EXPECT_EQ(session.State(), AUTH_NEXT_CODE);

    fake.AnswerBox(IDYES);
    size_t before = fake.log.size();
    frame.OnClose();
    // Nothing can be sent without an authenticated session, so the error line comes first, and the
    // quit goes straight on to posting WM_CLOSE instead of waiting for a confirmation.
    EXPECT_EQ(fake.LogSince(before),
              (std::vector<LogLine>{{"Error: Not connected or no sending info", STYLE_RED},
                                    {"\nExecute manual disconnect\n-Quit program", STYLE_BLUE}}));
    ExpectNothingSent();
    EXPECT_EQ(fake.closesPosted, 1);
    // PostClose of the fake only counts, so the test plays the posted message by calling OnClose
    // itself. The box count stays at two, one for the No and one for the Yes.
    frame.OnClose(); // the posted WM_CLOSE
    EXPECT_EQ(fake.framesClosed, 1);
    EXPECT_EQ(fake.boxes.size(), 2u);
}

// What happens after Yes while authenticated, until WM_CLOSE is posted.
enum class QuitEnd { Confirmed, Silent, SendFails, ErrorIndication, WrongChallenge };

class QuitWhileAuthenticated : public SessionTest, public testing::WithParamInterface<QuitEnd> {};

TEST_P(QuitWhileAuthenticated, EndsInWmClose) {
    Authenticate();
    // The endpoint is closed only after the login, which needs it to send. From then on SendTo
    // returns -1, so the disconnect request fails inside OnClose.
    if (GetParam() == QuitEnd::SendFails) {
        transport.Close();
    }
    fake.AnswerBox(IDYES);
    frame.OnClose();
    EXPECT_EQ(fake.boxes.at(0).text, "Disconnect from R1 and quit KOV Login?");
    EXPECT_TRUE(session.Quitting());

    switch (GetParam()) {
    case QuitEnd::Confirmed: {
        // The confirmation has to return the challenge of this very request, so the message is
        // kept and not just checked for its type.
        ClientMessage request = ClientSent();
        ASSERT_EQ(request.type, DISCONNECT_REQ);
        EXPECT_TRUE(TimerArmed(TIMER_WAIT_QUIT));
        EXPECT_EQ(fake.closesPosted, 0);
        RouterSends(router.ChallengeAnswer(DISCONNECT_CON, request.Attribute(TAG_CHALLENGE),
                                           sessionTag, Answer::Signed));
        break;
    }
    case QuitEnd::Silent:
        EXPECT_EQ(ClientSent().type, DISCONNECT_REQ);
        Tick(4);
        EXPECT_EQ(fake.closesPosted, 0);
        Tick(1); // 5 s
        ExpectNothingSent();
        break;
    case QuitEnd::SendFails:
        // Box 0 is the question and box 1 the error. rfind with position 0 matches only at the
        // start, so the rest of the text is left open.
        EXPECT_EQ(fake.boxes.at(1).text.rfind("Socket error in SendTo", 0), 0u);
        EXPECT_TRUE(fake.timers.empty());
        break;
    case QuitEnd::ErrorIndication:
        EXPECT_EQ(ClientSent().type, DISCONNECT_REQ);
        RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 7).Build());
        break;
    case QuitEnd::WrongChallenge:
        EXPECT_EQ(ClientSent().type, DISCONNECT_REQ);
        // Differs from the confirmed case in the challenge alone: eight bytes of 3. The failed
        // check is logged, yet the quit goes on.
        RouterSends(
            router.ChallengeAnswer(DISCONNECT_CON, Bytes(8, 3), sessionTag, Answer::Signed));
        EXPECT_EQ(fake.log[fake.log.size() - 2].text, "Error: Disconnect Authentication failed");
        break;
    }
    EXPECT_EQ(fake.closesPosted, 1);
    // The situations show different numbers of boxes, so the count is taken here and only compared
    // for growth.
    size_t boxes = fake.boxes.size();
    frame.OnClose(); // the posted WM_CLOSE closes without asking again
    EXPECT_EQ(fake.boxes.size(), boxes);
    EXPECT_EQ(fake.framesClosed, 1);
}

INSTANTIATE_TEST_SUITE_P(Situations, QuitWhileAuthenticated,
                         testing::Values(QuitEnd::Confirmed, QuitEnd::Silent, QuitEnd::SendFails,
                                         QuitEnd::ErrorIndication, QuitEnd::WrongChallenge));

TEST_F(CloseTest, WithoutAskingAnAuthenticatedSessionIsDisconnectedFirst) {
    Authenticate();
    frame.QuitWithoutAsking();
    EXPECT_TRUE(fake.boxes.empty());
    ClientMessage request = ClientSent();
    ASSERT_EQ(request.type, DISCONNECT_REQ);
    EXPECT_TRUE(TimerArmed(TIMER_WAIT_QUIT));
    EXPECT_EQ(fake.framesClosed, 0);

    RouterSends(router.ChallengeAnswer(DISCONNECT_CON, request.Attribute(TAG_CHALLENGE), sessionTag,
                                       Answer::Signed));
    EXPECT_EQ(fake.closesPosted, 1);
    frame.OnClose(); // the posted WM_CLOSE
    EXPECT_EQ(fake.framesClosed, 1);
    EXPECT_TRUE(fake.boxes.empty());
}

// Once the user has said Yes, the router's confirmation or the 5 s wait ends the program, whatever
// else arrives meanwhile.
TEST_F(CloseTest, WhatCrossesTheQuitDoesNotCancelItsWait) {
    Authenticate();
    fake.AnswerBox(IDYES);
    frame.OnClose();
    ASSERT_EQ(ClientSent().type, DISCONNECT_REQ);
    RouterSends(DatagramBuilder(POLL_REQ).Build());
    EXPECT_EQ(ClientSent().type, POLL_ACK);
    // The check request drops the state to idle but must not take the running quit wait with it:
    // the five ticks below still post WM_CLOSE.
    RouterSends(router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, Answer::Signed));
    EXPECT_EQ(session.State(), AUTH_IDLE); // unexpected, and the session is over
    Tick(4);
    EXPECT_EQ(fake.closesPosted, 0);
    Tick(1);
    EXPECT_EQ(fake.closesPosted, 1);
    frame.OnClose(); // the posted WM_CLOSE
    EXPECT_EQ(fake.framesClosed, 1);
}

TEST_F(CloseTest, ExitAgainUnderTheQuestionIsTheSameQuestion) {
    Authenticate();
    // The script runs while the first OnClose is still inside its box. A nested call that asked
    // again would add a second box and find no script, as this one is already off the queue.
    fake.boxScripts.push_back([&](const ShownBox&) {
        frame.OnClose();
        return IDNO;
    });
    frame.OnClose();
    EXPECT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(session.State(), AUTH_DONE);
}

TEST_F(CloseTest, NoKeepsTheSessionGoing) {
    Authenticate();
    fake.AnswerBox(IDNO);
    frame.OnClose();
    ExpectNothingSent();
    EXPECT_FALSE(session.Quitting());
    EXPECT_EQ(session.State(), AUTH_DONE);
    EXPECT_EQ(fake.framesClosed, 0);
}

} // namespace
