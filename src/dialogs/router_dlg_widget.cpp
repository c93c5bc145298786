/*
 * Fills four edits from the model's strings and writes them back together when OK is clicked,
 * ending the run with the model's result. Cancel goes through reject() without touching the model,
 * so the earlier values stay.
 */
#include "dialogs/router_dlg_widget.h"

#include "dialogs/dialog_layout.h"
#include "dialogs/qt_text.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

RouterDlgWidget::RouterDlgWidget(CRouterDlg& model, HelpCallback help, QWidget* parent)
    : TemplateDialog(222, 122, Placement::Normal, parent) {
    DialogLayout& l = Layout();
    setWindowTitle(QString::fromLatin1(CRouterDlg::TITLE));

    // Builds one labelled row. The label has its own y because it is lower than the 14-unit edit
    // and sits a little further down: the name row has its edit at 7 and its label at 9.
    auto field = [&](const char* label, const std::string& text, int y, int labelY) {
        QLabel* name = l.Label(QString::fromLatin1(label), 7, labelY, 53, 8);
        auto* edit = l.Place(new QLineEdit(ToQString(text), this), 64, y, 90, 14);
        DialogLayout::Name(name, edit);
        return edit;
    };
    QLineEdit* name = field(CRouterDlg::NAME_LABEL, model.m_strRouterName, 7, 9);
    QLineEdit* address = field(CRouterDlg::ADDRESS_LABEL, model.m_strRouterAddress, 24, 27);
    QLineEdit* serial = field(CRouterDlg::SERIAL_LABEL, model.m_strRouterSerial, 42, 45);
    QLineEdit* key = field(CRouterDlg::KEY_LABEL, model.m_strRouterKey, 60, 64);
    QPushButton* ok = l.Button(QStringLiteral("OK"), 165, 7, 50, 14);
    ok->setDefault(true);
    QPushButton* cancel = l.Button(QStringLiteral("Cancel"), 165, 24, 50, 14);
    QPushButton* helpButton = l.Button(QStringLiteral("&Help"), 165, 47, 50, 14);
    QGroupBox* infoGroup = l.Group(QStringLiteral("Info"), 7, 82, 208, 34);
    l.Label(QString::fromLatin1(CRouterDlg::INFO), 13, 95, 188, 16, infoGroup)->setWordWrap(true);

    // Comes after the default title so that a caption given by the caller wins.
    if (!model.m_strCaption.empty()) {
        setWindowTitle(ToQString(model.m_strCaption));
    }
    // The edits are children of this window and live as long as it does; the model is only
    // referenced and must outlive the window.
    connect(ok, &QPushButton::clicked, this, [this, &model, name, address, serial, key] {
        done(model.OnOK(ToBytes(name->text()), ToBytes(address->text()), ToBytes(serial->text()),
                        ToBytes(key->text())));
    });
    connect(cancel, &QPushButton::clicked, this, &RouterDlgWidget::reject);
    ConnectHelp(helpButton, std::move(help), CRouterDlg::HELP_CONTEXT);
}
