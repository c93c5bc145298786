// The session's message boxes as QMessageBox windows owned by the main window, or by the dialog
// on top when one is up.
#pragma once

#include "platform/message_box.h"

class QWidget;

class QtMessageBox : public IMessageBox {
public:
    explicit QtMessageBox(QWidget* owner);

    // Runs the box modally; its loop goes on serving the socket and the timers. Without a
    // caption the box has the application title, IDS_APP_TITLE.
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
    void MessageBeep(unsigned type) override;

private:
    QWidget* m_owner;
};
