// Draws a picture without the pixels of one colour, so that its background is the window's.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>

class QPainter;

enum BitmapAlignment : int {
    ALIGN_RIGHT = -1,   // at the top right of the destination
    ALIGN_TOP_LEFT = 1, // at the top left
    ALIGN_CENTRE = 0,   // centred; any other value too
};

// Draws `source` of the bitmap (the whole bitmap when null) at its own size, aligned in
// `destination`, leaving out every pixel of the colour `transparent`. Positions are 16-bit
// values, as the drawing layer always held them.
void DrawTransparentBitmap(QPainter& painter, const QPixmap& bitmap, const QRect& destination,
                           const QColor& transparent, const QRect* source, int alignment);

// The top left corner DrawTransparentBitmap draws a picture of `size` at.
QPoint TransparentBitmapPosition(const QRect& destination, QSize size, int alignment);
