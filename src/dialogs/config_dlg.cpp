/*
 * Copies the settings and two sources of routers into members, lets the handlers edit that copy,
 * and writes it back on OK. OnInitDialog must run first, since it fills the rows and the values
 * that locked settings fall back on. Selection and focus changes go through
 * OnItemchangedRouterList, whether the front end reports them or SetRowState makes them, so the
 * row buttons follow. OnOK hands its messages back in the outcome instead of showing them through
 * the host.
 */
#include "dialogs/config_dlg.h"

#include "platform/string_table.h"
#include "platform/visible_text.h"
#include "settings/login_settings.h"
#include "settings/profile_file.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

constexpr unsigned MIN_PORT = 1;
constexpr unsigned MAX_PORT = 65535;

// A whole number from 1 to 65535, blanks around it allowed.
std::optional<unsigned> ParsePort(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    // Checked before the offsets are used: for empty or all-blank text both searches return npos,
    // which is no position to point at.
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    unsigned long value = 0;
    auto [stop, error] = std::from_chars(begin, end, value);
    // from_chars accepts no sign here and stops at the first non-digit, so "80x" leaves stop short
    // of end; a number too large for unsigned long comes back as an error.
    if (error != std::errc() || stop != end || value < MIN_PORT || value > MAX_PORT) {
        return std::nullopt;
    }
    return static_cast<unsigned>(value);
}

// A router without name or address is captioned by its serial; with all four fields empty the bare
// prefix remains.
std::string PropertiesCaption(const CRouterDlg& dlg) {
    for (const std::string* field : {&dlg.m_strRouterName, &dlg.m_strRouterAddress,
                                     &dlg.m_strRouterSerial, &dlg.m_strRouterKey}) {
        if (!field->empty()) {
            return "Properties of " + VisibleText(*field);
        }
    }
    return "Properties of ";
}

} // namespace

CConfigDlg::CConfigDlg(LoginSettings& settings, ReopenListenPort reopenListenPort)
    : m_settings(settings), m_reopenListenPort(std::move(reopenListenPort)) {}

void CConfigDlg::OnInitDialog() {
    m_strSiteAddress = m_settings.m_strCentralSite;
    m_nPort = static_cast<unsigned>(m_settings.m_nListenPort);
    m_bRejectAtStart = m_settings.m_bRejectNewClients;
    m_bNotificationsAtStart = m_settings.m_bNotifications;
    m_bRowButtonsEnabled = false;
    m_rows.clear();
    // Managed rows come first, with the last flag true; rows of the user's own list keep the
    // default false, which later lets them be edited, deleted and stored.
    for (const CRouterInfo& router : m_settings.System().ManagedRouters()) {
        m_rows.push_back({router.m_strTitle, router.m_strAddress, router.m_strSerial,
                          router.m_strPublicKey, false, false, true});
    }
    for (const CRouterInfo& router : m_settings.m_routerList.Records()) {
        m_rows.push_back(
            {router.m_strTitle, router.m_strAddress, router.m_strSerial, router.m_strPublicKey});
    }
}

bool CConfigDlg::IsLocked(std::string_view key) const {
    return m_settings.IsLocked(key);
}

std::string CConfigDlg::PortText() const {
    // A port read from a damaged profile is shown as the profile holds it.
    return std::to_string(static_cast<int>(m_nPort));
}

int CConfigDlg::OnAdd(IConfigDlgHost& host) {
    CRouterDlg dlg;
    dlg.m_strCaption = "Add a new central site KELDO";
    if (host.RunRouterDialog(dlg) != IDOK || !CheckRouterFields(dlg, host)) {
        return 0;
    }
    // The old rows are cleared before the new one is selected: clearing a row turns the row
    // buttons off, and the selection turns them on again.
    for (size_t row = 0; row < m_rows.size(); ++row) {
        SetRowState(row, false, false);
    }
    m_rows.push_back(
        {dlg.m_strRouterName, dlg.m_strRouterAddress, dlg.m_strRouterSerial, dlg.m_strRouterKey});
    SetRowState(m_rows.size() - 1, true, true);
    return IDC_ROUTER_LIST;
}

int CConfigDlg::OnDelete() {
    std::optional<size_t> lastDeleted;
    for (;;) {
        auto selected = std::find_if(m_rows.begin(), m_rows.end(),
                                     [](const RouterRow& r) { return r.selected && !r.managed; });
        if (selected == m_rows.end()) {
            break;
        }
        // The index is taken before erase invalidates the iterator, and the search then restarts.
        // With four rows and rows 1 and 2 selected, index 1 is erased twice, so the old row 3 ends
        // up at 1 and gets the selection.
        lastDeleted = static_cast<size_t>(selected - m_rows.begin());
        m_rows.erase(selected);
    }
    if (lastDeleted && !m_rows.empty()) {
        SetRowState(std::min(*lastDeleted, m_rows.size() - 1), true, true);
        return IDC_ROUTER_LIST;
    }
    m_bRowButtonsEnabled = false;
    return IDC_ADD;
}

int CConfigDlg::OnProperties(IConfigDlgHost& host) {
    CRouterDlg dlg;
    for (RouterRow& row : m_rows) {
        if (!row.selected || row.managed) {
            continue;
        }
        // One dialog model serves all selected rows in turn, so its fields are reloaded here;
        // otherwise the previous row's values would show.
        dlg.m_strRouterName = row.name;
        dlg.m_strRouterAddress = row.address;
        dlg.m_strRouterSerial = row.serial;
        dlg.m_strRouterKey = row.key;
        dlg.m_strCaption = PropertiesCaption(dlg);
        // A cancelled or refused row stays as it was; the next selected row still gets its turn.
        if (host.RunRouterDialog(dlg) == IDOK && CheckRouterFields(dlg, host)) {
            row.name = dlg.m_strRouterName;
            row.address = dlg.m_strRouterAddress;
            row.serial = dlg.m_strRouterSerial;
            row.key = dlg.m_strRouterKey;
        }
    }
    return IDC_ROUTER_LIST;
}

int CConfigDlg::OnItemchangedRouterList(size_t row, bool selected, bool focused,
                                        bool buttonHasFocus) {
    if (row >= m_rows.size()) {
        return 0;
    }
    if (focused) {
        // A list has one focused row at most.
        for (RouterRow& other : m_rows) {
            other.focused = false;
        }
    }
    m_rows[row].selected = selected;
    m_rows[row].focused = focused;
    if (selected || focused) {
        m_bRowButtonsEnabled = true;
        return 0;
    }
    // Pressing Delete or Properties must not disable the button under the user's hand.
    if (buttonHasFocus) {
        return IDC_ROUTER_LIST;
    }
    m_bRowButtonsEnabled = false;
    return 0;
}

bool CConfigDlg::CheckRouterFields(const CRouterDlg& dlg, IConfigDlgHost& host) {
    if (!dlg.AllFieldsEmpty()) {
        return true;
    }
    host.ShowMessage(ErrorMessage(std::string("One field must be filled at least.") +
                                  "\n\nOperation ignored.\n"));
    return false;
}

DialogOutcome CConfigDlg::OnOK(const std::string& siteAddress, const std::string& portText,
                               bool rejectSelected, bool notificationsChecked) {
    DialogOutcome outcome;
    // A locked setting keeps the administrator's value, whatever the front end sent.
    const bool portLocked = m_settings.IsLocked("PrxPort");
    // A locked port skips the parser, so whatever text arrives for it cannot make OK fail.
    std::optional<unsigned> port =
        portLocked ? std::optional<unsigned>(static_cast<unsigned>(m_settings.m_nListenPort))
                   : ParsePort(portText);
    // No setting has been written yet, so a refused port leaves settings and list as they were.
    if (!port) {
        outcome.messages.push_back({"Enter an integer between 1 and 65535.",
                                    LoadString(IDS_KOV_LOGIN), MB_OK | MB_ICONEXCLAMATION});
        outcome.focusControl = IDC_PORT;
        return outcome;
    }
    if (!m_settings.IsLocked("CentralSite")) {
        m_strSiteAddress = siteAddress;
    }
    m_nPort = *port;
    if (!m_settings.IsLocked("RejectNewClients")) {
        m_settings.m_bRejectNewClients = rejectSelected;
    }
    if (!m_settings.IsLocked("Notifications")) {
        m_settings.m_bNotifications = notificationsChecked;
    }
    m_bStored = RebuildRouterList();
    // Read before SaveSettings runs, so the box reports the list's failure when both saves fail.
    std::string failure = m_settings.Profile().LastError();
    m_settings.m_strCentralSite = m_strSiteAddress;
    // Compared before m_nListenPort is overwritten below, or a change would never be seen. A
    // locked port equals the setting and so never triggers the callback.
    if (static_cast<int>(m_nPort) != m_settings.m_nListenPort && m_reopenListenPort) {
        m_reopenListenPort(static_cast<int>(m_nPort));
    }
    m_settings.m_nListenPort = static_cast<int>(m_nPort);
    // SaveSettings stands first in the condition so that it runs even when the list failed to
    // save.
    if (!m_settings.SaveSettings() && m_bStored) {
        m_bStored = false;
        failure = m_settings.Profile().LastError();
    }
    if (!m_bStored) {
        outcome.messages.push_back({"The configuration could not be saved.\n\n" + failure,
                                    LoadString(IDS_APP_TITLE), MB_OK | MB_ICONEXCLAMATION});
    }
    outcome.endResult = IDOK;
    return outcome;
}

void CConfigDlg::SetRowState(size_t row, bool selected, bool focused) {
    const RouterRow& r = m_rows[row];
    if (r.selected != selected || r.focused != focused) {
        OnItemchangedRouterList(row, selected, focused, false);
    }
}

bool CConfigDlg::RebuildRouterList() {
    CRouterList& list = m_settings.m_routerList;
    list.RemoveAll();
    // Managed rows are left out: storing them would copy the administrator's routers into the
    // user's own list. With no other rows the list is saved empty.
    for (const RouterRow& row : m_rows) {
        if (!row.managed) {
            list.Append({row.name, row.name, row.serial, row.address, row.key});
        }
    }
    return list.Save();
}
