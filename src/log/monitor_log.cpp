/*
 * Keeps the log's entries and a scroll position that follows their end. Appending only estimates
 * an entry's size; the next paint measures it, lays all entries out from the top and then moves
 * the position. Entries dropped from the front add their height to a pending shift, which that
 * paint takes into account and clears, so a reader further up keeps the same lines in view.
 */
#include "log/monitor_log.h"

#include "platform/visible_text.h"

#include <algorithm>

bool MonitorLog::AddText(const std::string& text, TextStyle style) {
    // Kept, shown, saved and printed in its visible form, line breaks and tabs as they are.
    std::string shown = VisibleLayout(text);
    // A quick estimate until the next paint measures the text. The column count starts each
    // new line at 1, not 0, and tabs count 8 columns wherever they stand; it only has to be
    // close enough for the scroll range in between.
    int nColumns = 0;
    int nLines = 1;
    for (char ch : shown) {
        if (ch == '\t') {
            nColumns += 7;
        }
        // The break itself counts into the next line: at 7 pixels a character, "ab" and "cd" on
        // two lines give 14 and then 21.
        if (ch == '\n') {
            m_nWidest = std::max(m_nWidest, nColumns * m_nAverageCharWidth);
            nColumns = 0;
            ++nLines;
        }
        ++nColumns;
    }
    m_nWidest = std::max(m_nWidest, nColumns * m_nAverageCharWidth);

    const int nHeight = nLines * m_nLineHeight;
    m_nContentHeight += nHeight;
    // Width -1 marks the entry as unmeasured, so the next LayOut replaces the estimated height as
    // well.
    m_entries.push_back({nHeight, -1, style, std::move(shown)});

    bool bFrontMoved = false;
    if (static_cast<int>(m_entries.size()) > kEntryLimit) {
        RemoveFirstEntry();
        bFrontMoved = true;
    }
    UpdateScrollSizes();
    return bFrontMoved;
}

void MonitorLog::RemoveFirstEntry() {
    if (m_entries.size() < 2) {
        return;
    }
    // Remembered so that the next paint can keep the lines on screen where they were.
    m_nPendingShift += m_entries.front().height;
    m_nContentHeight -= m_entries.front().height;
    m_entries.pop_front();
}

std::vector<TextEntry> MonitorLog::CopyEntriesForPrinting() const {
    return {m_entries.begin(), m_entries.end()};
}

void MonitorLog::SetScreenTextMetrics(int nLineHeight, int nAverageCharWidth) {
    m_nLineHeight = nLineHeight;
    m_nAverageCharWidth = nAverageCharWidth;
    UpdateScrollSizes();
}

PaintPass MonitorLog::Paint(const MeasureText& measure) {
    PaintPass pass;
    if (m_nContentHeight > kContentLimit) {
        const size_t nHeld = m_entries.size();
        while (m_nContentHeight > kContentLimit && m_entries.size() > 1) {
            RemoveFirstEntry();
        }
        if (m_entries.size() != nHeld) {
            UpdateScrollSizes();
            pass.bDraw = false;
            pass.bErase = m_ptScroll.y - m_nPendingShift < 0;
        }
    }
    const int nEnd = LayOut(measure);
    FollowTheEnd(nEnd);
    // Cleared only now, since both the erase test and FollowTheEnd need it; the next pass then
    // starts with no shift left over.
    m_nPendingShift = 0;
    m_nPreviousEnd = nEnd;
    return pass;
}

void MonitorLog::Measure(TextEntry& entry, const MeasureText& measure) {
    const MeasuredText measured = measure(entry.text);
    entry.height = measured.height > 0 ? measured.height : LineCount(entry.text) * m_nLineHeight;
    entry.width = measured.right + 2;
    // The width only grows: an estimate that was too wide, or a widest entry since dropped, still
    // sets the horizontal scroll range.
    if (measured.right > m_nWidest) {
        m_nWidest = measured.right + 2;
    }
}

int MonitorLog::LayOut(const MeasureText& measure) {
    m_nContentHeight = kTopMargin;
    for (TextEntry& entry : m_entries) {
        if (entry.height == -1 || entry.width == -1) {
            Measure(entry, measure);
        }
        m_nContentHeight += entry.height;
    }
    return std::min(m_nContentHeight, GetDrawingBound());
}

// Moves the view to the new end if it was at the old one, else leaves the reader in place. With a
// client height of 200, an old end of 500, a new end of 526 and no shift, position 300 gives 526
// against 500 and scrolls to 326, while position 100 gives 326 and stays.
void MonitorLog::FollowTheEnd(int nEnd) {
    const int nClient = m_sizePage.cy;
    const int nPrevious = m_nPreviousEnd;
    const int nShift = m_nPendingShift;
    const int nPosition = m_ptScroll.y;
    // The window counts as looking at the end while its bottom is no further above the old
    // end than what this pass added.
    if (nEnd != nPrevious && nClient - nPrevious + nEnd + nPosition >= nPrevious - nShift) {
        m_ptScroll.y = std::max(0, nShift - nClient + nEnd);
    } else if (nShift != 0) {
        // The lines moved up by the height dropped: with 26 pixels gone, position 100 becomes 74
        // and shows the same text.
        m_ptScroll.y = std::max(0, nPosition - nShift);
    }
    ClampScrollPosition();
}

std::vector<VisibleEntry> MonitorLog::VisibleEntries(int nTop, int nBottom) const {
    std::vector<VisibleEntry> visible;
    const int nBound = GetDrawingBound();
    int y = kTopMargin;
    for (const TextEntry& entry : m_entries) {
        if (y >= nBound || y >= nBottom) {
            break;
        }
        const int nEntryBottom = std::min(y + entry.height, nBound);
        if (nEntryBottom > nTop) {
            // The pointer leads into the log's own deque: appending keeps it valid, but removing
            // that entry leaves it dangling.
            visible.push_back({&entry, y, nEntryBottom});
        }
        y = nEntryBottom;
    }
    return visible;
}

void MonitorLog::SetClientSize(int cx, int cy) {
    m_sizePage = {cx, cy};
    UpdateScrollSizes();
}

void MonitorLog::UpdateScrollSizes() {
    m_sizeLine = {8 * m_nAverageCharWidth, m_nLineHeight};
    ClampScrollPosition();
}

void MonitorLog::ScrollByAmount(int dx, int dy) {
    SetScrollPosition({m_ptScroll.x + dx, m_ptScroll.y + dy});
}

bool MonitorLog::ScrollByCommand(unsigned nCommandId) {
    // Far jumps rely on the clamp in SetScrollPosition to stop them at the edge of the content.
    const int nFar = 32767;
    switch (nCommandId) {
    case ID_SCROLL_PAGE_UP:
        ScrollByAmount(0, -m_sizePage.cy);
        return true;
    case ID_SCROLL_PAGE_DOWN:
        ScrollByAmount(0, m_sizePage.cy);
        return true;
    case ID_SCROLL_LINE_UP:
        ScrollByAmount(0, -m_sizeLine.cy);
        return true;
    case ID_SCROLL_LINE_DOWN:
        ScrollByAmount(0, m_sizeLine.cy);
        return true;
    case ID_SCROLL_LEFT:
        ScrollByAmount(-8 * m_nAverageCharWidth, 0);
        return true;
    case ID_SCROLL_RIGHT:
        ScrollByAmount(8 * m_nAverageCharWidth, 0);
        return true;
    case ID_SCROLL_FAR_LEFT:
        ScrollByAmount(-nFar, 0);
        return true;
    case ID_SCROLL_FAR_RIGHT:
        ScrollByAmount(nFar, 0);
        return true;
    case ID_SCROLL_TOP:
    case ID_SCROLL_TOP_ALT:
        ScrollByAmount(0, -nFar);
        return true;
    case ID_SCROLL_BOTTOM:
    case ID_SCROLL_BOTTOM_ALT:
        ScrollByAmount(0, nFar);
        return true;
    default:
        return false;
    }
}

void MonitorLog::SetScrollPosition(LogPoint pt) {
    m_ptScroll = pt;
    ClampScrollPosition();
}

void MonitorLog::ClampScrollPosition() {
    const LogSize total = GetTotalSize();
    // When the page is larger than the content the difference is negative; the inner max keeps the
    // upper bound at 0, as std::clamp is undefined with its bounds reversed.
    m_ptScroll.x = std::clamp(m_ptScroll.x, 0, std::max(0, total.cx - m_sizePage.cx));
    m_ptScroll.y = std::clamp(m_ptScroll.y, 0, std::max(0, total.cy - m_sizePage.cy));
}
