#include "shell/monitor_status_bar.h"

#include "platform/string_table.h"
#include "shell/lock_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace {

const char* const kIndicatorNames[3] = {"CAP", "NUM", "SCRL"};

} // namespace

MonitorStatusBar::MonitorStatusBar(QWidget* parent) : QStatusBar(parent) {
    // A normal pane: the prompts of the commands show over it and it comes back after them.
    m_idle = new QLabel(QString::fromLatin1(LoadString(IDS_IDLE_MESSAGE)), this);
    addWidget(m_idle, 1);
    for (int pane = 0; pane < 3; ++pane) {
        auto* indicator = new QLabel(this);
        indicator->setFrameShape(QFrame::Panel);
        indicator->setFrameShadow(QFrame::Sunken);
        indicator->setAlignment(Qt::AlignCenter);
        indicator->setMinimumWidth(
            indicator->fontMetrics().horizontalAdvance(QString::fromLatin1(kIndicatorNames[pane])) +
            8);
        addPermanentWidget(indicator);
        m_indicators[pane] = indicator;
    }
    UpdateIndicators();
    qApp->installEventFilter(this);
}

void MonitorStatusBar::UpdateIndicators() {
    LockKeys keys = ReadLockKeys().value_or(LockKeys{});
    const bool on[3] = {keys.capsLock, keys.numLock, keys.scrollLock};
    for (int pane = 0; pane < 3; ++pane) {
        m_indicators[pane]->setText(on[pane] ? QString::fromLatin1(kIndicatorNames[pane])
                                             : QString());
    }
}

QString MonitorStatusBar::IdleText() const {
    return m_idle->text();
}

QString MonitorStatusBar::IndicatorText(int pane) const {
    return m_indicators[pane]->text();
}

bool MonitorStatusBar::eventFilter(QObject* watched, QEvent* event) {
    // The lights change with the lock keys; whatever changed them while another program had
    // the keyboard shows when the window is active again.
    bool lockKey = false;
    if (event->type() == QEvent::KeyRelease) {
        int key = static_cast<QKeyEvent*>(event)->key();
        lockKey = key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock;
    }
    if (lockKey || (event->type() == QEvent::WindowActivate && watched == window())) {
        UpdateIndicators();
    }
    return QStatusBar::eventFilter(watched, event);
}
