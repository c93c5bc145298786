// The pictures the program is built with, by resource number.
#pragma once

#include <QIcon>
#include <QPixmap>

constexpr unsigned IDI_APPLICATION_ICON = 128;
constexpr unsigned IDI_ROUTER = 154;
constexpr unsigned IDB_ABOUT_STRIP = 141;
constexpr unsigned IDB_ABOUT_PICTURE = 142;
constexpr unsigned IDB_ABOUT_LOGO = 144;

// Icons 128, 132, 133 and 154 with their 16, 32, 48 and 64 pixel images; a null icon for any
// other number.
QIcon LoadIcon(unsigned id);
// Bitmaps 141, 142 and 144; a null pixmap for any other number. On a screen at twice the scale
// or more the picture comes at twice the resolution, its size in the layout the same.
QPixmap LoadBitmap(unsigned id);
// The tool bar image of a command; a null icon for a command without one.
QIcon LoadToolBarImage(unsigned commandId);
