// The help: HTML pages with an anchor per help context number, opened in the desktop's browser.
#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// Help Topics: the index page.
constexpr unsigned HELP_CONTEXT_INDEX = 0;
// The monitor window's own context: the base of the dialogs' contexts plus the menu's number.
constexpr unsigned HELP_CONTEXT_MAIN_FRAME = 0x20080;

class HelpPages {
public:
    // The pages beside the program (as built), else where an install puts them from the
    // program's folder (an install moved as a whole), else where this build installs them;
    // empty when none holds them.
    static QString FindFolder(const QString& programFolder);

    explicit HelpPages(QString folder);

    // The page and anchor of a context; the index for a context without a page of its own.
    // Empty when the pages were not found.
    QUrl TopicUrl(unsigned context) const;
    // Opens the topic in the desktop's browser; tells the user when there are no pages.
    void Open(unsigned context, QWidget* owner) const;

private:
    QString m_folder;
};
