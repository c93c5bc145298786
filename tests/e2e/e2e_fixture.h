// The end-to-end setting: kovlogin --console and kov-router-sim on loopback, each with its files
// (profile, router key, user table) in a temporary folder, the simulator running a scenario
// whose verdict the test checks beside what the client showed.
#pragma once

#include "e2e/console_client.h"
#include "router-sim/sim_process.h"
#include "support/held_udp_port.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

class E2eTest : public ::testing::Test {
protected:
    // The simulator's clock stands still here, so that every token code of a run is known.
    static constexpr int64_t kClock = 1700000000;

    E2eTest();
    ~E2eTest() override;

    // A UDP port on every address, as the client binds it, held by a socket of the test's from
    // now on: the clients the test starts take it over (see HeldSocket), and no other process
    // gets the port meanwhile.
    unsigned HeldPort();
    // The socket that holds `port`, to hand over to a client.
    int HeldSocket(unsigned port) const;

    // The client, listening on the test's port, with central site 127.0.0.1 and no system
    // profile but the one the test puts at SystemProfilePath. Every port held so far is handed
    // over to it.
    void StartClient(ConsoleClient::Io io = ConsoleClient::Io::PIPES,
                     const std::vector<std::string>& arguments = {},
                     const std::vector<std::string>& environment = {});
    // What the client takes as $XDG_CONFIG_DIRS, and the system profile it finds there.
    std::string SystemProfileFolder() const;
    std::string SystemProfilePath() const;
    // The simulator running `script` (steps separated by ';') against the client.
    void StartSim(const std::string& script, const std::vector<std::string>& arguments = {});
    // The simulator taking its commands from the test (m_sim->Command), answering the client
    // as a router does.
    void StartSimByHand(const std::vector<std::string>& arguments = {});
    // The simulator's exit code (0: the client followed the scenario); its log on failure.
    ::testing::AssertionResult SimPassed(int timeoutSeconds = 30);

    // Passes once the simulator's log holds `text`: a step of its scenario is done.
    ::testing::AssertionResult SimSaid(const std::string& text, int timeoutSeconds = 15);

    // The user's token code, now or `steps` codes later.
    std::string Token(const std::string& user, int steps = 0);

    // The client's side of a login the simulator started: the question about the router when
    // `newRouter`, then user name and passcode.
    void LogIn(const std::string& user, const std::string& passcode, bool newRouter);

    TempDir m_dir;
    unsigned m_nPort = 0;
    std::unique_ptr<ConsoleClient> m_client;
    std::unique_ptr<SimProcess> m_sim;

private:
    void RunSim(const std::vector<std::string>& arguments, bool byHand);

    std::map<unsigned, HeldUdpPort> m_heldPorts;
};
