/*
 * Shows the PIN through a loop between window and model: the show button has the model prepare the
 * text and reset its counters, a repeating Qt timer hands each tick to the model, and the first
 * nonzero answer ends the dialog. The label and the bar only mirror the model, so each handler
 * copies over what changed after calling it.
 */
#include "dialogs/show_pin_dlg_widget.h"

#include "dialogs/dialog_layout.h"
#include "dialogs/qt_text.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>

ShowPinDlgWidget::ShowPinDlgWidget(CShowPinDlg& model, HelpCallback help)
    : TemplateDialog(206, 94, Placement::OnTopWithKeyboard), m_model(model) {
    DialogLayout& l = Layout();
    setWindowTitle(QString::fromLatin1(CShowPinDlg::TITLE));

    QPushButton* show = l.Button(QStringLiteral("Show your new \nPIN for 10 s"), 138, 11, 61, 31);
    show->setDefault(true);
    QPushButton* cancel = l.Button(QStringLiteral("Cancel"), 138, 54, 61, 14);
    QPushButton* helpButton = l.Button(QStringLiteral("&Help"), 138, 73, 61, 14);
    QGroupBox* pinGroup = l.Group(QStringLiteral("Your new PIN is"), 7, 7, 119, 35);
    // A fresh model has no shown text yet, so the label stays blank until the button is pressed.
    m_shownPin = l.Label(ToQString(m_model.m_strShownPin), 32, 22, 68, 8, pinGroup);
    m_shownPin->setAlignment(Qt::AlignCenter);
    m_shownPin->setAccessibleName(QStringLiteral("Your new PIN is"));
    QGroupBox* infoGroup = l.Group(QStringLiteral("Info"), 7, 46, 119, 41);
    l.Label(QString::fromLatin1(CShowPinDlg::INFO), 14, 59, 101, 11, infoGroup);
    // The template's OK button is never shown: the dialog ends with IDOK by itself.
    m_progress = l.Place(new QProgressBar(infoGroup), 14, 72, 104, 9);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Display time"));
    m_progress->hide();

    connect(show, &QPushButton::clicked, this, &ShowPinDlgWidget::OnShowPin);
    connect(cancel, &QPushButton::clicked, this, &ShowPinDlgWidget::reject);
    ConnectHelp(helpButton, std::move(help), CShowPinDlg::HELP_CONTEXT);
}

void ShowPinDlgWidget::OnShowPin() {
    m_model.OnShowPin();
    // Pressing the button again starts the display from the beginning.
    if (m_displayTimer != 0) {
        // The old timer goes first because the model counts the ticks of every timer: with two
        // running, its 100 ticks would pass in about half the time.
        killTimer(m_displayTimer);
    }
    m_displayTimer = startTimer(static_cast<int>(CShowPinDlg::DISPLAY_PERIOD_MS));
    // The model moves the bar and ends the run only on ticks with this id, so each new timer must
    // be passed on.
    m_model.m_nDisplayTimer = static_cast<unsigned>(m_displayTimer);
    m_shownPin->setText(ToQString(m_model.m_strShownPin));
    m_progress->setRange(0, CShowPinDlg::PROGRESS_RANGE);
    m_progress->setValue(m_model.ProgressPosition());
    m_progress->setVisible(m_model.ProgressVisible());
}

void ShowPinDlgWidget::timerEvent(QTimerEvent* event) {
    int result = m_model.OnTimer(static_cast<unsigned>(event->timerId()));
    m_progress->setValue(m_model.ProgressPosition());
    if (result != 0) {
        killTimer(m_displayTimer);
        m_displayTimer = 0;
        done(result);
    }
}
