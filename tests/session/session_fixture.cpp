/*
 * Drives a client session without a network: router datagrams go straight into the session's
 * OnDatagram, and replies are picked from the list the fake transport keeps. The helpers build on
 * each other, from AcceptLoginRequest through PassDeviceAuthentication to Authenticate, and store
 * the challenge and session key in the fixture as they learn them. ClientSent removes what it
 * returns, so ExpectNothingSent looks only at datagrams that no step has taken.
 */
#include "session_fixture.h"

#include "platform/ipv4_address.h"

#include <stdlib.h>

namespace {

std::filesystem::path MakeDirectory() {
    // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
    // name. A directory for each fixture keeps tests from sharing a profile.
    std::string pattern = (std::filesystem::temp_directory_path() / "kov-session-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("no temporary directory");
    }
    return pattern;
}

} // namespace

SessionTest::SessionTest()
    : m_directory(MakeDirectory()), profile(m_directory / "KELDO.INI"), settings(profile) {
    settings.m_nListenPort = static_cast<int>(clientPort);
    if (!session.OpenListenPort(clientPort)) {
        throw std::runtime_error("the client cannot listen on its port");
    }
}

SessionTest::~SessionTest() {
    std::filesystem::remove_all(m_directory);
}

namespace {

UdpAddress WhereIs(const TestRouter& router) {
    UdpAddress where;
    where.port = router.Port();
    EXPECT_TRUE(ParseIpv4(router.Address(), &where.address)) << router.Address();
    return where;
}

} // namespace

void SessionTest::RouterSends(const TestRouter& from, const Bytes& datagram) {
    session.OnDatagram(datagram.data(), datagram.size(), WhereIs(from));
}

// Datagrams to other routers are passed over and stay in the list. One that does not parse comes
// back as an empty message of type 0.
ClientMessage SessionTest::ClientSent(const TestRouter& at) {
    const UdpAddress where = WhereIs(at);
    for (auto sent = transport.sent.begin(); sent != transport.sent.end(); ++sent) {
        if (sent->to == where) {
            std::optional<ClientMessage> message = ParseClientMessage(sent->bytes);
            transport.sent.erase(sent);
            return message.value_or(ClientMessage{});
        }
    }
    ADD_FAILURE() << "the client sent nothing to " << at.Address() << ":" << at.Port();
    return {};
}

void SessionTest::ExpectNothingSent(const TestRouter& at) {
    const UdpAddress where = WhereIs(at);
    for (const SentDatagram& sent : transport.sent) {
        EXPECT_FALSE(sent.to == where) << "the client sent message type " << int(sent.bytes.at(0))
                                       << " to " << at.Address() << ":" << at.Port();
    }
}

void SessionTest::Tick(int count) {
    for (int i = 0; i < count; ++i) {
        // The ids are copied first, because a handler that arms or cancels a timer would disturb a
        // walk over the map itself. A timer armed during a tick first runs in the next one.
        std::vector<unsigned> armed;
        for (const auto& timer : fake.timers) {
            armed.push_back(timer.first);
        }
        for (unsigned id : armed) {
            frame.OnTimer(id);
        }
    }
}

// The defaults for name and serial equal those of LoginRequest, so the entry matches the request
// that AcceptLoginRequest sends.
void SessionTest::TrustRouter(const TestRouter& which, const std::string& name,
                              const std::string& serial) {
    settings.m_routerList.Append({name, name, serial, which.Address(), which.Key().ModulusHex()});
}

void SessionTest::AcceptLoginRequest() {
    TrustRouter(router);
    RouterSends(router.LoginRequest());
    ClientMessage response = ClientSent();
    ASSERT_EQ(response.type, LOGIN_RESP);
    challenge = response.Attribute(TAG_CHALLENGE);
    ASSERT_EQ(session.State(), AUTH_LOGIN_REQ);
}

OpenedCredentials SessionTest::PassDeviceAuthentication(const std::string& user,
                                                        const std::string& passcode) {
    AcceptLoginRequest();
    // The scripted login must be waiting before the answer goes in: the client reads it while
    // handling that datagram, and its request is expected right after.
    fake.loginScripts.push_back(PressOk(user, passcode));
    RouterSends(
        router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, TestRouter::Answer::Signed));
    ClientMessage request = ClientSent();
    // EXPECT is used because the fatal ASSERT forms do not compile in a function that returns a
    // value.
    EXPECT_EQ(request.type, AUTH_REQ);
    OpenedCredentials opened = router.OpenCredentials(request);
    sessionKey = opened.sessionKey;
    EXPECT_EQ(session.State(), AUTH_DEVICE_OK);
    return opened;
}

Bytes SessionTest::Answer(uint8_t type, int code) const {
    return DatagramBuilder(type).Add(TAG_SESSION_TAG, sessionTag).Byte(TAG_CODE, code).Build();
}

void SessionTest::Authenticate() {
    PassDeviceAuthentication();
    RouterSends(Answer(AUTH_CON, 0));
    ASSERT_EQ(session.State(), AUTH_DONE);
}
