// What the program's modal windows owe each other. A box or dialog that opens while another is
// up comes up above it, also above one that stays on top of every window; a window brought
// forward brings along the box that blocks it; and the modal runs under way are counted, so that
// what must not happen inside one (the end of the program) can wait until all have returned.
#pragma once

class QMessageBox;
class QWidget;

// One modal run: its window's own event loop, from the window's opening until the call that
// ran it returns.
class ModalRun {
public:
    ModalRun();
    ~ModalRun();
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;

    // The runs under way, nested in one another.
    static int Depth();
};

// The window a box is to belong to: the modal window on top when one is up (a box owned by a
// window below it would open behind it), else `fallback`.
QWidget* BoxOwner(QWidget* fallback);

// Called before a window shows: it stays on top too while a window that stays on top is
// showing, else it would open behind that one and the program would look frozen.
void KeepAboveWindowsOnTop(QWidget& window);

// Raises the window and gives it the keyboard; the modal window above it, when one blocks it,
// is raised again above it, so that what the user has to answer stays in view.
void BringForward(QWidget& window);

// Runs a box modally, above whatever is open; the button chosen as QMessageBox::exec gives it.
int RunBox(QMessageBox& box);
