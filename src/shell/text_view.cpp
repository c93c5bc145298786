/*
 * Shows a log in a scrolling viewport and runs the commands that scroll, save and print it.
 * Entries, sizes and the scroll position live in m_log: keys, commands and scroll bar moves change
 * the model first, then SyncScrollBars copies its state to the bars and a repaint is queued.
 * Painting also feeds the model, because the font metrics and text sizes it lays out with are
 * supplied by paintEvent. Two flags guard re-entry: one tells the bars' own updates from the
 * user's moves, the other holds back repaints on append while a print job runs.
 */
#include "shell/text_view.h"

#include "dialogs/qt_text.h"
#include "platform/string_table.h"
#include "shell/log_colours.h"
#include "shell/log_printer.h"
#include "shell/log_saver.h"
#include "shell/monitor_log_accessible.h"
#include "shell/prx_doc.h"
#include "shell/text_block.h"
#include "shell/view_commands.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace {

// A key matches only when its modifiers are exactly these, so Shift+Up is no scroll key, and Home
// can mean far left alone and top with Control.
struct KeyCommand {
    int nKey;
    Qt::KeyboardModifiers modifiers;
    unsigned nId;
};

// The monitor window's scroll keys.
const KeyCommand kKeyCommands[] = {
    {Qt::Key_PageUp, Qt::NoModifier, ID_SCROLL_PAGE_UP},
    {Qt::Key_PageDown, Qt::NoModifier, ID_SCROLL_PAGE_DOWN},
    {Qt::Key_Up, Qt::NoModifier, ID_SCROLL_LINE_UP},
    {Qt::Key_Down, Qt::NoModifier, ID_SCROLL_LINE_DOWN},
    {Qt::Key_Left, Qt::NoModifier, ID_SCROLL_LEFT},
    {Qt::Key_Right, Qt::NoModifier, ID_SCROLL_RIGHT},
    {Qt::Key_Home, Qt::NoModifier, ID_SCROLL_FAR_LEFT},
    {Qt::Key_End, Qt::NoModifier, ID_SCROLL_FAR_RIGHT},
    {Qt::Key_Home, Qt::ControlModifier, ID_SCROLL_TOP},
    {Qt::Key_PageUp, Qt::ControlModifier, ID_SCROLL_TOP_ALT},
    {Qt::Key_End, Qt::ControlModifier, ID_SCROLL_BOTTOM},
    {Qt::Key_PageDown, Qt::ControlModifier, ID_SCROLL_BOTTOM_ALT},
};

// The test relies on the scroll ids forming one range with these two as its ends; an id numbered
// outside it counts as no scroll command here.
bool IsScrollCommand(unsigned nId) {
    return nId >= ID_SCROLL_PAGE_UP && nId <= ID_SCROLL_BOTTOM;
}

} // namespace

CTextView::CTextView(CPRXDoc& doc, ProfileFile& profile, IMessageBox& messageBox, QWidget* pParent)
    : QAbstractScrollArea(pParent), m_doc(doc),
      m_font(QFontDatabase::systemFont(QFontDatabase::FixedFont)),
      m_saver(std::make_unique<CLogSaver>(*this, doc, profile, messageBox)) {
    setFocusPolicy(Qt::StrongFocus);
    InstallMonitorLogAccessibility();
    // Named as the window names its document.
    setAccessibleName(QString::fromLatin1(LoadString(IDS_MONITOR_TITLE)));
    ReadColours();
    SyncScrollBars();
}

// Defined here because the header only declares CLogSaver and CLogPrinter, and unique_ptr needs
// the complete types to delete them.
CTextView::~CTextView() = default;

void CTextView::AddText(const std::string& text, TextStyle style) {
    // Both values must be taken before the append: the old count goes to LogChanged, and emptiness
    // decides whether the command states change.
    const size_t nBefore = m_log.Entries().size();
    const bool bWasEmpty = m_log.Entries().empty();
    m_log.AddText(text, style);
    MonitorLogAccessible::LogChanged(this, nBefore);
    SyncScrollBars();
    if (m_bRepaintOnAppend) {
        viewport()->update();
    }
    // Save As, Print and Preview depend only on the log having an entry, so appending changes
    // their state just once, from empty to the first entry.
    if (bWasEmpty) {
        emit CommandStatesChanged();
    }
}

bool CTextView::IsCommandEnabled(unsigned nId) const {
    switch (nId) {
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
        return !m_log.Entries().empty();
    // The alternative ids stay enabled on an empty log, so OnCommand runs them where it would
    // ignore their plain counterparts.
    case ID_FILE_SAVE_ALT:
    case ID_FILE_PRINT_ALT:
        return true;
    default:
        return IsScrollCommand(nId);
    }
}

bool CTextView::OnCommand(unsigned nId) {
    // The model gets every id first and returns true for those it handled; only the others reach
    // the switch.
    if (m_log.ScrollByCommand(nId)) {
        SyncScrollBars();
        viewport()->update();
        return true;
    }
    // A disabled command of the view is the view's all the same: it just does nothing.
    const bool bEnabled = IsCommandEnabled(nId);
    switch (nId) {
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_ALT:
        if (bEnabled) {
            SaveToFile();
        }
        return true;
    case ID_FILE_SAVE_AS:
        if (bEnabled) {
            SaveAs();
        }
        return true;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_ALT:
        if (bEnabled) {
            RunPrintJob(false);
        }
        return true;
    case ID_FILE_PRINT_PREVIEW:
        if (bEnabled) {
            RunPrintJob(true);
        }
        return true;
    default:
        return false;
    }
}

void CTextView::SaveToFile() {
    m_saver->SaveToFile();
}

void CTextView::SaveAs() {
    m_saver->SaveAs();
}

void CTextView::SetHelp(std::function<void(unsigned)> help) {
    m_saver->SetHelp(std::move(help));
}

QPrinter& CTextView::GetPrinter() {
    return Printer().GetPrinter();
}

CLogPrinter& CTextView::Printer() {
    if (!m_printer) {
        m_printer = std::make_unique<CLogPrinter>();
    }
    return *m_printer;
}

void CTextView::RunPrintJob(bool bPreview) {
    // The job prints the log as it is now; what arrives meanwhile goes into the live log and
    // shows once the job is over.
    m_bRepaintOnAppend = false;
    if (bPreview) {
        Printer().Preview(m_log.CopyEntriesForPrinting(), m_doc.GetTitle(), this);
    } else {
        Printer().Print(m_log.CopyEntriesForPrinting(), m_doc.GetTitle(), this);
    }
    m_bRepaintOnAppend = true;
    viewport()->update();
}

void CTextView::paintEvent(QPaintEvent* pEvent) {
    const QFontMetrics metrics(m_font, viewport());
    const qreal advance = CharacterAdvance(QFontMetricsF(m_font, viewport()));
    // Must come before Paint, so that the model works with the current font. The model gets a
    // whole number of pixels while the tab stops keep the fraction: an advance of 7.2 gives it 7,
    // but tab stops of 57.6.
    m_log.SetScreenTextMetrics(metrics.lineSpacing(), qRound(advance));
    std::array<TextBlockFormat, 4> formats;
    for (TextStyle style : {STYLE_NORMAL, STYLE_BLUE, STYLE_RED, STYLE_GREY}) {
        formats[StyleSlot(style)] = {StyleFont(m_font, style),
                                     static_cast<qreal>(metrics.lineSpacing()), 8.0 * advance};
    }
    // Measured in the heaviest, slanted variant, which no other is wider than.
    const MeasureText measure = [&](const std::string& text) {
        const qreal width = TextBlockWidth(formats[STYLE_RED], viewport(), ToQString(text));
        // The width is rounded up so that the last glyph's fraction still counts: 100.2 becomes
        // 101, plus the left margin.
        return MeasuredText{LineCount(text) * metrics.lineSpacing(),
                            MonitorLog::kTextLeft + static_cast<int>(std::ceil(width))};
    };

    // Position and count are noted before Paint because Paint may change both; the comparisons
    // below detect it.
    const LogPoint ptBefore = m_log.GetScrollPosition();
    const size_t nEntriesBefore = m_log.Entries().size();
    const PaintPass pass = m_log.Paint(measure);
    if (m_log.Entries().size() != nEntriesBefore) {
        MonitorLogAccessible::LogChanged(this, nEntriesBefore);
    }
    SyncScrollBars();
    // When only the position moved, this pass still draws its dirty part at the new position, and
    // the queued one covers the rest. Once a pass moves nothing, no further one is queued.
    if (!pass.bDraw || m_log.GetScrollPosition() != ptBefore) {
        // The content moved under this pass: the next one paints the whole window.
        viewport()->update();
        if (!pass.bDraw) {
            return;
        }
    }

    QPainter painter(viewport());
    const LogPoint pt = m_log.GetScrollPosition();
    const QRect dirty = pEvent->rect();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added for an end past it: with
    // pt.y 100 and dirty rows 10 to 19, the model is asked for 110 to 120.
    for (const VisibleEntry& visible :
         m_log.VisibleEntries(pt.y + dirty.top(), pt.y + dirty.bottom() + 1)) {
        // From log to viewport coordinates: an entry at 130 in a log scrolled by 100 starts at row
        // 30.
        const int nTop = visible.top - pt.y;
        // Each entry is clipped to its own rows, so glyphs that reach beyond them cannot mark a
        // neighbour.
        painter.setClipRect(QRect(0, nTop, viewport()->width(), visible.bottom - visible.top));
        const size_t slot = StyleSlot(visible.pEntry->style);
        painter.setPen(m_aColors[slot]);
        DrawTextBlock(painter, formats[slot], QPointF(MonitorLog::kTextLeft - pt.x, nTop),
                      ToQString(visible.pEntry->text), dirty.top(), dirty.bottom() + 1);
    }
}

void CTextView::resizeEvent(QResizeEvent* pEvent) {
    QAbstractScrollArea::resizeEvent(pEvent);
    // This must run even when SyncScrollBars caused the resize: the nested sync below then returns
    // at once, and the outer loop notices the new size through the model.
    m_log.SetClientSize(viewport()->width(), viewport()->height());
    SyncScrollBars();
}

void CTextView::keyPressEvent(QKeyEvent* pEvent) {
    // Qt flags keys of the numeric pad with KeypadModifier; without removing it, the arrows and
    // Home there would match no entry.
    const Qt::KeyboardModifiers modifiers = pEvent->modifiers() & ~Qt::KeypadModifier;
    for (const KeyCommand& key : kKeyCommands) {
        if (key.nKey == pEvent->key() && key.modifiers == modifiers) {
            OnCommand(key.nId);
            pEvent->accept();
            return;
        }
    }
    // An ignored key event goes on to the parent widget, so keys without an entry can still be
    // handled there.
    pEvent->ignore();
}

void CTextView::scrollContentsBy(int, int) {
    // Moves of the scroll bars by the user: the wheel, a drag, a click beside the slider.
    if (!m_bSyncingScrollBars) {
        // During a sync the bars are set one after the other, so taking their values here would
        // write a not yet updated vertical value over the model's position.
        m_log.SetScrollPosition({horizontalScrollBar()->value(), verticalScrollBar()->value()});
    }
    viewport()->update();
}

void CTextView::changeEvent(QEvent* pEvent) {
    // The colours are cached in m_aColors, so they must be read again before the repaint or the
    // entries would keep the old ones.
    if (pEvent->type() == QEvent::PaletteChange || pEvent->type() == QEvent::StyleChange) {
        ReadColours();
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(pEvent);
}

void CTextView::ReadColours() {
    // The view's own palette: the viewport takes the new one only after the view heard of it.
    m_aColors = LogColours(palette().color(QPalette::WindowText),
                           palette().color(viewport()->backgroundRole()));
}

QColor CTextView::StyleColour(TextStyle style) const {
    return m_aColors[StyleSlot(style)];
}

void CTextView::SyncScrollBars() {
    // Showing or hiding a scroll bar resizes the viewport, which lands here again from inside
    // the outer pass; the outer pass repeats until the model stands still.
    if (m_bSyncingScrollBars) {
        return;
    }
    m_bSyncingScrollBars = true;
    // The limit of four ends the loop even if showing and hiding the bars keeps changing the page
    // size.
    for (int nPass = 0; nPass < 4; ++nPass) {
        const LogSize total = m_log.GetTotalSize();
        const LogSize page = m_log.GetPageSize();
        const LogSize line = m_log.GetLineSize();
        const LogPoint pt = m_log.GetScrollPosition();
        // The range is set before the value because Qt clamps a value to the current range: with
        // an old maximum of 500, a position of 700 would end at 500. A log smaller than the page
        // gets the range 0 to 0.
        horizontalScrollBar()->setRange(0, std::max(0, total.cx - page.cx));
        horizontalScrollBar()->setPageStep(page.cx);
        horizontalScrollBar()->setSingleStep(line.cx);
        horizontalScrollBar()->setValue(pt.x);
        verticalScrollBar()->setRange(0, std::max(0, total.cy - page.cy));
        verticalScrollBar()->setPageStep(page.cy);
        verticalScrollBar()->setSingleStep(line.cy);
        verticalScrollBar()->setValue(pt.y);
        // Compares the model with the values read at the start of the pass; a difference means
        // that setting the bars resized the viewport, and the bars now hold outdated numbers.
        if (m_log.GetTotalSize() == total && m_log.GetPageSize() == page &&
            m_log.GetScrollPosition() == pt) {
            break;
        }
    }
    m_bSyncingScrollBars = false;
}
