/*
 * Drives the log view through added text, key presses, the scroll bar, palette changes and
 * commands, and compares the log model, the scroll bars, the accessibility interfaces and the
 * pixels grabbed from the viewport. Tests that read scroll positions or pixels call Settle after
 * adding text and before reading. The pixel helpers look at one band of lines at a time, its top
 * being kTopMargin plus the line's index times the line height, so the order in which a test adds
 * its texts decides which band holds which text.
 */
#include "monitor_view_fixture.h"

#include "shell/view_commands.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QSignalSpy>
#include <QStyle>

#include <cmath>

namespace {

using TextViewTest = MonitorViewTest;

// Counts exact matches only: pixels at a glyph's edge that blend text and background do not count.
// QColor's equality compares the colour model too, so the colour passed in must be an RGB one, as
// pixelColor returns.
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
    // Without a scrollable range, the position and its maximum would both be 0 and the next check
    // would hold for a view that never moves.
    ASSERT_GT(MaxScrollY(), 0);
    EXPECT_EQ(ScrollY(), MaxScrollY());

    AddLines(5, "more ");
    Settle();
    EXPECT_EQ(ScrollY(), MaxScrollY());
    const int nLineHeight = view.Log().GetLineHeight();
    // 60 and 5 entries of one line each make 65 lines; the 5 pixels on top do not grow with the
    // number of entries.
    EXPECT_EQ(view.Log().GetTotalSize().cy, 5 + 65 * nLineHeight);

    // The user drags the scroll bar up: the model follows the bar, and new entries leave the
    // view where it is.
    view.verticalScrollBar()->setValue(3 * nLineHeight);
    // Read without a Settle in between: the bar's signal has to update the model at once.
    EXPECT_EQ(view.Log().GetScrollPosition().y, 3 * nLineHeight);
    AddLines(5, "later ");
    Settle();
    EXPECT_EQ(ScrollY(), 3 * nLineHeight);
    // Shows that three lines down is not the end, so the check above cannot pass by following.
    EXPECT_LT(ScrollY(), MaxScrollY());

    // Back at the end, the view follows again.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    // One entry is enough: it lengthens the range by a line, so a view that stayed put would now
    // fall short of the maximum.
    AddLines(1, "last ");
    Settle();
    EXPECT_EQ(ScrollY(), MaxScrollY());
}

// Each key starts from where the one before it left the view, so the rows of the table depend on
// their order, and a row put in between changes what the later ones must expect.
TEST_F(TextViewTest, ScrollKeysMoveTheViewThroughTheModel) {
    AddLines(80);
    // The one long entry that gives the view a horizontal range; the 80 lines give it the vertical
    // one.
    view.AddText(std::string(300, 'w'), STYLE_NORMAL);
    Settle();
    // A page is the full height of the viewport, with no line of overlap.
    const int nPage = view.viewport()->height();
    const int nLine = view.Log().GetLineHeight();
    const int nColumn = 8 * view.Log().GetAverageCharWidth();
    const int nBottom = MaxScrollY();
    const int nRight = view.horizontalScrollBar()->maximum();
    // Room for the largest moves in the table, a page and a line down and two columns right,
    // without being cut off at the end of the range. Otherwise the expected sums would be wrong.
    ASSERT_GT(nBottom, 2 * nPage);
    ASSERT_GT(nRight, 2 * nColumn);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int nX;
        int nY;
    };
    // The repeated keys test the limits: Up at 0, Down at the bottom and Left at column 0 change
    // nothing. Home and End without Ctrl move sideways only, so they keep nBottom.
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
        // The bars are compared with the model as well as the model with the table, so a move that
        // reaches only one of the two fails.
        EXPECT_EQ(ScrollX(), pt.x) << QTest::toString(step.key);
        EXPECT_EQ(ScrollY(), pt.y) << QTest::toString(step.key);
    }
    // The same moves reach the view as commands of the window's accelerators.
    EXPECT_TRUE(view.OnCommand(ID_SCROLL_TOP));
    // The last key left the view at nBottom, so 0 proves that the command moved it.
    EXPECT_EQ(ScrollY(), 0);
}

TEST_F(TextViewTest, APaletteChangeRepaintsNormalTextInTheNewColour) {
    view.AddText("normal text, status", STYLE_NORMAL);
    view.AddText("blue text, session", STYLE_BLUE);
    Settle();
    const QColor oldColor = view.palette().color(QPalette::WindowText);
    const QColor green(0, 160, 0);
    const QColor blue(0, 0, 255);
    // The baseline: if the old colour could not be found here, finding none of it after the change
    // would prove nothing.
    EXPECT_GT(PixelsOfColor(view.viewport()->grab().toImage(), oldColor), 0);

    const int nPaintsBefore = paints.nPaints;
    QPalette palette = view.palette();
    palette.setColor(QPalette::WindowText, green);
    view.setPalette(palette);
    Settle();
    // Counted apart from the pixels, because grab() renders the viewport itself and would show the
    // new colour even if the view had not repainted on its own.
    EXPECT_GT(paints.nPaints, nPaintsBefore);

    // Glyph stems cover whole pixels: those show the text colour exactly.
    const QImage image = view.viewport()->grab().toImage();
    // Both entries are in the image, so none of the text may still use the old colour. Blue must
    // survive, since that style does not take its colour from WindowText.
    EXPECT_EQ(PixelsOfColor(image, oldColor), 0);
    EXPECT_GT(PixelsOfColor(image, green), 0);
    EXPECT_GT(PixelsOfColor(image, blue), 0);
}

// WCAG 2's contrast ratio of two sRGB colours, from 1 (the same) to 21 (black on white).
double WcagContrast(const QColor& a, const QColor& b) {
    // Relative luminance: each channel is made linear first, then weighted. The weights add up to
    // 1, so white gives 1 and black 0.
    auto luminance = [](const QColor& c) {
        double sum = 0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        const int channels[3] = {c.red(), c.green(), c.blue()};
        for (int i = 0; i < 3; ++i) {
            const double v = channels[i] / 255.0;
            // Near black the sRGB curve is a straight line: channel 10 gives 0.039 and is divided,
            // channel 11 gives 0.043 and takes the power.
            sum += weights[i] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    // The 0.05 keeps the divisor above zero and sets the upper limit: white on black is 1.05 /
    // 0.05 = 21.
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    // The lighter colour goes on top, so the order of the arguments does not matter.
    return la > lb ? la / lb : lb / la;
}

// The colour of the band's pixel that stands out most from the background: the text colour
// where a glyph stem covers whole pixels.
QColor StrongestInk(const QImage& image, int top, int height, const QColor& background) {
    // Starts at contrast 1, so a band without ink returns the background itself.
    QColor strongest = background;
    for (int y = top; y < top + height; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (WcagContrast(pixel, background) > WcagContrast(strongest, background)) {
                strongest = pixel;
            }
        }
    }
    return strongest;
}

// A style's number also serves as its line number below, so the entries must be added in the order
// of the styles' values, starting at 0, and each must take one line.
TEST_F(TextViewTest, EveryStyleReadsOnALightAndOnADarkPalette) {
    for (TextStyle style : {STYLE_NORMAL, STYLE_BLUE, STYLE_RED, STYLE_GREY}) {
        view.AddText("KOV Login session " + std::to_string(style), style);
    }
    const QPalette light = QApplication::style()->standardPalette();
    QPalette dark = light; // as dark desktop themes have it: Breeze Dark's view colours
    dark.setColor(QPalette::Window, QColor(0x2a, 0x2e, 0x32));
    dark.setColor(QPalette::Base, QColor(0x1b, 0x1e, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc));
    dark.setColor(QPalette::Text, QColor(0xfc, 0xfc, 0xfc));
    const int nLine = view.Log().GetLineHeight();
    for (const bool bLight : {true, false}) {
        const QPalette& palette = bLight ? light : dark;
        SCOPED_TRACE(bLight ? "light" : "dark");
        view.setPalette(palette);
        Settle();
        // Taken from the palette by the viewport's own role, so the contrast is measured against
        // what is really behind the text.
        const QColor background = palette.color(view.viewport()->backgroundRole());
        const QImage image = view.viewport()->grab().toImage();
        for (TextStyle style : {STYLE_NORMAL, STYLE_BLUE, STYLE_RED, STYLE_GREY}) {
            const QColor colour = view.StyleColour(style);
            const QColor ink =
                StrongestInk(image, MonitorLog::kTopMargin + style * nLine, nLine, background);
            EXPECT_EQ(ink, colour) << "style " << style; // painted as chosen
            // The light palette's fixed colours are checked by value further down. Pure red would
            // miss the 4.5 limit even on white: 1.05 / 0.2626 is about 4.0.
            if (bLight || style == STYLE_NORMAL) {
                continue;
            }
            EXPECT_GE(WcagContrast(colour, background), 4.5)
                << "style " << style << ": " << colour.name().toStdString() << " on "
                << background.name().toStdString();
        }
        // On light backgrounds the log's own colours; on dark ones still blue and red.
        const QColor blue = view.StyleColour(STYLE_BLUE);
        const QColor red = view.StyleColour(STYLE_RED);
        if (bLight) {
            EXPECT_EQ(blue, QColor(0, 0, 255));
            EXPECT_EQ(red, QColor(255, 0, 0));
            EXPECT_EQ(view.StyleColour(STYLE_GREY), QColor(86, 86, 86));
        } else {
            // Only the hue is fixed here, 240 degrees for blue and 0 for red, so the view may
            // lighten both until they reach the contrast asked for above.
            EXPECT_EQ(blue.hue(), 240);
            EXPECT_EQ(red.hue(), 0);
        }
        EXPECT_GE(WcagContrast(view.StyleColour(STYLE_NORMAL), background), 4.5);
    }
}

TEST_F(TextViewTest, ScreenReadersReadTheLogByEntryAndByLine) {
    view.AddText("\nListening for Login requests on port 5656\n", STYLE_NORMAL);
    view.AddText("Error: Time out", STYLE_RED);
    Settle();
    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->role(), QAccessible::List);
    EXPECT_EQ(log->text(QAccessible::Name), "Monitor");
    // One child for each entry, not for each line: the first text has line breaks at both ends and
    // still counts once.
    ASSERT_EQ(log->childCount(), 2);
    QAccessibleInterface* item = log->child(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), "Error: Time out");
    EXPECT_EQ(item->parent(), log);
    EXPECT_EQ(log->indexOfChild(item), 1);
    // Where the entry is on the screen, for a reader that follows it with a magnifier.
    const QRect onScreen = item->rect();
    EXPECT_FALSE(onScreen.isEmpty());
    // The way back from the screen: the middle of the entry's rectangle must lead to the very same
    // interface object, not just to an equal one.
    EXPECT_EQ(log->childAt(onScreen.center().x(), onScreen.center().y()), item);

    QAccessibleTextInterface* text = log->textInterface();
    ASSERT_NE(text, nullptr);
    // Each entry is followed by one line break of its own. The first text already ends in one,
    // hence the empty line before the error; its leading break is kept too.
    const QString whole = "\nListening for Login requests on port 5656\n\nError: Time out\n";
    EXPECT_EQ(text->text(0, text->characterCount()), whole);
    int nStart = 0;
    int nEnd = 0;
    // The line comes back with its closing line break, and without the lines before it.
    EXPECT_EQ(text->textAtOffset(whole.indexOf("Error"), QAccessible::LineBoundary, &nStart, &nEnd),
              "Error: Time out\n");

    view.AddText("Goto idle state", STYLE_BLUE);
    // No Settle here: a new entry must be visible to the reader as soon as AddText returns.
    EXPECT_EQ(log->childCount(), 3);
    EXPECT_EQ(log->child(2)->text(QAccessible::Name), "Goto idle state");
}

// The rightmost column with ink in a band of lines.
int RightmostInk(const QImage& image, int top, int height) {
    // The bottom right pixel stands for the background, so the text must not reach that corner. A
    // band without ink gives -1.
    const QColor background = image.pixelColor(image.width() - 1, image.height() - 1);
    int nRight = -1;
    for (int y = top; y < top + height; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background) {
                nRight = std::max(nRight, x);
            }
        }
    }
    return nRight;
}

// With stops every eight characters, a label of eight already stands on the first stop and its tab
// goes on to column 16, the same stop that a label of eleven reaches.
TEST_F(TextViewTest, TabsAlignTheColonsOfLabelsOfDifferentLengths) {
    // As the new PIN dialog logs them: eight characters and eleven, each then a tab.
    view.AddText("Ent. PIN\t:\nEnt. Re-PIN\t:", STYLE_NORMAL);
    view.AddText("12345678\t:", STYLE_BLUE);
    Settle();
    const QImage image = view.viewport()->grab().toImage();
    const int nLine = view.Log().GetLineHeight();
    const int nTop = MonitorLog::kTopMargin;
    const int nFirst = RightmostInk(image, nTop, nLine);
    // Two bands without ink would be equal as well, both -1; the lower bound at the end rules that
    // out. The third band is the blue entry, as the first text fills two lines.
    EXPECT_EQ(RightmostInk(image, nTop + nLine, nLine), nFirst);
    EXPECT_EQ(RightmostInk(image, nTop + 2 * nLine, nLine), nFirst);
    // The colon stands after the second stop, sixteen characters in.
    const qreal advance =
        QFontMetricsF(QFontDatabase::systemFont(QFontDatabase::FixedFont), view.viewport())
            .horizontalAdvance(QLatin1Char('0'));
    // The colon fills the cell from column 16 to column 17, so its rightmost ink must lie between
    // the two.
    EXPECT_GT(nFirst, MonitorLog::kTextLeft + 16 * advance);
    EXPECT_LT(nFirst, MonitorLog::kTextLeft + 17 * advance);
}

// Where the ink of a band of lines falls, whatever its colour: what a reader who cannot tell red
// from blue still tells apart.
std::vector<bool> InkOfBand(const QImage& image, int top, int height) {
    // Takes the background from the bottom right corner, as RightmostInk does. The flags are
    // stored row by row, so two bands of the same height compare pixel by pixel.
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
    // Makes sure that there is ink to compare at all.
    ASSERT_NE(std::count(normal.begin(), normal.end(), true), 0);
    EXPECT_NE(normal, blue);
    EXPECT_NE(blue, red);
    EXPECT_NE(normal, red);
    // The difference has to come from the painting: the stored text carries no added marks.
    EXPECT_EQ(view.Log().Entries().back().text, text);
}

TEST_F(TextViewTest, FileCommandsAreEnabledOnceTheLogHoldsAnEntry) {
    // These four depend on the log's content; the two _ALT commands checked below are enabled on
    // an empty log too.
    const unsigned anNeedEntries[] = {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_PRINT,
                                      ID_FILE_PRINT_PREVIEW};
    for (unsigned nId : anNeedEntries) {
        EXPECT_FALSE(view.IsCommandEnabled(nId)) << nId;
    }
    EXPECT_TRUE(view.IsCommandEnabled(ID_FILE_SAVE_ALT));
    EXPECT_TRUE(view.IsCommandEnabled(ID_FILE_PRINT_ALT));
    EXPECT_TRUE(view.IsCommandEnabled(ID_SCROLL_PAGE_DOWN));
    // A number the view does not know is neither enabled nor taken, unlike a disabled command, for
    // which OnCommand still returns true.
    EXPECT_FALSE(view.IsCommandEnabled(32772));
    EXPECT_FALSE(view.OnCommand(32772));

    {
        // Disabled commands do nothing, and printing an empty log opens no dialog.
        NoModalExpected noDialog;
        EXPECT_TRUE(view.OnCommand(ID_FILE_SAVE));
        EXPECT_TRUE(view.OnCommand(ID_FILE_SAVE_AS));
        EXPECT_TRUE(view.OnCommand(ID_FILE_PRINT_PREVIEW));
        EXPECT_TRUE(view.OnCommand(ID_FILE_PRINT_ALT));
        // Runs the event loop while noDialog is still in scope, so a dialog opened by a queued
        // event would come up within it.
        QTest::qWait(20);
    }

    QSignalSpy changes(&view, &CTextView::CommandStatesChanged);
    view.AddText("Listening on port 5656", STYLE_NORMAL);
    EXPECT_EQ(changes.count(), 1);
    for (unsigned nId : anNeedEntries) {
        EXPECT_TRUE(view.IsCommandEnabled(nId)) << nId;
    }
    view.AddText("second", STYLE_NORMAL);
    // The signal marks a change of state, not a new entry: the second entry enables nothing more,
    // so the count stays at 1.
    EXPECT_EQ(changes.count(), 1);
}

} // namespace
