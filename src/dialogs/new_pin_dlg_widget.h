// The new PIN dialog's window, built for one modal run over its model.
#pragma once

#include "dialogs/new_pin_dlg.h"
#include "dialogs/template_dialog.h"

class QLineEdit;
class QPushButton;

class NewPinDlgWidget : public TemplateDialog {
public:
    NewPinDlgWidget(CNewPinDlg& model, HelpCallback help);

private:
    void OnEdited(int control);
    void OnOk();

    CNewPinDlg& m_model;

    QLineEdit* m_pin;
    QLineEdit* m_pinAgain;
    QPushButton* m_ok;
};
