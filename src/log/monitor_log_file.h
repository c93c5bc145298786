// Saving the monitor log as a text file: the file's header and lines, the titles and folders
// around the Save dialog, and the writing itself. Paths use "/".
#pragma once

#include "log/text_entry.h"

class IMessageBox;
class IMonitorLog;

#include <ctime>
#include <deque>
#include <string>

// The document title up to its first " - ", which Save As appends the file path after; the
// whole title when there is none or it starts the title.
std::string BaseTitle(const std::string& strDocumentTitle);

// The document title once the log is saved to strPath, the path in its visible form.
std::string SavedDocumentTitle(const std::string& strDocumentTitle, const std::string& strPath);

// The caption of the Save dialog.
std::string SaveDialogCaption(const std::string& strDocumentTitle);

// The folder the Save dialog opens in: the one remembered in the profile, else the current
// directory; without a trailing "/" unless it is the root.
std::string OfferedSaveDirectory(const std::string& strRemembered);

// The folder to remember after saving to strPath: the path up to its last "/", or "/" for a
// file in the root; "" when the path has no folder.
std::string SaveDirectoryOf(const std::string& strPath);

// The whole file: a six-line header (the path in its visible form), then every entry oldest
// first, each ending a line; every line break written as CR LF. tmNow is the local date and time of
// the save.
std::string FormatLogFile(const std::deque<TextEntry>& entries, const std::string& strDocumentTitle,
                          const std::string& strPath, const std::tm& tmNow);

// Replaces the file at strPath with strContent in one step, so that an existing file is never
// left half-written, keeping its owner and mode. Refuses what is no regular file and a link that
// another user planted in a shared folder. On failure returns false with the reason in strError
// ("PATH: reason"), and any earlier file is unchanged.
bool WriteLogFile(const std::string& strPath, const std::string& strContent, std::string& strError);

// A save that failed, with its reason: a red line in the log and a box, since the log itself is
// mostly out of sight.
void ReportSaveFailure(IMonitorLog& log, IMessageBox& messageBox, const std::string& strReason);
