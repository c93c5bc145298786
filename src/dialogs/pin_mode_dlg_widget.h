// The PIN mode dialog's window, built for one modal run over its model.
#pragma once

#include "dialogs/pin_mode_dlg.h"

#include <QDialog>

#include <memory>

class DialogLayout;

class PinModeDlgWidget : public QDialog {
public:
    PinModeDlgWidget(CPinModeDlg& model, HelpCallback help);
    ~PinModeDlgWidget() override;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<DialogLayout> m_layout;
};
