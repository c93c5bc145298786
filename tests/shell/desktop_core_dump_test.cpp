// The desktop client as a program: its memory holds the user's secrets while it runs, so a quit
// signal with core dumps allowed must not write them to a file.
#include "reliability/process_figures.h"
#include "session/router_fixture.h"
#include "settings/profile_file.h"
#include "settings/temp_folder.h"
#include "support/held_udp_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(DesktopProgram, AQuitSignalWritesNoCoreDump) {
    TempFolder folder;
    HeldUdpPort held;
    const unsigned port = held.Port();
    // Waiting in the port's queue until the client is up and reads it.
    LoopbackRouter().SendTo("127.0.0.1", port, Bytes{0});
    ASSERT_GT(UdpQueueBytes(port), 0u);
    const std::string profile = (folder.Path() / "KELDO.INI").string();
    ProfileFile(profile).WriteInt("KOV", "PrxPort", static_cast<int>(port));

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Core dumps allowed, written into the test's folder.
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
        if (::chdir(folder.Path().c_str()) != 0)
            ::_exit(126);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        HandOverInChild({held.Descriptor()});
        ::execl(KOV_DESKTOP_PROGRAM, KOV_DESKTOP_PROGRAM, "--profile", profile.c_str(), nullptr);
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (UdpQueueBytes(port) > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(UdpQueueBytes(port), 0u) << "the client did not come up";

    ::kill(pid, SIGQUIT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGQUIT);
    EXPECT_FALSE(WCOREDUMP(status));
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("core")) << entry.path();
}

} // namespace
