/*
 * Writes the monitor log to a text file through two commands that call each other. Without a path
 * SaveToFile goes to SaveAs, which stores the path the user picks and calls SaveToFile back to do
 * the writing. An empty answer from the dialog ends the round there, and a failed write is
 * reported to the user.
 */
#include "shell/log_saver.h"

#include "log/monitor_log_file.h"
#include "platform/message_box.h"
#include "platform/string_table.h"
#include "settings/profile_file.h"
#include "shell/prx_doc.h"
#include "shell/save_file_dialog.h"
#include "shell/text_view.h"

#include <ctime>

namespace {

const char kSection[] = "TEXT_VIEW";
const char kKeyFolder[] = "TxtPath";

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tmNow{};
    ::localtime_r(&now, &tmNow);
    return tmNow;
}

} // namespace

CLogSaver::CLogSaver(CTextView& view, CPRXDoc& doc, ProfileFile& profile, IMessageBox& messageBox)
    : m_view(view), m_doc(doc), m_profile(profile), m_messageBox(messageBox) {}

void CLogSaver::SaveToFile() {
    if (m_strSavedFilePath.empty()) {
        SaveAs();
        return;
    }
    const std::string strContent =
        FormatLogFile(m_view.Log().Entries(), m_doc.GetTitle(), m_strSavedFilePath, LocalTimeNow());
    std::string strReason;
    if (!WriteLogFile(m_strSavedFilePath, strContent, strReason)) {
        // The path stays, so that the next Save tries the same file again.
        ReportSaveFailure(m_view, m_messageBox, strReason);
    }
}

void CLogSaver::SaveAs() {
    const std::string strTitle = m_doc.GetTitle();
    const SaveFileRequest request{
        SaveDialogCaption(strTitle),
        LoadString(IDS_SAVE_FILTER),
        "txt",
        m_strSavedFilePath,
        OfferedSaveDirectory(m_profile.GetString(kSection, kKeyFolder, "")),
        [this] {
            // The help handler is optional, and calling an empty std::function would throw.
            if (m_help) {
                m_help(HELP_CONTEXT_SAVE_DIALOG);
            }
        },
    };
    const std::string strPath = AskSaveFileName(&m_view, request);
    // Nothing was chosen: the earlier path, the title and the remembered folder stay as they were.
    if (strPath.empty()) {
        return;
    }
    // Must be set before SaveToFile() runs, which on an empty path would open the dialog again.
    m_strSavedFilePath = strPath;
    // Changed ahead of the write because SaveToFile() formats the log with the document's current
    // title.
    m_doc.SetTitle(SavedDocumentTitle(strTitle, strPath));
    // Only a convenience for the next Save As: a profile that cannot be written costs the user
    // nothing but the folder.
    m_profile.WriteString(kSection, kKeyFolder, SaveDirectoryOf(strPath));
    SaveToFile();
}
