# Debian packages by CPack (cpack -G DEB in the build folder): kovlogin, the client, and
# kov-router-sim, the simulator, which is a package of its own because it needs OpenSSL and the
# client must not. Their dependencies are computed by dpkg-shlibdeps from the programs as built.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovlogin)
set(CPACK_PACKAGE_VENDOR "Velmark")
set(CPACK_PACKAGE_CONTACT "KOV Login developers <kovlogin@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client routersim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME kovlogin)
# The first line is the summary; CPack indents the rest as Debian wants it.
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
    "token login at a central site firewall router
KOV Login answers the login requests of a central site router over UDP:
it checks the router against the user's trusted router list, asks for the
user name and passcode (PIN and token code) and runs the authentication
dialogue, new PIN set-up included, until the router accepts or refuses.

The desktop client lives in the notification area, starts with the desktop
session and tells of every change of the login state; kovlogin --console
runs the same client in a terminal.")
# The help pages open in the desktop's browser.
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS xdg-utils)
# The autostart entry lives in /etc: the user's or the administrator's edits of it survive
# upgrades.
file(WRITE ${PROJECT_BINARY_DIR}/package-control/conffiles
    "${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg/autostart/kovlogin-autostart.desktop\n")
set(CPACK_DEBIAN_CLIENT_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/package-control/conffiles)

set(CPACK_DEBIAN_ROUTERSIM_PACKAGE_NAME kov-router-sim)
set(CPACK_DEBIAN_ROUTERSIM_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_ROUTERSIM_DESCRIPTION
    "central site router simulator for KOV Login
kov-router-sim plays the central site router for the KOV Login client on
loopback or a test network: for tests, demonstrations and checking a client
without the real router. It is a test tool: its users and token seeds are
plain text.")

include(CPack)
