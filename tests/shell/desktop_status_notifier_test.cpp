// The tray icon as today's desktops show it: a StatusNotifierItem on the session bus, its menu
// exported over com.canonical.dbusmenu. run_with_session_bus.sh gives the test a bus of its own
// with a host (status_notifier_host.py); the test plays the host's part in showing and clicking.
#include "desktop_fixture.h"

#include "support/dbus_call.h"

#include "shell/command_ids.h"
#include "shell/resources.h"

#include <QDBusArgument>
#include <QDBusObjectPath>

namespace {

const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// One entry of an exported menu, as GetLayout gives it: (ia{sv}av).
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    std::vector<MenuNode> children;
};

MenuNode ReadMenuNode(const QDBusArgument& argument) {
    MenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.push_back(ReadMenuNode(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

// A StatusNotifierItem's icon at one size: (iiay), ARGB32 in network byte order.
QImage ReadIconPixmap(const QVariant& property, int size) {
    // The array is read to its end whatever it holds: a reader left inside it is never freed.
    const QDBusArgument argument = property.value<QDBusArgument>();
    QImage found;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        if (found.isNull() && width == size && height == size && bytes.size() == 4 * size * size) {
            found = QImage(size, size, QImage::Format_ARGB32);
            for (int i = 0; i < size * size; ++i) {
                const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + 4 * i;
                found.setPixel(i % size, i / size, qRgba(p[1], p[2], p[3], p[0]));
            }
        }
    }
    argument.endArray();
    return found;
}

class StatusNotifierTest : public DesktopTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable())
            << "this test needs a StatusNotifierItem host on its session bus";
        Start();
        ASSERT_TRUE(Window().TrayIcon().IsShown());
        // The item registers itself with the host as it comes up, under its connection's name.
        QStringList items;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            items = Property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                             "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")
                        .toStringList();
            for (const QString& registered : items) {
                const QDBusMessage owner =
                    Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", {registered});
                if (!owner.arguments().isEmpty() && owner.arguments().constFirst().toLongLong() ==
                                                        QCoreApplication::applicationPid()) {
                    item = registered; // the newest of this process's items: this client's
                }
            }
            return !item.isEmpty();
        })) << "the client registered no item with the host, which knows of "
            << items.join(", ").toStdString();
    }

    QVariant ItemProperty(const QString& name) {
        return Property(item, kItemPath, kItemInterface, name);
    }

    QString ToolTipTitle() {
        const QDBusArgument argument = ItemProperty("ToolTip").value<QDBusArgument>();
        QString iconName;
        QString title;
        argument.beginStructure();
        argument >> iconName;
        argument.beginArray();
        while (!argument.atEnd()) {
            argument.beginStructure();
            int width = 0;
            int height = 0;
            QByteArray bytes;
            argument >> width >> height >> bytes;
            argument.endStructure();
        }
        argument.endArray();
        argument >> title;
        argument.endStructure();
        return title;
    }

    QString MenuPath() { return ItemProperty("Menu").value<QDBusObjectPath>().path(); }

    // The menu as a host shows it, after telling the client it is about to.
    MenuNode Layout() {
        Call(item, MenuPath(), kMenuInterface, "AboutToShow", {0});
        const QDBusMessage reply =
            Call(item, MenuPath(), kMenuInterface, "GetLayout", {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().size() < 2) {
            return {};
        }
        return ReadMenuNode(reply.arguments().at(1).value<QDBusArgument>());
    }

    // Clicks the entry of this label as a host does.
    void ClickEntry(const QString& label) {
        for (const MenuNode& entry : Layout().children) {
            if (entry.properties.value("label").toString() == label) {
                const QDBusMessage reply =
                    Call(item, MenuPath(), kMenuInterface, "Event",
                         {entry.id, QStringLiteral("clicked"),
                          QVariant::fromValue(QDBusVariant(QVariant(QString()))), 0u});
                EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                    << reply.errorMessage().toStdString();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << label.toStdString();
    }

    QString item;
};

TEST_F(StatusNotifierTest, ToolTipAndIconFollowTheLoginState) {
    EXPECT_EQ(ToolTipTitle(), "KOV Login - Not authenticated -");
    EXPECT_EQ(ReadIconPixmap(ItemProperty("IconPixmap"), 16),
              LoadIcon(IDI_NOT_AUTHENTICATED)
                  .pixmap(16)
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32));
    LogIn();
    EXPECT_EQ(ToolTipTitle(), "KOV Login - Authenticated -");
    EXPECT_EQ(
        ReadIconPixmap(ItemProperty("IconPixmap"), 16),
        LoadIcon(IDI_AUTHENTICATED).pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(StatusNotifierTest, ActivateRunsLogin) {
    QString title;
    OnNextModal(nullptr, [&](QWidget* window) {
        title = window->windowTitle();
        Click(Button(*window, "Cancel"));
    });
    const QDBusMessage reply = Call(item, kItemPath, kItemInterface, "Activate", {0, 0});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }));
    EXPECT_EQ(title, "KOV Login");
}

TEST_F(StatusNotifierTest, TheExportedMenuHoldsTheCommandsAndRunsThem) {
    ASSERT_NE(MenuPath(), "/NO_DBUSMENU") << "the item exports no menu";
    const MenuNode root = Layout();
    QStringList labels;
    for (const MenuNode& entry : root.children) {
        labels << (entry.properties.value("type").toString() == "separator"
                       ? QString("-")
                       : entry.properties.value("label").toString());
    }
    // The menu's mnemonics in D-Bus menus are marked with "_".
    EXPECT_EQ(labels, QStringList({"_Login...", "-", "_Show Monitor Window", "_Configuration...",
                                   "-", "_About KOV Login...", "_Help Topics", "-", "E_xit"}));
    ASSERT_EQ(root.children.size(), 9u);
    const MenuNode& show = root.children[2];
    EXPECT_EQ(show.properties.value("toggle-type").toString(), "checkmark");
    EXPECT_EQ(show.properties.value("toggle-state").toInt(), 0);
    for (const MenuNode& entry : root.children) {
        EXPECT_TRUE(entry.properties.value("enabled", true).toBool());
    }

    // Show Monitor Window shows the window, and the entry is checked from then on.
    ClickEntry("_Show Monitor Window");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window().isVisible(); }));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Layout().children[2].properties.value("toggle-state").toInt() == 1; }));

    // About opens its box; Exit, chosen while the box is up, closes it and ends the program.
    bool aboutShown = false;
    OnNextModal(nullptr, [&](QWidget* window) {
        aboutShown = window->windowTitle() == "About KOV Login";
        ClickEntry("E_xit");
    });
    ClickEntry("_About KOV Login...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window().IsClosed(); }));
    EXPECT_TRUE(aboutShown);
    EXPECT_EQ(programEnds, 1);
}

} // namespace
