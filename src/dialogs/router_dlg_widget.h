// The router dialog's window over its model.
#pragma once

#include "dialogs/router_dlg.h"

#include <QDialog>

class RouterDlgWidget : public QDialog {
public:
    RouterDlgWidget(CRouterDlg& model, HelpCallback help);

    void reject() override;
};
