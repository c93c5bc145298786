/*
 * Each modal call takes the next script off its queue and returns what that script returns, so a
 * test has to queue its answers before the call that shows the box or dialog. An abort posted to a
 * login dialog takes a longer way: PostLoginAbort keeps the pointer, DispatchPosted gives the
 * message to the dialog, and if that ends the running dialog, RunLoginDialog returns the message's
 * result in place of the script's. A host lookup stays open until the test answers it or it is
 * cancelled.
 */
#include "fake_platform.h"

#include "dialogs/login_dlg.h"
#include "dialogs/new_pin_dlg.h"
#include "dialogs/pin_mode_dlg.h"
#include "dialogs/show_pin_dlg.h"

#include <gtest/gtest.h>

namespace {

template <typename Script, typename Dialog>
int RunScript(std::deque<Script>& scripts, Dialog& dialog, const char* what) {
    if (scripts.empty()) {
        ADD_FAILURE() << what << " shown, but the test has no answer for it";
        return IDCANCEL;
    }
    // The script leaves the queue before it runs, because it may show another dialog of the same
    // kind, which must find the next script and not this one again.
    Script script = std::move(scripts.front());
    scripts.pop_front();
    return script(dialog);
}

} // namespace

void FakePlatform::AnswerBox(int answer) {
    boxScripts.push_back([answer](const ShownBox&) { return answer; });
}

std::vector<LogLine> FakePlatform::LogSince(size_t from) const {
    // An index past the end is cut to the log's size and yields an empty list, not an iterator out
    // of range.
    return std::vector<LogLine>(log.begin() + static_cast<long>(std::min(from, log.size())),
                                log.end());
}

unsigned FakePlatform::SetTimer(unsigned id, unsigned periodMs) {
    timers[id] = periodMs;
    return id;
}

void FakePlatform::KillTimer(unsigned id) {
    timers.erase(id);
}

int FakePlatform::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
    DispatchPosted();
    // The script is handed this local copy. A reference into boxes could dangle once a nested box
    // makes the vector grow.
    ShownBox box{text, caption, type};
    boxes.push_back(box);
    if (boxScripts.empty()) {
        // A box with only an OK button needs no script; a question does.
        EXPECT_NE(type & MB_YESNO, MB_YESNO) << "question without an answer: " << text;
        return (type & MB_YESNO) == MB_YESNO ? IDNO : IDOK;
    }
    BoxScript script = std::move(boxScripts.front());
    boxScripts.pop_front();
    return script(box);
}

void FakePlatform::MessageBeep(unsigned type) {
    beeps.push_back(type);
}

int FakePlatform::RunLoginDialog(CLoginDlg& dialog) {
    DispatchPosted();
    loginRuns.push_back({dialog.m_nSessionState, dialog.m_bCanDisconnect, dialog.m_nPeerVersion,
                         dialog.m_strPeerAddress, dialog.m_strPeerName});
    // A script can open a login dialog inside this one, so the outer run's pointer and result are
    // put aside and restored at the end.
    CLoginDlg* outer = m_pRunningLogin;
    int outerEndedBy = m_nLoginEndedBy;
    m_pRunningLogin = &dialog;
    m_nLoginEndedBy = 0;

    dialog.OnInitDialog();
    int result = RunScript(loginScripts, dialog, "login dialog");
    // What the script left posted is handled by the dialog's own loop before it returns.
    DispatchPosted();
    if (m_nLoginEndedBy != 0) {
        result = m_nLoginEndedBy;
    }
    EXPECT_EQ(dialog.m_bActive, 0) << "the login dialog ended but still counts as active";

    m_pRunningLogin = outer;
    m_nLoginEndedBy = outerEndedBy;
    return result;
}

int FakePlatform::RunNewPinDialog(CNewPinDlg& dialog) {
    DispatchPosted();
    newPinRuns.push_back({dialog.m_bAlphanumeric, dialog.m_nMinLength, dialog.m_nMaxLength});
    return RunScript(newPinScripts, dialog, "new PIN dialog");
}

int FakePlatform::RunPinModeDialog(CPinModeDlg& dialog) {
    DispatchPosted();
    ++pinModeRuns;
    return RunScript(pinModeScripts, dialog, "PIN mode dialog");
}

int FakePlatform::RunShowPinDialog(CShowPinDlg& dialog) {
    DispatchPosted();
    shownPins.push_back(dialog.m_strPin);
    return RunScript(showPinScripts, dialog, "assigned PIN dialog");
}

void FakePlatform::BringLoginDialogForward(CLoginDlg&) {
    ++loginForwarded;
}

void FakePlatform::PostLoginAbort(CLoginDlg& dialog) {
    m_postedAborts.push_back(&dialog);
}

bool FakePlatform::ChangeIcon(unsigned id) {
    trayIcons.push_back(id);
    return true;
}

void FakePlatform::SetBigIcon(unsigned iconId) {
    bigIcons.push_back(iconId);
}

void FakePlatform::PostClose() {
    ++closesPosted;
}

void FakePlatform::CloseFrame() {
    ++framesClosed;
}

void FakePlatform::AddText(const std::string& text, TextStyle style) {
    log.push_back({text, style});
}

void FakePlatform::NotifyLoginEvent(const LoginNotice& notice) {
    notices.push_back(notice);
}

void FakePlatform::LookUp(const std::string& host, Done done) {
    lookups.push_back(host);
    m_lookupDone = std::move(done);
}

bool FakePlatform::AnswerLookup(const HostAnswer& answer) {
    if (!m_lookupDone) {
        return false;
    }
    // The callback is moved out and the member cleared before the call, so that a new LookUp
    // started from inside it is kept.
    Done done = std::move(m_lookupDone);
    m_lookupDone = nullptr;
    done(answer);
    return true;
}

void FakePlatform::DispatchPosted() {
    std::vector<CLoginDlg*> aborts;
    // Swapping first lets a handler post another abort without disturbing the loop; it waits for
    // the next dispatch.
    aborts.swap(m_postedAborts);
    for (CLoginDlg* dialog : aborts) {
        std::optional<int> endedWith = dialog->OnLoginMessage(WM_LOGIN_ABORT);
        if (endedWith && dialog == m_pRunningLogin) {
            m_nLoginEndedBy = *endedWith;
        }
    }
}

FakePlatform::LoginScript PressOk(const std::string& user, const std::string& passcode) {
    // User and passcode are captured by value, as the script may run long after the arguments are
    // gone.
    return [user, passcode](CLoginDlg& dialog) {
        DialogOutcome outcome = dialog.OnOK(user, passcode);
        EXPECT_TRUE(outcome.Ends()) << "the login dialog refused " << user;
        return outcome.endResult;
    };
}

FakePlatform::LoginScript PressCancel() {
    return [](CLoginDlg& dialog) { return dialog.OnCancel(); };
}

FakePlatform::LoginScript PressDisconnect() {
    return [](CLoginDlg& dialog) { return dialog.OnDisconnect(); };
}
