#include "dialogs/pin_mode_dlg_widget.h"

#include "dialogs/dialog_layout.h"

#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

PinModeDlgWidget::PinModeDlgWidget(CPinModeDlg& model, HelpCallback help)
    : m_layout(std::make_unique<DialogLayout>(*this, 243, 94)) {
    DialogLayout& l = *m_layout;
    setWindowTitle(QStringLiteral("Create your new PIN"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    QPushButton* ok = l.Button(QStringLiteral("OK"), 186, 7, 50, 14);
    ok->setDefault(true);
    QPushButton* cancel = l.Button(QStringLiteral("Cancel"), 186, 24, 50, 14);
    QPushButton* helpButton = l.Button(QStringLiteral("&Help"), 186, 47, 50, 14);
    auto* generate =
        l.Place(new QRadioButton(QStringLiteral("Generate a new PIN automatically"), this), 12, 14,
                123, 10);
    auto* manual = l.Place(new QRadioButton(QStringLiteral("Enter the new PIN manually"), this), 12,
                           28, 123, 10);
    QGroupBox* infoGroup = l.Group(QStringLiteral("Info"), 7, 44, 165, 43);
    QLabel* info = l.Label(
        QStringLiteral("Allow the central site to assign your new PIN or pick it manually."), 15,
        59, 138, 22, infoGroup);
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    (model.GenerateSelectedAtStart() ? generate : manual)->setChecked(true);

    connect(ok, &QPushButton::clicked, this,
            [this, &model, generate] { done(model.OnOK(generate->isChecked())); });
    connect(cancel, &QPushButton::clicked, this, &PinModeDlgWidget::reject);
    auto openHelp = [help = std::move(help)] {
        if (help) {
            help(CPinModeDlg::HELP_CONTEXT);
        }
    };
    connect(helpButton, &QPushButton::clicked, this, openHelp);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, openHelp);
}

PinModeDlgWidget::~PinModeDlgWidget() = default;

void PinModeDlgWidget::reject() {
    done(IDCANCEL);
}

void PinModeDlgWidget::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_layout->FocusFirst();
    raise();
    activateWindow();
}
