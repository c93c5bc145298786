/*
 * Drives the desktop client inside the test process: Start() brings it up, commands and the
 * router's datagrams go in, and the results are read from the window, tray icon, log and session
 * state. A modal box or popup runs its own event loop, so the call that opens it returns only
 * after it has closed; whatever answers it must therefore be registered before that call. Effects
 * of datagrams and signals need the event loop to turn, hence the waits with qWaitFor. Two tests
 * also run the built program as a process of its own.
 */
#include "desktop_fixture.h"

#include "dialogs/box_caption.h"
#include "platform/udp_endpoint.h"
#include "shell/app_options.h"
#include "shell/command_ids.h"
#include "shell/monitor_status_bar.h"
#include "shell/resources.h"
#include "shell/view_commands.h"

#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QToolBar>
#include <QWhatsThis>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace {

// The whole log entry, line breaks included, because LogTexts() is compared entry by entry: port
// 5656 gives "\nListening for Login requests on port 5656\n".
std::string Listening(unsigned port) {
    return "\nListening for Login requests on port " + std::to_string(port) + "\n";
}

TEST_F(DesktopTest, StartsHiddenAwayWithTheProfilesPortAndTheFirstLogLine) {
    Start();
    EXPECT_EQ(LogTexts(), std::vector<std::string>{Listening(port)});
    EXPECT_EQ(app->TextView().Log().Entries().front().style, STYLE_NORMAL);
    EXPECT_EQ(Window().Endpoint().LocalPort(), port);
    // The watcher has to hold the descriptor of the socket now open, or arriving datagrams would
    // go unnoticed.
    EXPECT_EQ(Window().Watcher().Descriptor(), Window().Endpoint().Descriptor());
    EXPECT_EQ(Frame().m_socket.State(), AUTH_IDLE);

    EXPECT_EQ(Window().windowTitle(), "Monitor - KOV Login");
    EXPECT_TRUE(SameIcon(Window().windowIcon(), LoadIcon(IDI_NOT_AUTHENTICATED)));
    EXPECT_EQ(Window().TrayIcon().ToolTip(), "KOV Login - Not authenticated -");
    EXPECT_EQ(Window().StatusBar()->IdleText(), "For Help, press F1");
    EXPECT_FALSE(Window().ConfigSetup().routerIcon.isNull());

    // Offscreen is a desktop without a notification area: the window waits minimised, and the
    // command that would hide it for good is disabled and checked.
    EXPECT_TRUE(Window().isMinimized());
    EXPECT_FALSE(Window().TrayIcon().IsShown());
    QAction* show = Window().Actions().Action(ID_SHOW_MONITOR);
    EXPECT_FALSE(show->isEnabled());
    EXPECT_TRUE(show->isChecked());
}

TEST_F(DesktopTest, APortInUseIsReportedAndTheClientRunsOnWithoutASocket) {
    // The port is taken and the answer registered before Start(), since both the failed opening
    // and its box happen inside that call.
    OccupyThePort();
    QString text;
    QString caption;
    AnswerNextBox(QMessageBox::Ok, &text, &caption);
    Start();
    // One string serves for the box and for the single log entry, so the two cannot drift apart.
    const std::string message = "Socket error in Create Socket\n\nError code: 10048\n\n"
                                "The specified address is already in use..";
    EXPECT_EQ(text.toStdString(), message);
    EXPECT_EQ(caption, "KOV");
    EXPECT_EQ(LogTexts(), std::vector<std::string>{message});
    EXPECT_EQ(app->TextView().Log().Entries().front().style, STYLE_RED);
    EXPECT_FALSE(Window().Endpoint().IsOpen());
    // -1 stands for watching nothing, which is the only right state without a socket.
    EXPECT_EQ(Window().Watcher().Descriptor(), -1);
    EXPECT_FALSE(Window().IsClosed());
}

TEST_F(DesktopTest, TrayAndWindowIconFollowTheSession) {
    Start();
    LogIn();
    EXPECT_EQ(Window().TrayIcon().ToolTip(), "KOV Login - Authenticated -");
    EXPECT_TRUE(SameIcon(Window().windowIcon(), LoadIcon(IDI_AUTHENTICATED)));

    QString text;
    AnswerNextBox(QMessageBox::Ok, &text);
    // The box opens from the event loop, not from this call; its text stays empty until then,
    // which is what the next wait looks at.
    RouterSends(DatagramBuilder(ERROR_IND).Byte(TAG_CODE, 6).Build());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }));
    EXPECT_EQ(text, "Authentication expired!");
    // The box having come up does not show that the tray has changed yet, so the tooltip gets a
    // wait of its own.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Window().TrayIcon().ToolTip() == "KOV Login - Not authenticated -"; }));
    EXPECT_TRUE(SameIcon(Window().windowIcon(), LoadIcon(IDI_NOT_AUTHENTICATED)));
}

// The router the client answers asks again and again, each time under another key: each request
// would bring the question about its changed identity. One question is up at a time, and the
// rest are refused as busy.
TEST_F(DesktopTest, LoginRequestsWithNewKeysBringOneQuestionAtATime) {
    Start();
    // A fixed seed gives the same sequence of keys on each run, so a failure can be repeated.
    std::mt19937 random(20240613);
    // Name and serial stay the same while the 64 key bytes change, so each request claims to be
    // the known router under another identity. The generator is captured by reference, so that
    // each call goes on from where the last one stopped instead of repeating its key.
    auto requestWithNewKey = [&] {
        Bytes key(64);
        for (unsigned char& b : key) {
            b = static_cast<unsigned char>(random());
        }
        return DatagramBuilder(LOGIN_REQ)
            .Add(TAG_ROUTER_KEY, key)
            .Text(TAG_ROUTER_NAME, "R1")
            .Text(TAG_SERIAL, "SN-1")
            .Build();
    };
    // Accepting the first request makes R1 the router the client answers; only then is a different
    // key a change of identity.
    AnswerNextBox(QMessageBox::Yes);
    RouterSends(requestWithNewKey());
    ASSERT_EQ(NextFromClient().type, LOGIN_RESP);

    // Counts the boxes up whatever loop runs, and closes any beyond the first.
    size_t mostBoxesUp = 0;
    QTimer boxCounter;
    boxCounter.setInterval(5);
    // A timer also fires inside a box's own loop, where the body of the test cannot run. It looks
    // every 5 ms and keeps the highest number of boxes found.
    QObject::connect(&boxCounter, &QTimer::timeout, [&] {
        std::vector<QMessageBox*> up;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                up.push_back(box);
            }
        }
        mostBoxesUp = std::max(mostBoxesUp, up.size());
        if (up.size() > 1) {
            // Only the topmost modal box can take the click. Without this a surplus question would
            // wait for an answer nobody gives, and the test would hang instead of failing on the
            // count.
            if (auto* top = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                top->button(QMessageBox::No)->click();
            }
        }
    });
    boxCounter.start();

    // In bursts small enough for the router's socket to keep every refusal.
    constexpr int kBursts = 10;
    // Ten bursts of 30 make 300 requests, each expected to be refused; the request that raises the
    // question comes on top of these.
    constexpr int kBurst = 30;
    int refusals = 0;
    bool answered = false;
    // This runs inside the loop of the open question, so that all the bursts arrive while it is
    // unanswered.
    OnNextModal(nullptr, [&](QWidget* question) {
        for (int burst = 1; burst <= kBursts; ++burst) {
            for (int i = 0; i < kBurst; ++i) {
                RouterSends(requestWithNewKey());
            }
            // Waiting also turns the loop for the client, which shares this thread and could not
            // refuse anything otherwise. The target grows with the bursts: after the third, 90
            // refusals must have been read in all, before the fourth is sent.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    // Empties the router's socket on each look. Only a DISCONNECT_REQ with code 11
                    // counts as a refusal; any other message is read and passed over.
                    while (std::optional<ClientMessage> message = router.Receive(0)) {
                        refusals += message->type == DISCONNECT_REQ &&
                                    message->Attribute(TAG_CODE) == Bytes{11};
                    }
                    return refusals >= burst * kBurst;
                },
                30000));
        }
        qobject_cast<QMessageBox*>(question)->button(QMessageBox::No)->click();
        // Set after the click, so that the outer wait cannot end while the bursts are still
        // running.
        answered = true;
    });
    RouterSends(requestWithNewKey());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 90000));
    EXPECT_EQ(mostBoxesUp, 1u);
    // The waits ask for at least the burst's total; here the number read must be exact.
    EXPECT_EQ(refusals, kBursts * kBurst);
    EXPECT_EQ(Frame().m_socket.State(), AUTH_IDLE);
}

TEST_F(DesktopTest, ThePopupOffersTheFirstMenuWithLoginAsItsDefault) {
    Start();
    QStringList texts;
    QString defaultText;
    std::vector<bool> enabled;
    bool showChecked = false;
    OnNextPopup([&](QMenu* popup) {
        // The state is copied out while the popup is open, as the menu need not exist once
        // HandleNotification has returned.
        for (QAction* action : popup->actions()) {
            texts << (action->isSeparator() ? QString("-") : action->text());
            enabled.push_back(action->isEnabled());
        }
        defaultText = popup->defaultAction()->text();
        // Separators count as actions, so index 2 is Show Monitor Window, after Login and the
        // first separator.
        showChecked = popup->actions()[2]->isChecked();
        popup->close();
    });
    EXPECT_TRUE(Window().TrayIcon().HandleNotification(IDR_MAINFRAME, QSystemTrayIcon::Context));
    EXPECT_EQ(texts, QStringList({"&Login...", "-", "&Show Monitor Window", "&Configuration...",
                                  "-", "&About KOV Login...", "&Help Topics", "-", "E&xit"}));
    EXPECT_EQ(defaultText, "&Login...");
    // Separators report themselves enabled. The one false is Show Monitor Window, which this
    // desktop cannot offer.
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, true, true, true, true, true, true}));
    EXPECT_TRUE(showChecked);

    // Other icons and other clicks are not the popup's.
    EXPECT_FALSE(Window().TrayIcon().HandleNotification(129, QSystemTrayIcon::Context));
    EXPECT_FALSE(Window().TrayIcon().HandleNotification(IDR_MAINFRAME, QSystemTrayIcon::Trigger));
}

TEST_F(DesktopTest, TheAboutPicturesAreLoadedForTheFirstAboutBoxAndKept) {
    Start();
    // Decoding them would bring in the image plugins at the start, for a box that may never open.
    EXPECT_TRUE(app->AboutPicture().isNull());
    // The first round loads the pictures, the second must leave them in place.
    for (int box = 0; box < 2; ++box) {
        QString title;
        OnNextModal(nullptr, [&](QWidget* window) {
            title = window->windowTitle();
            window->close();
        });
        app->OnCommand(ID_APP_ABOUT);
        EXPECT_EQ(title, "About KOV Login");
        EXPECT_EQ(app->AboutPicture().size(), QSize(176, 262));
        EXPECT_EQ(app->AboutLogo().size(), QSize(99, 28));
    }
}

TEST_F(DesktopTest, ADoubleClickOnTheIconRunsLogin) {
    Start();
    QString title;
    OnNextModal(nullptr, [&](QWidget* window) {
        title = window->windowTitle();
        Click(Button(*window, "Cancel"));
    });
    EXPECT_TRUE(
        Window().TrayIcon().HandleNotification(IDR_MAINFRAME, QSystemTrayIcon::DoubleClick));
    // No central site is configured: the window says so in its title.
    EXPECT_EQ(title, "KOV Login");
    // The dialog was cancelled, so no login may have begun.
    EXPECT_EQ(Frame().m_socket.State(), AUTH_IDLE);
}

TEST_F(DesktopTest, ShowMonitorWindowTogglesTheWindowAndItsCheck) {
    Start();
    QAction* show = Window().Actions().Action(ID_SHOW_MONITOR);
    // The command goes straight to the application: its action is disabled here, and triggering a
    // disabled action does nothing. The check is set after the start, so the first command clears
    // it and the second sets it again.
    app->OnCommand(ID_SHOW_MONITOR);
    // Brings the action up to date before its check is read.
    Window().UpdateCommandUI();
    EXPECT_FALSE(app->MonitorShown());
    EXPECT_TRUE(Window().isMinimized());
    EXPECT_FALSE(show->isChecked());

    app->OnCommand(ID_SHOW_MONITOR);
    Window().UpdateCommandUI();
    EXPECT_TRUE(app->MonitorShown());
    EXPECT_TRUE(Window().isVisible());
    EXPECT_FALSE(Window().isMinimized());
    EXPECT_TRUE(show->isChecked());
}

TEST_F(DesktopTest, DialogsAndBoxesCarryTheProgramsIcon) {
    Start();
    EXPECT_TRUE(SameIcon(QApplication::windowIcon(), LoadIcon(IDI_APPLICATION_ICON)));
    // Starts as false, so that a box that never opens fails the test too. The icon is compared in
    // the handler, while the box still exists.
    bool programsIcon = false;
    OnNextModal(nullptr, [&](QWidget* about) {
        programsIcon = SameIcon(about->windowIcon(), LoadIcon(IDI_APPLICATION_ICON));
        about->close();
    });
    Window().OnCommand(ID_APP_ABOUT);
    EXPECT_TRUE(programsIcon);
}

// Notes the modal windows other than `open` that come up while it lives, and closes them.
class SecondWindowWatch {
public:
    // With null for `open`, each modal window counts. The lambda uses this object, which is sound
    // because the timer is a member and stops with it.
    explicit SecondWindowWatch(QWidget* open) {
        QObject::connect(&m_poll, &QTimer::timeout, [this, open] {
            QWidget* top = QApplication::activeModalWidget();
            if (top != nullptr && top != open && top->isVisible()) {
                // A window that refuses to close is counted again at the next tick, so the number
                // is exact only as zero or for windows that close at once.
                ++seen;
                top->close();
            }
        });
        // An interval of 0 fires at each turn of the event loop, so the test must let a loop run
        // while the watch lives, or nothing is seen.
        m_poll.start(0);
    }
    int seen = 0;

private:
    QTimer m_poll;
};

TEST_F(DesktopTest, ACommandWhoseDialogIsOpenBringsThatOneForward) {
    Start();
    for (unsigned command : {ID_APP_ABOUT, ID_CONFIGURATION}) {
        // -1 tells a dialog that never came up from one that came up alone, which leaves 0.
        int seconds = -1;
        OnNextModal(nullptr, [&](QWidget* dialog) {
            SecondWindowWatch watch(dialog);
            // From the tray while the dialog is up: no second one inside the first.
            Window().OnCommand(command);
            // Gives a second dialog, opened at once or by a queued event, the time to show itself
            // to the watch.
            QTest::qWait(50);
            seconds = watch.seen;
            EXPECT_TRUE(dialog->isVisible());
            dialog->close();
        });
        Window().OnCommand(command);
        EXPECT_EQ(seconds, 0) << command;
    }
}

TEST_F(DesktopTest, ExitWhileADialogIsUpClosesItThenEnds) {
    Start();
    bool asked = false;
    OnNextModal(nullptr, [&](QWidget*) {
        asked = true;
        Window().OnCommand(ID_APP_EXIT);
        // The program does not end inside the dialog's own loop.
        EXPECT_EQ(programEnds, 0);
    });
    // The handler does not close the dialog itself, so this call returns only because the exit
    // closed it.
    Window().OnCommand(ID_CONFIGURATION);
    EXPECT_TRUE(asked);
    // The end may follow only after the dialog's loop has been left, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window().IsClosed(); }));
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DesktopTest, ExitWhileIdleEndsWithoutAQuestion) {
    Start();
    NoModalExpected noBox;
    Window().OnCommand(ID_APP_EXIT);
    EXPECT_TRUE(Window().IsClosed());
    EXPECT_EQ(programEnds, 1);
    EXPECT_FALSE(Window().Endpoint().IsOpen());
    EXPECT_EQ(Window().Watcher().Descriptor(), -1);
}

TEST_F(DesktopTest, ExitWhileAuthenticatedAsksAndDisconnectsFirst) {
    Start();
    LogIn();
    QString text;
    QString caption;
    // No has to leave all as it was, window open and session at AUTH_DONE, so that the second
    // attempt starts from the same state.
    AnswerNextBox(QMessageBox::No, &text, &caption);
    Window().OnCommand(ID_APP_EXIT);
    EXPECT_EQ(text, "Disconnect from R1 and quit KOV Login?");
    EXPECT_EQ(caption, "KOV Login");
    EXPECT_FALSE(Window().IsClosed());
    EXPECT_EQ(Frame().m_socket.State(), AUTH_DONE);

    AnswerNextBox(QMessageBox::Yes);
    Window().close(); // the window's close box takes the same way
    // A failed ASSERT inside a helper leaves only the helper; this wrapper makes it end the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(ConfirmDisconnectUntilClosed());
}

TEST_F(DesktopTest, ExitAgainUnderTheQuitQuestionLeavesThatQuestionUp) {
    Start();
    LogIn();
    int questions = 0;
    bool stillUp = false;
    OnNextModal(nullptr, [&](QWidget* question) {
        ++questions;
        // From the tray while the question is up: the same question, not a new one.
        Window().OnCommand(ID_APP_EXIT);
        QTest::qWait(100);
        // Read before the click on No, which closes the question in any case.
        stillUp = question->isVisible() && QApplication::activeModalWidget() == question;
        Click(qobject_cast<QMessageBox*>(question)->button(QMessageBox::No));
    });
    Window().OnCommand(ID_APP_EXIT);
    {
        // The first question is gone by now, so any modal window within these 200 ms is another
        // one and is added to the count.
        SecondWindowWatch again(nullptr);
        QTest::qWait(200);
        questions += again.seen;
    }
    EXPECT_TRUE(stillUp) << "the question was closed under the user";
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(Window().IsClosed());
    EXPECT_EQ(Frame().m_socket.State(), AUTH_DONE);
}

TEST_F(DesktopTest, ASignalToEndDisconnectsFirstWithoutAQuestion) {
    Start();
    LogIn();
    NoModalExpected noBox;
    ::raise(SIGTERM);
    ASSERT_NO_FATAL_FAILURE(ConfirmDisconnectUntilClosed());
    // The signal's number can still be read after the orderly end.
    EXPECT_EQ(app->QuitSignal(), SIGTERM);
}

TEST_F(DesktopTest, UnderABoxASignalEndsTheProgramAtOnce) {
    // The box's own loop is running: the session cannot be ended in order under it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child, so that the signal does not kill the test run; the threadsafe
    // style starts the test program afresh for it. The child has to die of SIGTERM itself, not
    // exit with a code, and its error output must match the text.
    EXPECT_EXIT(
        {
            OccupyThePort(); // the start reports the port in use in a box
            OnNextModal(nullptr, [](QWidget*) {
                ::raise(SIGTERM);
                // Printed after raise() has returned, so it shows that the signal was first taken
                // by the program and did not kill it on the spot.
                std::fputs("the signal was taken\n", stderr);
            });
            Start();
            std::exit(0); // not reached: the box is never answered
        },
        testing::KilledBySignal(SIGTERM), "the signal was taken");
}

TEST_F(DesktopTest, ASecondStartHandsTheRunningClientTheLoginCommand) {
    Start();
    // The running one behaves as if its user had chosen Login.
    bool loginShown = false;
    OnNextModal(nullptr, [&](QWidget* window) {
        loginShown = window->windowTitle() == "KOV Login";
        Click(Button(*window, "Cancel"));
    });
    // A second program over the same profile: it ends at once, having said nothing, once this
    // client, serving its events meanwhile, has taken the Login.
    QProcess second;
    second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    second.start(QStringLiteral(KOV_DESKTOP_PROGRAM),
                 {"--profile", QString::fromStdString(profilePath.string())});
    // A blocking waitForFinished would stop this client's event loop, and the second program could
    // not hand over its command.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput(), "");
    // The second program may be gone before the dialog has opened here, hence a separate wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return loginShown; }));

    // Another profile is another client.
    TempFolder other;
    // Never started: the constructed object is enough to compare the socket paths.
    CLoginApp third(other.Path() / "KELDO.INI", QString(), [] {}, {});
    EXPECT_NE(third.Instance().SocketPath(), app->Instance().SocketPath());
}

TEST(DesktopProgram, AnswersHelpAndVersionWithoutADisplay) {
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well, since a platform such as offscreen would let Qt start without
    // a display and hide a need for one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        noDisplay.remove(QString::fromLatin1(name));
    }
    struct Case {
        QStringList args;
        QByteArray output;
    };
    // The second case shows that help is answered although the profile's path does not exist, the
    // third that help wins over the version when both are asked for.
    const Case cases[] = {
        {{"--version"}, "KOV Login\nVersion 6.3 Rev. 4\nProtocol version 1\n"},
        {{"--profile", "/nonexistent/KELDO.INI", "--help"}, QByteArray::fromStdString(AppUsage())},
        {{"-h", "--version"}, QByteArray::fromStdString(AppUsage())},
    };
    for (const Case& c : cases) {
        QProcess program;
        program.setProcessEnvironment(noDisplay);
        program.start(QStringLiteral(KOV_DESKTOP_PROGRAM), c.args);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.readAllStandardOutput(), c.output);
    }
    // The cases take their expected usage from AppUsage() itself, so its content needs one check
    // of its own.
    EXPECT_NE(AppUsage().find("--version"), std::string::npos);
}

TEST_F(DesktopTest, HelpCommandsOpenTheirPagesAndContextHelpAsksForAClick) {
    Start();
    UrlRecorder recorder;
    Window().OnCommand(ID_HELP);
    Window().OnCommand(ID_HELP_FINDER);
    Window().OnCommand(ID_DEFAULT_HELP);
    ASSERT_EQ(recorder.urls.size(), 3u);
    EXPECT_EQ(recorder.urls[0].fileName(), "monitor.html");
    EXPECT_EQ(recorder.urls[0].fragment(), "0x20080");
    EXPECT_EQ(recorder.urls[1].fileName(), "index.html");
    EXPECT_EQ(recorder.urls[2].fileName(), "index.html");

    Window().OnCommand(ID_CONTEXT_HELP);
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    // This mode belongs to the whole application; left on, it would take the next click of a later
    // test.
    QWhatsThis::leaveWhatsThisMode();
    EXPECT_EQ(Window().Actions().Action(ID_LOGIN)->whatsThis(), "Login to central site");
}

TEST_F(DesktopTest, TheSaveDialogHasAHelpButton) {
    Start();
    UrlRecorder recorder;
    bool asked = false;
    OnNextModal(nullptr, [&](QWidget* window) {
        asked = true;
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr) << "expected the Save dialog";
        QAbstractButton* help = Button(*dialog, "&Help");
        // A missing button does not stop the handler: the dialog still has to be rejected for
        // OnCommand to return, and the count of pages below then fails.
        if (help != nullptr) {
            Click(help);
        }
        dialog->reject();
    });
    Window().OnCommand(ID_FILE_SAVE_AS);
    EXPECT_TRUE(asked);
    ASSERT_EQ(recorder.urls.size(), 1u);
    EXPECT_EQ(recorder.urls[0].fileName(), "monitor.html");
    EXPECT_EQ(recorder.urls[0].fragment(), "0x27001");
    EXPECT_EQ(Window().windowTitle(), "Monitor - KOV Login"); // cancelled: nothing saved
}

TEST_F(DesktopTest, TheSaveDialogsQuestionBeforeReplacingAFileFitsItsCaption) {
    Start();
    const std::filesystem::path existing = folder.Path() / "log.txt";
    // The question comes only for a name that exists already.
    std::ofstream(existing) << "kept\n";
    QString caption;
    int boxWidth = 0;
    OnNextModal(nullptr, [&](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr) << "expected the Save dialog";
        // The toolkit's own question, under the Save dialog's caption.
        OnNextModal(dialog, [&](QWidget* box) {
            caption = box->windowTitle();
            boxWidth = box->width();
            Click(qobject_cast<QMessageBox*>(box)->button(QMessageBox::No));
        });
        dialog->selectFile(QString::fromStdString(existing.string()));
        // QFileDialog makes accept() protected while it is public in QDialog; as it is virtual,
        // the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept(); // Save, as its button does
        // No to the question leaves the Save dialog open, so it must be rejected before OnCommand
        // can return.
        dialog->reject();
    });
    Window().OnCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(caption, "Save window content of Monitor");
    EXPECT_GE(boxWidth, CaptionWidth(caption));
}

TEST_F(DesktopTest, TheToolBarHoldsItsNineButtons) {
    Start();
    QStringList buttons;
    for (QAction* action : Window().ToolBar()->actions()) {
        buttons << (action->isSeparator() ? QString("-") : action->toolTip());
    }
    // The nine are seven buttons and two separators.
    EXPECT_EQ(buttons, QStringList({"Save", "Print", "Print Preview", "-", "Login to central site",
                                    "Configure", "-", "About", "Help"}));
    // The log holds its first line: saving and printing are enabled.
    EXPECT_TRUE(Window().Actions().Action(57603)->isEnabled());
}

TEST_F(DesktopTest, TheWindowMenuShowsTheKeysOfSaveAndPrint) {
    Start();
    // The bar holds KOV first and Window second, so the index is 1.
    QMenu* windowMenu = Window().menuBar()->actions().at(1)->menu();
    ASSERT_NE(windowMenu, nullptr);
    QStringList texts;
    for (QAction* action : windowMenu->actions()) {
        texts << (action->isSeparator() ? QString("-") : action->text());
    }
    // A menu draws what follows the tab in its column of keys.
    EXPECT_EQ(texts,
              QStringList({"Save\tCtrl+S", "Save As...", "-", "&Print...\tCtrl+P", "Pre&view..."}));
}

TEST_F(DesktopTest, ANewPortFromTheConfigurationIsWatched) {
    Start();
    HeldUdpPort held;
    const unsigned newPort = held.Port();
    // The endpoint is given the socket that already holds the new port, so that no other program
    // can take the number before it is reopened.
    Window().Endpoint().HandOver(held.Release());
    Window().ReopenListenPort(static_cast<int>(newPort));
    EXPECT_EQ(Window().Endpoint().LocalPort(), newPort);
    // The reopened socket may have another descriptor, and the watcher has to follow it.
    EXPECT_EQ(Window().Watcher().Descriptor(), Window().Endpoint().Descriptor());
    EXPECT_TRUE(LogHas(Listening(newPort)));

    // Three bytes that make no message: the decoding error in the log proves that datagrams to the
    // new port are really read, beyond the port being open.
    router.SendTo("127.0.0.1", newPort, Bytes{1, 2, 3});
    EXPECT_TRUE(QTest::qWaitFor([&] { return LogHas("Error: Can't decode received message"); }));
}

} // namespace
