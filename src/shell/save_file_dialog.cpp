/*
 * Builds a Qt file dialog from a request, runs it and returns the chosen path in the encoding of
 * file names. An answer stored beforehand takes the place of one run: AskSaveFileName looks for it
 * first, uses it up and builds no dialog. The filter string is cut into label and pattern pairs,
 * each of which becomes one Qt name filter.
 */
#include "shell/save_file_dialog.h"

#include "dialogs/modal_windows.h"
#include "dialogs/qt_text.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>

#include <optional>

namespace {

// Empty means no answer is waiting. A stored "" is still an answer, so test the optional and not
// the string.
std::optional<std::string>& NextSaveFileName() {
    static std::optional<std::string> answer;
    return answer;
}

// "Text Files (*.txt)" and "*.txt" make "Text Files (*.txt)": Qt reads the patterns from the
// parentheses, so the label's own ones give way to the converted patterns.
QString QtNameFilter(const QString& label, const QString& patterns) {
    // The patterns "*.txt;*.*" become "*.txt *", since Qt separates them with spaces.
    QStringList qtPatterns;
    for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        qtPatterns << (pattern.trimmed() == QLatin1String("*.*") ? QStringLiteral("*")
                                                                 : pattern.trimmed());
    }
    const qsizetype nParenthesis = label.indexOf(QLatin1Char('('));
    const QString name = (nParenthesis < 0 ? label : label.left(nParenthesis)).trimmed();
    return name + QStringLiteral(" (") + qtPatterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace

QStringList QtNameFilters(const std::string& strFilter) {
    const QStringList parts = ToQString(strFilter).split(QLatin1Char('|'));
    QStringList filters;
    // "Text Files (*.txt)|*.txt||" splits into four parts, the last two empty: the first pair
    // makes a filter and the empty label at index 2 ends the loop. A last label without patterns
    // is dropped.
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
        filters << QtNameFilter(parts[i], parts[i + 1]);
    }
    return filters;
}

std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget* pParent, const SaveFileRequest& request) {
    auto dialog = std::make_unique<QFileDialog>(pParent, ToQString(request.strCaption));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(QtNameFilters(request.strFilter));
    dialog->setDefaultSuffix(ToQString(request.strDefaultExtension));
    dialog->setDirectory(QFile::decodeName(request.strInitialFolder.c_str()));
    // Comes after setDirectory because selecting a full path also moves the dialog to that file's
    // folder.
    if (!request.strInitialFile.empty()) {
        dialog->selectFile(QFile::decodeName(request.strInitialFile.c_str()));
    }
    if (request.onHelp) {
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
            // As every Help button of the program is, with its key.
            buttons->addButton(QDialogButtonBox::Help)->setText(QStringLiteral("&Help"));
            QObject::connect(buttons, &QDialogButtonBox::helpRequested, dialog.get(),
                             request.onHelp);
        }
    }
    return dialog;
}

std::string AskSaveFileName(QWidget* pParent, const SaveFileRequest& request) {
    if (std::optional<std::string>& answer = NextSaveFileName(); answer) {
        const std::string strPath = std::move(*answer);
        // Moving the string out leaves the optional set, so without the reset later calls would be
        // answered too.
        answer.reset();
        return strPath;
    }
    const std::unique_ptr<QFileDialog> dialog = MakeSaveFileDialog(pParent, request);
    ModalRun run;
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return "";
    }
    return QFile::encodeName(dialog->selectedFiles().constFirst()).toStdString();
}

void SetNextSaveFileName(const std::string& strPath) {
    NextSaveFileName() = strPath;
}
