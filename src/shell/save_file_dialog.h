// The Save dialog of the monitor log, and the seam through which tests answer it instead of a
// user.
#pragma once

#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class QFileDialog;
class QWidget;

// The Save dialog's help: the base of the dialogs' contexts plus the number the framework's
// Save dialog has always had.
constexpr unsigned HELP_CONTEXT_SAVE_DIALOG = 0x20000 + 0x7001;

struct SaveFileRequest {
    std::string strCaption;
    // In the old dialogs' form: "label|patterns|label|patterns||".
    std::string strFilter;
    std::string strDefaultExtension;
    // The full path offered, or "".
    std::string strInitialFile;
    std::string strInitialFolder;
    // With it the dialog has a Help button, which calls it.
    std::function<void()> onHelp;
};

// The old form of file filters as Qt's name filters. "*.*" matched every name there, so it
// becomes "*" here, where it would miss names without a dot.
QStringList QtNameFilters(const std::string& strFilter);

// The dialog set up for the request, not yet shown. It asks before overwriting a file. It is
// always Qt's own dialog: the desktop's would have no Help button.
std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget* pParent, const SaveFileRequest& request);

// Runs the dialog modally: the full path chosen, or "" when the user cancelled.
std::string AskSaveFileName(QWidget* pParent, const SaveFileRequest& request);

// For tests: the next AskSaveFileName returns this at once without showing a dialog; ""
// answers as Cancel.
void SetNextSaveFileName(const std::string& strPath);
