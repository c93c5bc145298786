/*
 * Plays the router's half of a login. Receive parses a datagram and passes it to the handler for
 * its type, which checks it, logs a decision and, unless the router is silent, answers through
 * Send. Members carry the session from one message to the next: the tag the client has to echo,
 * the client's key, and the new PIN or next code that was asked for. The sending methods also
 * serve typed commands without a request, so they update this state themselves.
 */
#include "router.h"

#include "client_secrets.h"
#include "sim_log.h"

namespace {

// The default is reachable, since a command can force a code such as 9 or -1.
const char* AnswerMeaning(int code) {
    switch (code) {
    case ANSWER_PASSED:
        return "passed";
    case ANSWER_DENIED:
        return "denied";
    case ANSWER_NEXT_CODE:
        return "next code";
    case ANSWER_NEW_PIN_SERVER:
        return "new PIN, router's";
    case ANSWER_NEW_PIN_USER:
        return "new PIN, user's";
    case ANSWER_NEW_PIN_SELECT:
        return "new PIN, user selects";
    default:
        return "unexpected";
    }
}

// NONE tells SendAnswer that the code asks for no PIN.
NewPinMode PendingFor(int code) {
    switch (code) {
    case ANSWER_NEW_PIN_SERVER:
        return NewPinMode::SERVER;
    case ANSWER_NEW_PIN_USER:
        return NewPinMode::USER;
    case ANSWER_NEW_PIN_SELECT:
        return NewPinMode::SELECT;
    default:
        return NewPinMode::NONE;
    }
}

// Keeps the low eight bits: -1 and 255 both become 0xFF, and a bool becomes 0 or 1.
Bytes OneByte(int value) {
    return Bytes(1, static_cast<char>(value));
}

} // namespace

Router::Router(const RouterKey& routerKey, Authenticator& authenticator, UdpEndpoint& socket,
               RouterIdentity identity, Endpoint client)
    : m_routerKey(routerKey), m_authenticator(authenticator), m_socket(socket),
      m_identity(std::move(identity)), m_client(std::move(client)) {}

// The digest is made with m_abClientKey as it is now, so a caller that replaces the key for later
// messages must do so after this call. A failure is only logged; callers carry on as if the
// message had gone out.
void Router::Send(uint8_t type, const std::vector<Attribute>& attributes,
                  const std::string& detail) {
    Bytes datagram = m_writer.Write(type, static_cast<uint8_t>(m_identity.protocolVersion),
                                    attributes, m_digest, m_abClientKey);
    std::string what = MessageName(type) + (detail.empty() ? "" : " " + detail);
    // The writer returns an empty datagram for a message that is too long.
    if (datagram.empty()) {
        SimLog("error: " + what + " does not fit a datagram of 1024 bytes; not sent");
        return;
    }
    std::string error;
    if (!m_socket.SendTo(m_client, datagram, &error)) {
        SimLog("error: " + what + ": " + error);
        return;
    }
    const char* digest = m_digest == DigestMode::OFF     ? ""
                         : m_digest == DigestMode::WRONG ? ", wrong digest"
                                                         : ", digest";
    SimLog("send " + what + " to " + m_client.ToString() + " (" + std::to_string(datagram.size()) +
           " bytes" + digest + ")");
}

// Replaces the stored tag, so the client has to echo the newest one; an earlier tag is no longer
// accepted.
Bytes Router::NewTag() {
    m_abSessionTag = RandomBytes(8);
    return m_abSessionTag;
}

// No challenge received counts as eight zero bytes, which also gives the spoiling below a byte to
// change. Spoiling works once: a challenge that starts with 0x12 goes out starting with 0x92, the
// next one unchanged.
Bytes Router::TakeChallenge(const Bytes& challenge) {
    Bytes answer = challenge.empty() ? Bytes(8, '\0') : challenge;
    if (m_bSpoilChallenge) {
        m_bSpoilChallenge = false;
        answer[0] = static_cast<char>(answer[0] ^ 0x80);
    }
    return answer;
}

// Leaves m_abClientKey alone, because the client does not drop its key on each occasion; the
// callers decide that. The user name and the disconnect challenge stay as well.
void Router::ForgetSession() {
    m_abChallenge.clear();
    m_abSessionTag.clear();
    m_matchedStep.reset();
    m_nextCodeStep.reset();
    m_pendingNewPin = NewPinMode::NONE;
    m_strGeneratedPin.clear();
    m_bSessionCheckSent = false;
}

void Router::SendLoginRequest() {
    Send(KOV_LOGIN_REQ,
         {{ATTR_ROUTER_KEY, m_routerKey.Modulus()},
          {ATTR_ROUTER_NAME, m_identity.name},
          {ATTR_SERIAL, m_identity.serial},
          {ATTR_ROUTER_INFO, m_identity.info}},
         "(router " + m_identity.name + ", protocol version " +
             std::to_string(m_identity.protocolVersion) + ")");
    // The client drops its session key on every login request it takes, after checking this
    // request's digest with the old one.
    ForgetSession();
    // Later messages are digested with eight zero bytes until OnAuthRequest stores the key from
    // the sealed credentials.
    m_abClientKey = Bytes(8, '\0');
}

void Router::SendCheckRequest() {
    // Read first, because TakeChallenge clears the flag and the log line still needs it.
    bool spoiled = m_bSpoilChallenge;
    Bytes challenge = TakeChallenge(m_abChallenge);
    // OnAuthRequest will look for this tag inside the sealed credentials.
    Bytes tag = NewTag();
    Send(KOV_CHECK_REQ, ChallengeAnswer(m_form, challenge, tag, m_abClientKey, m_routerKey),
         std::string("(") + FormName(m_form) + (spoiled ? ", wrong challenge)" : ")"));
}

// Builds the answer and records which request may follow it, so a code forced by a command opens
// the same follow-up as the router's own decision. Code 5, for example, adds a generated PIN and
// the PIN rules and lets OnNewPinRequest accept either kind of PIN.
void Router::SendAnswer(uint8_t type, int code) {
    std::vector<Attribute> attributes = {{ATTR_SESSION_TAG, NewTag()}, {ATTR_CODE, OneByte(code)}};
    if (type != KOV_NEWPIN_CON) {
        // Code 3 carries a PIN, code 4 the rules, and code 5 both, since the user may then take
        // the router's PIN or choose one.
        if (code == ANSWER_NEW_PIN_SERVER || code == ANSWER_NEW_PIN_SELECT) {
            // Kept for OnNewPinRequest, where an empty PIN from the client means this one.
            m_strGeneratedPin = m_authenticator.GeneratePin();
            attributes.push_back(
                {ATTR_PIN, DesEcbEncrypt(m_abClientKey, ZeroPadded(m_strGeneratedPin))});
        }
        if (code == ANSWER_NEW_PIN_USER || code == ANSWER_NEW_PIN_SELECT) {
            const PinRules& rules = m_authenticator.Rules();
            attributes.push_back({ATTR_PIN_MIN_LENGTH, OneByte(rules.minLength)});
            attributes.push_back({ATTR_PIN_MAX_LENGTH, OneByte(rules.maxLength)});
            attributes.push_back({ATTR_PIN_ALPHANUMERIC, OneByte(rules.alphanumeric)});
        }
        // A code that asks for no PIN leaves an earlier pending one in place; of those, only a
        // pass clears it, further down.
        if (PendingFor(code) != NewPinMode::NONE) {
            m_pendingNewPin = PendingFor(code);
        }
    } else if (code == ANSWER_PASSED || code == ANSWER_DENIED) {
        // New PIN taken or refused: either way the user logs in again with a passcode.
        m_pendingNewPin = NewPinMode::NONE;
    }
    if (code == ANSWER_NEXT_CODE) {
        // Counts from the step the passcode matched. If that was step 99 while the clock is at
        // 100, the code of step 100 is expected; without a match, the one of step 101.
        m_nextCodeStep = (m_matchedStep ? *m_matchedStep : m_authenticator.CurrentStep()) + 1;
    } else if (code == ANSWER_PASSED) {
        // A pass closes both follow-ups, so a later new-PIN or next-code request is turned down as
        // not asked for.
        m_nextCodeStep.reset();
        m_pendingNewPin = NewPinMode::NONE;
    }
    // In a new-PIN confirmation 0 and 1 speak of the PIN and not of the login, so they get their
    // own words in the log.
    const char* meaning = type == KOV_NEWPIN_CON && code == ANSWER_PASSED   ? "new PIN accepted"
                          : type == KOV_NEWPIN_CON && code == ANSWER_DENIED ? "new PIN refused"
                                                                            : AnswerMeaning(code);
    Send(type, attributes, "code " + std::to_string(code) + " (" + meaning + ")");
}

void Router::SendSessionCheck() {
    // OnSessionProof refuses a proof unless this is set. It stays set until ForgetSession, so a
    // second check simply replaces the tag to be proved.
    m_bSessionCheckSent = true;
    Send(KOV_SESSION_CHECK, {{ATTR_SESSION_TAG, NewTag()}}, "");
}

void Router::SendPoll() {
    // Renews no tag, so a poll sent while the client's user is typing does not invalidate the
    // request that follows.
    Send(KOV_POLL_REQ, {}, "");
}

void Router::SendErrorIndication(int code) {
    Send(KOV_ERROR_IND, {{ATTR_CODE, OneByte(code)}}, "type " + std::to_string(code));
    // The client ends the session but keeps its session key.
    ForgetSession();
}

// ForgetSession keeps the disconnect challenge, so the "confirm" command can repeat the
// confirmation for the last request.
void Router::SendDisconnectConfirmation() {
    bool spoiled = m_bSpoilChallenge;
    if (m_abDisconnectChallenge.empty()) {
        SimLog("note: no disconnect request received; confirming eight zero bytes");
    }
    Bytes challenge = TakeChallenge(m_abDisconnectChallenge);
    // Not stored as the session tag, since the session ends here and no later message has to echo
    // it.
    Bytes tag = RandomBytes(8);
    Send(KOV_DISCONNECT_CON, ChallengeAnswer(m_form, challenge, tag, m_abClientKey, m_routerKey),
         std::string("(") + FormName(m_form) + (spoiled ? ", wrong challenge)" : ")"));
    ForgetSession();
    // After a spoiled confirmation the key stays, so that a repeated, correct one is still
    // digested with it.
    if (!spoiled) {
        m_abClientKey = Bytes(8, '\0');
    }
}

// The result tells the caller how far the datagram got: fromClient is false if it was ignored for
// its sender, type is set once it decodes, and problem is empty if its checks passed.
Reception Router::Receive(const Bytes& bytes, const Endpoint& sender) {
    Reception reception;
    std::string problem;
    std::optional<Datagram> message = ParseClientDatagram(bytes, &problem);
    bool loginInit = message && message->type == KOV_LOGIN_INIT;
    // Only a login-init may come from a new address, because its sender becomes the client. The
    // rest must come from the client already known.
    if (!(sender == m_client) && !loginInit) {
        SimLog("recv " + std::to_string(bytes.size()) + " bytes from " + sender.ToString() +
               ": not the client " + m_client.ToString() + "; ignored");
        return reception;
    }
    // Also set for a datagram that does not decode, so the caller can tell a broken message of the
    // client from a stranger's.
    reception.fromClient = true;
    if (!message) {
        reception.problem = "datagram does not decode: " + problem;
        SimLog("recv " + std::to_string(bytes.size()) + " bytes from " + sender.ToString() + ": " +
               reception.problem + "; ignored");
        return reception;
    }
    reception.type = message->type;
    SimLog("recv " + MessageName(message->type) + " from " + sender.ToString() + " (" +
           std::to_string(bytes.size()) + " bytes, seq " + std::to_string(message->sequence) + ")");
    switch (message->type) {
    case KOV_LOGIN_INIT:
        OnLoginInit(sender);
        break;
    case KOV_LOGIN_RESP:
        OnLoginResponse(*message, reception);
        break;
    case KOV_AUTH_REQ:
        OnAuthRequest(*message, reception);
        break;
    case KOV_NEWPIN_REQ:
        OnNewPinRequest(*message, reception);
        break;
    case KOV_NEXTCODE_REQ:
        OnNextCodeRequest(*message, reception);
        break;
    case KOV_SESSION_PROOF:
        OnSessionProof(*message, reception);
        break;
    case KOV_POLL_ACK:
        SimLog("decide poll answered");
        break;
    case KOV_DISCONNECT_REQ:
        OnDisconnectRequest(*message, reception);
        break;
    }
    // Handlers report a refusal only through problem, and it is logged here once. The line says
    // "ignored", so a handler that sets it must not send an answer.
    if (!reception.problem.empty()) {
        SimLog("check failed: " + reception.problem + "; ignored");
    }
    return reception;
}

// The sender is adopted even while the router is silent, so its later messages are still accepted.
void Router::OnLoginInit(const Endpoint& sender) {
    // The client zeroes its session key before it asks for a login.
    m_client = sender;
    // Has to precede SendLoginRequest, which uses this key for the digest.
    m_abClientKey = Bytes(8, '\0');
    SimLog("decide login wanted by " + sender.ToString() + ": this is the client now");
    if (Answering()) {
        SendLoginRequest();
    }
}

void Router::OnLoginResponse(const Datagram& message, Reception& reception) {
    const Bytes* challenge = message.Find(ATTR_CHALLENGE);
    if (challenge == nullptr || challenge->size() != 8) {
        reception.problem = "login response without an 8-byte challenge (attribute 4)";
        return;
    }
    // Stored even when no answer goes out: the "challenge" command can answer it later, and
    // OnDisconnectRequest compares against it.
    m_abChallenge = *challenge;
    SimLog("decide challenge received, prove the router");
    if (Answering()) {
        SendCheckRequest();
    }
}

// Returns whether problem is empty, so it must be called before anything else has set it.
bool Router::TagEchoed(const Datagram& message, Reception& reception) {
    const Bytes* tag = message.Find(ATTR_SESSION_TAG);
    if (m_abSessionTag.empty()) {
        reception.problem = "no session tag has been sent in this session";
    } else if (tag == nullptr || *tag != m_abSessionTag) {
        reception.problem = "session tag not echoed";
    }
    return reception.problem.empty();
}

// Fails for a missing attribute here and for a length that is not whole blocks in DecipherText;
// both leave the reason in problem.
bool Router::DecipherAttribute(const Datagram& message, uint8_t tag, Bytes* text,
                               Reception& reception) {
    const Bytes* cipher = message.Find(tag);
    if (cipher == nullptr) {
        reception.problem = "attribute " + std::to_string(tag) + " missing";
        return false;
    }
    return DecipherText(m_abClientKey, *cipher, text, &reception.problem);
}

// Writes a log line when silent, so it is asked once per message, just where an answer would go
// out.
bool Router::Answering() const {
    if (m_bSilent) {
        SimLog("decide silent: no answer");
    }
    return !m_bSilent;
}

// A told code serves one answer and is then forgotten. Handlers call this before Answering, so a
// silent router uses it up too.
int Router::Decide(int ownDecision) {
    if (!m_nextAnswer) {
        return ownDecision;
    }
    int code = *m_nextAnswer;
    m_nextAnswer.reset();
    SimLog("decide answer " + std::to_string(code) + " as told (own decision " +
           std::to_string(ownDecision) + ")");
    return code;
}

void Router::OnAuthRequest(const Datagram& message, Reception& reception) {
    const Bytes* user = message.Find(ATTR_USER_NAME);
    const Bytes* sealed = message.Find(ATTR_SEALED_CREDENTIALS);
    if (user == nullptr || sealed == nullptr || sealed->size() != 64) {
        reception.problem = "authentication request needs attributes 0 and 32 (64 bytes)";
        return;
    }
    Credentials credentials;
    if (!OpenCredentials(m_routerKey, *sealed, &credentials, &reception.problem)) {
        return;
    }
    // Checked before the key and user are taken over, so a request with an outdated tag leaves
    // both as they were.
    if (m_abSessionTag.empty() || credentials.sessionTag != m_abSessionTag) {
        reception.problem = "sealed credentials: session tag not echoed";
        return;
    }
    // Must precede SendAnswer: the digest, and a PIN sent along, already use the new key, even
    // when the answer is a denial.
    m_abClientKey = credentials.sessionKey;
    m_strUser = *user;
    PasscodeVerdict verdict = m_authenticator.CheckPasscode(m_strUser, credentials.passcode);
    reception.secretRight = verdict.ok;
    // Remembered for SendAnswer, which derives the step of the next code from it.
    m_matchedStep = verdict.step;
    int own = verdict.ok ? m_authenticator.AnswerForRightPasscode(m_strUser) : ANSWER_DENIED;
    SimLog("decide user \"" + m_strUser + "\": " + verdict.reason + ", answer " +
           std::to_string(own));
    int code = Decide(own);
    if (Answering()) {
        SendAnswer(KOV_AUTH_CON, code);
    }
}

void Router::OnNewPinRequest(const Datagram& message, Reception& reception) {
    // Set by SendAnswer with code 3, 4 or 5; without one of these the request is refused before
    // its contents are read.
    if (m_pendingNewPin == NewPinMode::NONE) {
        reception.problem = "no new PIN was asked for";
        return;
    }
    Bytes pin;
    // Stops at the first failure, so the second check cannot overwrite the reason given by the
    // first.
    if (!TagEchoed(message, reception) || !DecipherAttribute(message, ATTR_PIN, &pin, reception)) {
        return;
    }
    std::string refusal;
    if (pin.empty()) {
        // An empty PIN confirms the PIN the router made.
        pin = m_strGeneratedPin;
        refusal = pin.empty() ? "empty PIN, but the router made none" : "";
    } else {
        // A PIN of the user's own is refused when the router was to make it; otherwise the rules
        // decide. An empty refusal means accepted.
        refusal = m_pendingNewPin == NewPinMode::SERVER ? "own PIN, but the router made one"
                                                        : m_authenticator.CheckNewPin(pin);
    }
    reception.secretRight = refusal.empty();
    SimLog("decide new PIN for \"" + m_strUser +
           "\": " + (refusal.empty() ? "keeps the rules" : refusal) + ", answer " +
           std::to_string(refusal.empty() ? ANSWER_PASSED : ANSWER_DENIED));
    int code = Decide(refusal.empty() ? ANSWER_PASSED : ANSWER_DENIED);
    // The code to be sent decides, not the router's own view: after "answer 0" even a refused PIN
    // is stored, and after "answer 1" a good one is not. An empty PIN is never stored.
    if (code == ANSWER_PASSED && !pin.empty()) {
        m_authenticator.ChangePin(m_strUser, pin);
    }
    if (Answering()) {
        SendAnswer(KOV_NEWPIN_CON, code);
    }
}

void Router::OnNextCodeRequest(const Datagram& message, Reception& reception) {
    if (!m_nextCodeStep) {
        reception.problem = "no next code was asked for";
        return;
    }
    Bytes code;
    if (!TagEchoed(message, reception) ||
        !DecipherAttribute(message, ATTR_PASSCODE, &code, reception)) {
        return;
    }
    // The step was fixed when the code was asked for, so a user who types late still has to give
    // that step's code, not the current one.
    bool right = m_authenticator.CheckTokenCode(m_strUser, code, *m_nextCodeStep);
    reception.secretRight = right;
    SimLog("decide next code of \"" + m_strUser + "\": " + (right ? "ok" : "wrong") + ", answer " +
           std::to_string(right ? ANSWER_PASSED : ANSWER_DENIED));
    int answer = Decide(right ? ANSWER_PASSED : ANSWER_DENIED);
    // Unlike a new PIN, a told pass is not enough: a wrong code does not show that the token is in
    // step, so its drift remains.
    if (answer == ANSWER_PASSED && right) {
        m_authenticator.Resynchronise(m_strUser);
    }
    if (Answering()) {
        SendAnswer(KOV_NEXTCODE_CON, answer);
    }
}

void Router::OnSessionProof(const Datagram& message, Reception& reception) {
    if (!m_bSessionCheckSent) {
        reception.problem = "no session check was sent";
        return;
    }
    const Bytes* first = message.Find(ATTR_CHALLENGE);
    const Bytes* second = message.Find(ATTR_SESSION_TAG);
    Bytes tag;
    // OpenSessionProof gives its own reason when it fails, and && then leaves it standing; the
    // text below is for a proof that opens to another tag.
    if (first == nullptr || second == nullptr) {
        reception.problem = "session proof needs attributes 4 and 5";
    } else if (OpenSessionProof(m_abClientKey, *first, *second, &tag, &reception.problem) &&
               tag != m_abSessionTag) {
        reception.problem = "session proof wrong: it does not return the session tag";
    }
    // A good proof ends the exchange: it is logged, and nothing is sent back.
    if (reception.problem.empty()) {
        SimLog("decide session proof ok");
    }
}

void Router::OnDisconnectRequest(const Datagram& message, Reception& reception) {
    const Bytes* challenge = message.Find(ATTR_CHALLENGE);
    const Bytes* code = message.Find(ATTR_CODE);
    if (challenge == nullptr || challenge->size() != 8 || code == nullptr || code->size() != 1) {
        reception.problem = "disconnect request needs an 8-byte challenge and a 1-byte code";
        return;
    }
    // A fresh challenge every time: one that repeats the login's could be a replayed answer.
    if (*challenge == m_abChallenge) {
        reception.problem = "disconnect request repeats the challenge of the login response";
        return;
    }
    // Kept apart from the login's challenge, which is still needed for the comparison above.
    m_abDisconnectChallenge = *challenge;
    // Read as a signed byte on every platform, whatever the sign of char: 0xFF is -1, 0x0B is 11.
    reception.code = static_cast<int8_t>((*code)[0]);
    SimLog("decide disconnect wanted, code " + std::to_string(*reception.code) +
           (*reception.code == 11 ? " (client busy)" : "") + ", confirm it");
    // The confirmation also forgets the session; a silent router keeps it, and "confirm" can still
    // end it later.
    if (Answering()) {
        SendDisconnectConfirmation();
    }
}
