// The colours of the monitor log's styles on the view's background. On a light background they
// are the log's own: the window text, pure blue, pure red and dark grey. On a dark one those
// would hardly show (pure blue on black is below 2:1), so blue, red and grey are lightened just
// enough to reach the 4.5:1 contrast that WCAG AA asks of text; normal text keeps the window
// text colour, which the desktop's theme makes readable on its own background.
#pragma once

#include <QColor>

#include <array>

class QPalette;

// WCAG 2 contrast ratio of two colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// By style: STYLE_NORMAL, STYLE_BLUE, STYLE_RED, STYLE_GREY.
std::array<QColor, 4> LogColours(const QColor& windowText, const QColor& background);
