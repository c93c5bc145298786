/*
 * Runs the login dialog's widget under real Qt events and compares what the user sees with what
 * ends up in the CLoginDlg model and the settings. The fixture fills both with defaults, a test
 * changes what it needs, and only then calls Build, because the widget already carries its texts
 * and button states when Build returns. Tests of appearance show the dialog without running it;
 * tests of a result run it modally and act from inside its loop.
 */
#include "dialog_test_support.h"
#include "widget_test_support.h"

#include "dialogs/login_dlg_widget.h"
#include "platform/session_states.h"

#include <QComboBox>
#include <QLabel>

namespace {

class LoginDlgWidgetTest : public ::testing::Test {
protected:
    LoginDlgWidgetTest() {
        settings.m_strCentralSite = "10.0.0.1";
        // Two names among five slots: the blank ones must not become entries, so the combo box is
        // expected to hold 2.
        settings.m_strUserNames = {"ann", "", "bob", "", ""};
        model.m_strPeerAddress = "192.0.2.7";
        model.m_strPeerName = "Gate";
        model.m_nSessionState = AUTH_DEVICE_OK;
    }

    // Call this after the model and settings are set up. The pointers it stores belong to the
    // returned widget and dangle once that is destroyed.
    std::unique_ptr<LoginDlgWidget> Build() {
        auto widget = std::make_unique<LoginDlgWidget>(
            model, ConfigDlgSetup{settings, [this](int port) { reopened.push_back(port); }, {}},
            [this](unsigned context) { help.push_back(context); });
        userName = Named<QComboBox>(*widget, "Login");
        // The passcode edit is found by its echo mode because its accessible name varies with the
        // session state, "Passcode" or "Token". The mode also tells it from the edit inside the
        // user name combo box.
        for (auto* edit : widget->findChildren<QLineEdit*>()) {
            if (edit->echoMode() == QLineEdit::Password) {
                passcode = edit;
            }
        }
        return widget;
    }

    QString Info(QDialog& dialog) { return Named<QLabel>(dialog, "Info")->text(); }

    TempSettings temp;
    // A reference into temp, so temp has to be declared first; model in turn is built from
    // settings and log and must follow both.
    LoginSettings& settings = temp.settings;
    RecordingLog log;
    CLoginDlg model{settings, log};
    std::vector<int> reopened;
    std::vector<unsigned> help;
    QComboBox* userName = nullptr;
    QLineEdit* passcode = nullptr;
};

TEST_F(LoginDlgWidgetTest, OpensWithTheStateTextsAndTheLastUserNameChosen) {
    auto dlg = Build();
    ShowActive(*dlg);
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dlg->windowTitle(), "Login to central site \"Gate\"");
    EXPECT_TRUE(Info(*dlg).startsWith("Enter your user name and the passcode to login to the "
                                      "central site router \"192.0.2.7\"."));
    EXPECT_EQ(userName->count(), 2);
    EXPECT_EQ(userName->currentText(), "ann");
    EXPECT_EQ(passcode->accessibleName(), "Passcode");
    EXPECT_TRUE(Button(*dlg, "OK")->isEnabled());
    EXPECT_TRUE(Button(*dlg, "Cancel")->isEnabled());
    EXPECT_FALSE(Button(*dlg, "&Configuration...")->isEnabled());
    EXPECT_FALSE(Button(*dlg, "&Disconnect")->isEnabled());
    EXPECT_TRUE(HasFocus(*dlg, userName));
    // m_bActive is 1 while the dialog is open and back to 0 once it has ended, whichever way it
    // ended.
    EXPECT_EQ(model.m_bActive, 1);

    // The mnemonic of a label moves to its control.
    QTest::keyClick(dlg.get(), Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(HasFocus(*dlg, passcode));
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_EQ(dlg->result(), IDCANCEL);
    EXPECT_EQ(model.m_bActive, 0);
}

TEST_F(LoginDlgWidgetTest, NextCodeAsksForTheTokenOnly) {
    model.m_nSessionState = AUTH_NEXT_CODE;
    auto dlg = Build();
    ShowActive(*dlg);
    EXPECT_EQ(passcode->accessibleName(), "Token");
    EXPECT_EQ(passcode->echoMode(), QLineEdit::Password);
    // With the user name locked, the focus has to start in the token field instead.
    EXPECT_FALSE(userName->isEnabled());
    EXPECT_TRUE(HasFocus(*dlg, passcode));
    EXPECT_EQ(dlg->windowTitle(), "Enter the next code from your token");
}

TEST_F(LoginDlgWidgetTest, TypedAnswerReachesTheModelOnOk) {
    auto dlg = Build();
    int result = RunModal(*dlg, [&] {
        // The box opens with "ann" in it; without clearing, "carol" would be typed into that text.
        userName->clearEditText();
        QTest::keyClicks(userName, "carol");
        QTest::keyClicks(passcode, "12345678");
        Click(Button(*dlg, "OK"));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(model.m_strUserName, "carol");
    EXPECT_EQ(model.m_strPasscode, "12345678");
    // The accepted name takes slot 0, where "ann" was, so the next login can offer it first.
    EXPECT_EQ(settings.m_strUserNames[0], "carol");
    EXPECT_EQ(model.m_bActive, 0);
}

TEST_F(LoginDlgWidgetTest, TooLongPasscodeIsShownEmptiedAndFocused) {
    auto dlg = Build();
    QString shown;
    int result = RunModal(*dlg, [&] {
        QTest::keyClicks(passcode, QString(25, '9'));
        // Arranged before the key press: the message box runs its own loop inside keyClick, which
        // returns only after the box has been answered.
        ConfirmNextBox(dlg.get(), &shown);
        QTest::keyClick(passcode, Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(passcode->text(), "");
        EXPECT_TRUE(HasFocus(*dlg, passcode));
        // A refusal leaves the dialog running, so the step must end it, or the run would last
        // until the watchdog fires.
        dlg->reject();
    });
    EXPECT_EQ(shown, "Passcode too long.\nRe-enter Passcode.");
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(LoginDlgWidgetTest, AbortClosesTheDialogAfterThePosterReturned) {
    auto dlg = Build();
    bool stillOpenAfterPosting = false;
    int result = RunModal(*dlg, [&] {
        dlg->PostLoginMessage(WM_LOGIN_ABORT);
        // Recorded inside the step, since by the time RunModal returns the dialog has closed and
        // m_bActive is 0.
        stillOpenAfterPosting = dlg->isVisible() && model.m_bActive == 1;
    });
    EXPECT_TRUE(stillOpenAfterPosting);
    EXPECT_EQ(result, ID_LOGIN_ABORTED);
    EXPECT_EQ(model.m_bActive, 0);
}

TEST_F(LoginDlgWidgetTest, AbortPostedAfterTheDialogEndedChangesNothing) {
    auto dlg = Build();
    int result = RunModal(*dlg, [&] {
        dlg->PostLoginMessage(WM_LOGIN_ABORT);
        // Cancel ends the dialog while the abort is still waiting to be handled.
        Click(Button(*dlg, "Cancel"));
    });
    // Gives a late abort its chance to arrive; the result must stay IDCANCEL and not turn into
    // ID_LOGIN_ABORTED.
    QApplication::processEvents();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg->result(), IDCANCEL);
}

TEST_F(LoginDlgWidgetTest, ConfiguringFromTheDialogMakesItUsableAtOnce) {
    model.m_nSessionState = AUTH_IDLE;
    settings.m_strCentralSite.clear();
    auto dlg = Build();
    QAbstractButton* ok = Button(*dlg, "OK");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(dlg->windowTitle(), "KOV Login");
    EXPECT_EQ(Info(*dlg), "\n- Program not configured -");

    int result = RunModal(*dlg, [&] {
        // Set up before the click below, which does not return until the nested configuration
        // dialog has closed.
        OnNextModal(dlg.get(), [&](QWidget* config) {
            EXPECT_EQ(config->windowTitle(), "KOV Login - Configuration");
            EXPECT_EQ(config->window()->parentWidget(), dlg.get()); // kept above the login window
            QTest::keyClicks(Named<QLineEdit>(*config, "Central Site IP Addr"), "10.0.0.1");
            Click(Button(*config, "OK"));
        });
        Click(Button(*dlg, "&Configuration..."));
        EXPECT_TRUE(dlg->isVisible());
        // In AUTH_IDLE the title names the address just configured, although the model still holds
        // the peer name "Gate".
        EXPECT_EQ(dlg->windowTitle(), "Login to central site \"10.0.0.1\"");
        EXPECT_TRUE(ok->isEnabled());
        Click(Button(*dlg, "&Disconnect")); // disabled: nothing happens
        Click(Button(*dlg, "Cancel"));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(settings.m_strCentralSite, "10.0.0.1");
    // The port was left as it was, so the reopen callback must not have been called.
    EXPECT_TRUE(reopened.empty());
}

TEST_F(LoginDlgWidgetTest, DisconnectEndsTheRunWithItsResult) {
    model.m_nSessionState = AUTH_DONE;
    // In the opening test, with AUTH_DEVICE_OK and this flag untouched, the same button is
    // disabled.
    model.m_bCanDisconnect = 1;
    auto dlg = Build();
    int result = RunModal(*dlg, [&] { Click(Button(*dlg, "&Disconnect")); });
    EXPECT_EQ(result, ID_LOGIN_DISCONNECT);
    EXPECT_EQ(model.m_bActive, 0);
}

} // namespace
