// The desktop client's parts on their own: the About box and its pictures, the icons, the help
// topics, the command line, the timers, the message boxes and the login window's abort.
#include "desktop_fixture.h"
#include "dialogs/dialog_test_support.h"

#include "platform/tray_icon.h"
#include "shell/about_dlg.h"
#include "shell/app_options.h"
#include "shell/command_ids.h"
#include "shell/help_pages.h"
#include "shell/qt_message_box.h"
#include "shell/qt_session_dialogs.h"
#include "shell/qt_window_timers.h"
#include "shell/resources.h"
#include "shell/transparent_bitmap.h"

#include <QFile>
#include <QPainter>

#include <vector>

namespace {

TEST(AboutBox, ShowsItsLinesAndLeavesTheLightGreyOfItsPicturesOut) {
    QPixmap picture = LoadBitmap(IDB_ABOUT_PICTURE);
    QPixmap logo = LoadBitmap(IDB_ABOUT_LOGO);
    CAboutDlg about(picture, logo);
    ShowActive(about);
    EXPECT_EQ(about.windowTitle(), "About KOV Login");
    QStringList texts;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts << label->text();
        }
    }
    EXPECT_EQ(texts, QStringList({"KOV\n - Login Program -", "Protocol version 1", "Quillora",
                                  "Version 6.3 Rev. 4", "Velmark"}));

    // Every pixel of the picture is on screen as it is, except the light grey ones, where the
    // dialog's own background shows.
    QImage shown = about.grab().toImage();
    // In RGB32 each pixel reads with full alpha, as the OR with 0xFF000000 gives it for the
    // grabbed picture; without both, equal colours could compare as different.
    QImage source = picture.toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb grey = qRgb(192, 192, 192);
    const QPoint at = TransparentBitmapPosition(about.PictureFrame(), picture.size(), ALIGN_CENTRE);
    // greyShown counts light grey on the screen anywhere within the picture, so it also fails if
    // the background showing through were that same grey. wrong counts the other pixels that
    // changed. opaque only proves that the comparison had something to compare: an empty or wholly
    // grey picture would otherwise pass.
    int greyShown = 0;
    int wrong = 0;
    int opaque = 0;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            QPoint onScreen = at + QPoint(x, y);
            // Parts of the picture that fall outside the grabbed dialog cannot be read and are
            // left out of all three counts.
            if (!shown.rect().contains(onScreen)) {
                continue;
            }
            QRgb pixel = shown.pixel(onScreen) | 0xFF000000u;
            greyShown += pixel == grey;
            if (source.pixel(x, y) != grey) {
                ++opaque;
                wrong += pixel != source.pixel(x, y);
            }
        }
    }
    EXPECT_EQ(greyShown, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(opaque, 1000);
    Click(Button(about, "OK"));
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

// Icons are decoded when first drawn; drawn, each size is its own picture.
TEST(Icons, EverySizeIsItsPicture) {
    struct Case {
        QIcon icon;
        QString stem;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {LoadIcon(IDI_APPLICATION_ICON), ":/icons/application", {16, 32, 48, 64}},
        {LoadIcon(IDI_AUTHENTICATED), ":/icons/authenticated", {16, 32, 48, 64}},
        {LoadIcon(IDI_NOT_AUTHENTICATED), ":/icons/not_authenticated", {16, 32, 48, 64}},
        {LoadIcon(IDI_ROUTER), ":/icons/router", {16, 32, 48, 64}},
        {LoadToolBarImage(ID_LOGIN), ":/toolbar/login", {16, 32}},
    };
    for (const Case& c : cases) {
        QList<QSize> sizes;
        for (int size : c.sizes) {
            // Size 16 of the first case is read from ":/icons/application-16.png". Both sides are
            // brought to the same format because images of different formats do not compare as
            // equal.
            const QImage expected = QImage(QStringLiteral("%1-%2.png").arg(c.stem).arg(size))
                                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ASSERT_FALSE(expected.isNull()) << c.stem.toStdString() << " " << size;
            EXPECT_EQ(c.icon.pixmap(size).toImage().convertToFormat(expected.format()), expected)
                << c.stem.toStdString() << " at " << size;
            sizes.append(QSize(size, size));
        }
        // The list is compared in order and in full, so a size missing from the icon, one too many
        // or another order fails even when each picture matches.
        EXPECT_EQ(c.icon.availableSizes(), sizes) << c.stem.toStdString();
    }
    // An id without a picture gives a null icon instead of a failure.
    EXPECT_TRUE(LoadIcon(1).isNull());
    EXPECT_TRUE(LoadToolBarImage(1).isNull());
}

TEST(TransparentBitmap, AlignsRightTopLeftOrCentred) {
    const QRect destination(10, 20, 100, 50); // right edge 110, as rectangles end
    const QSize size(30, 11);
    // The right edge counts as 110, and the last of the 30 columns lies on it: 110 - 30 + 1 = 81.
    // Right and top left both keep the top at 20.
    EXPECT_EQ(TransparentBitmapPosition(destination, size, ALIGN_RIGHT), QPoint(81, 20));
    EXPECT_EQ(TransparentBitmapPosition(destination, size, ALIGN_TOP_LEFT), QPoint(10, 20));
    // Half the spare room goes before the picture: 10 + (100 - 30) / 2 = 45 across and 20 + (50 -
    // 11) / 2 = 39 down, the half pixel dropped. The unknown alignment 7 is centred in the same
    // way.
    EXPECT_EQ(TransparentBitmapPosition(destination, size, ALIGN_CENTRE), QPoint(45, 39));
    EXPECT_EQ(TransparentBitmapPosition(destination, size, 7), QPoint(45, 39));
    // Larger than the destination: centred by dividing towards zero.
    EXPECT_EQ(TransparentBitmapPosition(QRect(0, 0, 10, 10), QSize(13, 15), ALIGN_CENTRE),
              QPoint(-1, -2));
}

TEST(TransparentBitmap, DrawsAllButTheTransparentColour) {
    QPixmap bitmap(2, 1);
    QImage pixels(2, 1, QImage::Format_RGB32);
    pixels.setPixel(0, 0, qRgb(192, 192, 192));
    pixels.setPixel(1, 0, qRgb(0, 0, 255));
    bitmap = QPixmap::fromImage(pixels);
    QImage target(4, 4, QImage::Format_RGB32);
    target.fill(qRgb(255, 255, 255));
    QPainter painter(&target);
    DrawTransparentBitmap(painter, bitmap, QRect(1, 1, 3, 3), QColor(192, 192, 192), nullptr,
                          ALIGN_TOP_LEFT);
    painter.end();
    // The bitmap's left pixel has the transparent colour and falls on (1, 1), where the white of
    // the target stays. The blue one beside it falls on (2, 1) and is drawn.
    EXPECT_EQ(target.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(2, 1), qRgb(0, 0, 255));
}

TEST(HelpTopics, EveryContextOpensAPageThatHoldsItsAnchor) {
    HelpPages help(QStringLiteral(KOV_HELP_SOURCE_DIR));
    for (unsigned context :
         {0x20080u, 0x20082u, 0x20083u, 0x20089u, 0x20092u, 0x20093u, 0x20094u, 0x27001u}) {
        QUrl url = help.TopicUrl(context);
        QFile page(url.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << url.toString().toStdString();
        // The anchor is the context in lower-case hexadecimal: 0x20082 is looked for as
        // id="0x20082". Opening the page alone would not show that the topic is in it.
        EXPECT_TRUE(
            page.readAll().contains(QStringLiteral("id=\"0x%1\"").arg(context, 0, 16).toLatin1()))
            << url.toString().toStdString();
    }
    EXPECT_EQ(help.TopicUrl(HELP_CONTEXT_INDEX).fileName(), "index.html");
    // Without a help folder there is no page to point to, and the address comes back empty.
    EXPECT_TRUE(HelpPages(QString()).TopicUrl(0x20082).isEmpty());
}

TEST(CommandLine, TakesAProfileAndRejectsWhatItDoesNotKnow) {
    struct Case {
        std::vector<std::string> args;
        std::string profile;
        bool exitAfterStartup;
        std::string error;
    };
    // An empty error marks a command line that must be accepted. The value may follow as its own
    // argument or after an equals sign; left out or empty, it gives the same error.
    const Case cases[] = {
        {{}, "", false, ""},
        {{"--profile", "/tmp/a.ini"}, "/tmp/a.ini", false, ""},
        {{"--profile=b.ini", "--exit-after-startup"}, "b.ini", true, ""},
        {{"--profile"}, "", false, "option --profile needs the path of a profile file"},
        {{"--profile="}, "", false, "option --profile needs the path of a profile file"},
        {{"--console"}, "", false, "unknown option --console"},
        {{"extra"}, "", false, "unknown option extra"},
    };
    for (const Case& c : cases) {
        auto parsed = ParseAppOptions(c.args);
        if (c.error.empty()) {
            // The text after the check is evaluated only when the check fails, so reading the
            // error from the variant does not throw for a good command line.
            ASSERT_TRUE(std::holds_alternative<AppOptions>(parsed))
                << std::get<std::string>(parsed);
            EXPECT_EQ(std::get<AppOptions>(parsed).profilePath, c.profile);
            EXPECT_EQ(std::get<AppOptions>(parsed).exitAfterStartup, c.exitAfterStartup);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
            EXPECT_EQ(std::get<std::string>(parsed), c.error);
        }
    }
}

TEST(WindowTimers, TickByIdUntilKilled) {
    std::vector<unsigned> ticks;
    QtWindowTimers timers([&](unsigned id) { ticks.push_back(id); });
    EXPECT_EQ(timers.SetTimer(3, 5), 3u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 2; }));
    EXPECT_EQ(ticks[0], 3u);
    timers.KillTimer(3);
    EXPECT_FALSE(timers.IsRunning(3));
    // More than two ticks may have come in before the kill, so the list is emptied first. The wait
    // then runs the event loop, which would let a timer still alive tick again.
    ticks.clear();
    QTest::qWait(30);
    EXPECT_TRUE(ticks.empty());
    timers.KillTimer(9); // never started: harmless
    // Id 0 is refused, and the 0 returned says that no timer was started; a successful call
    // returns the id it was given.
    EXPECT_EQ(timers.SetTimer(0, 5), 0u);
}

TEST(MessageBoxes, StyleGivesButtonsIconCaptionAndStayingOnTop) {
    struct Case {
        unsigned type;
        std::string caption;
        QMessageBox::StandardButton press;
        QMessageBox::Icon icon;
        QString shownCaption;
        bool onTop;
        int result;
    };
    // Between them the cases show that an empty caption becomes "KOV", that a style naming no
    // buttons still gets OK, and that only MB_SYSTEMMODAL keeps the box on top. The result follows
    // the button pressed.
    const Case cases[] = {
        {MB_OK | MB_ICONHAND, "", QMessageBox::Ok, QMessageBox::Critical, "KOV", false, IDOK},
        {MB_YESNO | MB_ICONEXCLAMATION, "KOV Login", QMessageBox::No, QMessageBox::Warning,
         "KOV Login", false, IDNO},
        {MB_ICONASTERISK | MB_SYSTEMMODAL, "Login failed", QMessageBox::Ok,
         QMessageBox::Information, "Login failed", true, IDOK},
    };
    QtMessageBox boxes(nullptr);
    for (const Case& c : cases) {
        // Set afresh for each case to values the box must replace, so that nothing is carried over
        // from the box before.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString caption;
        bool onTop = false;
        // Armed before MessageBox is called, as that call returns only once a button has been
        // pressed.
        OnNextModal(nullptr, [&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            icon = box->icon();
            caption = box->windowTitle();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            box->button(c.press)->click();
        });
        EXPECT_EQ(boxes.MessageBox("text", c.caption, c.type), c.result);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(caption, c.shownCaption);
        EXPECT_EQ(onTop, c.onTop);
    }
}

TEST(SessionDialogs, APostedAbortEndsTheLoginWindowFromItsOwnLoop) {
    TempFolder folder;
    ProfileFile profile(folder.Path() / "KELDO.INI");
    LoginSettings settings(profile);
    RecordingLog log;
    CLoginDlg model(settings, log);
    QtSessionDialogs dialogs(ConfigDlgSetup{settings, {}, {}}, {});
    // Runs inside the login window's loop, while RunLoginDialog below has not yet returned. The
    // abort is the only thing that ends the window here, so its result shows that the posted
    // message arrived.
    OnNextModal(nullptr, [&](QWidget*) {
        ASSERT_NE(dialogs.LoginWindow(), nullptr);
        dialogs.PostLoginAbort(model);
        // Posted: the window is still up until its loop takes the message.
        EXPECT_TRUE(dialogs.LoginWindow()->isVisible());
    });
    EXPECT_EQ(dialogs.RunLoginDialog(model), ID_LOGIN_ABORTED);
    // The window is forgotten once its loop has ended, so an abort posted late finds none and does
    // not touch a window already gone.
    EXPECT_EQ(dialogs.LoginWindow(), nullptr);
    dialogs.PostLoginAbort(model); // no window: the message is lost, as it always was
}

} // namespace
