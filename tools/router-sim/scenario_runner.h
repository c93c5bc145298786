// Runs a scenario: the router's commands in order, and at each "expect" the client's next
// datagram, which must be what the step says. The first step the client does not follow ends the
// run with a message that names the step and what came instead.
#pragma once

#include "commands.h"
#include "router.h"
#include "udp_endpoint.h"

#include <string>
#include <vector>

// Exit codes of the simulator.
constexpr int EXIT_PASSED = 0;
constexpr int EXIT_SCENARIO_FAILED = 1;
constexpr int EXIT_USAGE = 2;

class ScenarioRunner {
public:
    ScenarioRunner(Router& router, UdpEndpoint& socket, int expectTimeoutSeconds);

    // EXIT_PASSED, EXIT_SCENARIO_FAILED, or EXIT_USAGE for a step that is no command.
    int Run(const std::vector<Step>& steps);

private:
    // Empty when the step held, else what went wrong.
    std::string Expect(const Step& step, bool* badStep);
    std::string ExpectNothing(int seconds);

    Router& m_router;
    UdpEndpoint& m_socket;
    int m_nExpectTimeout;
};
