#include "shell/transparent_bitmap.h"

#include <QBitmap>
#include <QPainter>

#include <cstdint>

QPoint TransparentBitmapPosition(const QRect& destination, QSize size, int alignment) {
    // The right edge is the one past the last pixel, as rectangles have always been given; the
    // right alignment adds one more, as it always did.
    const int right = destination.left() + destination.width();
    int x;
    int y;
    switch (alignment) {
    case ALIGN_RIGHT:
        x = right - size.width() + 1;
        y = destination.top();
        break;
    case ALIGN_TOP_LEFT:
        x = destination.left();
        y = destination.top();
        break;
    default:
        x = destination.left() + (destination.width() - size.width()) / 2;
        y = destination.top() + (destination.height() - size.height()) / 2;
        break;
    }
    return QPoint(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

void DrawTransparentBitmap(QPainter& painter, const QPixmap& bitmap, const QRect& destination,
                           const QColor& transparent, const QRect* source, int alignment) {
    if (bitmap.isNull()) {
        return;
    }
    QPixmap picture = source != nullptr ? bitmap.copy(*source) : bitmap;
    picture.setMask(picture.createMaskFromColor(transparent, Qt::MaskInColor));
    painter.drawPixmap(TransparentBitmapPosition(destination, picture.size(), alignment), picture);
}
