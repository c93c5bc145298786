/*
 * Checks the log's bookkeeping without a window: how entries are stored, sized, dropped and
 * scrolled, all in pixels. AddText gives an entry an estimated height, and a later Paint replaces
 * it with what the measuring function returns, trims an overlong log and moves the scroll
 * position. So most tests add entries, paint, and only then read sizes or positions. The expected
 * numbers build on 5 pixels above the first entry and 13 per line.
 */
#include "log/monitor_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// What a fixed-pitch screen font gives: nLineHeight per line, nCharWidth per character.
MeasureText FixedFont(int nLineHeight, int nCharWidth, int* pnCalls = nullptr) {
    // Captured by value because the function outlives this call; the counter is shared through its
    // pointer and must live as long as the function is used.
    return [=](const std::string& text) {
        if (pnCalls != nullptr) {
            ++*pnCalls;
        }
        size_t nLongest = 0;
        size_t nLineStart = 0;
        // The loop runs one step past the end so that the last line, which has no break after it,
        // is measured too. For "ab\ncdefgh" it finds 2 at the break and 6 at the end.
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\n') {
                nLongest = std::max(nLongest, i - nLineStart);
                nLineStart = i + 1;
            }
        }
        return MeasuredText{LineCount(text) * nLineHeight,
                            MonitorLog::kTextLeft + static_cast<int>(nLongest) * nCharWidth};
    };
}

// Three lines give "line\nline\nline": one break fewer than lines. Zero still gives one line.
std::string Lines(int nLines) {
    std::string text = "line";
    for (int i = 1; i < nLines; ++i) {
        text += "\nline";
    }
    return text;
}

// A window 100 pixels high over the default 13-pixel font.
class MonitorLogTest : public ::testing::Test {
protected:
    void SetUp() override { log.SetClientSize(200, 100); }

    void AddLines(int nEntries, int nLinesEach = 1) {
        for (int i = 0; i < nEntries; ++i) {
            log.AddText(Lines(nLinesEach), STYLE_NORMAL);
        }
    }
    // 13 and 7 equal the log's default metrics, so measuring leaves the estimated heights
    // unchanged and positions can be worked out from line counts.
    PaintPass Paint() { return log.Paint(FixedFont(13, 7)); }
    // The entry at the top of the window.
    const TextEntry* TopEntry() const {
        const int y = log.GetScrollPosition().y;
        // At least one entry must reach into the page, since front() of an empty list is
        // undefined.
        return log.VisibleEntries(y, y + log.GetPageSize().cy).front().pEntry;
    }

    // Compares addresses because many entries have the same text. A pointer that is not in the log
    // gives the number of entries.
    size_t IndexOf(const TextEntry* pEntry) const {
        const auto& entries = log.Entries();
        return static_cast<size_t>(
            std::find_if(entries.begin(), entries.end(),
                         [&](const TextEntry& entry) { return &entry == pEntry; }) -
            entries.begin());
    }

    MonitorLog log;
};

TEST_F(MonitorLogTest, EntriesAreKeptInTheirVisibleFormWithTheirLayout) {
    // Whatever a caller let through, the view, the saved file and the printout get no byte that
    // a terminal or a viewer would carry out.
    log.AddText("Router\t\t: gw\033[2J\nInfo\t\t: x\r\x9b", STYLE_BLUE);
    // Tabs and line feeds stay as layout, while the escape byte, the carriage return and 0x9b, a
    // one-byte control sequence opener, are spelled out. The longer spelling adds no line, so the
    // height is still two lines.
    EXPECT_EQ(log.Entries().back().text, "Router\t\t: gw\\x1b[2J\nInfo\t\t: x\\x0d\\x9b");
    EXPECT_EQ(log.Entries().back().height, 2 * 13);
}

TEST_F(MonitorLogTest, The501stEntryDropsTheOldest) {
    for (int i = 1; i <= 500; ++i) {
        EXPECT_FALSE(log.AddText("entry " + std::to_string(i), STYLE_BLUE));
    }
    // AddText returns true when the new entry pushed out the oldest one.
    EXPECT_TRUE(log.AddText("entry 501", STYLE_RED));

    ASSERT_EQ(log.Entries().size(), 500u);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(log.Entries()[i].text, "entry " + std::to_string(i + 2));
    }
    EXPECT_EQ(log.Entries().back().style, STYLE_RED);
    // The dropped line's 13 pixels wait here for the next paint, which moves the view up by as
    // much.
    EXPECT_EQ(log.GetPendingShift(), 13);
    EXPECT_EQ(log.GetContentHeight(), 5 + 500 * 13);
}

TEST_F(MonitorLogTest, EstimatesTheSizeOfAnAppendedEntry) {
    struct Case {
        const char* text;
        int nHeight;
        int nWidest;
    };
    // The estimate starts each line after a break one column in, and a tab counts 8 columns.
    const Case cases[] = {
        {"a\tb", 13, 10 * 7},
        {"ab\ncd", 2 * 13, 3 * 7},
        {"abcdef\nx", 2 * 13, 6 * 7},
        {"\n\n", 3 * 13, 7},
        {"", 13, 1},
    };
    for (const Case& c : cases) {
        // A new log for each case, so the widest line and the content height come from this text
        // alone.
        MonitorLog fresh;
        fresh.AddText(c.text, STYLE_NORMAL);
        EXPECT_EQ(fresh.Entries().back().height, c.nHeight) << c.text;
        // -1 marks an entry not yet measured. The widest line is estimated all the same: "ab\ncd"
        // gives 1 + 2 = 3 columns, or 21 pixels.
        EXPECT_EQ(fresh.Entries().back().width, -1) << c.text;
        EXPECT_EQ(fresh.GetWidest(), c.nWidest) << c.text;
        EXPECT_EQ(fresh.GetContentHeight(), 5 + c.nHeight) << c.text;
    }
}

TEST_F(MonitorLogTest, EstimatesUseTheScreenMetricsOfTheView) {
    log.SetScreenTextMetrics(16, 9);
    log.AddText("ab\ncd", STYLE_NORMAL);
    EXPECT_EQ(log.Entries().back().height, 32);
    EXPECT_EQ(log.GetWidest(), 27);
    // A horizontal scroll step is 8 characters, 8 * 9 = 72 pixels; a vertical one is a line.
    EXPECT_EQ(log.GetLineSize(), (LogSize{72, 16}));
}

// The log is 39005 pixels high, above the limit, but dropping its only entry would leave nothing
// to show. The paint must therefore draw, and an explicit removal must change nothing.
TEST_F(MonitorLogTest, ASingleEntryIsNeverDropped) {
    log.AddText(Lines(3000), STYLE_NORMAL);
    ASSERT_GT(log.GetContentHeight(), MonitorLog::kContentLimit);

    EXPECT_TRUE(Paint().bDraw);
    log.RemoveFirstEntry();

    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.GetContentHeight(), 5 + 3000 * 13);
    EXPECT_EQ(log.GetPendingShift(), 0);
}

TEST_F(MonitorLogTest, APaintTrimsTheLogTo31000PixelsAndDrawsOnTheNextPass) {
    AddLines(130, 20); // 5 + 130 * 260 = 33805 pixels
    const PaintPass trimmed = Paint();

    // A trimming pass changes the layout and draws nothing, so the caller has to paint again. The
    // shift is already used up by this pass.
    EXPECT_FALSE(trimmed.bDraw);
    // Ten entries leave 31205 pixels, eleven 30945.
    EXPECT_EQ(log.Entries().size(), 119u);
    EXPECT_EQ(log.GetContentHeight(), 30945);
    EXPECT_EQ(log.GetPendingShift(), 0);
    EXPECT_TRUE(Paint().bDraw);
}

TEST_F(MonitorLogTest, ATrimErasesOnlyWhenTheViewWouldMoveAboveTheTop) {
    AddLines(100, 20);
    ASSERT_TRUE(Paint().bDraw); // at the end: scrolled to 26005 - 100
    AddLines(20, 20);
    // 120 entries make 31205 pixels, so one of 260 is dropped. The view moves from 25905 to 25645,
    // still a valid position.
    EXPECT_FALSE(Paint().bErase) << "the lines on screen shift up, still below the top";

    MonitorLog top;
    top.SetClientSize(200, 100);
    for (int i = 0; i < 130; ++i) {
        top.AddText(Lines(20), STYLE_NORMAL);
    }
    // This view has never been painted and stands at 0. Dropping eleven entries would move it 2860
    // pixels above the top, so the old picture cannot simply be shifted.
    const PaintPass trimmed = top.Paint(FixedFont(13, 7));
    EXPECT_FALSE(trimmed.bDraw);
    EXPECT_TRUE(trimmed.bErase) << "what was at the top of the window has gone";
}

TEST_F(MonitorLogTest, MeasuresEachEntryOnceAndKeepsTheMeasuredSizes) {
    int nCalls = 0;
    log.AddText("ab\ncdefgh", STYLE_NORMAL);
    log.AddText("x", STYLE_NORMAL);
    // The screen font is taller and wider than the estimate assumed.
    log.Paint(FixedFont(15, 8, &nCalls));
    log.Paint(FixedFont(15, 8, &nCalls));
    EXPECT_EQ(nCalls, 2);

    EXPECT_EQ(log.Entries()[0].height, 30);
    // The 2 on the left is part of the measured width; the log adds the 2 on the right.
    EXPECT_EQ(log.Entries()[0].width, 2 + 6 * 8 + 2);
    EXPECT_EQ(log.GetWidest(), 2 + 6 * 8 + 2);
    EXPECT_EQ(log.GetContentHeight(), 5 + 30 + 15);
    EXPECT_EQ(log.GetTotalSize(), (LogSize{52, 50}));

    log.AddText("y", STYLE_NORMAL);
    log.Paint(FixedFont(15, 8, &nCalls));
    // Only the new entry is measured: two calls before, one now.
    EXPECT_EQ(nCalls, 3);
}

TEST_F(MonitorLogTest, AnEmptyMeasureFallsBackToLinesTimesTheLineHeight) {
    log.AddText("a\nb\nc", STYLE_NORMAL);
    log.Paint([](const std::string&) { return MeasuredText{0, 0}; });
    // A measured height of 0 would make the entry vanish, so the default line height counts
    // instead. The width has no such fallback: just the right margin of 2 remains.
    EXPECT_EQ(log.Entries()[0].height, 3 * 13);
    EXPECT_EQ(log.Entries()[0].width, 2);
}

TEST_F(MonitorLogTest, VisibleEntriesAreThoseWithAPartInTheBand) {
    AddLines(10);
    Paint();
    // Entries start at 5, 18, 31, 44, 57, ...
    const std::vector<VisibleEntry> visible = log.VisibleEntries(30, 60);
    // The entry from 18 to 31 reaches one pixel into the band and the one from 57 to 70 begins
    // inside it, so both count along with the two between.
    ASSERT_EQ(visible.size(), 4u);
    EXPECT_EQ(visible.front().pEntry, &log.Entries()[1]);
    EXPECT_EQ(visible.front().top, 18);
    EXPECT_EQ(visible.front().bottom, 31);
    EXPECT_EQ(visible.back().top, 57);
    EXPECT_TRUE(log.VisibleEntries(200, 300).empty());
}

TEST_F(MonitorLogTest, NothingIsDrawnBelowTheSixteenBitBound) {
    log.AddText("huge", STYLE_NORMAL);
    log.AddText("below", STYLE_NORMAL);
    // This paint begins with the estimated 5 + 2 * 13 = 31 pixels, so nothing is trimmed although
    // the measured height passes the limit.
    log.Paint([](const std::string& text) {
        return MeasuredText{text == "huge" ? 40000 : 13, 30};
    });
    const int nBound = (16383 - 13) * 2;
    ASSERT_EQ(log.GetDrawingBound(), nBound);

    const std::vector<VisibleEntry> visible = log.VisibleEntries(0, 50000);
    ASSERT_EQ(visible.size(), 1u);
    // The first entry really ends at 40005 and is cut at the bound, 32740. The second begins below
    // it and is left out, yet the content height still counts both in full.
    EXPECT_EQ(visible[0].bottom, nBound);
    EXPECT_EQ(log.GetPreviousEnd(), nBound);
    EXPECT_EQ(log.GetContentHeight(), 5 + 40000 + 13);
}

TEST_F(MonitorLogTest, NewEntriesScrollIntoViewWhileTheUserLooksAtTheEnd) {
    AddLines(20);
    Paint();
    // 20 lines end at 5 + 260 = 265, and the first paint already scrolls to that end.
    EXPECT_EQ(log.GetScrollPosition().y, 265 - 100);

    AddLines(1);
    Paint();
    EXPECT_EQ(log.GetScrollPosition().y, 278 - 100);
    EXPECT_EQ(log.GetPreviousEnd(), 278);
}

TEST_F(MonitorLogTest, AfterScrollingUpNewEntriesLeaveTheViewWhereItIs) {
    AddLines(20);
    Paint();
    // Moves the view from 165 to 65, away from the end, which stops it following new entries.
    log.ScrollByAmount(0, -100);
    const LogPoint before = log.GetScrollPosition();

    AddLines(3);
    Paint();
    EXPECT_EQ(log.GetScrollPosition(), before);
}

// The view stands at 6405 - 1000 = 5405, inside entry 415. Dropping the first line must move it to
// 5392 and that same entry to index 414; the index tells the entries apart, as their texts are
// alike.
TEST_F(MonitorLogTest, EntriesDroppedFromTheFrontKeepTheSameLinesOnScreen) {
    AddLines(500);
    Paint();
    log.ScrollByAmount(0, -1000);
    const int nBefore = log.GetScrollPosition().y;
    const size_t nTopIndex = IndexOf(TopEntry());
    const std::string strTopText = TopEntry()->text;

    log.AddText("newest", STYLE_NORMAL); // drops one line of 13 pixels
    Paint();

    EXPECT_EQ(log.GetScrollPosition().y, nBefore - 13);
    EXPECT_EQ(IndexOf(TopEntry()), nTopIndex - 1);
    EXPECT_EQ(TopEntry()->text, strTopText);
}

TEST_F(MonitorLogTest, ScrollCommandsMoveWithinTheScrollableRange) {
    log.AddText(std::string(60, 'x'), STYLE_NORMAL); // 424 pixels wide once measured
    AddLines(49);                                    // 5 + 50 * 13 = 655 pixels high
    Paint();
    const int nBottom = 655 - 100;
    const int nRight = 2 + 60 * 7 + 2 - 200;

    struct Case {
        LogPoint start;
        unsigned nCommand;
        LogPoint expected;
    };
    const Case cases[] = {
        {{0, 300}, ID_SCROLL_PAGE_UP, {0, 200}},
        {{0, 50}, ID_SCROLL_PAGE_UP, {0, 0}},
        {{0, 500}, ID_SCROLL_PAGE_DOWN, {0, nBottom}},
        {{0, 100}, ID_SCROLL_LINE_UP, {0, 87}},
        {{0, 100}, ID_SCROLL_LINE_DOWN, {0, 113}},
        {{30, 0}, ID_SCROLL_LEFT, {0, 0}},
        {{30, 0}, ID_SCROLL_RIGHT, {86, 0}},
        {{200, 0}, ID_SCROLL_RIGHT, {nRight, 0}},
        {{100, 7}, ID_SCROLL_FAR_LEFT, {0, 7}},
        {{0, 7}, ID_SCROLL_FAR_RIGHT, {nRight, 7}},
        {{5, 300}, ID_SCROLL_TOP, {5, 0}},
        {{5, 300}, ID_SCROLL_TOP_ALT, {5, 0}},
        {{5, 0}, ID_SCROLL_BOTTOM, {5, nBottom}},
        {{5, 0}, ID_SCROLL_BOTTOM_ALT, {5, nBottom}},
    };
    for (const Case& c : cases) {
        log.SetScrollPosition(c.start);
        EXPECT_TRUE(log.ScrollByCommand(c.nCommand));
        EXPECT_EQ(log.GetScrollPosition(), c.expected) << c.nCommand;
    }
    // A number that is no scroll command is reported as not handled.
    EXPECT_FALSE(log.ScrollByCommand(57603));
}

// The content is 44 pixels high and 32 wide in a window of 200 by 100, so the range is zero both
// ways.
TEST_F(MonitorLogTest, AWindowLargerThanTheContentDoesNotScroll) {
    AddLines(3);
    Paint();
    log.ScrollByAmount(500, 500);
    EXPECT_EQ(log.GetScrollPosition(), (LogPoint{0, 0}));
}

TEST_F(MonitorLogTest, AGrowingWindowPullsThePositionBackIntoRange) {
    AddLines(50);
    Paint();
    ASSERT_EQ(log.GetScrollPosition().y, 555);
    // The last valid position falls from 655 - 100 to 655 - 300, and resizing alone corrects it,
    // without another paint.
    log.SetClientSize(200, 300);
    EXPECT_EQ(log.GetScrollPosition().y, 355);
}

} // namespace
