/*
 * Checks the login dialog's logic without a window. A test sets the session state, the peer's data
 * and the settings, then opens the CLoginDlg, which works out the title, the text and the enabled
 * controls. OnOK takes the typed name and passcode and returns a DialogOutcome: either an end
 * result, or messages with the control to empty and focus. The flag m_bActive ties the steps
 * together: opening sets it, an accepted OK, Cancel, Disconnect or an abort clears it, and a
 * refused input leaves it set.
 */
#include "dialog_test_support.h"

#include "dialogs/login_dlg.h"
#include "platform/session_states.h"
#include "platform/visible_text.h"

#include <gtest/gtest.h>

namespace {

// Builds the expected login prompt. Callers pass an address or a name, because the dialog names
// the router differently from state to state.
std::string Prompt(const std::string& router) {
    return "Enter your user name and the passcode to login to the central site router \"" + router +
           "\".\n\nAccessing programs and data unrelated to your job is prohibited.";
}

class LoginDlgTest : public ::testing::Test {
protected:
    LoginDlgTest() {
        settings.m_strCentralSite = "10.0.0.1";
        settings.m_nListenPort = 5656;
        // The address equals the central site, so the idle title can look up the name HQ. The peer
        // below has another address and name, which shows which of the two routers a text came
        // from.
        settings.m_routerList.Append({"HQ", "HQ", "S1", "10.0.0.1", "ab"});
        dlg.m_strPeerAddress = "192.0.2.7";
        dlg.m_strPeerName = "Gate";
    }

    // Opens the dialog in the given state, and may be called again on the same object. Whatever
    // the texts depend on, such as peer name, peer version or settings, has to be set before the
    // call, as OnInitDialog works them out.
    const LoginDlgControls& Open(int state) {
        dlg.m_nSessionState = state;
        dlg.OnInitDialog();
        return dlg.Controls();
    }

    TempSettings temp;
    LoginSettings& settings = temp.settings;
    RecordingLog log;
    CLoginDlg dlg{settings, log};
};

// One row of the table below: the input state and peer name, then the expected texts and flags.
// The four flags in one line say which controls are enabled; tokenLabel says whether the passcode
// field gets the label "Token:" in place of its usual one.
struct TextsCase {
    int state;
    std::string peerName;
    std::string title;
    std::string info;
    bool userName, passcode, ok, configuration;
    bool tokenLabel;
};

TEST_F(LoginDlgTest, TitleInfoAndControlsFollowTheState) {
    const std::string gate = "Login to central site \"Gate\"";
    const std::string byAddress = "Login to central site \"192.0.2.7\"";
    const TextsCase cases[] = {
        {AUTH_IDLE, "Gate", "Login to central site \"HQ\"", Prompt("10.0.0.1"), 1, 1, 1, 1, 0},
        {AUTH_LOGIN_REQ, "Gate", "KOV Login", "Authentication request received...\n\nPress OK.", 0,
         0, 1, 1, 0},
        {AUTH_DEVICE_OK, "Gate", gate, Prompt("192.0.2.7"), 1, 1, 1, 0, 0},
        {AUTH_TRY_AGAIN, "", byAddress, Prompt("192.0.2.7"), 1, 1, 1, 0, 0},
        {AUTH_USER_NPIN, "Gate", "Login with the new PIN",
         "Wait for the code on your token to change, then log in with the new PIN.", 0, 1, 1, 1, 0},
        {AUTH_DONE, "Gate", gate, "\nYou are currently authenticated at router \"Gate\".", 0, 0, 1,
         1, 0},
        {AUTH_DONE, "", byAddress, "\nYou are currently authenticated at router \"192.0.2.7\".", 0,
         0, 1, 1, 0},
        {AUTH_NEXT_CODE, "Gate", "Enter the next code from your token",
         "Wait for the code on your token to change and enter it into the token field.", 0, 1, 1, 0,
         1},
        {AUTH_MSGBOX, "Gate", "KOV Login",
         "Authentication error.\n\nPlease confirm the displayed error message.", 0, 0, 1, 1, 0},
        {AUTH_NPIN_SERVER_MODE, "Gate", gate, Prompt("Gate"), 1, 1, 1, 1, 0},
        {AUTH_NPIN_USER_MODE, "", byAddress, Prompt("192.0.2.7"), 1, 1, 1, 1, 0},
        {AUTH_NPIN_SELECT_MODE, "Gate", gate, Prompt("Gate"), 1, 1, 1, 1, 0},
        {AUTH_DISCONNECT_WAIT, "Gate", gate, Prompt("Gate"), 1, 1, 1, 1, 0},
        {42, "Gate", gate, Prompt("Gate"), 1, 1, 1, 1, 0},
    };
    for (const TextsCase& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " peer name '" + c.peerName + "'");
        dlg.m_strPeerName = c.peerName;
        // The same dialog is reopened for each row, so nothing may linger: the "Token:" label of
        // AUTH_NEXT_CODE has to be gone in the AUTH_MSGBOX row after it.
        const LoginDlgControls& v = Open(c.state);
        EXPECT_EQ(v.title, c.title);
        EXPECT_EQ(v.info, c.info);
        // The stored text equals the shown one here because no version conflict is set; with one
        // they differ.
        EXPECT_EQ(dlg.m_strInfo, c.info);
        EXPECT_EQ(v.userNameEnabled, c.userName);
        EXPECT_EQ(v.passcodeEnabled, c.passcode);
        EXPECT_EQ(v.okEnabled, c.ok);
        EXPECT_EQ(v.configurationEnabled, c.configuration);
        EXPECT_FALSE(v.disconnectEnabled);
        EXPECT_EQ(v.passcodeLabel.has_value(), c.tokenLabel);
        if (c.tokenLabel) {
            EXPECT_EQ(*v.passcodeLabel, "Token:");
        }
        EXPECT_EQ(dlg.m_bActive, 1);
    }
}

TEST_F(LoginDlgTest, IdleNamesTheCentralSiteByItsAddressWhenTheListDoesNotKnowIt) {
    // This address is not in the router list, so there is no name to find and the title shows the
    // address itself.
    settings.m_strCentralSite = "10.9.9.9";
    EXPECT_EQ(Open(AUTH_IDLE).title, "Login to central site \"10.9.9.9\"");
    settings.m_routerList.Append({"", "", "S2", "10.9.9.9", ""}); // known, but nameless
    EXPECT_EQ(Open(AUTH_IDLE).title, "Login to central site \"10.9.9.9\"");
}

TEST_F(LoginDlgTest, UnconfiguredIdleCannotBeConfirmedUntilConfigured) {
    // Each pair lacks one of the two required values, the site or the port; either gap alone makes
    // the program count as not configured.
    for (auto [site, port] : {std::pair{"", 5656}, std::pair{"10.0.0.1", 0}}) {
        settings.m_strCentralSite = site;
        settings.m_nListenPort = port;
        const LoginDlgControls& v = Open(AUTH_IDLE);
        EXPECT_EQ(v.title, "KOV Login");
        EXPECT_EQ(v.info, "\n- Program not configured -");
        EXPECT_FALSE(v.okEnabled || v.userNameEnabled || v.passcodeEnabled);
        EXPECT_TRUE(v.configurationEnabled);
    }
    // Stands in for what the configuration dialog would have stored while the login dialog stayed
    // open.
    settings.m_strCentralSite = "10.0.0.1";
    settings.m_nListenPort = 5656;
    // Cancel leaves the controls as they were although the settings are now complete. Closing with
    // IDOK works them out again, without a new OnInitDialog.
    dlg.OnConfigurationClosed(IDCANCEL);
    EXPECT_FALSE(dlg.Controls().okEnabled);
    dlg.OnConfigurationClosed(IDOK);
    EXPECT_EQ(dlg.Controls().title, "Login to central site \"HQ\"");
    EXPECT_TRUE(dlg.Controls().okEnabled && dlg.Controls().userNameEnabled &&
                dlg.Controls().passcodeEnabled);
}

TEST_F(LoginDlgTest, DisconnectFollowsTheInput) {
    // The same state has Disconnect off in the table above, so it is this flag and not the state
    // that enables it.
    dlg.m_bCanDisconnect = 1;
    EXPECT_TRUE(Open(AUTH_DONE).disconnectEnabled);
}

TEST_F(LoginDlgTest, VersionWarningReplacesTheShownInfoOutsideIdle) {
    // The program's own version is 1. A higher peer version asks for an update of this program, a
    // lower one for new router firmware, and an equal one gives no warning.
    dlg.m_nPeerVersion = 2;
    EXPECT_EQ(Open(AUTH_DEVICE_OK).info,
              "KOV Protocol version conflict!\n\nCentral site version: 2\nYour version: 1\n\nThis "
              "KOV Login program should be updated.");
    // The warning replaces just the shown text; m_strInfo keeps the ordinary prompt.
    EXPECT_EQ(dlg.m_strInfo, Prompt("192.0.2.7"));

    dlg.m_nPeerVersion = -1;
    EXPECT_EQ(Open(AUTH_NEXT_CODE).info,
              "KOV Protocol version conflict!\n\nCentral site version: -1\nYour version: 1\n\nThe "
              "central site router firmware should be updated.");

    dlg.m_nPeerVersion = 1;
    EXPECT_EQ(Open(AUTH_DEVICE_OK).info, Prompt("192.0.2.7"));

    // The conflict is still set, but the idle state ignores the peer's version and shows its
    // normal prompt.
    dlg.m_nPeerVersion = 2;
    EXPECT_EQ(Open(AUTH_IDLE).info, Prompt("10.0.0.1"));
}

// Holds lengths instead of texts; the test fills a name with the letter u and a passcode with the
// digit 7.
struct LengthCase {
    int state;
    size_t userName;
    size_t passcode;
    int refusedControl; // 0: accepted
};

TEST_F(LoginDlgTest, LongNamesAndPasscodesAreRefusedAndTheDialogStaysOpen) {
    // A name may have 64 characters and a passcode 32, so 65 and 33 are the first to be refused.
    // The row with both too long expects the name to be reported alone, which fixes the order of
    // the checks.
    const LengthCase cases[] = {
        {AUTH_NEXT_CODE, 64, 32, 0},
        {AUTH_DONE, 64, 32, 0},
        {AUTH_NEXT_CODE, 65, 1, CLoginDlg::IDC_USER_NAME},
        {AUTH_NEXT_CODE, 65, 33, CLoginDlg::IDC_USER_NAME},
        {AUTH_NEXT_CODE, 5, 33, CLoginDlg::IDC_PASSCODE},
        // The router's key seals the passcode: at most 24 characters fit.
        {AUTH_DEVICE_OK, 5, 24, 0},
        {AUTH_DEVICE_OK, 5, 25, CLoginDlg::IDC_PASSCODE},
        {AUTH_TRY_AGAIN, 5, 25, CLoginDlg::IDC_PASSCODE},
        {AUTH_USER_NPIN, 5, 25, CLoginDlg::IDC_PASSCODE},
        {AUTH_IDLE, 5, 25, CLoginDlg::IDC_PASSCODE},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + ", " + std::to_string(c.userName) + "/" +
                     std::to_string(c.passcode));
        log.lines.clear();
        // Empties the history left by the previous row, so that slot 0 shows whether this OK
        // stored the name.
        settings.m_strUserNames = {};
        Open(c.state);
        std::string name(c.userName, 'u');
        DialogOutcome outcome = dlg.OnOK(name, std::string(c.passcode, '7'));

        ASSERT_FALSE(log.lines.empty());
        // The name is logged before the checks, so this line is there for refused input as well.
        EXPECT_EQ(log.lines[0].first, "User name\t: " + name);
        EXPECT_EQ(log.lines[0].second, STYLE_NORMAL);
        if (c.refusedControl == 0) {
            EXPECT_EQ(outcome.endResult, IDOK);
            EXPECT_EQ(dlg.m_bActive, 0);
            // An accepted input logs the name and nothing else; the passcode does not reach the
            // log.
            EXPECT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(dlg.m_strUserName, name);
            EXPECT_EQ(settings.m_strUserNames[0], name);
            continue;
        }
        // A refusal keeps the dialog open and active for another try, and the refused name does
        // not enter the history.
        EXPECT_FALSE(outcome.Ends());
        EXPECT_EQ(dlg.m_bActive, 1);
        EXPECT_EQ(settings.m_strUserNames[0], "");
        // Just the field at fault is emptied and focused; the other one keeps what was typed.
        EXPECT_EQ(outcome.emptyControls, std::vector<int>{c.refusedControl});
        EXPECT_EQ(outcome.focusControl, c.refusedControl);
        ASSERT_EQ(outcome.messages.size(), 1u);
        EXPECT_EQ(outcome.messages[0].caption, "Error");
        EXPECT_EQ(outcome.messages[0].style, MB_OK | MB_ICONHAND);
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[1].second, STYLE_RED);
        if (c.refusedControl == CLoginDlg::IDC_USER_NAME) {
            EXPECT_EQ(outcome.messages[0].text, "Username too long.\nRe-enter Username.");
            EXPECT_EQ(log.lines[1].first, "Error\t: Username too long");
            // The accepted rows before this one left 64 letters in this member, so it has to be
            // empty again after a refusal and not hold the old name.
            EXPECT_EQ(dlg.m_strUserName, "");
        } else {
            EXPECT_EQ(outcome.messages[0].text, "Passcode too long.\nRe-enter Passcode.");
            EXPECT_EQ(log.lines[1].first, "Error\t\t: Passcode too long");
            EXPECT_EQ(dlg.m_strPasscode, "");
        }
    }
}

TEST_F(LoginDlgTest, ControlCharactersInNameOrPasscodeAreRefusedAndLoggedVisibly) {
    struct Case {
        std::string userName;
        std::string passcode;
        int refusedControl; // 0: accepted
    };
    // The explicit lengths keep the NUL and what follows it, as a plain literal would end at the
    // NUL: "bob", NUL and "evil" make 8. The passcode literal is split because \034 would be read
    // as one octal character; split, it has 5. Byte 7f counts as a control character, while fc,
    // not valid UTF-8 by itself, is accepted.
    const Case cases[] = {
        {std::string("bob\0evil", 8), "1234", CLoginDlg::IDC_USER_NAME},
        {"bo\rb", "1234", CLoginDlg::IDC_USER_NAME},
        {"bob\x7f", "1234", CLoginDlg::IDC_USER_NAME},
        {"bob",
         std::string("12\0"
                     "34",
                     5),
         CLoginDlg::IDC_PASSCODE},
        {"bob", "12\t34", CLoginDlg::IDC_PASSCODE},
        // Text beyond ASCII is a name like any other.
        {"j\xc3\xbcrg", "1234", 0},
        {"j\xfcrg", "1234", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userName);
        log.lines.clear();
        Open(AUTH_DEVICE_OK);
        DialogOutcome outcome = dlg.OnOK(c.userName, c.passcode);
        ASSERT_FALSE(log.lines.empty());
        // The logged name goes through VisibleText, so a carriage return in it cannot disturb the
        // log line.
        EXPECT_EQ(log.lines[0].first, "User name\t: " + VisibleText(c.userName));
        if (c.refusedControl == 0) {
            EXPECT_EQ(outcome.endResult, IDOK);
            continue;
        }
        EXPECT_FALSE(outcome.Ends());
        EXPECT_EQ(outcome.emptyControls, std::vector<int>{c.refusedControl});
        ASSERT_EQ(outcome.messages.size(), 1u);
        if (c.refusedControl == CLoginDlg::IDC_USER_NAME) {
            EXPECT_EQ(outcome.messages[0].text,
                      "Username contains control characters.\nRe-enter Username.");
            EXPECT_EQ(log.lines[1].first, "Error\t: Username contains control characters");
        } else {
            EXPECT_EQ(outcome.messages[0].text,
                      "Passcode contains control characters.\nRe-enter Passcode.");
            // The error names the problem without repeating the passcode.
            EXPECT_EQ(log.lines[1].first, "Error\t\t: Passcode contains control characters");
            EXPECT_EQ(dlg.m_strPasscode, "");
        }
    }
}

TEST_F(LoginDlgTest, RouterAndProfileTextsAreShownInTheirVisibleForm) {
    // ESC, octal 033, is hex 1b, and appears in the title as the four characters \x1b.
    dlg.m_strPeerName = "Gate\033[2J";
    EXPECT_EQ(Open(AUTH_DONE).title, "Login to central site \"Gate\\x1b[2J\"");
    // With the name empty the address is used, which shows that this text is escaped as well.
    dlg.m_strPeerName = "";
    dlg.m_strPeerAddress = "gw\r.example";
    EXPECT_EQ(Open(AUTH_DEVICE_OK).info, Prompt("gw\\x0d.example"));
    // The changed address matches no list entry, so it appears in both title and prompt. The byte
    // 9b lies above ASCII and is escaped too.
    settings.m_strCentralSite = "10.9.9.9\x9b";
    EXPECT_EQ(Open(AUTH_IDLE).title, "Login to central site \"10.9.9.9\\x9b\"");
    EXPECT_EQ(dlg.Controls().info, Prompt("10.9.9.9\\x9b"));
}

TEST_F(LoginDlgTest, ConfirmedNameMovesToTheTopOfTheHistoryAndIsOfferedFirstNextTime) {
    // The history has five fixed slots, and empty ones may lie between names; the choices leave
    // them out but keep the order.
    settings.m_strUserNames = {"ann", "", "bob", "cid", ""};
    Open(AUTH_DEVICE_OK);
    EXPECT_EQ(dlg.UserNameChoices(), (std::vector<std::string>{"ann", "bob", "cid"}));

    ASSERT_EQ(dlg.OnOK("bob", "1234").endResult, IDOK);
    EXPECT_EQ(dlg.m_strUserName, "bob");
    EXPECT_EQ(dlg.m_strPasscode, "1234");
    Open(AUTH_DEVICE_OK);
    EXPECT_EQ(dlg.UserNameChoices(), (std::vector<std::string>{"bob", "ann", "cid"}));
    // bob leaves slot 2 for slot 0, and the entries above it, ann and the empty one, move down by
    // one. cid and the last slot stay where they are. The check reads the file, so OK has also
    // saved the history.
    EXPECT_EQ(temp.Reloaded().m_strUserNames,
              (std::array<std::string, 5>{"bob", "ann", "", "cid", ""}));
}

TEST_F(LoginDlgTest, ATakenPasscodeIsWipedButStillCountsAsGiven) {
    EXPECT_FALSE(dlg.HoldsPasscode());
    Open(AUTH_DEVICE_OK);
    ASSERT_EQ(dlg.OnOK("bob", "1234").endResult, IDOK);
    // Clears the text, but HoldsPasscode still answers true, so the fact that a passcode was given
    // is kept apart from its characters. A second call changes nothing.
    dlg.ForgetPasscode();
    EXPECT_EQ(dlg.m_strPasscode, "");
    EXPECT_TRUE(dlg.HoldsPasscode());
    dlg.ForgetPasscode();
    EXPECT_TRUE(dlg.HoldsPasscode());
    // A later answer without a passcode is one without.
    Open(AUTH_DEVICE_OK);
    ASSERT_EQ(dlg.OnOK("bob", "").endResult, IDOK);
    // Forgetting an empty passcode must not make it count as given, and the true from the earlier
    // answer must be gone.
    dlg.ForgetPasscode();
    EXPECT_FALSE(dlg.HoldsPasscode());
}

TEST_F(LoginDlgTest, NoRememberedNamesOfferNothing) {
    Open(AUTH_DEVICE_OK);
    // Fresh settings hold empty slots alone, and those are not offered.
    EXPECT_TRUE(dlg.UserNameChoices().empty());
}

TEST_F(LoginDlgTest, EveryWayOfClosingClearsTheActiveFlag) {
    Open(AUTH_DONE);
    EXPECT_EQ(dlg.OnCancel(), IDCANCEL);
    EXPECT_EQ(dlg.m_bActive, 0);
    // Reopened because Cancel has cleared the flag; without this the last check would pass
    // whatever OnDisconnect did.
    Open(AUTH_DONE);
    EXPECT_EQ(dlg.OnDisconnect(), ID_LOGIN_DISCONNECT);
    EXPECT_EQ(dlg.m_bActive, 0);
}

TEST_F(LoginDlgTest, PrivateMessagesEndOnlyAnActiveDialog) {
    // Before the first opening the flag is not set, so even an abort gives no result.
    EXPECT_EQ(dlg.OnLoginMessage(WM_LOGIN_ABORT), std::nullopt);
    Open(AUTH_DEVICE_OK);
    // A message other than the abort gives no result and leaves the dialog active.
    EXPECT_EQ(dlg.OnLoginMessage(WM_USER + 7), std::nullopt);
    EXPECT_EQ(dlg.m_bActive, 1);
    // The abort returns the code to end with and clears the flag, which is why the repeated abort
    // below gives nothing.
    EXPECT_EQ(dlg.OnLoginMessage(WM_LOGIN_ABORT), ID_LOGIN_ABORTED);
    EXPECT_EQ(dlg.m_bActive, 0);
    // A second abort posted before the first was handled finds the dialog closed.
    EXPECT_EQ(dlg.OnLoginMessage(WM_LOGIN_ABORT), std::nullopt);
}

} // namespace
