#include "shell/log_colours.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTextContrast = 4.5;

// WCAG 2 relative luminance of an sRGB colour.
double Luminance(const QColor& colour) {
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

QColor TowardsWhite(const QColor& colour, double share) {
    auto mix = [share](int channel) {
        return static_cast<int>(std::lround(channel + (255 - channel) * share));
    };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

// The colour, lightened no further than it takes to stand out from the dark background.
QColor ReadableOnDark(const QColor& colour, const QColor& background) {
    if (ContrastRatio(colour, background) >= kTextContrast) {
        return colour;
    }
    double low = 0;
    double high = 1;
    for (int step = 0; step < 20; ++step) {
        const double middle = (low + high) / 2;
        (ContrastRatio(TowardsWhite(colour, middle), background) >= kTextContrast ? high : low) =
            middle;
    }
    return TowardsWhite(colour, high);
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::array<QColor, 4> LogColours(const QColor& windowText, const QColor& background) {
    std::array<QColor, 4> colours{windowText, QColor(0, 0, 255), QColor(255, 0, 0),
                                  QColor(86, 86, 86)};
    // Dark text on a light background is the look the log was made for.
    if (Luminance(background) >= Luminance(windowText)) {
        return colours;
    }
    for (size_t style = 1; style < colours.size(); ++style) {
        colours[style] = ReadableOnDark(colours[style], background);
    }
    return colours;
}
