/*
 * Lays out the login window and carries values between its controls and the dialog model, which
 * makes the decisions. The constructor initialises the model first and then copies its control
 * state into the widgets. Cancel and Disconnect end the modal run with the number the model
 * returns, and a posted message does so only if the model gives one. OK goes through ApplyOutcome,
 * since its outcome can also leave the window open. The model is held by reference and must
 * outlive the window, whose destructor still writes to it.
 */
#include "dialogs/login_dlg_widget.h"

#include "crypto/wipe.h"
#include "dialogs/dialog_layout.h"
#include "dialogs/outcome_view.h"
#include "dialogs/qt_text.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

LoginDlgWidget::LoginDlgWidget(CLoginDlg& model, ConfigDlgSetup configuration, HelpCallback help)
    : TemplateDialog(249, 121, Placement::OnTopWithKeyboard), m_model(model),
      m_configuration(std::move(configuration)) {
    DialogLayout& l = Layout();
    setWindowTitle(QStringLiteral("Login to Central Site"));

    QLabel* loginLabel = l.Label(QStringLiteral("&Login:"), 7, 9, 39, 8);
    m_userName = new QComboBox(this);
    m_userName->setEditable(true);
    // With Qt's default policy, Enter in an editable combo box would add the typed name to the
    // list; this keeps the list to the model's choices.
    m_userName->setInsertPolicy(QComboBox::NoInsert);
    l.Place(m_userName, 47, 7, 123, 13);
    DialogLayout::Name(loginLabel, m_userName);

    m_passcodeLabel = l.Label(QString::fromLatin1(CLoginDlg::PASSCODE_LABEL), 7, 27, 39, 8);
    m_passcode = l.Place(new QLineEdit(this), 47, 24, 123, 13);
    m_passcode->setEchoMode(QLineEdit::Password);
    DialogLayout::Name(m_passcodeLabel, m_passcode);

    m_ok = l.Button(QStringLiteral("OK"), 183, 7, 59, 14);
    m_ok->setDefault(true);
    QPushButton* cancel = l.Button(QStringLiteral("Cancel"), 183, 24, 59, 14);
    QPushButton* helpButton = l.Button(QStringLiteral("&Help"), 183, 41, 59, 14);
    m_configurationButton = l.Button(QStringLiteral("&Configuration..."), 183, 59, 59, 14);
    m_disconnect = l.Button(QStringLiteral("&Disconnect"), 183, 100, 59, 14);
    QGroupBox* infoGroup = l.Group(QStringLiteral("Info"), 7, 44, 164, 70);
    m_info = l.Label(QString(), 14, 56, 151, 52, infoGroup);
    m_info->setWordWrap(true);
    m_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The info names the router as it named itself: never markup.
    m_info->setTextFormat(Qt::PlainText);
    m_info->setAccessibleName(QStringLiteral("Info"));

    connect(m_ok, &QPushButton::clicked, this, &LoginDlgWidget::OnOk);
    connect(cancel, &QPushButton::clicked, this, &LoginDlgWidget::reject);
    connect(m_disconnect, &QPushButton::clicked, this, [this] { done(m_model.OnDisconnect()); });
    connect(m_configurationButton, &QPushButton::clicked, this, &LoginDlgWidget::OnConfiguration);
    ConnectHelp(helpButton, std::move(help), CLoginDlg::HELP_CONTEXT);

    // The model initialises before anything is read from it. ShowControls then replaces the title
    // and the empty info text set above.
    m_model.OnInitDialog();
    ShowControls();
    for (const std::string& name : m_model.UserNameChoices()) {
        m_userName->addItem(ToQString(name));
    }
    m_userName->setCurrentIndex(m_model.UserNameChoices().empty() ? -1 : 0);
}

LoginDlgWidget::~LoginDlgWidget() {
    // A window that goes away without being closed (the program quitting under it) is not on
    // the screen any more either.
    m_model.m_bActive = 0;
}

void LoginDlgWidget::PostLoginMessage(unsigned message) {
    // The queued call runs later even when the poster is on the window's own thread. With `this`
    // as context, Qt drops the call if the window is destroyed first, so the captured pointer is
    // not used after that. An empty result from the model leaves the dialog open.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            if (std::optional<int> result = m_model.OnLoginMessage(message)) {
                done(*result);
            }
        },
        Qt::QueuedConnection);
}

// QDialog also comes here for Escape and for closing the window, so these ways out get their
// result from the model just as the Cancel button does.
void LoginDlgWidget::reject() {
    done(m_model.OnCancel());
}

// The widgets do not follow the model by themselves, so a step that may change the control state
// has to call this afterwards.
void LoginDlgWidget::ShowControls() {
    const LoginDlgControls& c = m_model.Controls();
    setWindowTitle(ToQString(c.title));
    m_info->setText(ToQString(c.info));
    // An unset label keeps the text set at construction or by an earlier call.
    if (c.passcodeLabel) {
        m_passcodeLabel->setText(ToQString(*c.passcodeLabel));
        DialogLayout::Name(m_passcodeLabel, m_passcode);
    }
    m_userName->setEnabled(c.userNameEnabled);
    m_passcode->setEnabled(c.passcodeEnabled);
    m_ok->setEnabled(c.okEnabled);
    m_configurationButton->setEnabled(c.configurationEnabled);
    m_disconnect->setEnabled(c.disconnectEnabled);
}

void LoginDlgWidget::OnOk() {
    std::string passcode = ToBytes(m_passcode->text());
    WipeOnExit wipePasscode(passcode);
    DialogOutcome outcome = m_model.OnOK(ToBytes(m_userName->currentText()), passcode);
    if (outcome.Ends()) {
        // The model has the passcode now; the edit lets go of it and of its undo history.
        m_passcode->clear();
    }
    // The ids let the outcome name the control to empty or to focus. This comes last because it
    // can end the dialog.
    ApplyOutcome(*this, outcome,
                 {{CLoginDlg::IDC_USER_NAME, m_userName}, {CLoginDlg::IDC_PASSCODE, m_passcode}});
}

void LoginDlgWidget::OnConfiguration() {
    // The configuration dialog's result reaches the model before ShowControls reads the state
    // back, so the model's response appears at once. The setup stays a member because the button
    // can be pressed again in the same run.
    m_model.OnConfigurationClosed(RunConfigDialog(m_configuration, this));
    ShowControls();
}
