// kov_bare_qt_program: the floor the desktop client's start-up is measured against. A Qt Widgets
// program that does what any program in the notification area must and nothing more: the
// application, a main window shown minimised, a tray icon. Like kovlogin-desktop
// --exit-after-startup it says "started" once that is done, and ends.
#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.showMinimized();

    QPixmap picture(16, 16);
    picture.fill(Qt::darkBlue);
    QSystemTrayIcon tray{QIcon(picture)};
    tray.show();

    std::puts("started");
    std::fflush(stdout);
    return 0;
}
