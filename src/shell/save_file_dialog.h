// The Save dialog of the monitor log, and the seam through which tests answer it instead of a
// user.
#pragma once

#include <QStringList>

#include <memory>
#include <string>

class QFileDialog;
class QWidget;

struct SaveFileRequest {
    std::string strCaption;
    // In the old dialogs' form: "label|patterns|label|patterns||".
    std::string strFilter;
    std::string strDefaultExtension;
    // The full path offered, or "".
    std::string strInitialFile;
    std::string strInitialFolder;
};

// The old form of file filters as Qt's name filters. "*.*" matched every name there, so it
// becomes "*" here, where it would miss names without a dot.
QStringList QtNameFilters(const std::string& strFilter);

// The dialog set up for the request, not yet shown. It asks before overwriting a file.
std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget* pParent, const SaveFileRequest& request);

// Runs the dialog modally: the full path chosen, or "" when the user cancelled.
std::string AskSaveFileName(QWidget* pParent, const SaveFileRequest& request);

// For tests: the next AskSaveFileName returns this at once without showing a dialog; ""
// answers as Cancel.
void SetNextSaveFileName(const std::string& strPath);
