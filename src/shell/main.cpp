// kovlogin-desktop: the desktop client. The kovlogin program starts it, or the terminal front
// end for --console.
#include "platform/private_memory.h"
#include "platform/udp_endpoint.h"
#include "settings/profile_file.h"
#include "shell/app_options.h"
#include "shell/help_pages.h"
#include "shell/login_app.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace {

// Without a display the toolkit would abort; say what to do instead.
bool HaveDisplay() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char* argv[]) {
    // Started by exec, which made it dumpable again whatever kovlogin had set.
    KeepMemoryPrivate();
    // The usage and the version need no display: they are answered before the toolkit starts,
    // whatever else the arguments hold.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (const std::optional<std::string> answer = UsageOrVersionAskedFor(args)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    if (!HaveDisplay()) {
        std::fputs("kovlogin-desktop: no display to show the desktop client on (DISPLAY is not "
                   "set).\nOn a terminal, use the terminal front end: kovlogin --console\n",
                   stderr);
        return 1;
    }
    // Before the toolkit starts its threads: it changes the environment.
    const std::vector<int> handedOver = ListenSocketsHandedOver();
    QApplication application(argc, argv);
    // The monitor window is mostly hidden: closing a dialog must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    auto parsed = ParseAppOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const std::string* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "kovlogin-desktop: %s\n\n%s", error->c_str(), AppUsage().c_str());
        return 2;
    }
    const AppOptions& options = std::get<AppOptions>(parsed);

    CLoginApp app(
        options.profilePath.empty() ? DefaultProfilePath() : options.profilePath,
        HelpPages::FindFolder(QCoreApplication::applicationDirPath()),
        [] { QCoreApplication::exit(0); }, handedOver);
    if (!app.InitInstance()) {
        return 0;
    }
    if (options.exitAfterStartup) {
        std::puts("started");
        std::fflush(stdout);
        return 0;
    }
    const int status = application.exec();
    // Ended by a signal, the exit status says so as the shell's would.
    return app.QuitSignal() == 0 ? status : 128 + app.QuitSignal();
}
