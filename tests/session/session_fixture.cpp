#include "session_fixture.h"

#include <poll.h>
#include <stdlib.h>

namespace {

std::filesystem::path MakeDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kov-session-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("no temporary directory");
    }
    return pattern;
}

} // namespace

SessionTest::SessionTest()
    : m_directory(MakeDirectory()), profile(m_directory / "KELDO.INI"), settings(profile) {
    clientPort = FreeLoopbackPort(clientAddress);
    settings.m_nListenPort = static_cast<int>(clientPort);
    if (!session.OpenListenPort(clientPort)) {
        throw std::runtime_error("the client cannot listen on its port");
    }
}

SessionTest::~SessionTest() {
    std::filesystem::remove_all(m_directory);
}

void SessionTest::Pump() {
    pollfd watched{endpoint.Descriptor(), POLLIN, 0};
    ASSERT_EQ(poll(&watched, 1, 2000), 1) << "no datagram reached the client";
    session.OnReceive(0);
}

void SessionTest::RouterSends(TestRouter& from, const Bytes& datagram) {
    from.SendTo(clientAddress, clientPort, datagram);
    Pump();
}

ClientMessage SessionTest::ClientSent(TestRouter& at) {
    std::optional<ClientMessage> message = at.Receive(2000);
    if (!message) {
        ADD_FAILURE() << "the client sent nothing to " << at.Address() << ":" << at.Port();
        return {};
    }
    return *message;
}

void SessionTest::ExpectNothingSent(TestRouter& at) {
    // Loopback delivers within the send call; the wait only covers a slow scheduler.
    std::optional<ClientMessage> message = at.Receive(50);
    EXPECT_FALSE(message) << "the client sent message type " << int(message->type);
}

void SessionTest::Tick(int count) {
    for (int i = 0; i < count; ++i) {
        std::vector<unsigned> armed;
        for (const auto& timer : fake.timers) {
            armed.push_back(timer.first);
        }
        for (unsigned id : armed) {
            frame.OnTimer(id);
        }
    }
}

void SessionTest::TrustRouter(TestRouter& which, const std::string& name,
                              const std::string& serial) {
    settings.m_routerList.Append({name, name, serial, which.Address(), which.Key().ModulusHex()});
}

void SessionTest::AcceptLoginRequest() {
    TrustRouter(router);
    RouterSends(router.LoginRequest());
    ClientMessage response = ClientSent();
    ASSERT_EQ(response.type, LOGIN_RESP);
    challenge = response.Attribute(TAG_CHALLENGE);
    ASSERT_EQ(session.m_nState, AUTH_LOGIN_REQ);
}

OpenedCredentials SessionTest::PassDeviceAuthentication(const std::string& user,
                                                        const std::string& passcode) {
    AcceptLoginRequest();
    fake.loginScripts.push_back(PressOk(user, passcode));
    RouterSends(
        router.ChallengeAnswer(CHECK_REQ, challenge, sessionTag, TestRouter::Answer::Signed));
    ClientMessage request = ClientSent();
    EXPECT_EQ(request.type, AUTH_REQ);
    OpenedCredentials opened = router.OpenCredentials(request);
    sessionKey = opened.sessionKey;
    EXPECT_EQ(session.m_nState, AUTH_DEVICE_OK);
    return opened;
}

Bytes SessionTest::Answer(uint8_t type, int code) const {
    return DatagramBuilder(type).Add(TAG_SESSION_TAG, sessionTag).Byte(TAG_CODE, code).Build();
}

void SessionTest::Authenticate() {
    PassDeviceAuthentication();
    RouterSends(Answer(AUTH_CON, 0));
    ASSERT_EQ(session.m_nState, AUTH_DONE);
}
