#include "settings/trust_decision.h"

#include "platform/visible_text.h"
#include "settings/login_settings.h"

namespace {

// How the log names a router: by its name, else by its address.
std::string Named(const CRouterInfo& request) {
    return "\"" +
           VisibleText(request.m_strName.empty() ? request.m_strAddress : request.m_strName) +
           "\" (" + VisibleText(request.m_strAddress) + ")";
}

TrustDecision Trusted() {
    return {TrustDecision::Verdict::TRUSTED, "", nullptr, ""};
}

TrustDecision Asked(std::string prompt, const CRouterInfo* matched) {
    return {TrustDecision::Verdict::ASK, std::move(prompt), matched, ""};
}

TrustDecision Refused(std::string refusal) {
    return {TrustDecision::Verdict::REFUSED, "", nullptr, std::move(refusal)};
}

} // namespace

TrustDecision DecideTrust(LoginSettings& settings, const CRouterInfo& request) {
    const SystemProfile& system = settings.System();
    const RouterMatch managed = BestRouterMatch(system.ManagedRouters(), request);
    if (managed.score == ROUTER_TRUSTED_SCORE)
        return Trusted();
    if (system.ManagedRoutersOnly()) {
        // A managed router that presents another identity may be an impostor: with managed
        // routers only, the user is not the one to judge it.
        if (managed.record != nullptr)
            return Refused("Managed router " + Named(request) +
                           " rejected: its identification information has changed");
        return Refused("Untrusted router " + Named(request) +
                       " rejected: only the routers set by your administrator are trusted");
    }

    RouterMatch own = settings.m_routerList.MatchRouter(request);
    if (own.score == ROUTER_TRUSTED_SCORE)
        return Trusted();
    if (settings.m_bRejectNewClients)
        return Refused("Untrusted router " + Named(request) + " rejected");
    if (managed.score > own.score) {
        // The question names what changed since the administrator's record; a Yes trusts the
        // router in the user's own list, beside the managed record.
        return Asked(managed.prompt, nullptr);
    }
    return Asked(std::move(own.prompt), own.record);
}
