/*
 * Turns a number into a picture by finding its name in a small table and building a resource path
 * from that name. Icons and tool bar images come back as a QIcon around an engine that holds just
 * the path stem and the sizes; their files are read when Qt first asks the engine to draw. Bitmaps
 * are read during the call itself. A number missing from its table gives a null result before any
 * path is built.
 */
#include "shell/resources.h"

#include "platform/tray_icon.h"
#include "shell/command_ids.h"
#include "shell/view_commands.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QString>

namespace {

struct Named {
    unsigned id;
    const char* name;
};

constexpr Named kIcons[] = {
    {IDI_APPLICATION_ICON, "application"},
    {IDI_AUTHENTICATED, "authenticated"},
    {IDI_NOT_AUTHENTICATED, "not_authenticated"},
    {IDI_ROUTER, "router"},
};

constexpr Named kBitmaps[] = {
    {IDB_ABOUT_STRIP, "about_strip"},
    {IDB_ABOUT_PICTURE, "about_picture"},
    {IDB_ABOUT_LOGO, "about_logo"},
};

constexpr Named kToolBarImages[] = {
    {ID_FILE_SAVE, "save"},
    {ID_FILE_PRINT, "print"},
    {ID_FILE_PRINT_PREVIEW, "print_preview"},
    {ID_LOGIN, "login"},
    {ID_CONFIGURATION, "configuration"},
    {ID_APP_ABOUT, "about"},
    {ID_CONTEXT_HELP, "context_help"},
};

// Takes the first entry with the id. The result is nullptr when there is none, so a caller has to
// test it before making a string of it.
template <size_t N> const char* NameOf(const Named (&table)[N], unsigned id) {
    for (const Named& entry : table) {
        if (entry.id == id) {
            return entry.name;
        }
    }
    return nullptr;
}

// The images of an icon, one file per size (stem-16.png, ...), decoded the first time the icon
// is drawn: QIcon::addFile decodes at once, and the first picture decoded brings in every image
// format plugin, work that a start showing no icon yet does without.
class PictureIconEngine : public QIconEngine {
public:
    PictureIconEngine(QString stem, std::initializer_list<int> sizes)
        : m_stem(std::move(stem)), m_sizes(sizes) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    // Answers from the list of sizes alone, so asking for the sizes decodes nothing.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int size : m_sizes) {
            sizes.append(QSize(size, size));
        }
        return sizes;
    }
    // Answering from m_icon would call the icon null until its first drawing, and code that tests
    // QIcon::isNull would then never draw it.
    bool isNull() override { return false; }
    // The copy shares the images m_icon has already loaded, because QIcon is implicitly shared; a
    // copy made before the first drawing loads its own.
    QIconEngine* clone() const override { return new PictureIconEngine(*this); }

private:
    // The drawing methods all come through here, and the first one fills m_icon. The stem
    // ":/icons/router" with size 16 adds ":/icons/router-16.png".
    const QIcon& Icon() {
        if (m_icon.isNull()) {
            for (int size : m_sizes) {
                m_icon.addFile(QStringLiteral("%1-%2.png").arg(m_stem).arg(size),
                               QSize(size, size));
            }
        }
        return m_icon;
    }

    QString m_stem;
    QList<int> m_sizes;
    QIcon m_icon;
};

QIcon IconFromSizes(const QString& stem, std::initializer_list<int> sizes) {
    return QIcon(new PictureIconEngine(stem, sizes));
}

} // namespace

QIcon LoadIcon(unsigned id) {
    const char* name = NameOf(kIcons, id);
    if (name == nullptr) {
        return {};
    }
    return IconFromSizes(QStringLiteral(":/icons/%1").arg(QLatin1String(name)), {16, 32, 48, 64});
}

QPixmap LoadBitmap(unsigned id) {
    const char* name = NameOf(kBitmaps, id);
    if (name == nullptr) {
        return {};
    }
    const QString stem = QStringLiteral(":/bitmaps/%1").arg(QLatin1String(name));
    // qApp is null until the application object exists, and the plain picture serves then. A ratio
    // of 1.5 also takes the plain file. With the ratio set to 2, a picture 200 pixels wide takes
    // up 100 in the layout.
    if (qApp != nullptr && qApp->devicePixelRatio() >= 2) {
        QPixmap sharp(stem + QStringLiteral("@2x.png"));
        sharp.setDevicePixelRatio(2);
        return sharp;
    }
    return QPixmap(stem + QStringLiteral(".png"));
}

QIcon LoadToolBarImage(unsigned commandId) {
    const char* name = NameOf(kToolBarImages, commandId);
    if (name == nullptr) {
        return {};
    }
    return IconFromSizes(QStringLiteral(":/toolbar/%1").arg(QLatin1String(name)), {16, 32});
}
