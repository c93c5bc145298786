// The terminal client on a session bus of the test's own: what kovlogin status and wait and
// another program on the bus see of it, idle and through a whole login with the simulator.
#include "bus/interface_xml.h"
#include "bus/private_bus.h"
#include "bus/program.h"
#include "e2e/e2e_fixture.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

class BusTest : public E2eTest {
protected:
    void SetUp() override { ASSERT_FALSE(m_bus.Address().empty()) << "dbus-daemon did not start"; }

    // kovlogin or the probe run to their end: the exit status, the output in *output.
    int Kovlogin(const std::vector<std::string>& arguments, std::string* output) {
        std::vector<std::string> command = {KOVLOGIN};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunProgram(command, m_dir.Path("kovlogin.out"), output);
    }
    int Probe(const std::vector<std::string>& arguments, std::string* output) {
        std::vector<std::string> command = {KOV_BUS_PROBE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunProgram(command, m_dir.Path("probe.out"), output);
    }

    PrivateBus m_bus;
};

TEST_F(BusTest, WithoutAClientStatusAndWaitSaySoAtOnce) {
    std::string output;
    EXPECT_EQ(Kovlogin({"status"}, &output), 3);
    EXPECT_EQ(output, "no KOV Login client runs\n");
    EXPECT_EQ(Kovlogin({"wait", "--timeout", "60"}, &output), 3);
    EXPECT_EQ(output, "kovlogin: no KOV Login client runs\n");
}

TEST_F(BusTest, IdleClientAnswersRefusesWhatIsDisabledAndWaitTimesOut) {
    StartClient();
    const std::string port = std::to_string(m_nPort);
    std::string output;
    EXPECT_EQ(Kovlogin({"status"}, &output), 1);
    EXPECT_EQ(output, "not authenticated (AUTH_IDLE), port " + port + "\n");
    EXPECT_EQ(Probe({"get"}, &output), 0);
    EXPECT_EQ(output, "State=AUTH_IDLE\nAuthenticated=false\nRouter=\nListenPort=" + port + "\n");

    // The object is what the interface file in res/ describes.
    EXPECT_EQ(Probe({"introspect"}, &output), 0);
    const std::vector<std::string> exported = InterfaceMembers(output);
    EXPECT_FALSE(exported.empty()) << output;
    EXPECT_EQ(exported, InterfaceMembers(ReadInterfaceFile()));

    EXPECT_EQ(Probe({"call", "Disconnect"}, &output), 1);
    EXPECT_EQ(output, "error org.kovlogin.KovLogin1.Error.Disabled: Not authenticated: there is "
                      "no session to disconnect.\n");
    EXPECT_EQ(Probe({"call", "ShowMonitor"}, &output), 1);
    EXPECT_NE(output.find("error org.kovlogin.KovLogin1.Error.Disabled: The terminal client has "
                          "no monitor window"),
              std::string::npos)
        << output;

    EXPECT_EQ(Kovlogin({"wait", "--timeout", "1"}, &output), 1);
    EXPECT_EQ(output, "kovlogin: not authenticated after 1 seconds\n");

    // A refused call changed nothing, and the client is still at its prompt.
    m_client->Send("quit");
    EXPECT_EQ(m_client->Wait(), 0);
}

TEST_F(BusTest, WholeLoginIsSeenOnTheBusAndDrivenFromIt) {
    Program watch({KOV_BUS_PROBE, "watch"}, m_dir.Path("watch.out"));
    ASSERT_TRUE(watch.Said("watching"));
    StartClient();
    Program waiter({KOVLOGIN, "wait", "--timeout", "120"}, m_dir.Path("wait.out"));
    EXPECT_TRUE(waiter.StillRunsAfter(300));

    StartSim("login; expect login-resp; expect auth-req ok; expect disconnect-req code 0");
    LogIn("alice", "1234" + Token("alice"), true);
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    // The waiting script goes on as soon as the user is through.
    EXPECT_EQ(waiter.Wait(), 0) << waiter.Output();
    EXPECT_EQ(waiter.Output(), "");
    EXPECT_TRUE(watch.Said("State=AUTH_LOGIN_REQ\n"));
    EXPECT_TRUE(watch.Said("Router=KOV-SIM\n"));
    EXPECT_TRUE(watch.Said("State=AUTH_DONE\nAuthenticated=true\n--\n"));

    const std::string port = std::to_string(m_nPort);
    std::string output;
    EXPECT_EQ(Kovlogin({"status"}, &output), 0);
    EXPECT_EQ(output, "authenticated at KOV-SIM (AUTH_DONE), port " + port + "\n");
    EXPECT_EQ(Kovlogin({"wait", "--timeout", "0"}, &output), 0);
    EXPECT_EQ(Probe({"get"}, &output), 0);
    EXPECT_EQ(output,
              "State=AUTH_DONE\nAuthenticated=true\nRouter=KOV-SIM\nListenPort=" + port + "\n");

    // Disconnect from the bus: as the Disconnect button does.
    EXPECT_EQ(Probe({"call", "Disconnect"}, &output), 0);
    EXPECT_EQ(output, "ok\n");
    ASSERT_TRUE(m_client->Saw("Execute manual disconnect"));
    ASSERT_TRUE(m_client->Saw("- Disconnect Confirmation -"));
    EXPECT_TRUE(SimPassed());
    EXPECT_TRUE(watch.Said("State=AUTH_DISCONNECT_WAIT\n"));
    EXPECT_TRUE(watch.Said("State=AUTH_IDLE\nAuthenticated=false\nRouter=\n--\n"));
    EXPECT_EQ(Kovlogin({"status"}, &output), 1);

    // Login from the bus: the login prompt comes up; the call did not wait for it.
    EXPECT_EQ(Probe({"call", "Login"}, &output), 0);
    EXPECT_EQ(output, "ok\n");
    ASSERT_TRUE(m_client->Saw("Login: [alice] > "));
    m_client->Send(".cancel");

    // A script waiting without a time-out hears when the client ends.
    Program lastWaiter({KOVLOGIN, "wait"}, m_dir.Path("last-wait.out"));
    // The client quits only once the waiter listens: a waiter that first looks after the client
    // is gone rightly finds none.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string ignored;
    while (Probe({"listening", std::to_string(lastWaiter.Pid())}, &ignored) != 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the waiter never listened";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_client->Send("quit");
    EXPECT_EQ(m_client->Wait(), 0);
    EXPECT_EQ(lastWaiter.Wait(), 1);
    EXPECT_EQ(lastWaiter.Output(), "kovlogin: the KOV Login client ended\n");
    EXPECT_TRUE(watch.Said("client ended"));
}

} // namespace
