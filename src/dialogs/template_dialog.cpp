/*
 * Wraps QDialog so that a modal run ends in the program's own result codes and the window opens at
 * its proper level with the focus set. The window flags are settled before the window is shown,
 * while focus and activation wait until it is.
 */
#include "dialogs/template_dialog.h"

#include "dialogs/modal_windows.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>

TemplateDialog::TemplateDialog(int width, int height, Placement placement, QWidget* parent)
    : QDialog(parent), m_layout(std::make_unique<DialogLayout>(*this, width, height)),
      m_placement(placement) {
    if (m_placement == Placement::OnTopWithKeyboard) {
        setWindowFlag(Qt::WindowStaysOnTopHint);
    }
}

TemplateDialog::~TemplateDialog() = default;

void TemplateDialog::reject() {
    done(IDCANCEL);
}

int TemplateDialog::exec() {
    // Lives until exec returns, so the count covers the whole nested event loop.
    ModalRun run;
    return QDialog::exec();
}

void TemplateDialog::setVisible(bool visible) {
    if (visible) {
        KeepAboveWindowsOnTop(*this);
    }
    QDialog::setVisible(visible);
}

void TemplateDialog::ConnectHelp(QAbstractButton* button, HelpCallback help, unsigned context) {
    // The button and F1 each get a copy of this; with an empty callback both do nothing.
    auto open = [help = std::move(help), context] {
        if (help) {
            help(context);
        }
    };
    connect(button, &QAbstractButton::clicked, this, open);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, open);
}

void TemplateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_layout->FocusFirst();
    if (m_placement == Placement::OnTopWithKeyboard) {
        raise();
        activateWindow();
    }
}
