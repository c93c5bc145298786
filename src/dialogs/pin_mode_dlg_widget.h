// The PIN mode dialog's window, built for one modal run over its model.
#pragma once

#include "dialogs/pin_mode_dlg.h"
#include "dialogs/template_dialog.h"

class PinModeDlgWidget : public TemplateDialog {
public:
    PinModeDlgWidget(CPinModeDlg& model, HelpCallback help);
};
