// What every dialog window owes the user: a name for each control, work from the keyboard, and
// its own help page.
#include "dialog_test_support.h"
#include "widget_test_support.h"

#include "dialogs/config_dlg_widget.h"
#include "dialogs/login_dlg_widget.h"
#include "dialogs/new_pin_dlg_widget.h"
#include "dialogs/pin_mode_dlg_widget.h"
#include "dialogs/router_dlg_widget.h"
#include "dialogs/show_pin_dlg_widget.h"

#include <QAccessible>
#include <QGroupBox>
#include <QPushButton>

#include <map>
#include <set>

namespace {

// Holds one model for each of the six dialogs, so that a test can build the windows anew and run
// the same checks over all of them. The models are members because the widgets refer to them and
// are destroyed first, at the end of the loop over AllDialogs.
class DialogWidgetsTest : public ::testing::Test {
protected:
    // Each dialog, built with a help callback that notes the context it was asked for.
    std::vector<std::pair<std::unique_ptr<QDialog>, unsigned>> AllDialogs() {
        // Captures this, so the dialogs must not outlive the fixture. They share the one contexts
        // list, which a test has to clear between dialogs.
        HelpCallback help = [this](unsigned context) { contexts.push_back(context); };
        std::vector<std::pair<std::unique_ptr<QDialog>, unsigned>> dialogs;
        // The number paired with a dialog is the help context it is expected to ask for; a new
        // dialog needs a line here to be covered by the tests below.
        dialogs.emplace_back(
            std::make_unique<LoginDlgWidget>(login, ConfigDlgSetup{settings, {}, help}, help),
            0x20082);
        dialogs.emplace_back(std::make_unique<ConfigDlgWidget>(config, help), 0x20083);
        dialogs.emplace_back(std::make_unique<RouterDlgWidget>(router, help), 0x20089);
        dialogs.emplace_back(std::make_unique<NewPinDlgWidget>(newPin, help), 0x20092);
        dialogs.emplace_back(std::make_unique<PinModeDlgWidget>(pinMode, help), 0x20093);
        dialogs.emplace_back(std::make_unique<ShowPinDlgWidget>(showPin, help), 0x20094);
        return dialogs;
    }

    TempSettings temp;
    // Must stay below temp and above login and config: members are initialized in the order of
    // declaration, and those two take this reference.
    LoginSettings& settings = temp.settings;
    RecordingLog log;
    CLoginDlg login{settings, log};
    CConfigDlg config{settings, {}};
    CRouterDlg router;
    CNewPinDlg newPin{log};
    CPinModeDlg pinMode;
    CShowPinDlg showPin;
    std::vector<unsigned> contexts;
};

TEST_F(DialogWidgetsTest, EveryControlTheKeyboardReachesHasAName) {
    for (auto& [dialog, context] : AllDialogs()) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        for (QWidget* control : dialog->findChildren<QWidget*>()) {
            // Visibility is asked of the parent, relative to the dialog, because the dialogs are
            // not shown in this test. A control that is itself hidden or disabled still needs a
            // name, as it may appear later. One with a focus proxy hands its focus on and is left
            // out.
            if (!(control->focusPolicy() & Qt::TabFocus) || control->focusProxy() != nullptr ||
                !control->parentWidget()->isVisibleTo(dialog.get())) {
                continue;
            }
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
                << control->metaObject()->className();
        }
    }
}

// The controls Tab can reach when the dialog opens.
std::set<QWidget*> TabStops(QDialog& dialog) {
    std::set<QWidget*> stops;
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        // Stricter than the name check above: the control itself must be visible and enabled,
        // since Tab skips it otherwise.
        if ((control->focusPolicy() & Qt::TabFocus) && control->focusProxy() == nullptr &&
            control->isVisibleTo(&dialog) && control->isEnabled()) {
            stops.insert(control);
        }
    }
    return stops;
}

// The letters of the mnemonics ("&Help" has H) of every label, button and group.
std::vector<QChar> Mnemonics(QDialog& dialog) {
    std::vector<QChar> letters;
    auto take = [&](const QString& text) {
        // Takes the character after the first ampersand: "&Delete" has it at 0 and gives D, "Show
        // desktop &notifications" gives N. Text without one, or with one at the very end, adds
        // nothing. Upper case makes &n and &N count as the same key.
        qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at >= 0 && at + 1 < text.size()) {
            letters.push_back(text[at + 1].toUpper());
        }
    };
    for (auto* label : dialog.findChildren<QLabel*>())
        take(label->text());
    for (auto* button : dialog.findChildren<QAbstractButton*>())
        take(button->text());
    for (auto* group : dialog.findChildren<QGroupBox*>())
        take(group->title());
    return letters;
}

TEST_F(DialogWidgetsTest, EveryDialogWorksFromTheKeyboardAlone) {
    for (auto& [dialog, context] : AllDialogs()) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        ShowActive(*dialog);

        // Tab visits every control, each once, and comes back to where it started.
        const std::set<QWidget*> stops = TabStops(*dialog);
        // The walk starts at the control that has focus on opening, and its round is complete when
        // Tab returns there.
        QWidget* first = dialog->focusWidget();
        ASSERT_NE(first, nullptr);
        std::set<QWidget*> reached;
        QWidget* focus = first;
        // The test comes after the step because focus equals first at the start. The size limit
        // ends the walk once it has reached more widgets than there are stops.
        do {
            EXPECT_TRUE(reached.insert(focus).second) << "reached twice before a round";
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = dialog->focusWidget();
        } while (focus != first && reached.size() <= stops.size());
        // The radio buttons of one parent are one stop, entered at one of them; the arrow keys
        // move between them.
        std::map<QWidget*, int> radioGroups;
        for (QWidget* stop : stops) {
            auto* radio = qobject_cast<QAbstractButton*>(stop);
            if (radio != nullptr && radio->autoExclusive()) {
                // Adds 1 for a reached button and 0 for the others, so a group entered once sums
                // to 1. For the two radio buttons of the configuration dialog that is 1 + 0.
                radioGroups[radio->parentWidget()] += static_cast<int>(reached.count(stop));
            } else {
                EXPECT_EQ(reached.count(stop), 1u) << stop->metaObject()->className();
            }
        }
        for (const auto& [group, entries] : radioGroups) {
            EXPECT_EQ(entries, 1);
        }

        // No two mnemonics alike, one default button, and Escape cancels.
        std::vector<QChar> letters = Mnemonics(*dialog);
        // The set drops repeated letters, so its size equals that of the vector just when no
        // letter occurs twice.
        EXPECT_EQ(std::set<QChar>(letters.begin(), letters.end()).size(), letters.size());
        int defaults = 0;
        for (auto* button : dialog->findChildren<QPushButton*>())
            defaults += button->isDefault() ? 1 : 0;
        EXPECT_EQ(defaults, 1);
        // Comes last because it closes the dialog, which also clears the way for the next one in
        // the loop.
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), IDCANCEL);
    }
}

TEST_F(DialogWidgetsTest, HelpButtonAndF1OpenTheDialogsOwnPage) {
    for (auto& [dialog, context] : AllDialogs()) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        // Drops the entries of the previous dialog, so that exactly two remain to compare: one
        // from the button and one from F1.
        contexts.clear();
        ShowActive(*dialog);
        Click(Button(*dialog, "&Help"));
        QTest::keyClick(dialog.get(), Qt::Key_F1);
        EXPECT_EQ(contexts, (std::vector<unsigned>{context, context}));
        // Closes the window before the next is shown, and checks that reject() gives the same
        // result as Escape does.
        dialog->reject();
        EXPECT_EQ(dialog->result(), IDCANCEL);
    }
}

} // namespace
