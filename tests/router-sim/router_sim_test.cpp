// kov-router-sim against a client played by hand over loopback UDP, with OpenSSL as the judge of
// the router's keys, signatures, ciphers and digests.
#include "sim_process.h"
#include "support/protocol_numbers.h"
#include "test_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// HOTP of RFC 4226 (secret "12345678901234567890") for counters 0 to 9; the simulator's token
// uses the 60-second step as the counter.
const char* const HOTP_VECTORS[] = {"755224", "287082", "359152", "969429", "338314",
                                    "254676", "287922", "162583", "399871", "520489"};
const char* const RFC_SEED = "12345678901234567890";

const Bytes ZERO_KEY(8, '\0');
// No byte is zero, which matters for a constant built from a plain literal: a zero byte would end
// the string early and leave fewer than eight bytes.
const Bytes CHALLENGE = "\x11\x22\x33\x44\x55\x66\x77\x88";
const Bytes SESSION_KEY = "\x13\x57\x9b\xdf\x02\x46\x8a\xce";

// Rounds the length up to whole DES blocks and fills with zero bytes. A four-digit PIN with a
// six-digit code gives 10 characters, so (10 + 7) / 8 * 8 = 16; a text of exactly 8 stays at 8,
// and an empty one stays empty.
Bytes Padded(const Bytes& text) {
    Bytes padded = text;
    padded.resize((text.size() + 7) / 8 * 8, '\0');
    return padded;
}

// One byte of tag, one byte of length, then the value. The length is not escaped here, so a value
// must stay below 255 bytes; an eight-byte session tag becomes ten bytes.
Bytes Attribute(uint8_t tag, const Bytes& value) {
    return Bytes{static_cast<char>(tag), static_cast<char>(value.size())} + value;
}

// Each test gets its own directory, client socket and router key. The client is bound before the
// test body runs, so its port can go on the command line. A SimProcess made in the body is
// destroyed before these members, so the child is gone before its directory is removed.
class RouterSimTest : public ::testing::Test {
protected:
    // The clock stands at 60 s, token step 1: alice's passcode is 1234 and HOTP_VECTORS[1].
    std::vector<std::string> Arguments(std::vector<std::string> extra,
                                       const std::string& aliceFlags = "") {
        // Binding to port 0 lets the system choose the router's port; the client learns it from
        // the first datagram it receives. The words in `extra` follow the defaults, and
        // `aliceFlags` becomes the last field of alice's user entry.
        std::vector<std::string> arguments = {"--bind",
                                              "127.0.0.1:0",
                                              "--client",
                                              "127.0.0.1:" + std::to_string(client.Port()),
                                              "--key",
                                              dir.Path("key.pem"),
                                              "--clock",
                                              "60",
                                              "--user",
                                              "alice 1234 " + std::string(RFC_SEED) + " " +
                                                  aliceFlags,
                                              "--expect-timeout",
                                              "5"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    // Takes one datagram off the socket and checks its type. Neither failure stops the test: when
    // nothing usable arrives the caller gets an empty message, whose At() yields empty bytes, and
    // a message of the wrong type is still returned. Later checks therefore report failures as
    // well.
    RouterMessage Next(uint8_t expectedType) {
        std::optional<RouterMessage> message = client.Receive();
        if (!message) {
            ADD_FAILURE() << "the simulator sent nothing that parses";
            return {};
        }
        EXPECT_EQ(message->type, expectedType);
        return *message;
    }

    // Login request, login response, signed check request; returns the new session tag.
    Bytes ProveRouter() {
        // This receive has to come first: it tells the client which port to answer. The key file
        // is read only afterwards, because on a first run the simulator itself creates it.
        Next(LOGIN_REQ);
        routerKey = ReadPemKey(dir.Path("key.pem"));
        EXPECT_TRUE(routerKey);
        client.Send(LOGIN_RESP, {{TAG_CHALLENGE, CHALLENGE}});
        // The opened block holds 16 bytes: the challenge masked with the tag, then the tag in
        // clear. Skipping the first eight leaves the tag that the credentials must repeat.
        Bytes answer = OpenSigned(routerKey, Next(CHECK_REQ).At(TAG_SIGNED_CHALLENGE));
        EXPECT_EQ(answer.size(), 16u);
        return answer.substr(8);
    }

    // Needs routerKey, so ProveRouter must have run. For a ten-character passcode the plain text
    // is 10 + 10 + 18 = 38 bytes, which fits the 53 that this padding leaves in a 64-byte block.
    // The passcode is enciphered under the session key travelling beside it, so the router must
    // open the seal before it can read the passcode.
    void SendCredentials(const Bytes& tag, const std::string& passcode) {
        Bytes plain = Attribute(TAG_SESSION_TAG, tag) + Attribute(TAG_SESSION_KEY, SESSION_KEY) +
                      Attribute(TAG_PASSCODE, DesEncrypt(SESSION_KEY, Padded(passcode)));
        client.Send(AUTH_REQ,
                    {{TAG_USER_NAME, "alice"}, {TAG_SEALED_CREDENTIALS, Seal(routerKey, plain)}});
    }

    // Everything up to the router's answer to the authentication request.
    RouterMessage Authenticate(const std::string& passcode) {
        // The argument is evaluated before the call, so the router key is loaded by the time the
        // credentials are sealed with it.
        SendCredentials(ProveRouter(), passcode);
        RouterMessage answer = Next(AUTH_CON);
        EXPECT_TRUE(answer.DigestHolds(SESSION_KEY)) << "digest keyed with the session key";
        return answer;
    }

    TempDir dir;
    TestClient client;
    Pkey routerKey;
};

TEST_F(RouterSimTest, TokenCodesFollowTheHotpVectors) {
    for (int step = 0; step < 10; ++step) {
        // The clock is put at the last second of each step: step 3 gives 239, and 239 / 60 is
        // still 3. Rounding instead of truncating would produce the next code and fail here.
        SimProcess sim(dir, {"--user", "rfc - " + std::string(RFC_SEED), "--clock",
                             std::to_string(step * 60 + 59), "--print-token", "rfc"});
        ASSERT_EQ(sim.Wait(), 0) << sim.Errors();
        EXPECT_EQ(sim.Output(), HOTP_VECTORS[step] + std::string("\n")) << "step " << step;
    }
    // No user is defined at all in this run. Exit code 2 sets a refused command line apart from
    // the 1 that a failed scenario returns.
    SimProcess unknown(dir, {"--print-token", "nobody"});
    EXPECT_EQ(unknown.Wait(), 2);
    EXPECT_NE(unknown.Errors().find("no user \"nobody\""), std::string::npos);
}

TEST_F(RouterSimTest, LoginRequestCarriesThePemKeyAndTheGivenIdentity) {
    SimProcess first(dir, Arguments({"--name", "R7", "--serial", "S-42", "--info", "lab",
                                     "--protocol-version", "2", "--script", "login"}));
    // The datagram waits in the client's socket buffer, so it can be read whether or not the
    // simulator has already ended.
    RouterMessage request = Next(LOGIN_REQ);
    ASSERT_EQ(first.Wait(), 0) << first.Errors();
    Pkey key = ReadPemKey(dir.Path("key.pem"));
    ASSERT_TRUE(key) << "the simulator made a PEM key file";
    EXPECT_EQ(request.At(TAG_ROUTER_KEY), ModulusOf(key));
    EXPECT_EQ(request.version, 2);
    EXPECT_EQ(request.At(TAG_ROUTER_NAME), "R7");
    EXPECT_EQ(request.At(TAG_SERIAL), "S-42");
    EXPECT_EQ(request.At(TAG_ROUTER_INFO), "lab");
    EXPECT_TRUE(request.DigestHolds(ZERO_KEY));
    // Compared for equality over the whole permission mask, so any group, other or execute bit
    // fails the test: the private key must be readable and writable by its owner alone.
    auto permissions = std::filesystem::status(dir.Path("key.pem")).permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The second run finds the key file of the first in the same directory and must load it; a
    // newly made key would have another modulus. It also overwrites the output files of the first
    // run, whose errors were therefore looked at earlier.
    SimProcess second(dir, Arguments({"--script", "login"}));
    EXPECT_EQ(Next(LOGIN_REQ).At(TAG_ROUTER_KEY), request.At(TAG_ROUTER_KEY)) << "the key is kept";
    EXPECT_EQ(second.Wait(), 0) << second.Errors();
}

class ChallengeFormTest : public RouterSimTest, public ::testing::WithParamInterface<const char*> {
protected:
    // (challenge XOR tag, tag) out of whichever form the router chose; the client holds no
    // session key before it has sent its credentials.
    Bytes Opened(const RouterMessage& message) {
        // Copied into a string so that the comparisons below look at the text; comparing the
        // `const char*` parameter itself would compare addresses.
        std::string form = GetParam();
        if (form == "signed") {
            return OpenSigned(routerKey, message.At(TAG_SIGNED_CHALLENGE));
        }
        if (form == "sealed") {
            return DesDecrypt(ZERO_KEY, message.At(TAG_SEALED_CHALLENGE));
        }
        // In the clear form the two halves arrive as separate attributes. Joining them in this
        // order gives the same 16-byte layout as the other forms, so the test can treat all three
        // alike.
        return message.At(TAG_CHALLENGE) + message.At(TAG_SESSION_TAG);
    }
};

TEST_P(ChallengeFormTest, CheckRequestAndDisconnectConfirmationReturnTheChallenge) {
    SimProcess sim(dir, Arguments({"--form", GetParam(), "--script",
                                   "login; expect login-resp; expect disconnect-req code 0"}));
    Next(LOGIN_REQ);
    // Loaded for every form although only the signed one uses it; Opened() relies on it being set.
    routerKey = ReadPemKey(dir.Path("key.pem"));
    client.Send(LOGIN_RESP, {{TAG_CHALLENGE, CHALLENGE}});
    RouterMessage check = Next(CHECK_REQ);
    Bytes answer = Opened(check);
    ASSERT_EQ(answer.size(), 16u);
    // Masking twice with the same tag cancels out: a challenge byte 0x11 with a tag byte 0x20
    // travels as 0x31, and 0x31 XOR 0x20 is 0x11 again.
    EXPECT_EQ(Xor(answer.substr(0, 8), answer.substr(8)), CHALLENGE);
    EXPECT_TRUE(check.DigestHolds(ZERO_KEY));

    // Must differ from the login challenge, because the simulator refuses a disconnect request
    // that repeats it.
    const Bytes disconnectChallenge = "\xa0\xb1\xc2\xd3\xe4\xf5\x06\x17";
    // The code is built with a count because a literal holding just a zero byte would convert to
    // an empty string, and the attribute would then have no value.
    client.Send(DISCONNECT_REQ, {{TAG_CHALLENGE, disconnectChallenge}, {TAG_CODE, Bytes(1, '\0')}});
    Bytes confirmed = Opened(Next(DISCONNECT_CON));
    ASSERT_EQ(confirmed.size(), 16u);
    EXPECT_EQ(Xor(confirmed.substr(0, 8), confirmed.substr(8)), disconnectChallenge);
    EXPECT_EQ(sim.Wait(), 0) << sim.Output();
}

INSTANTIATE_TEST_SUITE_P(Forms, ChallengeFormTest, ::testing::Values("signed", "sealed", "clear"));

TEST_F(RouterSimTest, SealedCredentialsAreCheckedAgainstPinAndTokenCode) {
    struct Case {
        std::string passcode;
        int answer;
        const char* expected;
    };
    // The clock stands in step 1, so the codes of steps 1 and 0 pass while that of step 2 does
    // not. `answer` is the code byte sent to the client and `expected` is the verdict the script
    // demands.
    const Case cases[] = {
        {std::string("1234") + HOTP_VECTORS[1], 0, "ok"},
        {std::string("1234") + HOTP_VECTORS[0], 0, "ok"},    // read just before it changed
        {std::string("1234") + HOTP_VECTORS[2], 1, "wrong"}, // a minute early
        {std::string("4321") + HOTP_VECTORS[1], 1, "wrong"}, // wrong PIN
    };
    for (const Case& c : cases) {
        // The script names the verdict in advance, so a correctly refused passcode is a scenario
        // that succeeds, and the exit code is 0 in all four cases. Each pass starts a new
        // simulator on the same key file, and the client picks up its new port from the login
        // request.
        SimProcess sim(dir, Arguments({"--script", std::string("login; expect login-resp; "
                                                               "expect auth-req ") +
                                                       c.expected}));
        RouterMessage answer = Authenticate(c.passcode);
        EXPECT_EQ(answer.At(TAG_CODE), Bytes(1, static_cast<char>(c.answer))) << c.passcode;
        // A tag comes with a refusal too, not just with an acceptance.
        EXPECT_EQ(answer.At(TAG_SESSION_TAG).size(), 8u);
        EXPECT_EQ(sim.Wait(), 0) << c.passcode << "\n" << sim.Output();
        EXPECT_EQ(sim.Output().find(c.passcode), std::string::npos) << "passcode in the log";
    }
}

TEST_F(RouterSimTest, SessionProofMustReturnTheTagOfTheSessionCheck) {
    for (bool right : {true, false}) {
        SimProcess sim(dir, Arguments({"--script", "login; expect login-resp; expect auth-req ok; "
                                                   "check; expect session-proof"}));
        // This tag was valid for the authentication answer. The session check brings a newer one,
        // which makes the older a well-formed but outdated value for the failing pass.
        Bytes oldTag = Authenticate(std::string("1234") + HOTP_VECTORS[1]).At(TAG_SESSION_TAG);
        RouterMessage check = Next(SESSION_CHECK);
        EXPECT_TRUE(check.DigestHolds(SESSION_KEY));
        Bytes tag = right ? check.At(TAG_SESSION_TAG) : oldTag;
        const Bytes random = "\x5a\x5b\x5c\x5d\x5e\x5f\x60\x61";
        // The plain text is the random value followed by the tag masked with it, so the router
        // gets the tag back by deciphering both halves and XORing them. The 16 bytes are
        // enciphered together first and the result is then split over two attributes.
        Bytes proof = DesEncrypt(SESSION_KEY, random + Xor(tag, random));
        client.Send(SESSION_PROOF,
                    {{TAG_CHALLENGE, proof.substr(0, 8)}, {TAG_SESSION_TAG, proof.substr(8)}});
        EXPECT_EQ(sim.Wait(), right ? 0 : 1) << sim.Output();
        // Steps are counted from 1 over the whole script: login, login-resp, auth-req, check, and
        // session-proof as the fifth. The message must name the step and the reason.
        if (!right) {
            EXPECT_NE(sim.Errors().find("step 5 \"expect session-proof\": KOV_SESSION_PROOF failed "
                                        "a check: session proof wrong"),
                      std::string::npos)
                << sim.Errors();
        }
    }
}

TEST_F(RouterSimTest, NextCodeAndNewPinAreDecidedAndAnswered) {
    struct Case {
        const char* flags;
        int firstAnswer;
        uint8_t followType;
        uint8_t followTag;
        std::string secret; // empty: confirm the router's PIN
        uint8_t answerType;
        int finalAnswer;
        const char* expectStep;
    };
    // The first login uses the code of step 1. As the next code, that of step 2 is accepted and a
    // repeat of step 1 is not. Among the PINs, "12" is below the minimum length of 4, while "12ab"
    // is long enough but has letters, which the default rules forbid.
    const Case cases[] = {
        {"next-code", 2, NEXTCODE_REQ, TAG_PASSCODE, HOTP_VECTORS[2], NEXTCODE_CON, 0,
         "nextcode-req ok"},
        {"next-code", 2, NEXTCODE_REQ, TAG_PASSCODE, HOTP_VECTORS[1], NEXTCODE_CON, 1,
         "nextcode-req wrong"},
        {"new-pin=user", 4, NEWPIN_REQ, TAG_PIN, "5678", NEWPIN_CON, 0, "newpin-req ok"},
        {"new-pin=user", 4, NEWPIN_REQ, TAG_PIN, "12", NEWPIN_CON, 1, "newpin-req wrong"},
        {"new-pin=user", 4, NEWPIN_REQ, TAG_PIN, "12ab", NEWPIN_CON, 1, "newpin-req wrong"},
        {"new-pin=server", 3, NEWPIN_REQ, TAG_PIN, "", NEWPIN_CON, 0, "newpin-req ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flags) + " " + c.expectStep);
        SimProcess sim(dir, Arguments({"--script", std::string("login; expect login-resp; expect "
                                                               "auth-req ok; expect ") +
                                                       c.expectStep},
                                      c.flags));
        RouterMessage answer = Authenticate(std::string("1234") + HOTP_VECTORS[1]);
        EXPECT_EQ(answer.At(TAG_CODE), Bytes(1, static_cast<char>(c.firstAnswer)));
        if (c.firstAnswer == 4) {
            // Three one-byte attributes are joined and compared at once: minimum 4, maximum 8,
            // alphanumeric off. The explicit length of 3 keeps the final zero byte, which would
            // otherwise end the literal.
            EXPECT_EQ(answer.At(TAG_PIN_MIN) + answer.At(TAG_PIN_MAX) +
                          answer.At(TAG_PIN_ALPHANUMERIC),
                      Bytes("\x04\x08\x00", 3))
                << "the default PIN rules";
        }
        if (c.firstAnswer == 3) {
            Bytes pin = DesDecrypt(SESSION_KEY, answer.At(TAG_PIN));
            EXPECT_EQ(pin.size(), 8u);
            // The PIN is cut at its first padding byte before the digit check. A PIN that fills
            // all eight bytes has none; find then returns npos and substr keeps the whole.
            EXPECT_EQ(pin.substr(0, pin.find('\0')).find_first_not_of("0123456789"),
                      std::string::npos);
        }
        // For a PIN the router chose, the confirmation is an attribute of length zero, not an
        // enciphered empty block.
        Bytes secret = c.secret.empty() ? Bytes() : DesEncrypt(SESSION_KEY, Padded(c.secret));
        // The request must carry the tag from the authentication answer, not the earlier one that
        // was sealed with the credentials.
        client.Send(c.followType,
                    {{TAG_SESSION_TAG, answer.At(TAG_SESSION_TAG)}, {c.followTag, secret}});
        RouterMessage final = Next(c.answerType);
        EXPECT_EQ(final.At(TAG_CODE), Bytes(1, static_cast<char>(c.finalAnswer)));
        EXPECT_EQ(sim.Wait(), 0) << sim.Output();
    }
}

TEST_F(RouterSimTest, AcceptedNewPinIsThePinOfTheNextLogin) {
    SimProcess sim(dir, Arguments({"--script", "login; expect login-resp; expect auth-req ok; "
                                               "expect newpin-req ok; expect auth-req ok"},
                                  "new-pin=user"));
    RouterMessage answer = Authenticate(std::string("1234") + HOTP_VECTORS[1]);
    // Padded to eight bytes and enciphered under the same session key as the passcode before it.
    client.Send(NEWPIN_REQ, {{TAG_SESSION_TAG, answer.At(TAG_SESSION_TAG)},
                             {TAG_PIN, DesEncrypt(SESSION_KEY, Padded("5678"))}});
    Bytes tag = Next(NEWPIN_CON).At(TAG_SESSION_TAG);
    // The second authentication continues the same session with the tag of the PIN confirmation,
    // so SendCredentials is called directly; Authenticate would wait for a new login request. The
    // clock has not moved, so the token code is unchanged and the new PIN is what differs: the
    // passcode is now "5678287082".
    SendCredentials(tag, std::string("5678") + HOTP_VECTORS[1]);
    EXPECT_EQ(Next(AUTH_CON).At(TAG_CODE), Bytes(1, '\0'));
    EXPECT_EQ(sim.Wait(), 0) << sim.Output();
}

TEST_F(RouterSimTest, AScenarioTheClientDoesNotFollowFailsWithTheStepAndWhatCame) {
    struct Case {
        const char* script;
        bool clientAnswers;
        const char* message;
    };
    // One case sends the wrong message and the other sends nothing. The silent one sets its own
    // limit of one second, which takes the place of the default from the command line and is
    // repeated in the message.
    const Case cases[] = {
        {"login; expect login-resp", true,
         "step 2 \"expect login-resp\": the client sent KOV_POLL_ACK instead"},
        {"login; expect login-resp within 1", false,
         "step 2 \"expect login-resp within 1\": nothing came from the client within 1 s"},
    };
    for (const Case& c : cases) {
        SimProcess sim(dir, Arguments({"--script", c.script}));
        // Also needed in the silent case to empty the socket, or the next simulator's request
        // would queue behind this one.
        Next(LOGIN_REQ);
        if (c.clientAnswers) {
            client.Send(POLL_ACK, {});
        }
        EXPECT_EQ(sim.Wait(), 1);
        EXPECT_NE(sim.Errors().find(c.message), std::string::npos) << sim.Errors();
    }
}

TEST_F(RouterSimTest, DisconnectRequestThatRepeatsTheLoginChallengeIsRefused) {
    SimProcess sim(dir, Arguments({"--script", "login; expect login-resp; expect disconnect-req"}));
    // Uses CHALLENGE in the login response, so sending the same bytes in the disconnect request
    // below is the repetition under test.
    ProveRouter();
    client.Send(DISCONNECT_REQ, {{TAG_CHALLENGE, CHALLENGE}, {TAG_CODE, Bytes(1, '\0')}});
    EXPECT_EQ(sim.Wait(), 1);
    EXPECT_NE(sim.Errors().find("repeats the challenge of the login response"), std::string::npos)
        << sim.Errors();
}

TEST_F(RouterSimTest, LoginInitIsAnsweredAtItsSender) {
    // The arguments are written out because the configured client address must not be the test
    // client's. A login request that still reaches the test client can then have been sent only to
    // the sender of the login init.
    SimProcess sim(dir, {"--bind", "127.0.0.1:0", "--client", "127.0.0.1:9", "--key",
                         dir.Path("key.pem"), "--ready-file", dir.Path("ready"), "--script",
                         "expect login-init"});
    std::string ready;
    // The client has to speak first here, so it cannot learn the port from a datagram and takes it
    // from the ready file. The loop allows 250 waits of 20 ms, about five seconds, and ends as
    // soon as the file has content.
    for (int i = 0; i < 250 && ready.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ready = ReadWholeFile(dir.Path("ready"));
    }
    ASSERT_EQ(ready.rfind("127.0.0.1 ", 0), 0u) << ready;
    // The prefix checked above, address and space, is 10 characters long, so the port number
    // starts at offset 10.
    client.SetRouterPort(static_cast<uint16_t>(std::stoi(ready.substr(10))));
    client.Send(LOGIN_INIT, {{TAG_USER_NAME, ""}});
    EXPECT_TRUE(Next(LOGIN_REQ).DigestHolds(ZERO_KEY));
    EXPECT_EQ(sim.Wait(), 0) << sim.Output();
}

} // namespace
