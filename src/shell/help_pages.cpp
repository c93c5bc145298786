/*
 * Turns a help context number into the address of a local HTML page and hands it to the desktop.
 * FindFolder chooses the folder that the constructor is given, TopicUrl builds the address from
 * it, and Open shows it or explains why it could not. An empty folder leads to an empty address,
 * which Open reports as help not installed.
 */
#include "shell/help_pages.h"

#include "dialogs/modal_windows.h"
#include "shell/save_file_dialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Several contexts may share a page, as the three for new_pin.html do; the anchor tells them
// apart.
struct Topic {
    unsigned context;
    const char* page;
};

// Contexts are 0x20000 plus a dialog's template number.
constexpr Topic kTopics[] = {
    {HELP_CONTEXT_MAIN_FRAME, "monitor.html"},
    {HELP_CONTEXT_SAVE_DIALOG, "monitor.html"},
    {0x20082, "login.html"},
    {0x20083, "configuration.html"},
    {0x20089, "routers.html"},
    {0x20092, "new_pin.html"},
    {0x20093, "new_pin.html"},
    {0x20094, "new_pin.html"},
};

// Only the index is checked, since it is the page that TopicUrl falls back on.
bool HoldsPages(const QString& folder) {
    return QFileInfo::exists(QDir(folder).filePath(QStringLiteral("index.html")));
}

} // namespace

QString HelpPages::FindFolder(const QString& programFolder) {
    QDir program(programFolder);
    for (const QString& candidate : {program.filePath(QStringLiteral("help")),
                                     program.filePath(QStringLiteral(KOV_HELP_FROM_PROGRAM)),
                                     QStringLiteral(KOV_HELP_INSTALL_DIR)}) {
        if (HoldsPages(candidate)) {
            return QDir::cleanPath(candidate);
        }
    }
    return {};
}

HelpPages::HelpPages(QString folder) : m_folder(std::move(folder)) {}

QUrl HelpPages::TopicUrl(unsigned context) const {
    if (m_folder.isEmpty()) {
        return {};
    }
    for (const Topic& topic : kTopics) {
        if (topic.context == context) {
            QUrl url = QUrl::fromLocalFile(QDir(m_folder).filePath(QLatin1String(topic.page)));
            // The anchor is the number in lower-case hexadecimal: context 131202 gives
            // login.html#0x20082. The pages must spell their anchors the same way.
            url.setFragment(QStringLiteral("0x%1").arg(context, 0, 16));
            return url;
        }
    }
    return QUrl::fromLocalFile(QDir(m_folder).filePath(QStringLiteral("index.html")));
}

void HelpPages::Open(unsigned context, QWidget* owner) const {
    QUrl url = TopicUrl(context);
    // The empty address is tested first, so the desktop is never asked to open it; the same test
    // below picks the message.
    if (url.isEmpty() || !QDesktopServices::openUrl(url)) {
        QMessageBox box(
            QMessageBox::Warning, QStringLiteral("KOV Login"),
            url.isEmpty()
                ? QStringLiteral("The help pages of KOV Login are not installed.")
                : QStringLiteral("No browser could open the help page %1.").arg(url.toString()),
            QMessageBox::Ok, BoxOwner(owner));
        RunBox(box);
    }
}
