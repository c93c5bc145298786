// The assigned PIN dialog's window, built for one modal run over its model. Its display timer
// feeds the model's ticks.
#pragma once

#include "dialogs/show_pin_dlg.h"

#include <QDialog>

#include <memory>

class DialogLayout;
class QLabel;
class QProgressBar;

class ShowPinDlgWidget : public QDialog {
public:
    ShowPinDlgWidget(CShowPinDlg& model, HelpCallback help);
    ~ShowPinDlgWidget() override;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void OnShowPin();

    CShowPinDlg& m_model;
    std::unique_ptr<DialogLayout> m_layout;
    QLabel* m_shownPin;
    QProgressBar* m_progress;
    int m_displayTimer = 0;
};
