#include "monitor_view_fixture.h"

#include "shell/view_commands.h"

#include <QImage>
#include <QSignalSpy>

namespace {

using TextViewTest = MonitorViewTest;

int PixelsOfColor(const QImage& image, QColor color) {
    int nPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            nPixels += image.pixelColor(x, y) == color;
        }
    }
    return nPixels;
}

TEST_F(TextViewTest, FollowsTheEndOnlyWhileTheUserLooksAtIt) {
    AddLines(60);
    Settle();
    ASSERT_GT(MaxScrollY(), 0);
    EXPECT_EQ(ScrollY(), MaxScrollY());

    AddLines(5, "more ");
    Settle();
    EXPECT_EQ(ScrollY(), MaxScrollY());
    const int nLineHeight = view.Log().GetLineHeight();
    EXPECT_EQ(view.Log().GetTotalSize().cy, 5 + 65 * nLineHeight);

    // The user drags the scroll bar up: the model follows the bar, and new entries leave the
    // view where it is.
    view.verticalScrollBar()->setValue(3 * nLineHeight);
    EXPECT_EQ(view.Log().GetScrollPosition().y, 3 * nLineHeight);
    AddLines(5, "later ");
    Settle();
    EXPECT_EQ(ScrollY(), 3 * nLineHeight);
    EXPECT_LT(ScrollY(), MaxScrollY());

    // Back at the end, the view follows again.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    AddLines(1, "last ");
    Settle();
    EXPECT_EQ(ScrollY(), MaxScrollY());
}

TEST_F(TextViewTest, ScrollKeysMoveTheViewThroughTheModel) {
    AddLines(80);
    view.AddText(std::string(300, 'w'), STYLE_NORMAL);
    Settle();
    const int nPage = view.viewport()->height();
    const int nLine = view.Log().GetLineHeight();
    const int nColumn = 8 * view.Log().GetAverageCharWidth();
    const int nBottom = MaxScrollY();
    const int nRight = view.horizontalScrollBar()->maximum();
    ASSERT_GT(nBottom, 2 * nPage);
    ASSERT_GT(nRight, 2 * nColumn);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int nX;
        int nY;
    };
    const Step steps[] = {
        {Qt::Key_Home, Qt::ControlModifier, 0, 0},
        {Qt::Key_PageDown, Qt::NoModifier, 0, nPage},
        {Qt::Key_Down, Qt::NoModifier, 0, nPage + nLine},
        {Qt::Key_Up, Qt::NoModifier, 0, nPage},
        {Qt::Key_PageUp, Qt::NoModifier, 0, 0},
        {Qt::Key_Up, Qt::NoModifier, 0, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 0, nBottom},
        {Qt::Key_Down, Qt::NoModifier, 0, nBottom},
        {Qt::Key_PageUp, Qt::ControlModifier, 0, 0},
        {Qt::Key_End, Qt::ControlModifier, 0, nBottom},
        {Qt::Key_Right, Qt::NoModifier, nColumn, nBottom},
        {Qt::Key_Right, Qt::NoModifier, 2 * nColumn, nBottom},
        {Qt::Key_Left, Qt::NoModifier, nColumn, nBottom},
        {Qt::Key_End, Qt::NoModifier, nRight, nBottom},
        {Qt::Key_Home, Qt::NoModifier, 0, nBottom},
        {Qt::Key_Left, Qt::NoModifier, 0, nBottom},
    };
    for (const Step& step : steps) {
        QTest::keyClick(&view, step.key, step.modifiers);
        const LogPoint pt = view.Log().GetScrollPosition();
        EXPECT_EQ(pt.x, step.nX) << QTest::toString(step.key);
        EXPECT_EQ(pt.y, step.nY) << QTest::toString(step.key);
        EXPECT_EQ(ScrollX(), pt.x) << QTest::toString(step.key);
        EXPECT_EQ(ScrollY(), pt.y) << QTest::toString(step.key);
    }
    // The same moves reach the view as commands of the window's accelerators.
    EXPECT_TRUE(view.OnCommand(ID_SCROLL_TOP));
    EXPECT_EQ(ScrollY(), 0);
}

TEST_F(TextViewTest, APaletteChangeRepaintsNormalTextInTheNewColour) {
    view.AddText("normal text, status", STYLE_NORMAL);
    view.AddText("blue text, session", STYLE_BLUE);
    Settle();
    const QColor oldColor = view.palette().color(QPalette::WindowText);
    const QColor green(0, 160, 0);
    const QColor blue(0, 0, 255);
    EXPECT_GT(PixelsOfColor(view.viewport()->grab().toImage(), oldColor), 0);

    const int nPaintsBefore = paints.nPaints;
    QPalette palette = view.palette();
    palette.setColor(QPalette::WindowText, green);
    view.setPalette(palette);
    Settle();
    EXPECT_GT(paints.nPaints, nPaintsBefore);

    // Glyph stems cover whole pixels: those show the text colour exactly.
    const QImage image = view.viewport()->grab().toImage();
    EXPECT_EQ(PixelsOfColor(image, oldColor), 0);
    EXPECT_GT(PixelsOfColor(image, green), 0);
    EXPECT_GT(PixelsOfColor(image, blue), 0);
}

// Where the ink of a band of lines falls, whatever its colour: what a reader who cannot tell red
// from blue still tells apart.
std::vector<bool> InkOfBand(const QImage& image, int top, int height) {
    const QColor background = image.pixelColor(image.width() - 1, image.height() - 1);
    std::vector<bool> ink;
    for (int y = top; y < top + height; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ink.push_back(image.pixelColor(x, y) != background);
        }
    }
    return ink;
}

TEST_F(TextViewTest, TheStylesDifferInMoreThanTheirColour) {
    // The same text in each style, the log's own texts unchanged.
    const std::string text = "- Goto idle state -";
    for (TextStyle style : {STYLE_NORMAL, STYLE_BLUE, STYLE_RED}) {
        view.AddText(text, style);
    }
    Settle();
    const QImage image = view.viewport()->grab().toImage();
    const int nLine = view.Log().GetLineHeight();
    const int nTop = MonitorLog::kTopMargin;
    const std::vector<bool> normal = InkOfBand(image, nTop, nLine);
    const std::vector<bool> blue = InkOfBand(image, nTop + nLine, nLine);
    const std::vector<bool> red = InkOfBand(image, nTop + 2 * nLine, nLine);
    ASSERT_NE(std::count(normal.begin(), normal.end(), true), 0);
    EXPECT_NE(normal, blue);
    EXPECT_NE(blue, red);
    EXPECT_NE(normal, red);
    EXPECT_EQ(view.Log().Entries().back().text, text);
}

TEST_F(TextViewTest, FileCommandsAreEnabledOnceTheLogHoldsAnEntry) {
    const unsigned anNeedEntries[] = {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_PRINT,
                                      ID_FILE_PRINT_PREVIEW};
    for (unsigned nId : anNeedEntries) {
        EXPECT_FALSE(view.IsCommandEnabled(nId)) << nId;
    }
    EXPECT_TRUE(view.IsCommandEnabled(ID_FILE_SAVE_ALT));
    EXPECT_TRUE(view.IsCommandEnabled(ID_FILE_PRINT_ALT));
    EXPECT_TRUE(view.IsCommandEnabled(ID_SCROLL_PAGE_DOWN));
    EXPECT_FALSE(view.IsCommandEnabled(32772));
    EXPECT_FALSE(view.OnCommand(32772));

    {
        // Disabled commands do nothing, and printing an empty log opens no dialog.
        NoModalExpected noDialog;
        EXPECT_TRUE(view.OnCommand(ID_FILE_SAVE));
        EXPECT_TRUE(view.OnCommand(ID_FILE_SAVE_AS));
        EXPECT_TRUE(view.OnCommand(ID_FILE_PRINT_PREVIEW));
        EXPECT_TRUE(view.OnCommand(ID_FILE_PRINT_ALT));
        QTest::qWait(20);
    }

    QSignalSpy changes(&view, &CTextView::CommandStatesChanged);
    view.AddText("Listening on port 5656", STYLE_NORMAL);
    EXPECT_EQ(changes.count(), 1);
    for (unsigned nId : anNeedEntries) {
        EXPECT_TRUE(view.IsCommandEnabled(nId)) << nId;
    }
    view.AddText("second", STYLE_NORMAL);
    EXPECT_EQ(changes.count(), 1);
}

} // namespace
