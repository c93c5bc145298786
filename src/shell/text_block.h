// One log entry's text as the screen and the paper show it: lines split at "\n", one line
// spacing apart, tabs expanded to the next stop (eight characters) from the block's left edge.
// The same layout measures and draws, so the measured width is what is drawn.
#pragma once

#include "platform/text_style.h"

#include <QFont>
#include <QString>

#include <cstddef>

class QPaintDevice;
class QPainter;
class QPointF;

class QFontMetricsF;

// The advance of one character of the fixed-pitch font, in which tab stops and columns are
// counted: that of "0", as CSS's "ch" unit takes it. The font's average character width is no
// such advance (it averages glyphs a log never shows), and tab stops counted in it fall between
// columns: "Ent. PIN\t:" and "Ent. Re-PIN\t:" would put their colons apart.
qreal CharacterAdvance(const QFontMetricsF& metrics);

struct TextBlockFormat {
    QFont font;
    qreal lineSpacing = 0;
    qreal tabStop = 0;
};

// The width of the block's widest line, in the device's units.
qreal TextBlockWidth(const TextBlockFormat& format, QPaintDevice* device, const QString& text);

// Draws the lines of the block that reach into the band [visibleTop, visibleBottom) of the
// painter's y axis, the first line's top at topLeft; the pen gives the colour.
void DrawTextBlock(QPainter& painter, const TextBlockFormat& format, const QPointF& topLeft,
                   const QString& text, qreal visibleTop, qreal visibleBottom);

// The font of a style, on screen as on paper: the weight and slant tell the styles apart for a
// reader who cannot tell the colours apart (errors heavy and slanted, session events bold).
QFont StyleFont(const QFont& plain, TextStyle style);

// The slot of a style in tables of four; a value out of range is shown as normal text.
inline size_t StyleSlot(TextStyle style) {
    return style >= STYLE_NORMAL && style <= STYLE_GREY ? static_cast<size_t>(style) : 0;
}
