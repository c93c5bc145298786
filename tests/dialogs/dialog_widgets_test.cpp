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

namespace {

class DialogWidgetsTest : public ::testing::Test {
protected:
    // Each dialog, built with a help callback that notes the context it was asked for.
    std::vector<std::pair<std::unique_ptr<QDialog>, unsigned>> AllDialogs() {
        HelpCallback help = [this](unsigned context) { contexts.push_back(context); };
        std::vector<std::pair<std::unique_ptr<QDialog>, unsigned>> dialogs;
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

TEST_F(DialogWidgetsTest, HelpButtonAndF1OpenTheDialogsOwnPage) {
    for (auto& [dialog, context] : AllDialogs()) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        contexts.clear();
        ShowActive(*dialog);
        Click(Button(*dialog, "&Help"));
        QTest::keyClick(dialog.get(), Qt::Key_F1);
        EXPECT_EQ(contexts, (std::vector<unsigned>{context, context}));
        dialog->reject();
        EXPECT_EQ(dialog->result(), IDCANCEL);
    }
}

} // namespace
