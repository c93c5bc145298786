#include "shell/lock_keys.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

std::optional<LockKeys> ReadLockKeys() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The offscreen platform answers as X11 too, but without a connection.
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return std::nullopt;
    }
    xcb_get_keyboard_control_reply_t* reply =
        xcb_get_keyboard_control_reply(connection, xcb_get_keyboard_control(connection), nullptr);
    if (reply == nullptr) {
        return std::nullopt;
    }
    // The keyboard maps of X name lights 1, 2 and 3 Caps Lock, Num Lock and Scroll Lock.
    LockKeys keys{(reply->led_mask & 1u) != 0, (reply->led_mask & 2u) != 0,
                  (reply->led_mask & 4u) != 0};
    std::free(reply);
    return keys;
}
