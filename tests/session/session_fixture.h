// A client session with a scripted user, a fake network and a test router, and the steps that
// bring the session to each of its states.
#pragma once

#include "dialogs/session_dialog_models.h"
#include "fake_platform.h"
#include "fake_transport.h"
#include "router_fixture.h"
#include "session/main_frame.h"
#include "settings/login_settings.h"
#include "settings/profile_file.h"

#include <filesystem>
#include <gtest/gtest.h>

class SessionTest : public ::testing::Test {
protected:
    SessionTest();
    ~SessionTest() override;

    // A datagram from a router to the client, which then handles it.
    void RouterSends(const Bytes& datagram) { RouterSends(router, datagram); }
    void RouterSends(const TestRouter& from, const Bytes& datagram);
    // The oldest datagram the client sent to a router; fails the test when there is none.
    ClientMessage ClientSent() { return ClientSent(router); }
    ClientMessage ClientSent(const TestRouter& at);
    void ExpectNothingSent() { ExpectNothingSent(router); }
    void ExpectNothingSent(const TestRouter& at);
    // One-second ticks of the armed timers, one at a time.
    void Tick(int count);
    bool TimerArmed(unsigned id) const { return fake.timers.count(id) != 0; }

    // Puts the router into the trusted list so that its requests need no question.
    void TrustRouter(const TestRouter& which, const std::string& name = "R1",
                     const std::string& serial = "SN-1");
    // Login request accepted and answered: AUTH_LOGIN_REQ. Keeps the client's challenge.
    void AcceptLoginRequest();
    // Check request passed with the scripted login: AUTH_DEVICE_OK. Keeps tag and session key.
    OpenedCredentials PassDeviceAuthentication(const std::string& user = "alice",
                                               const std::string& passcode = "1234567890");
    // A router answer carrying the session tag, with optional further attributes.
    Bytes Answer(uint8_t type, int code) const;
    // Through to AUTH_DONE.
    void Authenticate();

    std::filesystem::path m_directory;
    ProfileFile profile;
    LoginSettings settings;
    const unsigned clientPort = 5656;
    FakeTransport transport;
    FakePlatform fake;
    SessionDialogModels dialogs{fake, settings, fake};
    PlatformServices services{transport, fake, fake, dialogs, fake, fake, fake, fake, fake};
    CMainFrame frame{services, settings};
    CSessionSocket& session = frame.m_socket;
    TestRouter router;

    // The router's side of the session.
    Bytes challenge;
    Bytes sessionTag{0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78};
    Bytes sessionKey;
};
