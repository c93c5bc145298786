/*
 * Runs the configuration dialog as a loop of typed commands over a CConfigDlg model. Site, port
 * and the two switches are edited in a local Fields copy, which reaches the model only when "ok"
 * passes it to OnOK. The router rows live in the model: add, edit and delete act on it, and it
 * calls back through the host interface for the router prompts and messages. Row numbers tie the
 * printed table to the selection, so ShowRouters and SelectRows must count alike, from 1.
 */
#include "console/console_config.h"

#include "console/console_help.h"
#include "console/console_message_box.h"
#include "console/dialog_text.h"
#include "console/terminal.h"
#include "platform/string_table.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace {

constexpr size_t KEY_SHOWN = 16;

// Splits at white space, so a blank line gives an empty vector and callers must test for that
// before taking the first word.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The line after its first word, blanks around it taken away.
std::string Rest(const std::string& line) {
    // Three searches: the first word's start, the blank after it, the next non-blank. A failed
    // search is turned into line.size(), so the next one finds nothing either and the result is
    // empty. For "site  host a " they give 0, 4 and 6; the last non-blank is at 11, so 6
    // characters are taken: "host a".
    size_t start = line.find_first_not_of(" \t");
    start = line.find_first_of(" \t", start == std::string::npos ? line.size() : start);
    start = line.find_first_not_of(" \t", start == std::string::npos ? line.size() : start);
    if (start == std::string::npos) {
        return "";
    }
    return line.substr(start, line.find_last_not_of(" \t") + 1 - start);
}

std::string Padded(const std::string& text, size_t width) {
    // The sizes are unsigned, so the comparison must come before the subtraction: text wider than
    // the column would otherwise wrap to a huge count.
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string ShortKey(const std::string& key) {
    // A cut key takes 16 + 3 = 19 characters, so keys up to that length are shown whole; one of 20
    // is cut to its first 16 and the dots.
    return key.size() > KEY_SHOWN + 3 ? key.substr(0, KEY_SHOWN) + "..." : key;
}

// The setting each command changes, by its key in the profile.
const char* SettingOf(const std::string& verb) {
    if (verb == "site") {
        return "CentralSite";
    }
    if (verb == "port") {
        return "PrxPort";
    }
    if (verb == "reject") {
        return "RejectNewClients";
    }
    if (verb == "notify") {
        return "Notifications";
    }
    // Null marks a verb that is not tied to one setting, such as "add" or "list"; RefusedAsLocked
    // lets those through.
    return nullptr;
}

std::string Locked(const CConfigDlg& dialog, const char* key) {
    return dialog.IsLocked(key) ? std::string("  (") + SET_BY_ADMINISTRATOR + ")" : "";
}

} // namespace

ConsoleConfig::ConsoleConfig(Terminal& terminal, ConsoleMessageBox& messageBox,
                             LoginSettings& settings, ReopenListenPort reopenListenPort)
    : m_terminal(terminal), m_messageBox(messageBox), m_settings(settings),
      m_reopenListenPort(std::move(reopenListenPort)) {}

int ConsoleConfig::Run() {
    CConfigDlg dialog(m_settings, m_reopenListenPort);
    dialog.OnInitDialog();
    // Read after OnInitDialog, and by position: the two flags are both bool, so swapping them
    // would still compile.
    Fields fields{dialog.m_strSiteAddress, dialog.PortText(), dialog.RejectSelectedAtStart(),
                  dialog.NotificationsCheckedAtStart()};
    ShowDialog(dialog, fields);

    for (;;) {
        std::optional<std::string> line = m_terminal.Ask("Configuration > ");
        if (!line) {
            // Without a line there is nobody to confirm the edits, so this counts as a cancel.
            return IDCANCEL;
        }
        std::vector<std::string> words = Words(*line);
        const std::string verb = words.empty() ? "" : words.front();
        // Leaves only the arguments. On a blank line the count is 0, because erasing one element
        // of an empty vector is not allowed.
        words.erase(words.begin(), words.begin() + (words.empty() ? 0 : 1));
        if (verb.empty()) {
            continue;
        }
        if (verb == "ok") {
            // An outcome that does not end the dialog leaves the loop running with the typed
            // fields intact, so the user can correct one and try again.
            DialogOutcome outcome =
                dialog.OnOK(fields.site, fields.port, fields.reject, fields.notifications);
            ShowMessages(outcome);
            if (outcome.Ends()) {
                // When the profile could not be written, the box has said why.
                if (dialog.Stored()) {
                    m_terminal.Print("(Configuration stored.)");
                }
                return outcome.endResult;
            }
        } else if (verb == "cancel") {
            return IDCANCEL;
        } else if (RefusedAsLocked(dialog, verb)) {
            // The reason is already printed. The lock test stands before the branches that change
            // a setting, so a locked field keeps its value in the local copy too.
            continue;
        } else if (verb == "site") {
            // Taken from the line and not from the words, so blanks inside the value survive. The
            // command alone empties the field.
            fields.site = Rest(*line);
        } else if (verb == "port") {
            fields.port = Rest(*line);
        } else if ((verb == "reject" || verb == "notify") && words.size() == 1 &&
                   (words[0] == "on" || words[0] == "off")) {
            (verb == "reject" ? fields.reject : fields.notifications) = words[0] == "on";
        } else if (verb == "list") {
            ShowDialog(dialog, fields);
        } else if (verb == "add") {
            dialog.OnAdd(*this);
            ShowRouters(dialog);
        } else if ((verb == "edit" || verb == "delete") && SelectRows(dialog, words)) {
            // Reached only after SelectRows has set the model's selection, which is what both
            // calls below work on.
            if (verb == "edit") {
                dialog.OnProperties(*this);
            } else {
                dialog.OnDelete();
            }
            ShowRouters(dialog);
        } else if (verb == "help") {
            m_terminal.Print(DialogHelp(CConfigDlg::HELP_CONTEXT));
        } else {
            m_terminal.Print("Not understood: " + *line + " (help lists the commands)");
        }
    }
}

bool ConsoleConfig::RefusedAsLocked(const CConfigDlg& dialog, const std::string& verb) const {
    // The null test must come first, since IsLocked is asked only about a real key.
    const char* key = SettingOf(verb);
    if (key == nullptr || !dialog.IsLocked(key)) {
        return false;
    }
    m_terminal.Print(std::string(SET_BY_ADMINISTRATOR) + ": " + key + " cannot be changed here.");
    return true;
}

// Values are printed from the fields, so unsaved edits show up; the model supplies the lock marks
// and the router rows.
void ConsoleConfig::ShowDialog(const CConfigDlg& dialog, const Fields& fields) const {
    m_terminal.Print(
        Header(CConfigDlg::TITLE) + "\n" + WithoutMnemonic(CConfigDlg::SITE_LABEL) + " " +
        fields.site + Locked(dialog, "CentralSite") + "\n" +
        WithoutMnemonic(CConfigDlg::PORT_LABEL) + " " + fields.port + Locked(dialog, "PrxPort") +
        "\n" + WithoutMnemonic(CConfigDlg::TRUSTED_LABEL) + ": " +
        WithoutMnemonic(fields.reject ? CConfigDlg::REJECT_LABEL : CConfigDlg::REPORT_LABEL) +
        Locked(dialog, "RejectNewClients") + "\n" +
        WithoutMnemonic(CConfigDlg::NOTIFICATIONS_LABEL) + ": " +
        (fields.notifications ? "on" : "off") + Locked(dialog, "Notifications") +
        "\nCommands: site, port, reject on|off, notify on|off, list, add, edit, delete, ok, "
        "cancel, help");
    ShowRouters(dialog);
}

void ConsoleConfig::ShowRouters(const CConfigDlg& dialog) const {
    const std::vector<RouterRow>& rows = dialog.Rows();
    if (rows.empty()) {
        m_terminal.Print("(no trusted routers)");
        return;
    }
    // The headings are an ordinary first row, so the width pass below covers them as well. The
    // last column has no heading and holds the managed mark.
    std::vector<std::vector<std::string>> table = {
        {"#", LoadString(IDS_COLUMN_NAME), LoadString(IDS_COLUMN_ADDRESS),
         LoadString(IDS_COLUMN_SERIAL), LoadString(IDS_COLUMN_KEY), ""}};
    for (size_t i = 0; i < rows.size(); ++i) {
        table.push_back({std::to_string(i + 1), rows[i].name, rows[i].address, rows[i].serial,
                         ShortKey(rows[i].key), rows[i].managed ? "(managed)" : ""});
    }
    std::vector<size_t> widths(table.front().size(), 0);
    for (const auto& cells : table) {
        for (size_t c = 0; c < cells.size(); ++c) {
            widths[c] = std::max(widths[c], cells[c].size());
        }
    }
    std::string text;
    for (const auto& cells : table) {
        std::string line;
        for (size_t c = 0; c < cells.size(); ++c) {
            // Every column but the last is padded to its widest cell plus a gap of two: a column
            // whose widest cell has 7 characters takes 9.
            line += (c + 1 == cells.size() ? cells[c] : Padded(cells[c], widths[c] + 2));
        }
        // A row without the managed mark would otherwise end in the padding of the key column.
        line.erase(line.find_last_not_of(' ') + 1);
        text += (text.empty() ? "" : "\n") + line;
    }
    m_terminal.Print(text);
}

bool ConsoleConfig::SelectRows(CConfigDlg& dialog, const std::vector<std::string>& words) const {
    // A set, so repeated numbers count once and the rows come out in ascending order: "3 1 3"
    // gives 0 and 2. The selection is not touched until every word has passed.
    std::set<size_t> chosen;
    for (const std::string& word : words) {
        size_t used = 0;
        unsigned long number = 0;
        try {
            // Both exceptions of stoul, for no number and for one out of range, derive from
            // logic_error. Comparing the characters used with the word's length also refuses
            // trailing text: "2x" uses 1 of 2.
            number = std::stoul(word, &used);
        } catch (const std::logic_error&) {
            used = 0;
        }
        if (used != word.size() || number < 1 || number > dialog.Rows().size()) {
            m_terminal.Print("No row " + word + "; list shows the rows.");
            return false;
        }
        if (dialog.Rows()[number - 1].managed) {
            m_terminal.Print("Row " + word + " is a managed router. " + SET_BY_ADMINISTRATOR +
                             ": it cannot be changed or deleted here.");
            return false;
        }
        chosen.insert(number - 1);
    }
    if (chosen.empty()) {
        m_terminal.Print("Name the rows by their numbers, as list shows them.");
        return false;
    }
    // The other rows are deselected first, since an earlier command may have left some selected.
    for (size_t row = 0; row < dialog.Rows().size(); ++row) {
        if (chosen.count(row) == 0) {
            dialog.OnItemchangedRouterList(row, false, false, false);
        }
    }
    for (size_t row : chosen) {
        // The third argument is true for the lowest chosen row alone: "edit 3 1" passes true for
        // row 0 and false for row 2.
        dialog.OnItemchangedRouterList(row, true, row == *chosen.begin(), false);
    }
    return true;
}

int ConsoleConfig::RunRouterDialog(CRouterDlg& dlg) {
    m_terminal.Print(Header(dlg.m_strCaption.empty() ? CRouterDlg::TITLE : dlg.m_strCaption) +
                     "\n" + CRouterDlg::INFO +
                     "\nEnter keeps the value in brackets, - empties it. Commands: .cancel .help");
    struct Field {
        std::string label;
        std::string value;
    };
    // The answers are collected in these copies, so a cancel at a later field leaves the values in
    // dlg as they were.
    Field fields[] = {{WithoutMnemonic(CRouterDlg::NAME_LABEL), dlg.m_strRouterName},
                      {WithoutMnemonic(CRouterDlg::ADDRESS_LABEL), dlg.m_strRouterAddress},
                      {WithoutMnemonic(CRouterDlg::SERIAL_LABEL), dlg.m_strRouterSerial},
                      {WithoutMnemonic(CRouterDlg::KEY_LABEL), dlg.m_strRouterKey}};
    for (Field& field : fields) {
        // Only the help command repeats the question; any other answer settles the field and moves
        // on to the next.
        for (;;) {
            std::string prompt = field.label;
            prompt += field.value.empty() ? " > " : " [" + field.value + "] > ";
            std::optional<std::string> line = m_terminal.Ask(prompt);
            if (!line || *line == ".cancel") {
                return IDCANCEL;
            }
            if (*line == ".help") {
                m_terminal.Print(DialogHelp(CRouterDlg::HELP_CONTEXT));
                continue;
            }
            // An empty line already means keep, so emptying a value needs a mark of its own.
            if (*line == "-") {
                field.value.clear();
            } else if (!line->empty()) {
                field.value = *line;
            }
            break;
        }
    }
    // The indexes follow the order of the array above: name, address, serial, key.
    return dlg.OnOK(fields[0].value, fields[1].value, fields[2].value, fields[3].value);
}

void ConsoleConfig::ShowMessage(const DialogMessage& message) {
    m_messageBox.MessageBox(message.text, message.caption, message.style);
}

void ConsoleConfig::ShowMessages(const DialogOutcome& outcome) {
    for (const DialogMessage& message : outcome.messages) {
        ShowMessage(message);
    }
}
