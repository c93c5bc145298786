/*
 * Shows the two ways to get a PIN as radio buttons and hands the choice to the model once, when OK
 * is clicked; the model's return value ends the run. Cancel goes through reject() and leaves the
 * model's choice as it was.
 */
#include "dialogs/pin_mode_dlg_widget.h"

#include "dialogs/dialog_layout.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

PinModeDlgWidget::PinModeDlgWidget(CPinModeDlg& model, HelpCallback help)
    : TemplateDialog(243, 94, Placement::OnTopWithKeyboard) {
    DialogLayout& l = Layout();
    setWindowTitle(QString::fromLatin1(CPinModeDlg::TITLE));

    QPushButton* ok = l.Button(QStringLiteral("OK"), 186, 7, 50, 14);
    ok->setDefault(true);
    QPushButton* cancel = l.Button(QStringLiteral("Cancel"), 186, 24, 50, 14);
    QPushButton* helpButton = l.Button(QStringLiteral("&Help"), 186, 47, 50, 14);
    auto* generate = l.Place(
        new QRadioButton(QString::fromLatin1(CPinModeDlg::GENERATE_LABEL), this), 12, 14, 123, 10);
    auto* manual = l.Place(new QRadioButton(QString::fromLatin1(CPinModeDlg::ENTER_LABEL), this),
                           12, 28, 123, 10);
    DialogLayout::TabToCheckedButton({generate, manual});
    QGroupBox* infoGroup = l.Group(QStringLiteral("Info"), 7, 44, 165, 43);
    QLabel* info = l.Label(QString::fromLatin1(CPinModeDlg::INFO), 15, 59, 138, 22, infoGroup);
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    (model.GenerateSelectedAtStart() ? generate : manual)->setChecked(true);

    // The model is captured by reference, so it must live as long as the window. Asking `generate`
    // alone is enough: radio buttons created under one parent exclude each other, and one was
    // checked above, so when it is off `manual` is on.
    connect(ok, &QPushButton::clicked, this,
            [this, &model, generate] { done(model.OnOK(generate->isChecked())); });
    connect(cancel, &QPushButton::clicked, this, &PinModeDlgWidget::reject);
    ConnectHelp(helpButton, std::move(help), CPinModeDlg::HELP_CONTEXT);
}
