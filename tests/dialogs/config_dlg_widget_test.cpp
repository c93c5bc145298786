/*
 * Drives the configuration dialog with simulated clicks and keys, and checks the window, the model
 * behind it and the stored settings. A fixture fills LoginSettings with a central site and three
 * routers, then builds a ConfigDlgWidget over a CConfigDlg on those settings. Edits stay with the
 * dialog until OK: Cancel leaves the settings as they were, while OK writes them to the profile
 * file, where a fresh load finds them. Tests that end the dialog run it modally, with their steps
 * inside the callback given to RunModal. Two tests build their own settings, for router texts with
 * control characters and for a system profile.
 */
#include "dialog_test_support.h"
#include "widget_test_support.h"

#include "dialogs/config_dlg_widget.h"

#include <QHeaderView>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// The members depend on their order: settings refers into temp, model works on settings, and dlg
// works on model. Destruction runs the other way, so the widget goes before the model it uses.
class ConfigDlgWidgetTest : public ::testing::Test {
protected:
    ConfigDlgWidgetTest() {
        settings.m_strCentralSite = "10.0.0.1";
        // The three records differ in name alone, so the tests tell rows apart by column 0.
        for (const char* name : {"R1", "R2", "R3"}) {
            settings.m_routerList.Append({name, name, "S", "10.1.1.1", "k"});
        }
        // The widget is built here and not in a member initializer, because those run before this
        // body has filled the settings.
        dlg = std::make_unique<ConfigDlgWidget>(model, HelpCallback{});
        list = Named<QTreeWidget>(*dlg, "Trusted Routers");
        port = Named<QLineEdit>(*dlg, "Listen Port (5656)");
        deleteButton = Button(*dlg, "&Delete");
        properties = Button(*dlg, "&Properties...");
    }

    // Reads the first column from top to bottom, so a comparison with the result checks the order
    // of the rows as well as their names.
    QStringList Names() {
        QStringList names;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            names << list->topLevelItem(i)->text(0);
        }
        return names;
    }

    // Clicks the middle of a row, which must exist. visualItemRect answers in viewport coordinates
    // and the viewport takes the mouse events of an item view, so the click goes there and not to
    // the list itself.
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        QRect rect = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    TempSettings temp;
    LoginSettings& settings = temp.settings;
    std::vector<int> reopened;
    // The callback notes the port handed over when the listener has to reopen; the OK test expects
    // exactly one entry.
    CConfigDlg model{settings, [this](int p) { reopened.push_back(p); }};
    std::unique_ptr<ConfigDlgWidget> dlg;
    // This pointer and the three below belong to the widget tree of dlg and are valid as long as
    // it lives.
    QTreeWidget* list;
    QLineEdit* port;
    QAbstractButton* deleteButton;
    QAbstractButton* properties;
};

TEST_F(ConfigDlgWidgetTest, OpensWithTheSettingsAndTheList) {
    ShowActive(*dlg);
    EXPECT_EQ(dlg->windowTitle(), "KOV Login - Configuration");
    EXPECT_EQ(Named<QLineEdit>(*dlg, "Central Site IP Addr")->text(), "10.0.0.1");
    // The fixture sets no port, so 5656 is the default of fresh settings, as is the checked Report
    // button below.
    EXPECT_EQ(port->text(), "5656");
    EXPECT_TRUE(HasFocus(*dlg, Named<QLineEdit>(*dlg, "Central Site IP Addr")));
    EXPECT_TRUE(qobject_cast<QRadioButton*>(
                    Button(*dlg, "Report new routers  (&Inform me about new KELDOs)"))
                    ->isChecked());
    QTreeWidgetItem* header = list->headerItem();
    EXPECT_EQ(QStringList({header->text(0), header->text(1), header->text(2), header->text(3)}),
              QStringList({"Name", "IP Address", "Serial Number", "Key"}));
    EXPECT_EQ(Names(), QStringList({"R1", "R2", "R3"}));
    EXPECT_FALSE(list->topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Nothing is selected at the start, so the two buttons that act on selected rows are off.
    EXPECT_FALSE(deleteButton->isEnabled());
    EXPECT_FALSE(properties->isEnabled());
}

TEST(ConfigDlgWidgetText, ProfileValuesAreShownInTheirVisibleFormAndKeptAsTheyAre) {
    TempSettings temp;
    temp.settings.m_strCentralSite = "10.0.0.1";
    temp.settings.m_routerList.Append({"Gate\033[2J", "Gate\033[2J", "S\t1", "10.1.1.1", "k"});
    CConfigDlg model{temp.settings, [](int) {}};
    ConfigDlgWidget dlg(model, HelpCallback{});
    QTreeWidgetItem* row = Named<QTreeWidget>(dlg, "Trusted Routers")->topLevelItem(0);
    // ESC is octal 033, which is hex 1b, so one byte becomes the four characters \x1b in the cell.
    // The tab in the serial number becomes \x09 in the same way, and the 1 after it is ordinary
    // text.
    EXPECT_EQ(row->text(0), "Gate\\x1b[2J");
    EXPECT_EQ(row->text(2), "S\\x091");
    // The escaping is for display alone: the model keeps the raw byte, so saving would not alter
    // the name.
    EXPECT_EQ(model.Rows().at(0).name, "Gate\033[2J");
}

TEST_F(ConfigDlgWidgetTest, TabEntersTheRadioGroupAtItsCheckedButton) {
    auto* reject =
        qobject_cast<QRadioButton*>(Button(*dlg, "&Reject requests from all other routers"));
    auto* report = qobject_cast<QRadioButton*>(
        Button(*dlg, "Report new routers  (&Inform me about new KELDOs)"));
    QAbstractButton* notifications = Button(*dlg, "Show desktop &notifications of the login state");
    ShowActive(*dlg);
    // The order matters: reject comes last and is left checked and focused, which is where the
    // Down key after the loop starts from.
    for (QRadioButton* checked : {report, reject}) {
        checked->setChecked(true);
        notifications->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(notifications, Qt::Key_Tab);
        EXPECT_TRUE(HasFocus(*dlg, checked));
        // Space on the button Tab reached leaves the setting as it was.
        QTest::keyClick(dlg->focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(checked->isChecked());
        // The same entry from the other side: Shift+Tab out of the list has to land on the checked
        // button too, not on the nearest one.
        list->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(list, Qt::Key_Backtab);
        EXPECT_TRUE(HasFocus(*dlg, checked));
    }
    // The arrow keys still move within the group, and choose as they go.
    QTest::keyClick(reject, Qt::Key_Down);
    EXPECT_TRUE(report->isChecked());
    EXPECT_TRUE(HasFocus(*dlg, report));
}

TEST_F(ConfigDlgWidgetTest, SelectingAndDeletingRowsFromTheList) {
    ShowActive(*dlg);
    ClickRow(1);
    EXPECT_TRUE(deleteButton->isEnabled());
    EXPECT_TRUE(properties->isEnabled());
    // Ctrl adds R3 to the selected R2, so one press of Delete removes both.
    ClickRow(2, Qt::ControlModifier);
    Click(deleteButton);
    EXPECT_EQ(Names(), QStringList({"R1"}));
    // The remaining row is selected after the deletion, which gives the Alt+D below something to
    // delete.
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    EXPECT_TRUE(HasFocus(*dlg, list));
    QTest::keyClick(dlg.get(), Qt::Key_D, Qt::AltModifier);
    // A mnemonic presses its button the way a click looks, a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 0; }));
    EXPECT_FALSE(deleteButton->isEnabled());
    // With the list empty and Delete disabled, focus moves on to the button that can fill the list
    // again.
    EXPECT_TRUE(HasFocus(*dlg, Button(*dlg, "&Add Keldo...")));
}

TEST_F(ConfigDlgWidgetTest, AddAndPropertiesRunTheRouterDialog) {
    int result = RunModal(*dlg, [&] {
        // Set up before the click, because the router dialog opens and closes within it: the new
        // row is already there on the line after.
        OnNextModal(dlg.get(), [&](QWidget* router) {
            EXPECT_EQ(router->windowTitle(), "Add a new central site KELDO");
            EXPECT_EQ(router->parentWidget(), dlg.get());
            QTest::keyClicks(Named<QLineEdit>(*router, "IP Address"), "10.2.2.2");
            QTest::keyClick(router, Qt::Key_Return);
        });
        Click(Button(*dlg, "&Add Keldo..."));
        // No name was typed, so the new row has an empty first cell. It is selected and current,
        // and its caption further down falls back to the address.
        ASSERT_EQ(Names(), QStringList({"R1", "R2", "R3", ""}));
        EXPECT_EQ(list->topLevelItem(3)->text(1), "10.2.2.2");
        EXPECT_TRUE(list->topLevelItem(3)->isSelected());
        EXPECT_EQ(list->currentItem(), list->topLevelItem(3));

        // Ctrl keeps the new row selected, so Properties works on rows 0 and 3. It opens one
        // dialog after the other in list order, not in the order of selection.
        ClickRow(0, Qt::ControlModifier);
        QStringList captions;
        OnNextModal(dlg.get(), [&](QWidget* router) {
            captions << router->windowTitle();
            QLineEdit* name = Named<QLineEdit>(*router, "KELDO Name");
            EXPECT_EQ(name->text(), "R1");
            // Puts the cursor at the end with nothing selected, so the x is appended and gives R1x
            // instead of replacing the name.
            name->end(false);
            QTest::keyClicks(name, "x");
            Click(Button(*router, "OK"));
            // Set from within the first handler, so that it is waiting when the dialog for the
            // second row opens.
            OnNextModal(dlg.get(), [&](QWidget* second) {
                captions << second->windowTitle();
                Click(Button(*second, "Cancel"));
            });
        });
        Click(properties);
        EXPECT_EQ(captions, QStringList({"Properties of R1", "Properties of 10.2.2.2"}));
        EXPECT_EQ(Names(), QStringList({"R1x", "R2", "R3", ""}));
        Click(Button(*dlg, "Cancel"));
    });
    EXPECT_EQ(result, IDCANCEL);
    // The list showed four rows and a changed name, yet Cancel leaves three records and the old R1
    // in the settings.
    EXPECT_EQ(settings.m_routerList.Records().size(), 3u);
    EXPECT_EQ(settings.m_routerList.Records().front().m_strName, "R1");
}

TEST_F(ConfigDlgWidgetTest, OkRefusesABadPortThenStoresEverything) {
    QString shown;
    int result = RunModal(*dlg, [&] {
        port->clear();
        // A digit, so the edit accepts it, but below the allowed range of 1 to 65535, so OK has to
        // refuse it.
        QTest::keyClicks(port, "0");
        ConfirmNextBox(dlg.get(), &shown);
        Click(Button(*dlg, "OK"));
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(HasFocus(*dlg, port));
        // The result is 6000 and not 06000, so the refused 0 is replaced by what is typed next.
        QTest::keyClicks(port, "6x000"); // the edit takes digits only
        EXPECT_EQ(port->text(), "6000");
        Click(Button(*dlg, "&Reject requests from all other routers"));
        QAbstractButton* notifications =
            Button(*dlg, "Show desktop &notifications of the login state");
        EXPECT_TRUE(notifications->isChecked());
        Click(notifications);
        ClickRow(0);
        Click(deleteButton);
        Click(Button(*dlg, "OK"));
    });
    EXPECT_EQ(shown, "Enter an integer between 1 and 65535.");
    EXPECT_EQ(result, IDOK);
    // One entry shows that the refused OK did not reopen the port, and the accepted one did so
    // once.
    EXPECT_EQ(reopened, std::vector<int>{6000});
    // Loads the file into new settings, so the checks below cover what was written and not what is
    // in memory.
    LoginSettings stored = temp.Reloaded();
    EXPECT_EQ(stored.m_nListenPort, 6000);
    EXPECT_TRUE(stored.m_bRejectNewClients);
    EXPECT_FALSE(stored.m_bNotifications);
    ASSERT_EQ(stored.m_routerList.Records().size(), 2u);
    EXPECT_EQ(stored.m_routerList.Records().front().m_strName, "R2");
}

} // namespace

namespace {

TEST(ConfigDlgWidgetManaged, LockedControlsAreDisabledAndManagedRoutersMarked) {
    // The non-empty text makes TempSettings write a system profile and load it at once. Its router
    // is therefore in the list before the user's own is appended, and takes row 0.
    TempSettings temp("[Policy]\nLocked=CentralSite,RejectNewClients\n"
                      "[Trust]\nLen=1\nTitle1=HQ\nName1=HQ\nAddress1=10.0.0.1\nSerial1=S1\n"
                      "PublicKey1=k\n");
    temp.settings.m_routerList.Append({"Mine", "Mine", "S2", "10.0.0.2", "k2"});
    CConfigDlg model(temp.settings, {});
    ConfigDlgWidget dlg(model, HelpCallback{});
    ShowActive(dlg);

    // Locking the one setting RejectNewClients disables both radio buttons, since together they
    // stand for its two values.
    std::vector<QWidget*> locked = {
        Named<QLineEdit>(dlg, "Central Site IP Addr"),
        Button(dlg, "&Reject requests from all other routers"),
        Button(dlg, "Report new routers  (&Inform me about new KELDOs)")};
    for (QWidget* control : locked) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_EQ(control->toolTip(), "Set by your administrator");
    }
    QLineEdit* port = Named<QLineEdit>(dlg, "Listen Port (5656)");
    EXPECT_TRUE(port->isEnabled());
    EXPECT_TRUE(port->toolTip().isEmpty());

    auto* list = Named<QTreeWidget>(dlg, "Trusted Routers");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem* managed = list->topLevelItem(0);
    EXPECT_EQ(managed->text(0), "HQ");
    EXPECT_TRUE(managed->font(0).italic());
    EXPECT_EQ(managed->toolTip(0), "Set by your administrator");
    EXPECT_FALSE(list->topLevelItem(1)->font(0).italic());
    EXPECT_TRUE(list->topLevelItem(1)->toolTip(0).isEmpty());

    // Deleting the managed row leaves it where it is.
    list->setCurrentItem(managed);
    managed->setSelected(true);
    // click() does nothing on a disabled button, so the row count below holds whether Delete is
    // off for a managed row or declines to remove it.
    Button(dlg, "&Delete")->click();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "HQ");
}

} // namespace
