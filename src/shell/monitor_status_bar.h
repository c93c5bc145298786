// The monitor window's status bar: the message pane ("For Help, press F1" while nothing else
// is said, a command's prompt while it is pointed at) and the Caps, Num and Scroll Lock panes.
#pragma once

#include <QStatusBar>

class QLabel;

class MonitorStatusBar : public QStatusBar {
public:
    explicit MonitorStatusBar(QWidget* parent);

    // Reads the lock lights again; the panes of the locks that are off are left empty.
    void UpdateIndicators();

    QString IdleText() const;
    QString IndicatorText(int pane) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_idle;
    QLabel* m_indicators[3];
};
