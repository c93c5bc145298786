// The assigned PIN dialog's window, built for one modal run over its model. Its display timer
// feeds the model's ticks.
#pragma once

#include "dialogs/show_pin_dlg.h"
#include "dialogs/template_dialog.h"

class QLabel;
class QProgressBar;

class ShowPinDlgWidget : public TemplateDialog {
public:
    ShowPinDlgWidget(CShowPinDlg& model, HelpCallback help);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void OnShowPin();

    CShowPinDlg& m_model;

    QLabel* m_shownPin;
    QProgressBar* m_progress;
    int m_displayTimer = 0;
};
