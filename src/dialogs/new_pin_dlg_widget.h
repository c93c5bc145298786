// The new PIN dialog's window, built for one modal run over its model.
#pragma once

#include "dialogs/new_pin_dlg.h"

#include <QDialog>

#include <memory>

class DialogLayout;
class QLineEdit;
class QPushButton;

class NewPinDlgWidget : public QDialog {
public:
    NewPinDlgWidget(CNewPinDlg& model, HelpCallback help);
    ~NewPinDlgWidget() override;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnEdited(int control);
    void OnOk();

    CNewPinDlg& m_model;
    HelpCallback m_help;
    std::unique_ptr<DialogLayout> m_layout;
    QLineEdit* m_pin;
    QLineEdit* m_pinAgain;
    QPushButton* m_ok;
};
