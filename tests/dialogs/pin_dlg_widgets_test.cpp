/*
 * Drives the three PIN dialogs as a user would, by keys and clicks, and checks that the widgets
 * carry out what their models decide. Each model is filled before its widget is built and outlives
 * it, and results are read from the model after the run. Modal steps run inside the dialog's own
 * loop and must leave it ended.
 */
#include "dialog_test_support.h"
#include "widget_test_support.h"

#include "dialogs/new_pin_dlg_widget.h"
#include "dialogs/pin_mode_dlg_widget.h"
#include "dialogs/show_pin_dlg_widget.h"

#include <QProgressBar>
#include <QTimerEvent>

namespace {

class NewPinDlgWidgetTest : public ::testing::Test {
protected:
    NewPinDlgWidgetTest() {
        // Set before the widget is made, because the info text and the edit limit come from these
        // values.
        model.m_nMinLength = 4;
        model.m_nMaxLength = 8;
        dlg = std::make_unique<NewPinDlgWidget>(model, HelpCallback{});
        pin = Named<QLineEdit>(*dlg, "New PIN");
        again = Named<QLineEdit>(*dlg, "Re-enter the new PIN");
        ok = Button(*dlg, "OK");
    }

    RecordingLog log;
    CNewPinDlg model{log};
    // Declared after model so that it is destroyed first; the widget works on that model and not
    // on a copy. The three pointers below belong to the widget.
    std::unique_ptr<NewPinDlgWidget> dlg;
    QLineEdit* pin;
    QLineEdit* again;
    QAbstractButton* ok;
};

TEST_F(NewPinDlgWidgetTest, OpensWithTheRulesAndOkDisabled) {
    ShowActive(*dlg);
    EXPECT_EQ(dlg->windowTitle(), "Enter the new PIN");
    EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Named<QLabel>(*dlg, "Info")->text(),
              "Enter your new PIN, containig 4 to 8 digits. The PIN cannot begin with zero.");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(HasFocus(*dlg, pin));
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    EXPECT_EQ(again->echoMode(), QLineEdit::Password);
}

TEST_F(NewPinDlgWidgetTest, TypingIsFilteredAndEnablesOk) {
    ShowActive(*dlg);
    QTest::keyClicks(pin, "0");
    EXPECT_EQ(pin->text(), "");
    // The zero is accepted here because it is no longer the first digit; only the "a" is dropped,
    // and the cursor stays at the end, ready for the next key.
    QTest::keyClicks(pin, "102a");
    EXPECT_EQ(pin->text(), "102");
    EXPECT_EQ(pin->cursorPosition(), 3);
    QTest::keyClicks(pin, "3456789");
    EXPECT_EQ(pin->text(), "10234567"); // the ninth digit does not fit
    // The first entry is long enough, but the second is still empty.
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(again, "1023");
    // "1023" differs from "10234567", yet OK is enabled: while typing only the lengths count, and
    // the comparison waits for OK.
    EXPECT_TRUE(ok->isEnabled());
}

TEST_F(NewPinDlgWidgetTest, MismatchEmptiesBothEntriesThenAMatchEndsTheRun) {
    QString shown;
    int result = RunModal(*dlg, [&] {
        QTest::keyClicks(pin, "12345");
        QTest::keyClicks(again, "12346");
        // Must come before the click, which blocks in the message box until something answers it.
        ConfirmNextBox(dlg.get(), &shown);
        Click(ok);
        // The joined text is empty only if both edits are.
        EXPECT_EQ(pin->text() + again->text(), "");
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_TRUE(HasFocus(*dlg, pin));
        // The same run goes on after the refusal, which shows that the emptied dialog can be used
        // again without being reopened.
        QTest::keyClicks(pin, "4711");
        QTest::keyClicks(again, "4711");
        QTest::keyClick(again, Qt::Key_Return);
    });
    EXPECT_EQ(shown, "The PIN numbers you entered are different. Try again.");
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(model.m_strPin, "4711");
}

TEST(PinModeDlgWidgetTest, PreselectsManualEntryAndReturnsTheChoice) {
    CPinModeDlg model;
    PinModeDlgWidget dlg(model, {});
    QAbstractButton* generate = Button(dlg, "Generate a new PIN automatically");
    QAbstractButton* manual = Button(dlg, "Enter the new PIN manually");
    EXPECT_EQ(dlg.windowTitle(), "Create your new PIN");
    EXPECT_TRUE(manual->isChecked());
    EXPECT_FALSE(generate->isChecked());
    int result = RunModal(dlg, [&] {
        EXPECT_TRUE(HasFocus(dlg, Button(dlg, "OK")));
        // The arrow key below needs an active window. A failed ASSERT leaves only this lambda, so
        // the dialog would then stay open until the watchdog closes it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        // The focus starts on OK, where the arrow key would not reach the choices.
        manual->setFocus();
        QTest::keyClick(manual, Qt::Key_Up); // the arrows move between the two choices
        EXPECT_TRUE(generate->isChecked());
        QTest::keyClick(&dlg, Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(model.m_bGenerate, 1);
}

class ShowPinDlgWidgetTest : public ::testing::Test {
protected:
    ShowPinDlgWidgetTest() {
        model.m_strPin = "73519";
        dlg = std::make_unique<ShowPinDlgWidget>(model, HelpCallback{});
        // The label is found by its accessible name, which is there from the start, while its text
        // stays empty until the PIN is shown.
        shownPin = Named<QLabel>(*dlg, "Your new PIN is");
        progress = dlg->findChild<QProgressBar*>();
    }

    CShowPinDlg model;
    std::unique_ptr<ShowPinDlgWidget> dlg;
    QLabel* shownPin;
    QProgressBar* progress;
};

TEST_F(ShowPinDlgWidgetTest, ShowsThePinOnlyWhenAskedAndClosesWhenTheTimeIsUp) {
    int result = RunModal(*dlg, [&] {
        EXPECT_EQ(shownPin->text(), "");
        EXPECT_FALSE(progress->isVisible());
        EXPECT_TRUE(HasFocus(*dlg, Button(*dlg, "Show your new \nPIN for 10 s")));
        // Return presses the focused show button here; it does not end the dialog.
        QTest::keyClick(dlg.get(), Qt::Key_Return);
        EXPECT_EQ(shownPin->text(), "73519");
        EXPECT_TRUE(progress->isVisible());
        // The display timer runs; the rest of the ten seconds is fed by hand.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.m_nDisplayTicks >= 2; }, 5000));
        // The bound of 200 keeps a dialog that never closes from looping forever; the count
        // checked below then fails instead.
        while (dlg->isVisible() && model.m_nDisplayTicks < 200) {
            // The id has to be that of the running timer, which the model holds, for the tick to
            // be counted.
            QTimerEvent tick(static_cast<int>(model.m_nDisplayTimer));
            QApplication::sendEvent(dlg.get(), &tick);
        }
        // A hundred ticks fill the bar and one more closes the dialog, so the full bar is still
        // seen.
        EXPECT_EQ(model.m_nDisplayTicks, 101u);
        EXPECT_EQ(progress->value(), 100);
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(ShowPinDlgWidgetTest, CancelDuringTheDisplayGivesUp) {
    int result = RunModal(*dlg, [&] {
        Click(Button(*dlg, "Show your new \nPIN for 10 s"));
        // Cancelling while the timer runs must give IDCANCEL, not the IDOK of a display that ran
        // out.
        Click(Button(*dlg, "Cancel"));
    });
    EXPECT_EQ(result, IDCANCEL);
}

} // namespace
