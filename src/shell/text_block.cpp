#include "shell/text_block.h"

#include "log/print_pagination.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Hands each piece of the line between tabs to place(x, piece), x counted from the line's
// start, and returns the line's width. A tab moves to the next stop even from one exactly on a
// stop, as the old text drawing did. The tabs are expanded here rather than by the toolkit,
// whose stops scale with the printer's resolution.
template <typename Place>
qreal LayOutLine(const QFontMetricsF& metrics, qreal tabStop, const QString& line, Place place) {
    const qreal stop = std::max<qreal>(tabStop, 1);
    // Eight characters measured one by one end on the stop that eight times one character
    // makes, give or take the rounding of the sums.
    const qreal onStop = 1e-6;
    qreal x = 0;
    const QStringList pieces = line.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            x = (std::floor(x / stop + onStop) + 1) * stop;
        }
        if (!pieces[i].isEmpty()) {
            place(x, pieces[i]);
            x += metrics.horizontalAdvance(pieces[i]);
        }
    }
    return x;
}

} // namespace

qreal CharacterAdvance(const QFontMetricsF& metrics) {
    return metrics.horizontalAdvance(QLatin1Char('0'));
}

qreal TextBlockWidth(const TextBlockFormat& format, QPaintDevice* device, const QString& text) {
    const QFontMetricsF metrics(format.font, device);
    qreal width = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        width = std::max(width,
                         LayOutLine(metrics, format.tabStop, line, [](qreal, const QString&) {}));
    }
    return width;
}

void DrawTextBlock(QPainter& painter, const TextBlockFormat& format, const QPointF& topLeft,
                   const QString& text, qreal visibleTop, qreal visibleBottom) {
    painter.setFont(format.font);
    const QFontMetricsF metrics(format.font, painter.device());
    qreal y = topLeft.y();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (y >= visibleBottom) {
            break;
        }
        if (y + format.lineSpacing > visibleTop) {
            const qreal baseline = y + metrics.ascent();
            LayOutLine(metrics, format.tabStop, line, [&](qreal x, const QString& piece) {
                painter.drawText(QPointF(topLeft.x() + x, baseline), piece);
            });
        }
        y += format.lineSpacing;
    }
}

QFont StyleFont(const QFont& plain, TextStyle style) {
    const PrintFontVariant variant = PrintFontVariantOf(style);
    QFont font = plain;
    font.setWeight(static_cast<QFont::Weight>(variant.nWeight));
    font.setItalic(variant.bItalic);
    font.setUnderline(variant.bUnderline);
    return font;
}
