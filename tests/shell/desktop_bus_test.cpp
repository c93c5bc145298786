// The desktop client on a session bus of the test's own: what kovlogin status and wait and
// another program on the bus see of it, idle and through a whole login over loopback, and the
// commands asked for over the bus. The client runs in this process, so the test keeps its event
// loop going while the programs it started talk to it.
#include "desktop_fixture.h"

#include "bus/interface_xml.h"
#include "bus/private_bus.h"
#include "bus/program.h"

namespace {

// One daemon for the whole run: Qt keeps its session bus connection for the process's life.
class BusEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_bus = std::make_unique<PrivateBus>(); }
    void TearDown() override { m_bus.reset(); }
    static bool Running() { return m_bus != nullptr && !m_bus->Address().empty(); }

private:
    static inline std::unique_ptr<PrivateBus> m_bus;
};

const auto* const kBus = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

class DesktopBusTest : public DesktopTest {
protected:
    void SetUp() override { ASSERT_TRUE(BusEnvironment::Running()) << "dbus-daemon did not start"; }

    // A program run to its end while the client goes on serving: the exit status, the output
    // in *output.
    int Run(const std::vector<std::string>& command, std::string* output) {
        Program program(command, (folder.Path() / "program.out").string());
        std::optional<int> status;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (status = program.Ended()).has_value(); }, 15000));
        *output = program.Output();
        return status.value_or(-1);
    }
    int Status(std::string* output) { return Run({KOVLOGIN, "status"}, output); }
    int Probe(const std::vector<std::string>& arguments, std::string* output) {
        std::vector<std::string> command = {KOV_BUS_PROBE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return Run(command, output);
    }
    static bool Said(const Program& program, const std::string& text) {
        return QTest::qWaitFor([&] { return program.Output().find(text) != std::string::npos; },
                               15000);
    }
};

TEST_F(DesktopBusTest, WholeLoginIsSeenOnTheBusAndDrivenFromIt) {
    Program watch({KOV_BUS_PROBE, "watch"}, (folder.Path() / "watch.out").string());
    ASSERT_TRUE(Said(watch, "watching"));
    Start();
    const std::string portText = std::to_string(port);
    std::string output;
    EXPECT_EQ(Status(&output), 1);
    EXPECT_EQ(output, "not authenticated (AUTH_IDLE), port " + portText + "\n");

    // The object is what the interface file in res/ describes.
    EXPECT_EQ(Probe({"introspect"}, &output), 0);
    const std::vector<std::string> exported = InterfaceMembers(output);
    EXPECT_FALSE(exported.empty()) << output;
    EXPECT_EQ(exported, InterfaceMembers(ReadInterfaceFile()));

    // Offscreen there is no notification area: Show Monitor Window is disabled, and so is
    // Disconnect without a session.
    EXPECT_EQ(Probe({"call", "ShowMonitor"}, &output), 1);
    EXPECT_NE(output.find("error org.kovlogin.KovLogin1.Error.Disabled: Show Monitor Window is "
                          "disabled"),
              std::string::npos)
        << output;
    EXPECT_EQ(Probe({"call", "Disconnect"}, &output), 1);
    EXPECT_EQ(output, "error org.kovlogin.KovLogin1.Error.Disabled: Not authenticated: there is "
                      "no session to disconnect.\n");

    // Login from the bus: the call returns, then the login window comes up.
    bool loginWindowCame = false;
    OnNextModal(nullptr, [&loginWindowCame](QWidget* window) {
        auto* dialog = qobject_cast<QDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        loginWindowCame = Named<QLineEdit>(*dialog, "Passcode") != nullptr;
        Click(Button(*dialog, "Cancel"));
    });
    EXPECT_EQ(Probe({"call", "Login"}, &output), 0);
    EXPECT_EQ(output, "ok\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return loginWindowCame; }, 15000));

    Program waiter({KOVLOGIN, "wait", "--timeout", "120"}, (folder.Path() / "wait.out").string());
    QTest::qWait(300);
    EXPECT_FALSE(waiter.Ended());
    LogIn();
    std::optional<int> waited;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (waited = waiter.Ended()).has_value(); }, 15000));
    EXPECT_EQ(waited, 0) << waiter.Output();
    EXPECT_TRUE(Said(watch, "State=AUTH_LOGIN_REQ\n"));
    EXPECT_TRUE(Said(watch, "Authenticated=true\n"));
    EXPECT_TRUE(Said(watch, "State=AUTH_DONE\n"));

    EXPECT_EQ(Status(&output), 0);
    const std::string routerName = Frame().m_socket.PeerTitle();
    EXPECT_EQ(output, "authenticated at " + routerName + " (AUTH_DONE), port " + portText + "\n");
    EXPECT_EQ(Probe({"get"}, &output), 0);
    EXPECT_EQ(output, "Authenticated=true\nListenPort=" + portText + "\nRouter=" + routerName +
                          "\nState=AUTH_DONE\n");

    // Disconnect from the bus, as the Disconnect button does.
    EXPECT_EQ(Probe({"call", "Disconnect"}, &output), 0);
    ClientMessage request = NextFromClient();
    ASSERT_EQ(request.type, DISCONNECT_REQ);
    RouterSends(router.ChallengeAnswer(DISCONNECT_CON, request.Attribute(TAG_CHALLENGE), sessionTag,
                                       TestRouter::Answer::Signed));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Frame().m_socket.Authenticated(); }));
    EXPECT_TRUE(Said(watch, "Authenticated=false\n"));
    EXPECT_EQ(Status(&output), 1);

    // A script waiting without a time-out hears when the client ends.
    Program lastWaiter({KOVLOGIN, "wait"}, (folder.Path() / "last-wait.out").string());
    QTest::qWait(300);
    EXPECT_FALSE(lastWaiter.Ended());
    app.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return (waited = lastWaiter.Ended()).has_value(); }));
    EXPECT_EQ(waited, 1);
    EXPECT_EQ(lastWaiter.Output(), "kovlogin: the KOV Login client ended\n");
}

} // namespace
