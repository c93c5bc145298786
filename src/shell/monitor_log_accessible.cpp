/*
 * Presents the log view to Qt's accessibility as a list and as one text. The factory makes a
 * MonitorLogAccessible when Qt asks for a view's interface, and its constructor enters it in a map
 * by view, where LogChanged finds it. Items are made on demand, registered with Qt and remembered
 * by id; they hold just a view and an index and get text and rectangle back from the list.
 * LogChanged compares the log with the text last told, sends either an insertion or a full
 * replacement, and then remembers the new text.
 */
#include "shell/monitor_log_accessible.h"

#include "dialogs/qt_text.h"
#include "shell/text_view.h"

#include <QPointer>

#include <algorithm>
#include <climits>
#include <map>

namespace {

// One entry of the log: an item of the list, named by its text.
class LogItemAccessible : public QAccessibleInterface {
public:
    // The item stores no text. Its index must keep meaning the same entry, which is why LogChanged
    // forgets the items when entries move.
    LogItemAccessible(CTextView* view, int index) : m_view(view), m_nIndex(index) {}

    // The QPointer turns null when the view is destroyed, and the index falls out of range when
    // the log shrinks; either makes the item invalid.
    bool isValid() const override {
        return m_view != nullptr && m_nIndex < static_cast<int>(m_view->Log().Entries().size());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return m_view != nullptr ? m_view->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return m_view != nullptr ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override {
        auto* log = List();
        return type == QAccessible::Name && log != nullptr ? log->EntryText(m_nIndex) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        auto* log = List();
        return log != nullptr ? log->EntryRect(m_nIndex) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        // EntryRect is empty for an entry scrolled out of the viewport, so such an item counts as
        // both invisible and offscreen.
        state.invisible = rect().isEmpty();
        state.offscreen = state.invisible;
        return state;
    }

private:
    // Null when the view is gone or its interface is of another type; callers test for it.
    MonitorLogAccessible* List() const { return dynamic_cast<MonitorLogAccessible*>(parent()); }

    QPointer<CTextView> m_view;
    int m_nIndex;
};

// The interfaces handed out, by view: only a log someone reads through them is told of.
std::map<const CTextView*, MonitorLogAccessible*>& Interfaces() {
    static std::map<const CTextView*, MonitorLogAccessible*> interfaces;
    return interfaces;
}

QAccessibleInterface* MonitorLogFactory(const QString& className, QObject* object) {
    // Qt offers the class name and then those of the base classes. The name check is what makes
    // the cast below valid; nullptr lets Qt go on looking.
    if (className == QLatin1String("CTextView") && object->isWidgetType()) {
        return new MonitorLogAccessible(static_cast<CTextView*>(object));
    }
    return nullptr;
}

} // namespace

void InstallMonitorLogAccessibility() {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(MonitorLogFactory);
        installed = true;
    }
}

// m_told starts with the text already in the log, so only later changes are announced.
MonitorLogAccessible::MonitorLogAccessible(CTextView* view)
    : QAccessibleWidget(view, QAccessible::List), m_pView(view), m_told(LogText()) {
    Interfaces()[view] = this;
}

MonitorLogAccessible::~MonitorLogAccessible() {
    // The view may be gone already: the interface goes with it.
    Interfaces().erase(m_pView);
    // The items are registered with Qt under their ids and would otherwise outlive the list.
    ForgetItems();
}

// Callers use the result unchecked, so it must be called only while the view lives. The destructor
// uses m_pView instead, as a map key that is not dereferenced.
CTextView* MonitorLogAccessible::View() const {
    return static_cast<CTextView*>(widget());
}

void MonitorLogAccessible::LogChanged(CTextView* view, size_t before) {
    const auto found = Interfaces().find(view);
    if (found == Interfaces().end()) {
        return;
    }
    MonitorLogAccessible* log = found->second;
    const QString text = log->LogText();
    const size_t after = view->Log().Entries().size();
    // An append is one more entry with the old text unchanged in front. With "a" told as "a\n" and
    // "b" added, the text is "a\nb\n": "b\n" is announced at offset 2 and the new child has index
    // 1. A log that drops an entry as it gains one keeps its count and takes the other branch, as
    // do two entries added at once.
    if (after == before + 1 && text.startsWith(log->m_told)) {
        QAccessibleTextInsertEvent inserted(view, static_cast<int>(log->m_told.size()),
                                            text.mid(log->m_told.size()));
        QAccessible::updateAccessibility(&inserted);
        QAccessibleEvent created(view, QAccessible::ObjectCreated);
        created.setChild(static_cast<int>(after) - 1);
        QAccessible::updateAccessibility(&created);
    } else {
        // Entries left the front: every item moved up.
        log->ForgetItems();
        // Replaces the whole text from offset 0; the old text is still needed here, so m_told is
        // renewed only at the end.
        QAccessibleTextUpdateEvent updated(view, 0, log->m_told, text);
        QAccessible::updateAccessibility(&updated);
        QAccessibleEvent reordered(view, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
    log->m_told = text;
}

void MonitorLogAccessible::ForgetItems() {
    for (QAccessible::Id id : m_items) {
        // A 0 marks a slot whose item was never asked for, with nothing registered to delete.
        if (id != 0) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    m_items.clear();
}

void* MonitorLogAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        // The cast moves the pointer to the QAccessibleTextInterface base; a plain this, passed on
        // as void*, would point at the wrong base.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

// Declared again because text(int, int) in this class would hide the inherited overload.
QString MonitorLogAccessible::text(QAccessible::Text type) const {
    return QAccessibleWidget::text(type);
}

int MonitorLogAccessible::childCount() const {
    return static_cast<int>(View()->Log().Entries().size());
}

QAccessibleInterface* MonitorLogAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    // Grows the slots to the present count. With three entries, child(2) makes three slots, fills
    // the last and leaves 0 in the others.
    if (m_items.size() < static_cast<size_t>(childCount())) {
        m_items.resize(static_cast<size_t>(childCount()), 0);
    }
    QAccessible::Id& id = m_items[static_cast<size_t>(index)];
    // Registered once, so that asking again returns the same interface under the same id.
    if (id == 0) {
        id = QAccessible::registerAccessibleInterface(new LogItemAccessible(View(), index));
    }
    return QAccessible::accessibleInterface(id);
}

// Searches the items handed out so far; slots still at 0 cannot match.
int MonitorLogAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i] != 0 && QAccessible::accessibleInterface(m_items[i]) == child) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QAccessibleInterface* MonitorLogAccessible::childAt(int x, int y) const {
    for (int i = 0; i < childCount(); ++i) {
        // The point is in screen coordinates, as is the rectangle; an empty rectangle contains no
        // point, so entries out of view are passed over.
        if (EntryRect(i).contains(x, y)) {
            return child(i);
        }
    }
    return nullptr;
}

QString MonitorLogAccessible::EntryText(int index) const {
    const auto& entries = View()->Log().Entries();
    if (index < 0 || index >= static_cast<int>(entries.size())) {
        return {};
    }
    return ToQString(entries[static_cast<size_t>(index)].text);
}

QRect MonitorLogAccessible::EntryRect(int index) const {
    const CTextView* view = View();
    const LogPoint scroll = view->Log().GetScrollPosition();
    // The range is taken as wide as it goes because the result is indexed by entry number below.
    const std::vector<VisibleEntry> laidOut = view->Log().VisibleEntries(0, INT_MAX);
    if (index < 0 || index >= static_cast<int>(laidOut.size())) {
        return {};
    }
    const VisibleEntry& entry = laidOut[static_cast<size_t>(index)];
    // Turns log coordinates into viewport ones and clips. An entry from 320 to 336 with scroll.y
    // at 300 lies at 20 with height 16; in a viewport 30 high, 10 of it remain.
    const QRect onViewport =
        QRect(0, entry.top - scroll.y, view->viewport()->width(), entry.bottom - entry.top)
            .intersected(view->viewport()->rect());
    if (onViewport.isEmpty()) {
        return {};
    }
    return QRect(view->viewport()->mapToGlobal(onViewport.topLeft()), onViewport.size());
}

// Entries "ab" and "c" give "ab\nc\n", five characters; offsets in the text interface count in
// this string.
QString MonitorLogAccessible::LogText() const {
    QString text;
    for (const TextEntry& entry : View()->Log().Entries()) {
        text += ToQString(entry.text);
        text += QLatin1Char('\n');
    }
    return text;
}

void MonitorLogAccessible::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

int MonitorLogAccessible::selectionCount() const {
    return 0;
}

void MonitorLogAccessible::addSelection(int, int) {}

void MonitorLogAccessible::removeSelection(int) {}

void MonitorLogAccessible::setSelection(int, int, int) {}

int MonitorLogAccessible::cursorPosition() const {
    return 0;
}

void MonitorLogAccessible::setCursorPosition(int) {}

QString MonitorLogAccessible::text(int startOffset, int endOffset) const {
    const QString text = LogText();
    // The start is clamped first, so that it can serve as lower bound for the end. In "ab\nc\n",
    // (3, -1) gives "c\n" because a negative end means the end of the text, and (4, 2) gives an
    // empty string.
    startOffset = std::clamp(startOffset, 0, static_cast<int>(text.size()));
    endOffset = endOffset < 0 ? static_cast<int>(text.size())
                              : std::clamp(endOffset, startOffset, static_cast<int>(text.size()));
    return text.mid(startOffset, endOffset - startOffset);
}

int MonitorLogAccessible::characterCount() const {
    return static_cast<int>(LogText().size());
}

QRect MonitorLogAccessible::characterRect(int) const {
    return {};
}

// -1 says that no character is found at the point; positions are known by entry, not by character.
int MonitorLogAccessible::offsetAtPoint(const QPoint&) const {
    return -1;
}

void MonitorLogAccessible::scrollToSubstring(int, int) {}

// Reports the whole text as a single run without attributes, whatever the offset asked for.
QString MonitorLogAccessible::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}
