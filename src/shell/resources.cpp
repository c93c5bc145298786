#include "shell/resources.h"

#include "platform/tray_icon.h"
#include "shell/command_ids.h"
#include "shell/view_commands.h"

#include <QGuiApplication>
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

template <size_t N> const char* NameOf(const Named (&table)[N], unsigned id) {
    for (const Named& entry : table) {
        if (entry.id == id) {
            return entry.name;
        }
    }
    return nullptr;
}

QIcon IconFromSizes(const QString& stem, std::initializer_list<int> sizes) {
    QIcon icon;
    for (int size : sizes) {
        icon.addFile(QStringLiteral("%1-%2.png").arg(stem).arg(size), QSize(size, size));
    }
    return icon;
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
