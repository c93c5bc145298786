// The configuration dialog: central site address, listen port, the notices of the login state,
// the reject choice and the trusted router list. It works on a copy: its rows are the only copy of
// the list while it is open, and only OK writes settings, list and port back.
#pragma once

#include "dialogs/dialog_outcome.h"
#include "dialogs/router_dlg.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class LoginSettings;

// One row of the router list, in the order of its columns, with its list state.
struct RouterRow {
    std::string name;
    std::string address;
    std::string serial;
    std::string key;
    bool selected = false;
    bool focused = false;
    // A router of the administrator's system profile: shown, never changed, deleted or stored.
    bool managed = false;
};

// The tool tip of the controls and rows the administrator's system profile holds.
inline constexpr const char* SET_BY_ADMINISTRATOR = "Set by your administrator";

// What the front end running the configuration dialog does for it in the middle of an
// operation: run a router dialog over its model, and show a message box owned by the dialog.
class IConfigDlgHost {
public:
    virtual ~IConfigDlgHost() = default;
    // IDOK or IDCANCEL.
    virtual int RunRouterDialog(CRouterDlg& dlg) = 0;
    virtual void ShowMessage(const DialogMessage& message) = 0;
};

// Closes the listening socket and opens it again on the port.
using ReopenListenPort = std::function<void(int port)>;

class CConfigDlg {
public:
    static constexpr int TEMPLATE_ID = 131;
    static constexpr unsigned HELP_CONTEXT = HELP_DIALOG_BASE + TEMPLATE_ID;
    static constexpr int IDC_SITE_ADDRESS = 1001;
    static constexpr int IDC_PORT = 1010;
    static constexpr int IDC_ROUTER_LIST = 1003;
    static constexpr int IDC_ADD = 1005;
    // The texts, each front end's alike; & marks the keyboard letter.
    static constexpr const char* TITLE = "KOV Login - Configuration";
    static constexpr const char* SITE_LABEL = "&Central Site IP Addr:";
    static constexpr const char* PORT_LABEL = "&Listen Port (5656):";
    static constexpr const char* NOTIFICATIONS_LABEL =
        "Show desktop &notifications of the login state";
    static constexpr const char* TRUSTED_LABEL = "&Trusted Routers";
    static constexpr const char* REJECT_LABEL = "&Reject requests from all other routers";
    static constexpr const char* REPORT_LABEL = "Report new routers  (&Inform me about new KELDOs)";

    CConfigDlg(LoginSettings& settings, ReopenListenPort reopenListenPort);

    // Opening: copies the settings and the list into the dialog.
    void OnInitDialog();

    // The buttons and the list's notification return the control to focus (0 leaves it). Delete
    // and Properties pass over managed rows.
    int OnAdd(IConfigDlgHost& host);
    int OnDelete();
    // Also run by a double click in the list.
    int OnProperties(IConfigDlgHost& host);
    // The list changed a row's state; buttonHasFocus: Delete or Properties has the focus.
    int OnItemchangedRouterList(size_t row, bool selected, bool focused, bool buttonHasFocus);
    // After a router dialog returned IDOK: false (after the message) when all fields are empty.
    bool CheckRouterFields(const CRouterDlg& dlg, IConfigDlgHost& host);

    // OK with the texts of the two edits and the states of the reject radio button and of the
    // notifications check box. A profile that could not be written is reported in a box; the
    // new configuration is in force for the run all the same.
    DialogOutcome OnOK(const std::string& siteAddress, const std::string& portText,
                       bool rejectSelected, bool notificationsChecked);
    // After OnOK ended the dialog: whether the profile took the new configuration.
    bool Stored() const { return m_bStored; }

    const std::vector<RouterRow>& Rows() const { return m_rows; }
    std::string PortText() const;
    // Whether the administrator locked the setting of that "KOV" key: its control is disabled,
    // and OK keeps the locked value.
    bool IsLocked(std::string_view key) const;
    bool RejectSelectedAtStart() const { return m_bRejectAtStart; }
    bool NotificationsCheckedAtStart() const { return m_bNotificationsAtStart; }
    // Delete and Properties are enabled and disabled together.
    bool RowButtonsEnabled() const { return m_bRowButtonsEnabled; }

    std::string m_strSiteAddress;
    unsigned m_nPort = 0;

private:
    void SetRowState(size_t row, bool selected, bool focused);
    // False when the list could not be saved.
    bool RebuildRouterList();

    LoginSettings& m_settings;
    ReopenListenPort m_reopenListenPort;
    std::vector<RouterRow> m_rows;
    bool m_bRejectAtStart = false;
    bool m_bNotificationsAtStart = true;
    bool m_bRowButtonsEnabled = false;
    bool m_bStored = false;
};
