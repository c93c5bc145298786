// The router dialog's window over its model.
#pragma once

#include "dialogs/router_dlg.h"
#include "dialogs/template_dialog.h"

class RouterDlgWidget : public TemplateDialog {
public:
    RouterDlgWidget(CRouterDlg& model, HelpCallback help, QWidget* parent = nullptr);
};
