/*
 * Counts nested modal runs and orders windows so that a modal one is not hidden. RunBox joins the
 * two: it settles the box's on-top flag before exec() shows it, and its local ModalRun keeps the
 * count raised until exec() has returned.
 */
#include "dialogs/modal_windows.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace {

int g_nModalDepth = 0;

// Tool tips, popups and the like have other window types, so their on-top hint does not count.
bool StaysOnTop(const QWidget& window) {
    const Qt::WindowType type = window.windowType();
    return (type == Qt::Window || type == Qt::Dialog) &&
           window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

ModalRun::ModalRun() {
    ++g_nModalDepth;
}

ModalRun::~ModalRun() {
    --g_nModalDepth;
}

int ModalRun::Depth() {
    return g_nModalDepth;
}

QWidget* BoxOwner(QWidget* fallback) {
    QWidget* top = QApplication::activeModalWidget();
    return top != nullptr ? top : fallback;
}

void KeepAboveWindowsOnTop(QWidget& window) {
    // Changing window flags hides a visible widget in Qt, so a window already showing is left
    // alone.
    if (window.isVisible() || StaysOnTop(window)) {
        return;
    }
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && StaysOnTop(*other)) {
            window.setWindowFlag(Qt::WindowStaysOnTopHint);
            return;
        }
    }
}

void BringForward(QWidget& window) {
    window.raise();
    window.activateWindow();
    QWidget* top = QApplication::activeModalWidget();
    if (top != nullptr && top != &window && top->isVisible()) {
        top->raise();
        top->activateWindow();
    }
}

int RunBox(QMessageBox& box) {
    KeepAboveWindowsOnTop(box);
    ModalRun run;
    return box.exec();
}
