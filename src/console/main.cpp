// kovlogin: the terminal front end of KOV Login, and the command that starts its desktop client.
// It links no Qt, so that the terminal front end starts at once on a server or over SSH.
#include "bus/bus_client.h"
#include "console/command_line.h"
#include "console/console_app.h"
#include "console/desktop_launcher.h"
#include "console/profile_check_command.h"
#include "dialogs/about_texts.h"
#include "platform/private_memory.h"
#include "platform/udp_endpoint.h"

#include <csignal>
#include <cstdio>

namespace {

constexpr int EXIT_USAGE = 2;

} // namespace

int main(int argc, char** argv) {
    KeepMemoryPrivate();
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(argc, argv, &line, &error)) {
        std::fprintf(stderr, "kovlogin: %s\n\n%s", error.c_str(), UsageText().c_str());
        return EXIT_USAGE;
    }
    // Questions to the client that runs: answered before anything of a client is set up.
    if (line.query == ClientQuery::STATUS) {
        return RunStatusCommand();
    }
    if (line.query == ClientQuery::WAIT) {
        return RunWaitCommand(line.waitTimeout);
    }
    if (line.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (!line.checkProfile.empty()) {
        return CheckProfileFile(line.checkProfile, stdout);
    }
    if (line.version) {
        std::fputs(AboutTexts::VersionText().c_str(), stdout);
        return 0;
    }
    if (!line.console) {
        return ExecDesktopClient(line.profilePath);
    }
    // A reader of our output that goes away must not end the session under the user.
    std::signal(SIGPIPE, SIG_IGN);
    ConsoleApp app(line.profilePath.empty() ? DefaultProfilePath()
                                            : std::filesystem::path(line.profilePath),
                   line.tickMs, ListenSocketsHandedOver());
    return app.Run();
}
