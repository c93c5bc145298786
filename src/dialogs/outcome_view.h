// Shows what a dialog model handed back: its message boxes, then the emptied and focused
// controls, or the end of the modal run.
#pragma once

#include "dialogs/dialog_outcome.h"

#include <QMessageBox>

#include <map>

class QDialog;
class QWidget;

// The icon of a message box style (MB_ICONHAND, ...).
QMessageBox::Icon MessageBoxIcon(unsigned style);

void ShowDialogMessage(QWidget* owner, const DialogMessage& message);

// `controls` maps the model's control ids to the dialog's widgets.
void ApplyOutcome(QDialog& dialog, const DialogOutcome& outcome,
                  const std::map<int, QWidget*>& controls);
