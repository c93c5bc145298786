// The desktop of the engine tests: it records what the session shows, plays the user from
// scripts queued by the test, and keeps the timers for the test to tick by hand. A script runs
// inside the modal call, so it can deliver datagrams and ticks there as a real modal loop
// would; posted messages are dispatched at the start of every modal call and when a login
// dialog's script returns.
#pragma once

#include "dialogs/session_dialog_views.h"
#include "platform/host_lookup.h"
#include "platform/login_notifier.h"
#include "platform/main_window.h"
#include "platform/message_box.h"
#include "platform/monitor_log.h"
#include "platform/tray_icon.h"
#include "platform/window_timers.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct LogLine {
    std::string text;
    TextStyle style;
    bool operator==(const LogLine&) const = default;
};

struct ShownBox {
    std::string text;
    std::string caption;
    unsigned type;
    bool operator==(const ShownBox&) const = default;
};

// The inputs the session gave the login dialog for one run.
struct LoginRun {
    int sessionState;
    int canDisconnect;
    int peerVersion;
    std::string peerAddress;
    std::string peerName;
};

struct NewPinRun {
    int alphanumeric;
    int minLength;
    int maxLength;
};

class FakePlatform : public IWindowTimers,
                     public IMessageBox,
                     public ISessionDialogViews,
                     public ITrayIcon,
                     public IMainWindow,
                     public IMonitorLog,
                     public ILoginNotifier,
                     public IHostLookup {
public:
    using BoxScript = std::function<int(const ShownBox&)>;
    using LoginScript = std::function<int(CLoginDlg&)>;
    using NewPinScript = std::function<int(CNewPinDlg&)>;
    using PinModeScript = std::function<int(CPinModeDlg&)>;
    using ShowPinScript = std::function<int(CShowPinDlg&)>;

    // What the user does next, in order of the boxes and dialogs shown.
    std::deque<BoxScript> boxScripts;
    std::deque<LoginScript> loginScripts;
    std::deque<NewPinScript> newPinScripts;
    std::deque<PinModeScript> pinModeScripts;
    std::deque<ShowPinScript> showPinScripts;
    void AnswerBox(int answer);

    // What the session did.
    std::vector<LogLine> log;
    std::vector<ShownBox> boxes;
    std::vector<unsigned> beeps;
    std::vector<unsigned> trayIcons;
    std::vector<unsigned> bigIcons;
    std::vector<LoginNotice> notices;
    std::vector<LoginRun> loginRuns;
    std::vector<NewPinRun> newPinRuns;
    std::vector<std::string> shownPins;
    int pinModeRuns = 0;
    int loginForwarded = 0;
    int closesPosted = 0;
    int framesClosed = 0;
    std::map<unsigned, unsigned> timers; // armed id -> period
    std::vector<std::string> lookups;    // the names looked up, in order
    // The answer to the lookup under way; false when none was.
    bool AnswerLookup(const HostAnswer& answer);
    bool LookupUnderWay() const { return static_cast<bool>(m_lookupDone); }

    // Log lines from index `from` on.
    std::vector<LogLine> LogSince(size_t from) const;

    // IWindowTimers
    unsigned SetTimer(unsigned id, unsigned periodMs) override;
    void KillTimer(unsigned id) override;
    // IMessageBox
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
    void MessageBeep(unsigned type) override;
    // ISessionDialogViews
    int RunLoginDialog(CLoginDlg& dialog) override;
    int RunNewPinDialog(CNewPinDlg& dialog) override;
    int RunPinModeDialog(CPinModeDlg& dialog) override;
    int RunShowPinDialog(CShowPinDlg& dialog) override;
    void BringLoginDialogForward(CLoginDlg& dialog) override;
    void PostLoginAbort(CLoginDlg& dialog) override;
    // ITrayIcon
    bool ChangeIcon(unsigned id) override;
    // IMainWindow
    void SetBigIcon(unsigned iconId) override;
    void PostClose() override;
    void CloseFrame() override;
    // IMonitorLog
    void AddText(const std::string& text, TextStyle style) override;
    // ILoginNotifier
    void NotifyLoginEvent(const LoginNotice& notice) override;
    // IHostLookup
    void LookUp(const std::string& host, Done done) override;
    void Cancel() override { m_lookupDone = nullptr; }

private:
    void DispatchPosted();

    std::vector<CLoginDlg*> m_postedAborts;
    Done m_lookupDone;
    CLoginDlg* m_pRunningLogin = nullptr;
    int m_nLoginEndedBy = 0; // the result a dispatched message ended the running dialog with
};

// Login dialog scripts: the user's buttons, through the dialog model.
FakePlatform::LoginScript PressOk(const std::string& user, const std::string& passcode);
FakePlatform::LoginScript PressCancel();
FakePlatform::LoginScript PressDisconnect();
