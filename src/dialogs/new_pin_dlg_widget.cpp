/*
 * Shows the new PIN window and leaves the rules for a PIN to the model. After each user edit both
 * texts go to the model's filter, and where it corrects them the result is read back from the
 * model's own strings. OK hands both entries over and applies the outcome. The model needs its
 * rules before this constructor runs, because the info text and the edit limits are taken from
 * them just once.
 */
#include "dialogs/new_pin_dlg_widget.h"

#include "crypto/wipe.h"
#include "dialogs/dialog_layout.h"
#include "dialogs/outcome_view.h"
#include "dialogs/qt_text.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

NewPinDlgWidget::NewPinDlgWidget(CNewPinDlg& model, HelpCallback help)
    : TemplateDialog(243, 86, Placement::OnTopWithKeyboard), m_model(model) {
    DialogLayout& l = Layout();
    setWindowTitle(QString::fromLatin1(CNewPinDlg::TITLE));

    QLabel* pinLabel = l.Label(QStringLiteral("&New PIN:"), 7, 9, 61, 8);
    m_pin = l.Place(new QLineEdit(ToQString(m_model.m_strPin), this), 83, 7, 88, 13);
    DialogLayout::Name(pinLabel, m_pin);
    QLabel* againLabel = l.Label(QStringLiteral("&Re-enter the new PIN:"), 7, 27, 74, 8);
    m_pinAgain = l.Place(new QLineEdit(ToQString(m_model.m_strPinAgain), this), 83, 24, 88, 13);
    DialogLayout::Name(againLabel, m_pinAgain);
    QGroupBox* infoGroup = l.Group(QStringLiteral("Info"), 7, 43, 165, 36);
    QLabel* info = l.Label(QStringLiteral("Text"), 13, 54, 147, 19, infoGroup);
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info->setAccessibleName(QStringLiteral("Info"));
    m_ok = l.Button(QStringLiteral("OK"), 186, 7, 50, 14);
    m_ok->setDefault(true);
    QPushButton* cancel = l.Button(QStringLiteral("Cancel"), 186, 24, 50, 14);
    QPushButton* helpButton = l.Button(QStringLiteral("&Help"), 186, 47, 50, 14);

    m_model.OnInitDialog();
    m_ok->setEnabled(m_model.OkEnabled());
    // 32767 is the edit's own limit, the one it has when it is given none.
    constexpr size_t EDIT_MAXIMUM = 32767;
    // The model's 0 means no limit, but setMaxLength(0) would allow no text at all, so it is
    // replaced here. A router maximum of 4 with a minimum of 6 already arrives as 6.
    size_t limit = m_model.EditLimit() == 0 ? EDIT_MAXIMUM : m_model.EditLimit();
    for (QLineEdit* edit : {m_pin, m_pinAgain}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(static_cast<int>(std::min(limit, EDIT_MAXIMUM)));
    }
    info->setText(ToQString(m_model.InfoText()));

    // textEdited reports the user's changes but not setText, so the rewrite in OnEdited does not
    // trigger the filter again.
    connect(m_pin, &QLineEdit::textEdited, this, [this] { OnEdited(CNewPinDlg::IDC_PIN); });
    connect(m_pinAgain, &QLineEdit::textEdited, this,
            [this] { OnEdited(CNewPinDlg::IDC_PIN_AGAIN); });
    connect(m_ok, &QPushButton::clicked, this, &NewPinDlgWidget::OnOk);
    connect(cancel, &QPushButton::clicked, this, &NewPinDlgWidget::reject);
    ConnectHelp(helpButton, std::move(help), CNewPinDlg::HELP_CONTEXT);
}

void NewPinDlgWidget::OnEdited(int control) {
    PinEditFilter filter =
        m_model.FilterPinEdit(control, ToBytes(m_pin->text()), ToBytes(m_pinAgain->text()));
    if (filter.beep) {
        QApplication::beep();
    }
    // With digits only, "12a" fails at index 2: the model cuts it to "12" and the caret goes to 2.
    // "1a2" fails before its end, so that edit becomes empty and no caret is given.
    if (filter.rewrite) {
        m_pin->setText(ToQString(m_model.m_strPin));
        m_pinAgain->setText(ToQString(m_model.m_strPinAgain));
        if (filter.caret) {
            QLineEdit* changed = control == CNewPinDlg::IDC_PIN ? m_pin : m_pinAgain;
            changed->setCursorPosition(static_cast<int>(*filter.caret));
        }
    }
    m_ok->setEnabled(filter.okEnabled);
}

void NewPinDlgWidget::OnOk() {
    std::string pin = ToBytes(m_pin->text());
    std::string pinAgain = ToBytes(m_pinAgain->text());
    // Declared after the strings they refer to, the guards are destroyed first, while the strings
    // still exist.
    WipeOnExit wipePin(pin);
    WipeOnExit wipePinAgain(pinAgain);
    DialogOutcome outcome = m_model.OnOK(pin, pinAgain);
    if (outcome.Ends()) {
        // The model has the PIN now; the edits let go of it and of their undo history.
        m_pin->clear();
        m_pinAgain->clear();
    }
    ApplyOutcome(*this, outcome,
                 {{CNewPinDlg::IDC_PIN, m_pin}, {CNewPinDlg::IDC_PIN_AGAIN, m_pinAgain}});
    // When the model refuses a differing pair it turns OK off and has both edits emptied. clear()
    // does not emit textEdited, so without this line the button would stay enabled over empty
    // edits.
    m_ok->setEnabled(m_model.OkEnabled());
}
