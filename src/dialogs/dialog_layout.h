// Builds a dialog window from its template: positions and sizes in dialog units, converted
// with the dialog font's metrics (x by a quarter of the average character width, y by an
// eighth of the character height), so that the layout grows with the font as it always did.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

#include <initializer_list>
#include <vector>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QPushButton;

class DialogLayout {
public:
    // Fixes the dialog's size; modal frame, no resizing.
    DialogLayout(QDialog& dialog, int width, int height);

    QRect Rect(int x, int y, int w, int h) const;

    // Places a control made with its parent (the dialog or a group box) at its template
    // position, given in dialog units from the dialog's corner, and appends it to the tab order
    // when it takes the keyboard focus.
    template <typename Control> Control* Place(Control* control, int x, int y, int w, int h) {
        PlaceWidget(control, x, y, w, h);
        return control;
    }
    QLabel* Label(const QString& text, int x, int y, int w, int h, QWidget* parent = nullptr);
    QGroupBox* Group(const QString& title, int x, int y, int w, int h);
    QPushButton* Button(const QString& text, int x, int y, int w, int h, QWidget* parent = nullptr);
    // The label's mnemonic moves to `control`, and its text names the control for assistive
    // technology.
    static void Name(QLabel* label, QWidget* control);
    // Tab enters a group of radio buttons at its checked one (at the first while none is), as
    // a dialog always did; the arrow keys move within the group. Entered at an unchecked
    // button, Space would change the choice the user only passed by.
    static void TabToCheckedButton(std::initializer_list<QAbstractButton*> group);

    // The controls in tab order, as placed.
    const std::vector<QWidget*>& TabOrder() const { return m_tabOrder; }
    // Gives the focus to the first enabled control in tab order, as a dialog does when it opens.
    void FocusFirst() const;

private:
    void PlaceWidget(QWidget* control, int x, int y, int w, int h);

    QDialog& m_dialog;
    qreal m_charWidth;
    int m_charHeight;
    std::vector<QWidget*> m_tabOrder;
};
