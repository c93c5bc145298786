// The monitor log without its window: the entries, their sizes and the scrolling that follows
// the end of the log. The view measures text, paints what this model says and mirrors the
// scroll position; everything else is decided here, so it can be tested without a display.
#pragma once

#include "log/text_entry.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct LogSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const LogSize&) const = default;
};

struct LogPoint {
    int x = 0;
    int y = 0;
    bool operator==(const LogPoint&) const = default;
};

// What formatting a text into a rectangle gives: the height of the block and the right edge of
// its widest line (tabs expanded, no prefix characters).
struct MeasuredText {
    int height = 0;
    int right = 0;
};
using MeasureText = std::function<MeasuredText(const std::string& text)>;

// What the view does after a paint pass.
struct PaintPass {
    // False when the pass trimmed the log: the positions moved under the view, so it paints
    // nothing now and repaints at once.
    bool bDraw = true;
    // Only when bDraw is false: whether that repaint erases the background first.
    bool bErase = false;
};

// One entry to draw, in content coordinates: from top (inclusive) to bottom (exclusive).
struct VisibleEntry {
    const TextEntry* pEntry = nullptr;
    int top = 0;
    int bottom = 0;
};

// The monitor window's scroll commands (menu, keys and tool bar share these ids).
enum ScrollCommand : unsigned {
    ID_SCROLL_PAGE_UP = 32774,
    ID_SCROLL_PAGE_DOWN = 32775,
    ID_SCROLL_LINE_UP = 32776,
    ID_SCROLL_LINE_DOWN = 32777,
    ID_SCROLL_LEFT = 32778,
    ID_SCROLL_RIGHT = 32779,
    ID_SCROLL_FAR_LEFT = 32780,
    ID_SCROLL_FAR_RIGHT = 32781,
    ID_SCROLL_BOTTOM_ALT = 32782,
    ID_SCROLL_TOP_ALT = 32783,
    ID_SCROLL_TOP = 32784,
    ID_SCROLL_BOTTOM = 32785,
};

class MonitorLog {
public:
    static constexpr int kEntryLimit = 500;
    static constexpr int kContentLimit = 31000;
    // Space above the first entry and left of every text.
    static constexpr int kTopMargin = 5;
    static constexpr int kTextLeft = 2;

    // Appends one entry, stored in its visible form (control characters written out, line
    // breaks and tabs kept). Returns true when the oldest entry left to make room: the view then
    // erases as it repaints.
    bool AddText(const std::string& text, TextStyle style);
    // Drops the oldest entry; the last one always stays.
    void RemoveFirstEntry();

    const std::deque<TextEntry>& Entries() const { return m_entries; }
    std::vector<TextEntry> CopyEntriesForPrinting() const;

    // The screen font's line height and average character width, in pixels.
    void SetScreenTextMetrics(int nLineHeight, int nAverageCharWidth);
    int GetLineHeight() const { return m_nLineHeight; }
    int GetAverageCharWidth() const { return m_nAverageCharWidth; }

    // The model's side of a paint: trims the log to kContentLimit, measures the entries not
    // measured yet, lays them out and scrolls to follow the end of the log.
    PaintPass Paint(const MeasureText& measure);
    // The entries with a part in the band [nTop, nBottom) of the content, oldest first.
    std::vector<VisibleEntry> VisibleEntries(int nTop, int nBottom) const;
    // Below this y nothing is drawn, so that every coordinate fits 16 bits.
    int GetDrawingBound() const { return (16383 - m_nLineHeight) * 2; }

    // The view's client area: one page for the scroll bars.
    void SetClientSize(int cx, int cy);
    void UpdateScrollSizes();
    // Moves by (dx, dy) pixels within the scrollable range.
    void ScrollByAmount(int dx, int dy);
    // Scrolls as the command of this id does; false for any other command.
    bool ScrollByCommand(unsigned nCommandId);
    // Where the user put the scroll bars; kept within the scrollable range.
    void SetScrollPosition(LogPoint pt);
    LogPoint GetScrollPosition() const { return m_ptScroll; }

    LogSize GetTotalSize() const { return {m_nWidest, m_nContentHeight}; }
    LogSize GetPageSize() const { return m_sizePage; }
    LogSize GetLineSize() const { return m_sizeLine; }
    int GetWidest() const { return m_nWidest; }
    int GetContentHeight() const { return m_nContentHeight; }
    int GetPendingShift() const { return m_nPendingShift; }
    int GetPreviousEnd() const { return m_nPreviousEnd; }

private:
    void Measure(TextEntry& entry, const MeasureText& measure);
    // Lays the entries out from the top and returns the y below the last one.
    int LayOut(const MeasureText& measure);
    void FollowTheEnd(int nEnd);
    void ClampScrollPosition();

    std::deque<TextEntry> m_entries;
    int m_nContentHeight = kTopMargin;
    int m_nWidest = 1;
    int m_nPendingShift = 0;
    int m_nPreviousEnd = 0;
    int m_nLineHeight = 13;
    int m_nAverageCharWidth = 7;
    LogSize m_sizePage;
    LogSize m_sizeLine;
    LogPoint m_ptScroll;
};
