// The notification-area icon: whether the user is authenticated, in picture and tool tip, and
// the way into the hidden program. A right click opens the first sub-menu of the icon's menu
// resource; a double click runs that menu's first command.
//
// Qt shows the icon in one of two ways. Where a StatusNotifierItem host runs (its watcher,
// org.kde.StatusNotifierWatcher, is on the session bus: KDE Plasma, GNOME with AppIndicator
// support, waybar, recent Xfce), the icon is an item on D-Bus; Qt prefers it by itself, no
// setting is needed. The host shows the menu the item exports and calls Activate on a left
// click. Elsewhere on X11 the icon is a small window embedded in the tray (XEmbed), which Qt
// hands the mouse clicks of. Either way the menu and its commands answer while a dialog or box
// is up, as the icon always did.
#pragma once

#include "platform/tray_icon.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>

// What the icon needs of the window that owns it.
class ITrayIconOwner {
public:
    virtual ~ITrayIconOwner() = default;
    // Sub-menu `index` of menu resource `menuId`; null when there is none.
    virtual std::unique_ptr<QMenu> LoadSubMenu(unsigned menuId, size_t index) = 0;
    // Runs the command before returning.
    virtual void SendCommand(unsigned id) = 0;
    // The icon's notifications: the owner hands them back to HandleNotification.
    virtual bool OnTrayNotification(unsigned id, QSystemTrayIcon::ActivationReason reason) = 0;
};

class CTrayIcon : public QObject, public ITrayIcon {
public:
    // The tip starts as string `id`; the menu is resource `menuId`, or `id` when 0.
    explicit CTrayIcon(unsigned id, unsigned menuId = 0);
    ~CTrayIcon() override;

    void SetOwner(ITrayIconOwner* owner);

    // Icon and tip `id` (132 or 133); 0 removes the icon.
    bool ChangeIcon(unsigned id) override;
    // Adds, changes or removes the icon; false when the desktop has no notification area, and
    // the icon is then forgotten, so that the next change tries to add it again. The icon is
    // also added by itself once a notification area comes up (a panel that starts after this
    // program, at the start of a desktop session).
    bool ApplyIcon(const QIcon* icon, const std::string* tip);
    // Called after the icon has been added to a notification area that came up late.
    void OnNotificationAreaArrived(std::function<void()> handler);
    // A right click (Context) opens the popup at the cursor with its first item as the default,
    // unless the icon's own menu shows already; a double click runs the first item's command,
    // and so does a StatusNotifierItem host's Activate (Trigger, its left click). False for
    // anything else, a left click on an embedded icon among them.
    virtual bool HandleNotification(unsigned id, QSystemTrayIcon::ActivationReason reason);
    // A passing message beside the icon; false (nothing shown) while no icon is shown.
    bool ShowMessage(const std::string& title, const std::string& text,
                     QSystemTrayIcon::MessageIcon icon);

    bool IsShown() const { return !m_hIcon.isNull(); }
    const QIcon& Icon() const { return m_hIcon; }
    const std::string& ToolTip() const { return m_szTip; }
    // Where the desktop put the icon.
    QRect Geometry() const { return m_tray.geometry(); }
    // The menu the icon shows on a right click and exports to a StatusNotifierItem host.
    QMenu* ContextMenu() const { return m_contextMenu.get(); }
    // The icon's window in the tray when the icon is embedded there (XEmbed); null otherwise.
    static QWindow* EmbeddedIconWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static std::string CutTip(const std::string& tip);
    void WatchForNotificationArea(const QIcon& icon);
    // A modal window blocks the input of every other window of the program, the embedded
    // icon's window among them; Qt lets through only the window's own transients. The icon's
    // window is made a transient of the modal window on top, so that its clicks come through.
    void FollowModalWindow(QWidget* shown);

    std::unique_ptr<QMenu> m_contextMenu;

    // While there is no notification area to add the icon to: the icon that waits for one, and
    // the check for it.
    QIcon m_hWaitingIcon;
    QTimer m_areaWatch;
    std::function<void()> m_onAreaArrived;

    QSystemTrayIcon m_tray;
    QIcon m_hIcon; // null exactly while no icon is in the notification area
    std::string m_szTip;
    unsigned m_nId;
    unsigned m_nMenuId;
    ITrayIconOwner* m_pOwner = nullptr;
};
