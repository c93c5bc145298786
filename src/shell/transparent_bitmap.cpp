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
    // Positions and the source are in the layout's units; a picture for a screen at a higher
    // scale holds more pixels in the same size.
    const qreal scale = bitmap.devicePixelRatio();
    QPixmap picture = bitmap;
    if (source != nullptr) {
        picture = bitmap.copy(
            QRectF(QPointF(source->topLeft()) * scale, QSizeF(source->size()) * scale).toRect());
        picture.setDevicePixelRatio(scale);
    }
    picture.setMask(picture.createMaskFromColor(transparent, Qt::MaskInColor));
    const QSize size = picture.deviceIndependentSize().toSize();
    painter.drawPixmap(TransparentBitmapPosition(destination, size, alignment), picture);
}
