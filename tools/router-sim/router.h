// The central-site router: sends its messages on command, and answers what the client sends the
// way a real router does, unless it has been told otherwise (a given answer code, silence, a
// spoiled challenge). It keeps track of what the client has been told and which session key the
// client holds, since the client checks every digest and sealed challenge with that key.
#pragma once

#include "authenticator.h"
#include "challenge_answer.h"
#include "message_writer.h"
#include "router_key.h"
#include "udp_endpoint.h"

#include <optional>
#include <string>

struct RouterIdentity {
    std::string name = "KOV-SIM";
    std::string serial = "SIM-0001";
    std::string info = "KOV central site router simulator";
    int protocolVersion = 1;
};

constexpr uint8_t NO_TYPE = 0xFF;

// What the router made of one datagram: for the log and for a scenario's expectations.
struct Reception {
    bool fromClient = false;         // false: from elsewhere, ignored
    uint8_t type = NO_TYPE;          // the message type, when it parsed
    std::string problem;             // a check the message failed; it was ignored
    std::optional<bool> secretRight; // passcode, token code or new PIN right
    std::optional<int> code;         // the code of a disconnect request
};

class Router {
public:
    Router(const RouterKey& routerKey, Authenticator& authenticator, UdpEndpoint& socket,
           RouterIdentity identity, Endpoint client);

    RouterIdentity& Identity() { return m_identity; }
    const Endpoint& Client() const { return m_client; }
    void SetForm(ChallengeForm form) { m_form = form; }
    void SetDigest(DigestMode digest) { m_digest = digest; }
    void SetSilent(bool silent) { m_bSilent = silent; }
    // The next authentication, next-code or new-PIN answer carries this code, whatever the check.
    void SetNextAnswer(int code) { m_nextAnswer = code; }
    // The next check request or disconnect confirmation returns a wrong challenge.
    void SpoilNextChallenge() { m_bSpoilChallenge = true; }

    void SendLoginRequest();
    void SendCheckRequest();
    // type is KOV_AUTH_CON, KOV_NEXTCODE_CON or KOV_NEWPIN_CON.
    void SendAnswer(uint8_t type, int code);
    void SendSessionCheck();
    void SendPoll();
    void SendErrorIndication(int code);
    void SendDisconnectConfirmation();

    Reception Receive(const Bytes& datagram, const Endpoint& sender);

private:
    void OnLoginInit(const Endpoint& sender);
    void OnLoginResponse(const Datagram& message, Reception& reception);
    void OnAuthRequest(const Datagram& message, Reception& reception);
    void OnNewPinRequest(const Datagram& message, Reception& reception);
    void OnNextCodeRequest(const Datagram& message, Reception& reception);
    void OnSessionProof(const Datagram& message, Reception& reception);
    void OnDisconnectRequest(const Datagram& message, Reception& reception);

    bool TagEchoed(const Datagram& message, Reception& reception);
    bool DecipherAttribute(const Datagram& message, uint8_t tag, Bytes* text, Reception& reception);
    bool Answering() const;
    int Decide(int ownDecision);
    Bytes NewTag();
    Bytes TakeChallenge(const Bytes& challenge);
    void Send(uint8_t type, const std::vector<Attribute>& attributes, const std::string& detail);
    void ForgetSession();

    const RouterKey& m_routerKey;
    Authenticator& m_authenticator;
    UdpEndpoint& m_socket;
    RouterIdentity m_identity;
    Endpoint m_client;
    MessageWriter m_writer;

    ChallengeForm m_form = ChallengeForm::SIGNED;
    DigestMode m_digest = DigestMode::ON;
    bool m_bSilent = false;
    std::optional<int> m_nextAnswer;
    bool m_bSpoilChallenge = false;

    Bytes m_abClientKey = Bytes(8, '\0'); // the session key the client holds
    Bytes m_abChallenge;                  // of the client's last login response
    Bytes m_abDisconnectChallenge;        // of the client's last disconnect request
    Bytes m_abSessionTag;                 // the last tag sent; empty before the check request
    std::string m_strUser;                // of the last authentication request
    std::optional<int64_t> m_matchedStep; // token step of the last right passcode
    std::optional<int64_t> m_nextCodeStep;
    NewPinMode m_pendingNewPin = NewPinMode::NONE;
    std::string m_strGeneratedPin;
    bool m_bSessionCheckSent = false;
};
