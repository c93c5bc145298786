#include "shell/text_block.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace {

void LayOutOneLine(QTextLayout& layout, qreal tabStop) {
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tabStop);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

} // namespace

qreal TextBlockWidth(const TextBlockFormat& format, QPaintDevice* device, const QString& text) {
    qreal width = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(line, format.font, device);
        LayOutOneLine(layout, format.tabStop);
        width = std::max(width, layout.lineAt(0).naturalTextWidth());
    }
    return width;
}

void DrawTextBlock(QPainter& painter, const TextBlockFormat& format, const QPointF& topLeft,
                   const QString& text, qreal visibleTop, qreal visibleBottom) {
    qreal y = topLeft.y();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (y >= visibleBottom) {
            break;
        }
        if (y + format.lineSpacing > visibleTop) {
            QTextLayout layout(line, format.font, painter.device());
            LayOutOneLine(layout, format.tabStop);
            layout.draw(&painter, QPointF(topLeft.x(), y));
        }
        y += format.lineSpacing;
    }
}
