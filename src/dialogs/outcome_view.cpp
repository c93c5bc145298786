/*
 * Carries out a model's outcome on its dialog: the boxes run one after another, then controls are
 * emptied, one gets the focus, and last the dialog may end. Models know controls by number only; a
 * number missing from the map is skipped.
 */
#include "dialogs/outcome_view.h"

#include "dialogs/modal_windows.h"
#include "dialogs/qt_text.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>

QMessageBox::Icon MessageBoxIcon(unsigned style) {
    // The icon sits in bits 4 to 7 of a Windows message box style, so the mask drops the button
    // bits: MB_YESNO | MB_ICONEXCLAMATION is 0x34, which leaves 0x30 and gives Warning.
    switch (style & 0x00F0) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

namespace {

QWidget* Control(const std::map<int, QWidget*>& controls, int id) {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : it->second;
}

} // namespace

void ShowDialogMessage(QWidget* owner, const DialogMessage& message) {
    QMessageBox box(MessageBoxIcon(message.style), ToQString(message.caption),
                    ToQString(message.text), QMessageBox::Ok, owner);
    RunBox(box);
}

void ApplyOutcome(QDialog& dialog, const DialogOutcome& outcome,
                  const std::map<int, QWidget*>& controls) {
    for (const DialogMessage& message : outcome.messages) {
        ShowDialogMessage(&dialog, message);
    }
    for (int id : outcome.emptyControls) {
        QWidget* control = Control(controls, id);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->clear();
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // QComboBox::clear() would remove the list entries too.
            combo->clearEditText();
        }
    }
    if (QWidget* control = Control(controls, outcome.focusControl)) {
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            // With the old text selected, the next key typed replaces it.
            edit->selectAll();
        }
    }
    if (outcome.Ends()) {
        dialog.done(outcome.endResult);
    }
}
