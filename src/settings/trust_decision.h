// Whether a router that asks for the user's login may have it: taken as trusted, asked about, or
// refused without a question. The administrator's managed routers come first, then the user's own
// trusted routers and the reject choice.
#pragma once

#include "settings/router_list.h"

#include <string>

class LoginSettings;

struct TrustDecision {
    enum class Verdict { TRUSTED, ASK, REFUSED };

    Verdict verdict = Verdict::ASK;
    // ASK: the question for the user, and the user's record that a Yes replaces (nullptr: the
    // router is added to the user's list; a managed record is never replaced).
    std::string prompt;
    const CRouterInfo* matched = nullptr;
    // REFUSED: the red line of the monitor log that says why.
    std::string refusal;
};

TrustDecision DecideTrust(LoginSettings& settings, const CRouterInfo& request);
