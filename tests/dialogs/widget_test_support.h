// What the widget tests share: one QApplication for the test program, modal runs driven from
// inside their own event loops, and finding a dialog's controls by what the user sees.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Runs the dialog modally; `steps` run from inside its loop, as the user's hands would.
inline int RunModal(QDialog& dialog, std::function<void()> steps) {
    QTimer::singleShot(0, &dialog, std::move(steps));
    // A step that failed half-way leaves its windows open: close them rather than hang.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "the modal run did not end";
        for (int i = 0; i < 10 && QApplication::activeModalWidget() != nullptr; ++i) {
            QApplication::activeModalWidget()->close();
        }
    });
    watchdog.start(30000);
    return dialog.exec();
}

// Acts on the next modal window that opens above `below` (a message box, a nested dialog), from
// inside that window's own loop.
inline void OnNextModal(QWidget* below, std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, [poll, below, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != below && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start();
}

// Answers the next message box above `below` with OK and keeps its text in `text`.
inline void ConfirmNextBox(QWidget* below, QString* text) {
    OnNextModal(below, [text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "expected a message box";
        *text = box->text();
        box->accept();
    });
}

// The button with this text, mnemonic included.
inline QAbstractButton* Button(QWidget& dialog, const QString& text) {
    for (auto* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// The control named for assistive technology.
template <typename Control> Control* Named(QWidget& dialog, const QString& name) {
    for (auto* control : dialog.findChildren<Control*>()) {
        if (control->accessibleName() == name) {
            return control;
        }
    }
    ADD_FAILURE() << "no control named " << name.toStdString();
    return nullptr;
}

inline void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Whether the dialog's keyboard focus is on the control (or inside it, as in a combo box's
// edit field).
inline bool HasFocus(QDialog& dialog, QWidget* control) {
    QWidget* focus = dialog.focusWidget();
    return focus != nullptr && (focus == control || control->isAncestorOf(focus));
}

// Shows the dialog without running it and waits until it has the keyboard.
inline void ShowActive(QDialog& dialog) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}
