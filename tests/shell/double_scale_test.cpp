// The desktop client on a screen at twice the scale, as high-resolution screens run: its
// pictures are drawn from pictures of twice the resolution, not blown up from the small ones.
#include "dialogs/widget_test_support.h"

#include "shell/about_dlg.h"
#include "shell/resources.h"
#include "shell/transparent_bitmap.h"

#include <QApplication>

namespace {

// Set before the program's one QApplication is made (qt_test_application.cpp, when the first
// test runs), as the session of a high-resolution screen sets it.
[[maybe_unused]] const bool doubleScale = qputenv("QT_SCALE_FACTOR", "2");

// The share of the 2 x 2 blocks of device pixels in `area` whose four pixels are not all alike.
// A picture blown up from one of half the resolution has none: each of its pixels became a
// block.
double DetailedBlocks(const QImage& image, const QRect& area) {
    int blocks = 0;
    int detailed = 0;
    for (int y = area.top(); y + 1 <= area.bottom(); y += 2) {
        for (int x = area.left(); x + 1 <= area.right(); x += 2) {
            const QRgb p = image.pixel(x, y);
            ++blocks;
            detailed += image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p ||
                        image.pixel(x + 1, y + 1) != p;
        }
    }
    return blocks == 0 ? 0 : static_cast<double>(detailed) / blocks;
}

TEST(DoubleScale, TheAboutBoxDrawsItsPicturesAtTheScreensResolution) {
    ASSERT_EQ(qApp->devicePixelRatio(), 2);
    const QPixmap picture = LoadBitmap(IDB_ABOUT_PICTURE);
    const QPixmap logo = LoadBitmap(IDB_ABOUT_LOGO);
    // The layout keeps the pictures' own sizes.
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(176, 262));
    EXPECT_EQ(logo.deviceIndependentSize().toSize(), QSize(99, 28));

    CAboutDlg about(picture, logo);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    const QImage shot = about.grab().toImage();
    ASSERT_EQ(shot.devicePixelRatio(), 2);
    const QRect drawn[] = {
        QRect(TransparentBitmapPosition(about.PictureFrame(), QSize(176, 262), ALIGN_CENTRE),
              QSize(176, 262))
            .intersected(about.rect()),
        QRect(TransparentBitmapPosition(about.LogoFrame(), QSize(99, 28), ALIGN_TOP_LEFT),
              QSize(99, 28)),
    };
    for (const QRect& area : drawn) {
        EXPECT_GT(DetailedBlocks(shot, QRect(area.topLeft() * 2, area.size() * 2)), 0.02)
            << "the picture at " << area.x() << "," << area.y() << " is blown up";
    }
    // The program's icon in the box too.
    EXPECT_TRUE(LoadIcon(IDI_APPLICATION_ICON).availableSizes().contains(QSize(64, 64)));
}

} // namespace
