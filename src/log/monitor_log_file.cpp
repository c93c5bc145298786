#include "log/monitor_log_file.h"

#include "platform/message_box.h"
#include "platform/monitor_log.h"
#include "platform/string_table.h"
#include "platform/visible_text.h"
#include "settings/atomic_file.h"
#include "settings/file_error.h"

#include <filesystem>

namespace {

const char kTitleSeparator[] = " - ";

// Text-mode output of the old runtime: every "\n" reaches the file as CR LF.
void AppendWithCrLf(std::string& strOut, const std::string& strText) {
    for (char ch : strText) {
        if (ch == '\n') {
            strOut += '\r';
        }
        strOut += ch;
    }
}

} // namespace

std::string BaseTitle(const std::string& strDocumentTitle) {
    const size_t nAt = strDocumentTitle.find(kTitleSeparator);
    if (nAt == std::string::npos || nAt == 0) {
        return strDocumentTitle;
    }
    return strDocumentTitle.substr(0, nAt);
}

std::string SavedDocumentTitle(const std::string& strDocumentTitle, const std::string& strPath) {
    return BaseTitle(strDocumentTitle) + kTitleSeparator + VisibleText(strPath);
}

std::string SaveDialogCaption(const std::string& strDocumentTitle) {
    return "Save window content of " + BaseTitle(strDocumentTitle);
}

std::string OfferedSaveDirectory(const std::string& strRemembered) {
    std::string strDirectory = strRemembered;
    if (strDirectory.empty()) {
        std::error_code error;
        strDirectory = std::filesystem::current_path(error).string();
    }
    if (strDirectory.size() > 1 && strDirectory.back() == '/') {
        strDirectory.pop_back();
    }
    return strDirectory;
}

std::string SaveDirectoryOf(const std::string& strPath) {
    const size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos) {
        return "";
    }
    return nSlash == 0 ? "/" : strPath.substr(0, nSlash);
}

std::string FormatLogFile(const std::deque<TextEntry>& entries, const std::string& strDocumentTitle,
                          const std::string& strPath, const std::tm& tmNow) {
    // What "%c" gives in the old runtime's default locale. glibc's "%c" reads otherwise, and
    // the desktop switches the C locale to the user's, so the format is spelt out.
    char szNow[64];
    std::strftime(szNow, sizeof szNow, "%m/%d/%y %H:%M:%S", &tmNow);

    std::string strFile;
    AppendWithCrLf(strFile, "#\n# Program   :\t" + BaseTitle(strDocumentTitle) + "\n");
    AppendWithCrLf(strFile, "# FileName  :\t" + VisibleText(strPath) + "\n");
    AppendWithCrLf(strFile, std::string("# Date/Time :\t") + szNow + "\n#\n\n");
    for (const TextEntry& entry : entries) {
        AppendWithCrLf(strFile, entry.text + "\n");
    }
    return strFile;
}

bool WriteLogFile(const std::string& strPath, const std::string& strContent,
                  std::string& strError) {
    // A new file gets the mode a plain create would give. A file with other names is written in
    // place, so that every name shows the saved log.
    const ReplaceOptions options{.newFileMode = 0666, .writeInPlaceWhenLinked = true};
    std::error_code error;
    if (ReplaceFileAtomically(strPath, strContent, options, &error)) {
        return true;
    }
    strError = FileErrorText(strPath, error);
    return false;
}

void ReportSaveFailure(IMonitorLog& log, IMessageBox& messageBox, const std::string& strReason) {
    log.AddText("Error: " + strReason, STYLE_RED);
    messageBox.MessageBox("The monitor log could not be saved.\n\n" + strReason,
                          LoadString(IDS_APP_TITLE), MB_OK | MB_ICONEXCLAMATION);
}
