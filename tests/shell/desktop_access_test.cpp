// The monitor window and the About box for users of a screen reader and of the keyboard, and the
// help pages found where an install puts them.
#include "desktop_fixture.h"

#include "shell/about_dlg.h"
#include "shell/help_pages.h"
#include "shell/menu_resource.h"
#include "shell/resources.h"

#include <QAccessible>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <fstream>

namespace {

QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

TEST_F(DesktopTest, TheMonitorWindowsButtonsMenusAndLogHaveNames) {
    Start();
    Window().show();
    QStringList buttons;
    for (QToolButton* button : Window().ToolBar()->findChildren<QToolButton*>()) {
        // The tool bar's own button for what does not fit is hidden while all fits.
        if (button->isVisibleTo(Window().ToolBar())) {
            buttons << AccessibleName(button);
        }
    }
    EXPECT_EQ(buttons, QStringList({"Save", "Print", "Preview", "Login", "Configuration",
                                    "About KOV Login", "Help"}));
    QStringList menus;
    for (QAction* menu : Window().menuBar()->actions()) {
        menus << menu->text();
    }
    EXPECT_EQ(menus, QStringList({"&KOV", "&Window"}));
    EXPECT_EQ(AccessibleName(&app->TextView()), "Monitor");
}

// WCAG 2's contrast ratio of two sRGB colours, from 1 to 21.
double Contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

// The share of a picture's outline, drawn on this background, that can be told from it: where
// the outline itself or the picture just inside it (one pixel in at 16 pixels) stands out by the
// 3:1 WCAG asks of the parts of a graphic a user needs to see. A dark edge around a light inside
// reads on both kinds of background; a dark picture without one vanishes on a dark tool bar.
double OutlineThatStandsOut(const QImage& picture, const QColor& background) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    auto opaque = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
               qAlpha(image.pixel(x, y)) >= 128;
    };
    auto standsOut = [&](int x, int y) {
        const QColor pixel = image.pixelColor(x, y);
        const double a = pixel.alphaF();
        auto over = [a](double mine, double below) { return mine * a + below * (1 - a); };
        const QColor drawn =
            QColor::fromRgbF(static_cast<float>(over(pixel.redF(), background.redF())),
                             static_cast<float>(over(pixel.greenF(), background.greenF())),
                             static_cast<float>(over(pixel.blueF(), background.blueF())));
        return Contrast(drawn, background) >= 3.0;
    };
    const int inside = std::max(1, image.width() / 16);
    int outline = 0;
    int seen = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!opaque(x, y) ||
                (opaque(x - 1, y) && opaque(x + 1, y) && opaque(x, y - 1) && opaque(x, y + 1))) {
                continue;
            }
            ++outline;
            bool found = false;
            for (int dy = -inside; dy <= inside && !found; ++dy) {
                for (int dx = -inside; dx <= inside && !found; ++dx) {
                    found = std::abs(dx) + std::abs(dy) <= inside && opaque(x + dx, y + dy) &&
                            standsOut(x + dx, y + dy);
                }
            }
            seen += found;
        }
    }
    return outline == 0 ? 0 : static_cast<double>(seen) / outline;
}

TEST(ToolBarPictures, ReadOnALightAndOnADarkToolBar) {
    // The tool bar's background in Qt's own light palette and in a dark theme's (Breeze Dark).
    const QColor backgrounds[] = {QApplication::style()->standardPalette().color(QPalette::Window),
                                  QColor(0x2a, 0x2e, 0x32)};
    for (unsigned id : ToolBarButtons()) {
        if (id == 0) {
            continue;
        }
        for (int size : {16, 32}) {
            const QImage picture = LoadToolBarImage(id).pixmap(size).toImage();
            ASSERT_FALSE(picture.isNull()) << id;
            for (const QColor& background : backgrounds) {
                EXPECT_GE(OutlineThatStandsOut(picture, background), 0.75)
                    << "command " << id << " at " << size << " pixels on "
                    << background.name().toStdString();
            }
        }
    }
}

TEST(AboutBoxKeyboard, OkIsTheDefaultAndEscapeClosesTheBox) {
    QPixmap picture = LoadBitmap(IDB_ABOUT_PICTURE);
    QPixmap logo = LoadBitmap(IDB_ABOUT_LOGO);
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        CAboutDlg about(picture, logo);
        ShowActive(about);
        QList<QPushButton*> buttons = about.findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_TRUE(buttons[0]->isDefault());
        EXPECT_EQ(AccessibleName(buttons[0]), "OK");
        EXPECT_TRUE(HasFocus(about, buttons[0]));
        QTest::keyClick(about.focusWidget(), static_cast<Qt::Key>(key));
        EXPECT_FALSE(about.isVisible());
        EXPECT_EQ(about.result(), key == Qt::Key_Return ? QDialog::Accepted : IDCANCEL);
    }
}

TEST(HelpPagesFolder, BesideTheProgramAsBuiltElseWhereTheInstallPutsThem) {
    TempFolder folder;
    const std::filesystem::path program = folder.Path() / "usr/libexec/kovlogin";
    const std::filesystem::path installed = folder.Path() / "usr/share/kovlogin/help";
    std::filesystem::create_directories(program);
    for (const std::filesystem::path& pages : {installed, program / "help"}) {
        std::filesystem::create_directories(pages);
        std::ofstream(pages / "index.html") << "<html></html>";
        EXPECT_EQ(HelpPages::FindFolder(QString::fromStdString(program.string())),
                  QString::fromStdString(pages.string()));
    }
}

} // namespace
