/*
 * Turns template positions in dialog units into pixel geometry and builds the tab order along the
 * way. The font is measured once, in the constructor, so it has to be set before that. Label,
 * Group and Button create a widget and pass it to Place, which leaves the work to PlaceWidget; the
 * order of those calls is the order of Tab.
 */
#include "dialogs/dialog_layout.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

DialogLayout::DialogLayout(QDialog& dialog, int width, int height) : m_dialog(dialog) {
    QFontMetrics metrics(dialog.font());
    // The average over the letters of the alphabet, as dialog units have always been measured:
    // a font's own average width can be far narrower than its text, and labels would not fit.
    m_charWidth = metrics.horizontalAdvance(
                      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                  52.0;
    m_charHeight = metrics.height();
    // Rect uses both metrics, so they are set first.
    dialog.setFixedSize(Rect(0, 0, width, height).size());
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

QRect DialogLayout::Rect(int x, int y, int w, int h) const {
    // Across rounds, down truncates: at an average width of 7 pixels, 78 units give 136.5 and so
    // 137; at a height of 17, 14 units give 29.75 and so 29.
    auto across = [this](int units) { return qRound(units * m_charWidth / 4); };
    auto down = [this](int units) { return units * m_charHeight / 8; };
    return QRect(across(x), down(y), across(w), down(h));
}

QLabel* DialogLayout::Label(const QString& text, int x, int y, int w, int h, QWidget* parent) {
    return Place(new QLabel(text, parent ? parent : &m_dialog), x, y, w, h);
}

QGroupBox* DialogLayout::Group(const QString& title, int x, int y, int w, int h) {
    return Place(new QGroupBox(title, &m_dialog), x, y, w, h);
}

QPushButton* DialogLayout::Button(const QString& text, int x, int y, int w, int h,
                                  QWidget* parent) {
    return Place(new QPushButton(text, parent ? parent : &m_dialog), x, y, w, h);
}

void DialogLayout::Name(QLabel* label, QWidget* control) {
    label->setBuddy(control);
    QString name = label->text();
    name.remove(QLatin1Char('&'));
    if (name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
    }
    control->setAccessibleName(name.trimmed());
}

void DialogLayout::TabToCheckedButton(std::initializer_list<QAbstractButton*> group) {
    // Copied because the list's array ends with the call, while the connected lambdas live on.
    const std::vector<QAbstractButton*> buttons(group);
    auto update = [buttons] {
        const bool anyChecked = std::any_of(buttons.begin(), buttons.end(),
                                            [](QAbstractButton* b) { return b->isChecked(); });
        for (QAbstractButton* button : buttons) {
            const bool stop = anyChecked ? button->isChecked() : button == buttons.front();
            // A click still gives the focus; only Tab passes by.
            button->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
        }
    };
    for (QAbstractButton* button : buttons) {
        QObject::connect(button, &QAbstractButton::toggled, button, update);
    }
    update();
}

void DialogLayout::FocusFirst() const {
    for (QWidget* control : m_tabOrder) {
        // isVisibleTo also holds before the dialog is on the screen, when isVisible would be
        // false.
        if (control->isEnabled() && control->isVisibleTo(&m_dialog)) {
            control->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void DialogLayout::PlaceWidget(QWidget* control, int x, int y, int w, int h) {
    QRect rect = Rect(x, y, w, h);
    QWidget* parent = control->parentWidget();
    if (parent != &m_dialog) {
        // Makes the position relative to the parent, which must therefore be placed before its
        // children: with a group at (12, 134), a control at (25, 164) gets (13, 30).
        rect.translate(-parent->mapTo(&m_dialog, QPoint(0, 0)));
    }
    control->setGeometry(rect);
    // Labels take no Tab focus and stay out of the chain.
    if (control->focusPolicy() & Qt::TabFocus) {
        if (!m_tabOrder.empty()) {
            QWidget::setTabOrder(m_tabOrder.back(), control);
        }
        m_tabOrder.push_back(control);
    }
}
