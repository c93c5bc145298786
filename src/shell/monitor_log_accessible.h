// The monitor log for screen readers (Orca, through Qt's AT-SPI bridge): the view is a list of
// the log's entries, each an item named by its text, and a read-only text of all of them, one
// entry after the other, so that a reader can go through the log by item or by line. Appended
// entries are announced as inserted text.
#pragma once

#include <QAccessibleWidget>

#include <vector>

class CTextView;

// Makes the views of the monitor log known to Qt's accessibility; once is enough.
void InstallMonitorLogAccessibility();

class MonitorLogAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MonitorLogAccessible(CTextView* view);
    ~MonitorLogAccessible() override;

    // The view appended or dropped entries: `before` is how many it held until then. Told on
    // only once a reader asked for the view's interface.
    static void LogChanged(CTextView* view, size_t before);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // QAccessibleTextInterface: the log's text, read-only, without a caret or a selection.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // The entry's rectangle on the screen; empty while it is scrolled out of view.
    QRect EntryRect(int index) const;
    QString EntryText(int index) const;

private:
    CTextView* View() const;
    // The whole text: the entries' texts, each followed by a line break.
    QString LogText() const;
    void ForgetItems();

    const CTextView* m_pView;
    // The items handed out so far, by entry; 0 where none was asked for yet.
    mutable std::vector<QAccessible::Id> m_items;
    // The text as the readers last heard of it.
    QString m_told;
};
