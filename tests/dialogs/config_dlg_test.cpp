/*
 * Runs the configuration dialog without a window: the tests call its handlers as a front end would
 * and look at the rows, the messages and the control that is to get the focus. OnInitDialog copies
 * the settings into the dialog, the row handlers change that copy alone, and OnOK writes it to the
 * live settings and the profile file. The tests therefore look at three places: the rows, the
 * settings object and a fresh reload from the file. A test that changes the settings directly has
 * to call OnInitDialog again before the dialog shows it.
 */
#include "dialog_test_support.h"

#include "dialogs/config_dlg.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>

namespace {

// Plays the user at the router dialogs: each answer edits the dialog and returns its result.
struct ScriptedHost : IConfigDlgHost {
    int RunRouterDialog(CRouterDlg& dlg) override {
        // Copied before the answer edits the dialog, so seen holds the caption and the values as
        // the user would first meet them.
        seen.push_back(dlg);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected router dialog " << dlg.m_strCaption;
            // Answers as a cancel, so that an unexpected dialog is reported but changes no row.
            return IDCANCEL;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer(dlg);
    }
    void ShowMessage(const DialogMessage& message) override { messages.push_back(message); }

    std::deque<std::function<int(CRouterDlg&)>> answers;
    std::vector<CRouterDlg> seen;
    std::vector<DialogMessage> messages;
};

std::function<int(CRouterDlg&)> Enter(std::string name, std::string address, std::string serial,
                                      std::string key) {
    // Captures copies of the strings, as the answer runs long after Enter has returned. The result
    // of CRouterDlg::OnOK becomes the result of the dialog.
    return [=](CRouterDlg& dlg) { return dlg.OnOK(name, address, serial, key); };
}
const auto Cancel = [](CRouterDlg&) { return IDCANCEL; };

std::vector<std::string> Names(const std::vector<RouterRow>& rows) {
    std::vector<std::string> names;
    for (const RouterRow& row : rows) {
        names.push_back(row.name);
    }
    return names;
}

// Indexes of the selected rows, and of the focused row (or -1).
std::pair<std::vector<size_t>, int> Selection(const std::vector<RouterRow>& rows) {
    std::vector<size_t> selected;
    int focused = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].selected) {
            selected.push_back(i);
        }
        // If two rows were marked as focused, the later one would be reported.
        if (rows[i].focused) {
            focused = static_cast<int>(i);
        }
    }
    return {selected, focused};
}

// A file that cannot be opened gives an empty text.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ConfigDlgTest : public ::testing::Test {
protected:
    ConfigDlgTest() {
        settings.m_strCentralSite = "10.0.0.1";
        settings.m_nListenPort = 5656;
        settings.m_bRejectNewClients = true;
        for (const char* name : {"R1", "R2", "R3"}) {
            std::string n = name;
            settings.m_routerList.Append({n, n, "S-" + n, "10.1.1." + n.substr(1), "key" + n});
        }
        // The list and the settings are saved by separate calls. Both come before OnInitDialog, so
        // the file, the settings and the dialog start out alike.
        settings.m_routerList.Save();
        settings.SaveSettings();
        dlg.OnInitDialog();
    }

    // Reports each row as newly selected and gives the focus to the first one listed. Rows
    // selected earlier are not deselected, so a second call adds to the selection.
    void Select(std::initializer_list<size_t> rows) {
        for (size_t row : rows) {
            dlg.OnItemchangedRouterList(row, true, row == *rows.begin(), false);
        }
    }

    // The order of these members matters: settings refers into temp, and dlg is built from
    // settings with a callback that uses reopened, so dlg must be constructed after them and
    // destroyed before them.
    TempSettings temp;
    LoginSettings& settings = temp.settings;
    std::vector<int> reopened;
    CConfigDlg dlg{settings, [this](int port) {
                       // The port is reopened before the new one is stored.
                       EXPECT_EQ(settings.m_nListenPort, 5656);
                       reopened.push_back(port);
                   }};
    ScriptedHost host;
};

TEST_F(ConfigDlgTest, OpensWithACopyOfTheSettingsAndTheList) {
    EXPECT_EQ(dlg.m_strSiteAddress, "10.0.0.1");
    EXPECT_EQ(dlg.PortText(), "5656");
    EXPECT_TRUE(dlg.RejectSelectedAtStart());
    // The buttons act on selected rows, and none is selected at the start.
    EXPECT_FALSE(dlg.RowButtonsEnabled());
    ASSERT_EQ(dlg.Rows().size(), 3u);
    const RouterRow& r2 = dlg.Rows()[1];
    EXPECT_EQ(r2.name + "|" + r2.address + "|" + r2.serial + "|" + r2.key,
              "R2|10.1.1.2|S-R2|keyR2");
    EXPECT_EQ(Selection(dlg.Rows()).second, -1);
}

TEST_F(ConfigDlgTest, EmptyListOpensEmpty) {
    settings.m_routerList.RemoveAll();
    settings.m_bRejectNewClients = false;
    settings.m_bNotifications = false;
    // The constructor has already opened the dialog with three rows, so a second opening must drop
    // them and not append.
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.Rows().empty());
    EXPECT_FALSE(dlg.RejectSelectedAtStart());
    EXPECT_FALSE(dlg.NotificationsCheckedAtStart());
    EXPECT_FALSE(dlg.RowButtonsEnabled());
}

TEST_F(ConfigDlgTest, AddAppendsASelectedRowAndMovesTheSelectionToIt) {
    Select({0, 1});
    // One filled field is enough, so a row without a name is accepted.
    host.answers = {Enter("", "10.2.2.2", "", "")};
    EXPECT_EQ(dlg.OnAdd(host), CConfigDlg::IDC_ROUTER_LIST);
    EXPECT_EQ(host.seen.at(0).m_strCaption, "Add a new central site KELDO");
    EXPECT_EQ(host.seen.at(0).m_strRouterName + host.seen.at(0).m_strRouterAddress, "");
    ASSERT_EQ(dlg.Rows().size(), 4u);
    EXPECT_EQ(dlg.Rows()[3].name, "");
    EXPECT_EQ(dlg.Rows()[3].address, "10.2.2.2");
    // Rows 0 and 1 were selected before; only the new row 3 may be left, with the focus on it.
    EXPECT_EQ(Selection(dlg.Rows()), (std::pair{std::vector<size_t>{3}, 3}));
    EXPECT_TRUE(dlg.RowButtonsEnabled());
}

TEST_F(ConfigDlgTest, AddThatIsCancelledOrEmptyChangesNothing) {
    Select({1});
    // Both answers leave the list alone, but the cancel is silent while the empty entry brings a
    // message. A result of 0 means that the focus does not move.
    host.answers = {Cancel, Enter("", "", "", "")};
    EXPECT_EQ(dlg.OnAdd(host), 0);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(dlg.OnAdd(host), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "One field must be filled at least.\n\nOperation ignored.\n");
    EXPECT_EQ(host.messages[0].caption, "Error");
    EXPECT_EQ(host.messages[0].style, MB_OK | MB_ICONHAND);
    EXPECT_EQ(Names(dlg.Rows()), (std::vector<std::string>{"R1", "R2", "R3"}));
    EXPECT_EQ(Selection(dlg.Rows()), (std::pair{std::vector<size_t>{1}, 1}));
}

struct DeleteCase {
    std::vector<size_t> selected;
    std::vector<std::string> left;
    int selectedAfter; // -1: nothing left to select
    // The control that OnDelete returns for the focus: the list while a row is selected
    // afterwards, otherwise the Add button.
    int focus;
};

TEST_F(ConfigDlgTest, DeleteRemovesTheSelectedRowsAndSelectsTheRowInTheirPlace) {
    settings.m_routerList.Append({"R4", "R4", "S-R4", "10.1.1.4", "keyR4"});
    // With rows 0 and 2 selected, R1 goes first and R3 moves up to place 1; once it is gone, R4
    // stands there and is selected. With row 3 selected alone, place 3 is past the end and the new
    // last row, 2, is taken.
    const DeleteCase cases[] = {
        {{3}, {"R1", "R2", "R3"}, 2, CConfigDlg::IDC_ROUTER_LIST},
        {{1}, {"R1", "R3", "R4"}, 1, CConfigDlg::IDC_ROUTER_LIST},
        // The place of the last deleted row counts after the rows before it went.
        {{0, 2}, {"R2", "R4"}, 1, CConfigDlg::IDC_ROUTER_LIST},
        {{0, 1, 2, 3}, {}, -1, CConfigDlg::IDC_ADD},
        {{}, {"R1", "R2", "R3", "R4"}, -1, CConfigDlg::IDC_ADD},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.selected.size());
        // Opening again brings back all four rows, since the deletions of the case before touched
        // only the dialog's copy.
        dlg.OnInitDialog();
        for (size_t row : c.selected) {
            dlg.OnItemchangedRouterList(row, true, false, false);
        }
        EXPECT_EQ(dlg.OnDelete(), c.focus);
        EXPECT_EQ(Names(dlg.Rows()), c.left);
        if (c.selectedAfter < 0) {
            EXPECT_FALSE(dlg.RowButtonsEnabled());
            EXPECT_TRUE(Selection(dlg.Rows()).first.empty());
        } else {
            size_t row = static_cast<size_t>(c.selectedAfter);
            EXPECT_EQ(Selection(dlg.Rows()),
                      (std::pair{std::vector<size_t>{row}, c.selectedAfter}));
            EXPECT_TRUE(dlg.RowButtonsEnabled());
        }
    }
}

TEST_F(ConfigDlgTest, DeletingTheOnlyRowDisablesTheButtonsAndFocusesAdd) {
    settings.m_routerList.RemoveAll();
    settings.m_routerList.Append({"R1", "R1", "", "", ""});
    dlg.OnInitDialog();
    Select({0});
    EXPECT_TRUE(dlg.RowButtonsEnabled());
    EXPECT_EQ(dlg.OnDelete(), CConfigDlg::IDC_ADD);
    EXPECT_FALSE(dlg.RowButtonsEnabled());
}

TEST_F(ConfigDlgTest, PropertiesRunsOncePerSelectedRowWithThatRowsValues) {
    // A router with no field filled, which OnAdd would refuse, can still come from the stored
    // list.
    settings.m_routerList.Append({"", "", "", "", ""});
    dlg.OnInitDialog();
    Select({0, 1, 2, 3});
    // One answer for each selected row, in row order: changed, cancelled, emptied and newly
    // filled. Neither the cancel nor the refusal ends the run, so the fourth row is still asked
    // about.
    host.answers = {Enter("R1b", "10.9.9.1", "S-R1", "keyR1"), Cancel, Enter("", "", "", ""),
                    Enter("", "", "S-new", "")};
    EXPECT_EQ(dlg.OnProperties(host), CConfigDlg::IDC_ROUTER_LIST);

    ASSERT_EQ(host.seen.size(), 4u);
    EXPECT_EQ(host.seen[0].m_strCaption, "Properties of R1");
    EXPECT_EQ(host.seen[1].m_strCaption, "Properties of R2");
    EXPECT_EQ(host.seen[1].m_strRouterAddress, "10.1.1.2");
    EXPECT_EQ(host.seen[1].m_strRouterSerial, "S-R2");
    EXPECT_EQ(host.seen[1].m_strRouterKey, "keyR2");
    // No field is filled, so nothing follows the "of ".
    EXPECT_EQ(host.seen[3].m_strCaption, "Properties of ");
    EXPECT_EQ(host.messages.size(), 1u); // the emptied third row was refused

    EXPECT_EQ(Names(dlg.Rows()), (std::vector<std::string>{"R1b", "R2", "R3", ""}));
    EXPECT_EQ(dlg.Rows()[0].address, "10.9.9.1");
    EXPECT_EQ(dlg.Rows()[2].key, "keyR3");
    EXPECT_EQ(dlg.Rows()[3].serial, "S-new");
}

TEST_F(ConfigDlgTest, PropertiesCaptionNamesTheFirstFilledField) {
    settings.m_routerList.RemoveAll();
    // Name and address are empty, so the serial is used, ahead of the key.
    settings.m_routerList.Append({"", "", "S9", "", "k9"});
    dlg.OnInitDialog();
    Select({0});
    host.answers = {Cancel};
    dlg.OnProperties(host);
    EXPECT_EQ(host.seen.at(0).m_strCaption, "Properties of S9");
}

TEST_F(ConfigDlgTest, LosingTheSelectionDisablesTheButtonsUnlessOneOfThemHasTheFocus) {
    Select({1});
    // The last argument says that one of the row buttons has the focus. They stay enabled then,
    // and the focus is sent to the list, so it never rests on a disabled button.
    EXPECT_EQ(dlg.OnItemchangedRouterList(1, false, false, true), CConfigDlg::IDC_ROUTER_LIST);
    EXPECT_TRUE(dlg.RowButtonsEnabled());
    Select({1});
    EXPECT_EQ(dlg.OnItemchangedRouterList(1, false, true, false), 0);
    EXPECT_TRUE(dlg.RowButtonsEnabled()); // still the focused row
    // Neither selected nor focused any more, so now the buttons go off.
    EXPECT_EQ(dlg.OnItemchangedRouterList(1, false, false, false), 0);
    EXPECT_FALSE(dlg.RowButtonsEnabled());
}

TEST_F(ConfigDlgTest, OkRebuildsAndSavesTheListAndTheSettings) {
    Select({1});
    dlg.OnDelete();
    host.answers = {Enter("", "10.2.2.2", "", "")};
    dlg.OnAdd(host);

    EXPECT_TRUE(dlg.NotificationsCheckedAtStart());
    // The arguments are the site address, the port as typed, the reject choice and the
    // notifications choice.
    DialogOutcome outcome = dlg.OnOK("10.0.0.9", "6000", false, false);
    EXPECT_EQ(outcome.endResult, IDOK);
    EXPECT_EQ(reopened, std::vector<int>{6000});

    // Read back from the file, so these checks cover what was written and not just what the live
    // settings hold.
    LoginSettings stored = temp.Reloaded();
    EXPECT_EQ(stored.m_strCentralSite, "10.0.0.9");
    EXPECT_EQ(stored.m_nListenPort, 6000);
    EXPECT_FALSE(stored.m_bRejectNewClients);
    EXPECT_FALSE(stored.m_bNotifications);
    EXPECT_FALSE(settings.m_bNotifications);
    ASSERT_EQ(stored.m_routerList.Records().size(), 3u);
    // R2 was deleted, so R3 is now second, between R1 and the added router.
    const CRouterInfo& r3 = *std::next(stored.m_routerList.Records().begin());
    EXPECT_EQ(r3.m_strTitle + "|" + r3.m_strName + "|" + r3.m_strAddress + "|" + r3.m_strSerial +
                  "|" + r3.m_strPublicKey,
              "R3|R3|10.1.1.3|S-R3|keyR3");
    const CRouterInfo& added = stored.m_routerList.Records().back();
    // The title stays empty like the name; the address is not used in their place.
    EXPECT_EQ(added.m_strTitle + "|" + added.m_strName + "|" + added.m_strAddress, "||10.2.2.2");
    EXPECT_EQ(settings.m_routerList.Records().size(), 3u);
}

TEST_F(ConfigDlgTest, OkWithTheSamePortLeavesTheSocketAndStillWritesEverything) {
    // With the file gone, the reload can find only what this OnOK writes, so values that did not
    // change must be written as well.
    std::filesystem::remove(temp.profile.Path());
    EXPECT_EQ(dlg.OnOK("10.0.0.1", "5656", true, true).endResult, IDOK);
    EXPECT_TRUE(reopened.empty());
    LoginSettings stored = temp.Reloaded();
    EXPECT_EQ(stored.m_strCentralSite, "10.0.0.1");
    EXPECT_EQ(stored.m_nListenPort, 5656);
    EXPECT_TRUE(stored.m_bRejectNewClients);
    EXPECT_EQ(stored.m_routerList.Records().size(), 3u);
}

TEST_F(ConfigDlgTest, PortOutsideTheRangeIsRefusedAndNothingIsStored) {
    const std::string before = FileText(temp.profile.Path());
    // The values just outside the range, an empty and a non-numeric text, digits followed by a
    // letter, which must not pass as 12, a negative number, and one too large for a 32-bit int,
    // which must not wrap round to a valid port.
    for (const char* port : {"0", "65536", "", "abc", "12a", "-1", "99999999999"}) {
        SCOPED_TRACE(port);
        DialogOutcome outcome = dlg.OnOK("10.0.0.9", port, false, false);
        EXPECT_FALSE(outcome.Ends());
        ASSERT_EQ(outcome.messages.size(), 1u);
        EXPECT_EQ(outcome.messages[0].text, "Enter an integer between 1 and 65535.");
        EXPECT_EQ(outcome.focusControl, CConfigDlg::IDC_PORT);
    }
    // The port is checked before anything is stored, so the new address and both choices sent
    // along with it are dropped too.
    EXPECT_EQ(FileText(temp.profile.Path()), before);
    EXPECT_EQ(settings.m_strCentralSite, "10.0.0.1");
    EXPECT_TRUE(settings.m_bRejectNewClients);
    EXPECT_TRUE(settings.m_bNotifications);
    EXPECT_TRUE(reopened.empty());
    // The same dialog accepts the upper bound after all the refusals, so a refusal leaves it
    // usable.
    EXPECT_EQ(dlg.OnOK("10.0.0.9", "65535", false, true).endResult, IDOK);
    EXPECT_EQ(reopened, std::vector<int>{65535});
}

TEST_F(ConfigDlgTest, LeavingWithoutOkKeepsEverything) {
    const std::string before = FileText(temp.profile.Path());
    Select({0});
    dlg.OnDelete();
    // The first answer is for OnAdd. The other two are for OnProperties, which meets R2 in row 0
    // and the added R9 in row 2, both selected.
    host.answers = {Enter("R9", "", "", ""), Enter("R2x", "", "", ""), Enter("R9x", "", "", "")};
    dlg.OnAdd(host);
    Select({0}); // beside the added row
    dlg.OnProperties(host);
    ASSERT_EQ(Names(dlg.Rows()), (std::vector<std::string>{"R2x", "R3", "R9x"}));

    // OnOK was never called, so the delete, the add and the edits exist in the rows alone.
    EXPECT_EQ(FileText(temp.profile.Path()), before);
    EXPECT_EQ(settings.m_routerList.Records().size(), 3u);
    EXPECT_EQ(settings.m_routerList.Records().front().m_strName, "R1");
    EXPECT_EQ(settings.m_strCentralSite, "10.0.0.1");
}

} // namespace

namespace {

// The [Trust] section supplies the managed router HQ, and Locked names the settings that the user
// cannot change. RejectNewClients is locked without a value here, so it must keep the false it
// already has.
const char* const kManagedSystem = "[KOV]\nCentralSite=10.0.0.1\nPrxPort=6000\n"
                                   "[Policy]\nLocked=CentralSite,PrxPort,RejectNewClients\n"
                                   "[Trust]\nLen=1\nTitle1=HQ\nName1=HQ\nAddress1=10.0.0.1\n"
                                   "Serial1=S1\nPublicKey1=k\n";

TEST(ConfigDlgManaged, ManagedRoutersAreShownButNeverChangedDeletedOrStoredAndLocksHold) {
    TempSettings temp(kManagedSystem);
    // The user's own router joins the list in the settings, yet HQ is shown before it: managed
    // rows come first.
    temp.settings.m_routerList.Append({"Mine", "Mine", "S2", "10.0.0.2", "k2"});
    CConfigDlg dlg(temp.settings, [](int) { ADD_FAILURE() << "a locked port was reopened"; });
    dlg.OnInitDialog();
    ASSERT_EQ(Names(dlg.Rows()), (std::vector<std::string>{"HQ", "Mine"}));
    EXPECT_TRUE(dlg.Rows()[0].managed);
    EXPECT_FALSE(dlg.Rows()[1].managed);
    EXPECT_TRUE(dlg.IsLocked("PrxPort"));
    EXPECT_FALSE(dlg.IsLocked("Notifications"));

    // Both rows selected: Properties asks about the user's row only, Delete takes only it.
    dlg.OnItemchangedRouterList(0, true, true, false);
    dlg.OnItemchangedRouterList(1, true, false, false);
    ScriptedHost host;
    // A single answer for two selected rows: had the dialog also asked about HQ, the host would
    // have run out of answers and failed the test.
    host.answers = {Enter("Mine2", "10.0.0.2", "S2", "k2")};
    dlg.OnProperties(host);
    ASSERT_EQ(host.seen.size(), 1u);
    EXPECT_EQ(host.seen[0].m_strRouterName, "Mine");
    EXPECT_EQ(dlg.Rows()[0].name, "HQ");
    // Both rows are still selected, but only Mine goes.
    dlg.OnDelete();
    EXPECT_EQ(Names(dlg.Rows()), (std::vector<std::string>{"HQ"}));

    // A front end that sent other values for the locked settings changes nothing of them.
    DialogOutcome outcome = dlg.OnOK("192.168.1.1", "7000", true, false);
    EXPECT_TRUE(outcome.Ends());
    EXPECT_EQ(temp.settings.m_strCentralSite, "10.0.0.1");
    EXPECT_EQ(temp.settings.m_nListenPort, 6000);
    EXPECT_FALSE(temp.settings.m_bRejectNewClients);
    EXPECT_FALSE(temp.settings.m_bNotifications);
    // HQ is still shown as a row, yet the list to be stored is empty, so a managed router never
    // turns into one of the user's own.
    EXPECT_TRUE(temp.settings.m_routerList.Records().empty());
    const LoginSettings again = temp.Reloaded();
    EXPECT_TRUE(again.m_routerList.Records().empty());
}

} // namespace
