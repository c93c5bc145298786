#include "shell/qt_message_box.h"

#include "dialogs/modal_windows.h"
#include "dialogs/outcome_view.h"
#include "dialogs/qt_text.h"
#include "platform/string_table.h"
#include "platform/visible_text.h"

#include <QApplication>
#include <QMessageBox>

namespace {

constexpr unsigned MB_TYPEMASK = 0x000F;

} // namespace

QtMessageBox::QtMessageBox(QWidget* owner) : m_owner(owner) {}

int QtMessageBox::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
    QString title = ToQString(caption.empty() ? std::string(LoadString(IDS_APP_TITLE)) : caption);
    // Box texts carry outside texts (a router's name, a file name): shown in their visible form,
    // and as plain text, so that a name that looks like markup is not taken as such.
    QMessageBox box(MessageBoxIcon(type), title, ToQString(VisibleLayout(text)),
                    QMessageBox::NoButton, BoxOwner(m_owner));
    box.setTextFormat(Qt::PlainText);
    if ((type & MB_TYPEMASK) == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    if (type & MB_SYSTEMMODAL) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    RunBox(box);
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

void QtMessageBox::MessageBeep(unsigned /*type*/) {
    QApplication::beep();
}
