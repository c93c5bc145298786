/*
 * Checks the rules for entering a new PIN on the dialog classes alone, with no window. Open hands
 * over the router's limits, FilterPinEdit cleans each change and says how the edit should follow,
 * and OnOK either ends the dialog or returns messages, the controls to empty and the one to focus.
 * The recording log shows what a user's entry leaves behind. The last test covers the choice
 * between a generated and a typed PIN.
 */
#include "dialog_test_support.h"

#include "dialogs/new_pin_dlg.h"
#include "dialogs/pin_mode_dlg.h"

#include <gtest/gtest.h>

namespace {

constexpr int PIN = CNewPinDlg::IDC_PIN;
constexpr int AGAIN = CNewPinDlg::IDC_PIN_AGAIN;

class NewPinDlgTest : public ::testing::Test {
protected:
    // The limits go in before OnInitDialog, so the dialog starts from them. Table tests call this
    // for each row on the same dlg, and OK has to be disabled again every time.
    void Open(int alphanumeric, int minLength, int maxLength) {
        dlg.m_bAlphanumeric = alphanumeric;
        dlg.m_nMinLength = minLength;
        dlg.m_nMaxLength = maxLength;
        dlg.OnInitDialog();
    }

    RecordingLog log;
    CNewPinDlg dlg{log};
};

struct RulesCase {
    int alphanumeric, minLength, maxLength;
    std::string info;
    // 0 stands for no limit: the filter then cuts nothing, as the 33-character refusal case
    // further down relies on.
    size_t editLimit;
};

TEST_F(NewPinDlgTest, InfoTextAndEditLimitFollowTheRouterRules) {
    const std::string zero = " The PIN cannot begin with zero.";
    // The text shows corrected limits, the edit limit only a corrected maximum. For 0 and 0 the
    // text says 1 to 10 while the limit is 0; for 8 and 4 the maximum is raised to 8 in both.
    const RulesCase cases[] = {
        {0, 4, 8, "Enter your new PIN, containig 4 to 8 digits." + zero, 8},
        {1, 4, 8, "Enter your new PIN, containig 4 to 8 digits or letters.", 8},
        {0, 4, 12, "Enter your new PIN, containig 4 to 12 digits." + zero, 12},
        // What a router may send that makes no sense: no limit of 0 or less, no empty PIN, and
        // no maximum that keeps the minimum from being typed.
        {0, 0, 0, "Enter your new PIN, containig 1 to 10 digits." + zero, 0},
        {0, -3, -1, "Enter your new PIN, containig 1 to 10 digits." + zero, 0},
        {0, 8, 4, "Enter your new PIN, containig 8 to 8 digits." + zero, 8},
    };
    for (const RulesCase& c : cases) {
        SCOPED_TRACE(c.info);
        Open(c.alphanumeric, c.minLength, c.maxLength);
        EXPECT_EQ(dlg.InfoText(), c.info);
        EXPECT_EQ(dlg.EditLimit(), c.editLimit);
        EXPECT_FALSE(dlg.OkEnabled());
        // The inputs stay as the router sent them.
        EXPECT_EQ(dlg.m_nMinLength, c.minLength);
        EXPECT_EQ(dlg.m_nMaxLength, c.maxLength);
    }
}

struct FilterCase {
    const char* what;
    int alphanumeric;
    std::string typed;
    std::string kept;
    bool beep;
    // Set only when a bad character was dropped from the end, and then equal to the kept length;
    // empty when the caret needs no placing.
    std::optional<size_t> caret;
};

TEST_F(NewPinDlgTest, FilterKeepsOnlyAllowedCharacters) {
    // The place of a bad character decides what is lost. In "123a" it is last, so "123" stays with
    // the caret at 3; in "12a4" it is inside, so the whole text goes. Both beep, whereas cutting
    // "123456789" to eight characters is silent.
    const FilterCase cases[] = {
        {"leading zero", 0, "0", "", true, 0},
        {"zero later", 0, "10", "10", false, std::nullopt},
        {"letter typed after digits", 0, "123a", "123", true, 3},
        {"pasted text with a letter inside", 0, "12a4", "", true, std::nullopt},
        {"past the edit limit", 0, "123456789", "12345678", false, std::nullopt},
        {"mixed case and digits", 1, "aZ09bY", "aZ09bY", false, std::nullopt},
        {"leading zero with letters", 1, "0ab", "0ab", false, std::nullopt},
        {"hyphen at the end", 1, "ab-", "ab", true, 2},
        {"space inside", 1, "a b1", "", true, std::nullopt},
        {"byte above 127 at the end", 1, "ab\xe9", "ab", true, 2},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.alphanumeric, 4, 8);
        // Every row runs once for each edit, since the first argument alone tells FilterPinEdit
        // which of the two texts changed.
        for (int control : {PIN, AGAIN}) {
            // Exactly the minimum of 4, so okEnabled depends only on the text under test, and long
            // enough to show that the other entry is left alone.
            std::string other = "1234";
            PinEditFilter f = control == PIN ? dlg.FilterPinEdit(PIN, c.typed, other)
                                             : dlg.FilterPinEdit(AGAIN, other, c.typed);
            const std::string& changed = control == PIN ? dlg.m_strPin : dlg.m_strPinAgain;
            const std::string& unchanged = control == PIN ? dlg.m_strPinAgain : dlg.m_strPin;
            EXPECT_EQ(changed, c.kept);
            EXPECT_EQ(unchanged, other);
            EXPECT_EQ(f.beep, c.beep);
            EXPECT_EQ(f.rewrite, c.kept != c.typed);
            EXPECT_EQ(f.caret, c.caret);
            EXPECT_EQ(f.okEnabled, c.kept.size() >= 4);
        }
    }
}

TEST_F(NewPinDlgTest, OkIsEnabledOnlyWhenBothEntriesReachTheMinimum) {
    Open(0, 4, 8);
    EXPECT_FALSE(dlg.FilterPinEdit(PIN, "1234", "").okEnabled);
    EXPECT_FALSE(dlg.FilterPinEdit(AGAIN, "1234", "123").okEnabled);
    EXPECT_TRUE(dlg.FilterPinEdit(AGAIN, "1234", "1234").okEnabled);
    // OK must also go off again when an entry that was long enough becomes too short.
    EXPECT_FALSE(dlg.FilterPinEdit(PIN, "123", "1234").okEnabled);
}

TEST_F(NewPinDlgTest, MatchingEntriesEndTheDialogAndTheLogNeverSeesThePin) {
    Open(0, 4, 8);
    DialogOutcome outcome = dlg.OnOK("4711", "4711");
    EXPECT_EQ(outcome.endResult, IDOK);
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(dlg.m_strPin, "4711");
    ASSERT_EQ(log.lines.size(), 1u);
    // Eight asterisks for a PIN of four digits: the log gives away neither the PIN nor its length.
    EXPECT_EQ(log.lines[0].first, "Ent. PIN\t: ********\nEnt. Re-PIN\t: ********");
    EXPECT_EQ(log.lines[0].second, STYLE_NORMAL);
}

struct RefusalCase {
    const char* what;
    int maxLength;
    std::string pin, again;
    std::vector<std::string> messages;
    std::string logLine;
};

TEST_F(NewPinDlgTest, RefusedEntriesAreEmptiedAndTheFirstEditTakesTheFocus) {
    const std::string mismatch = "The PIN numbers you entered are different. Try again.";
    // The router's maximum is not the last word. Eleven characters pass the filter under a maximum
    // of 12, yet OnOK refuses them. With 33 characters and no limit, two messages come in order,
    // the 32-character one first, but only the second reason is logged.
    const RefusalCase cases[] = {
        {"differ in the last digit",
         8,
         "12345",
         "12346",
         {mismatch},
         "Error\t\t: PIN != re-entered PIN"},
        {"differ in case", 8, "abcd", "abcD", {mismatch}, "Error\t\t: PIN != re-entered PIN"},
        {"eleven characters",
         12,
         "12345678901",
         "12345678901",
         {"PIN too long"},
         "Error\t\t: PIN too long"},
        {"re-entry over 32",
         0,
         std::string(33, '1'),
         std::string(33, '1'),
         {"Enter no more than 32 characters.", "PIN too long"},
         "Error\t\t: PIN too long"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The log outlives a row, and the count of two lines below holds only from an empty start.
        log.lines.clear();
        Open(1, 4, c.maxLength);
        // One call with both texts is enough to enable OK. The ASSERT after it makes sure that
        // OnOK refuses for the row's reason and not because OK was disabled.
        dlg.FilterPinEdit(AGAIN, c.pin, c.again);
        ASSERT_TRUE(dlg.OkEnabled());
        DialogOutcome outcome = dlg.OnOK(c.pin, c.again);
        EXPECT_FALSE(outcome.Ends());
        std::vector<std::string> texts;
        for (const DialogMessage& m : outcome.messages) {
            texts.push_back(m.text);
        }
        EXPECT_EQ(texts, c.messages);
        EXPECT_EQ(outcome.messages.back().caption, "Error");
        EXPECT_EQ(outcome.messages.back().style, MB_OK | MB_ICONHAND);
        EXPECT_EQ(outcome.emptyControls, (std::vector<int>{PIN, AGAIN}));
        EXPECT_EQ(outcome.focusControl, PIN);
        EXPECT_EQ(dlg.m_strPin, "");
        EXPECT_EQ(dlg.m_strPinAgain, "");
        EXPECT_FALSE(dlg.OkEnabled());
        // The refusal is the second line, in red; the first is not compared here.
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[1].first, c.logLine);
        EXPECT_EQ(log.lines[1].second, STYLE_RED);
    }
}

TEST_F(NewPinDlgTest, OkCannotBeForcedPastTheRules) {
    Open(0, 4, 8);
    // These go straight to OnOK without the filter, and each breaks one rule: below the minimum of
    // 4, a leading zero, and nine digits where eight are allowed.
    for (auto [pin, again] : {std::pair{"123", "123"}, std::pair{"0123", "0123"},
                              std::pair{"123456789", "123456789"}}) {
        SCOPED_TRACE(pin);
        EXPECT_FALSE(dlg.OnOK(pin, again).Ends());
    }
    // Unlike the refusals above, such a call leaves no trace in the log.
    EXPECT_TRUE(log.lines.empty());
}

TEST(PinModeDlgTest, PreselectsTheInputAndReturnsTheChoice) {
    CPinModeDlg dlg;
    EXPECT_FALSE(dlg.GenerateSelectedAtStart());
    EXPECT_EQ(dlg.OnOK(true), IDOK);
    EXPECT_EQ(dlg.m_bGenerate, 1);
    // The stored choice is also the next preselection, so a dialog opened again with the same
    // object starts from the last answer.
    EXPECT_TRUE(dlg.GenerateSelectedAtStart());
    dlg.OnOK(false);
    EXPECT_EQ(dlg.m_bGenerate, 0);
}

} // namespace
