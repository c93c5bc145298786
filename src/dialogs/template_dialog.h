// A dialog window built from its template for one modal run. Cancel, Escape and the close box
// end the run with IDCANCEL, the numbers the session and the models use; when the window opens
// the first enabled control in tab order takes the focus.
#pragma once

#include "dialogs/dialog_layout.h"
#include "dialogs/dialog_outcome.h"

#include <QDialog>

#include <memory>

class QAbstractButton;

class TemplateDialog : public QDialog {
public:
    enum class Placement {
        Normal,
        // The session's questions: above every other window, with the keyboard.
        OnTopWithKeyboard,
    };

    // A dialog opened from another stays above it: give that window as the parent.
    TemplateDialog(int width, int height, Placement placement, QWidget* parent = nullptr);
    ~TemplateDialog() override;

    void reject() override;
    // Counted as a modal run while it lasts.
    int exec() override;
    // Opened while a window that stays on top is up, it stays on top too.
    void setVisible(bool visible) override;

protected:
    DialogLayout& Layout() { return *m_layout; }
    // The Help button and F1 open the dialog's help page.
    void ConnectHelp(QAbstractButton* button, HelpCallback help, unsigned context);

    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<DialogLayout> m_layout;
    Placement m_placement;
};
