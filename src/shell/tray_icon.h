// The notification-area icon: whether the user is authenticated, in picture and tool tip, and
// the way into the hidden program. A right click opens the first sub-menu of the icon's menu
// resource; a double click runs that menu's first command.
#pragma once

#include "platform/tray_icon.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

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
    // A right click (Context) opens the popup at the cursor with its first item as the default;
    // a double click runs the first item's command. False for anything else.
    virtual bool HandleNotification(unsigned id, QSystemTrayIcon::ActivationReason reason);
    // A passing message beside the icon; false (nothing shown) while no icon is shown.
    bool ShowMessage(const std::string& title, const std::string& text,
                     QSystemTrayIcon::MessageIcon icon);

    bool IsShown() const { return !m_hIcon.isNull(); }
    const QIcon& Icon() const { return m_hIcon; }
    const std::string& ToolTip() const { return m_szTip; }
    // Where the desktop put the icon.
    QRect Geometry() const { return m_tray.geometry(); }

private:
    static std::string CutTip(const std::string& tip);
    void WatchForNotificationArea(const QIcon& icon);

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
