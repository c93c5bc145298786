// The configuration dialog's window over its model, with the router dialog it runs for Add and
// Properties.
#pragma once

#include "dialogs/config_dlg.h"
#include "dialogs/template_dialog.h"

#include <QIcon>

class LoginSettings;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// What building a configuration dialog takes. The application's Configuration command and the
// login dialog's Configuration button each run one with it.
struct ConfigDlgSetup {
    LoginSettings& settings;
    ReopenListenPort reopenListenPort;
    HelpCallback help;
    // The picture of the router list's rows; the desktop's computer icon when none is given.
    QIcon routerIcon = {};
};

// Builds the model and its window, runs it modally and gives its result. Opened from another
// window (the login dialog, which stays on top), it is kept above that window.
int RunConfigDialog(const ConfigDlgSetup& setup, QWidget* parent = nullptr);

class ConfigDlgWidget : public TemplateDialog, private IConfigDlgHost {
public:
    ConfigDlgWidget(CConfigDlg& model, HelpCallback help, QWidget* parent = nullptr,
                    QIcon routerIcon = {});

private:
    int RunRouterDialog(CRouterDlg& dlg) override;
    void ShowMessage(const DialogMessage& message) override;

    void Refill();
    void SyncFromList();
    void Focus(int controlId);
    void OnOk();

    CConfigDlg& m_model;
    HelpCallback m_help;
    QIcon m_routerIcon;
    QLineEdit* m_siteAddress;
    QLineEdit* m_port;
    QCheckBox* m_notifications;
    QRadioButton* m_reject;
    QRadioButton* m_report;
    QTreeWidget* m_routerList;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_properties;
};
