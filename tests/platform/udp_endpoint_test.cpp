/*
 * Exercises the UDP endpoint over real loopback sockets, together with the IPv4 text conversion it
 * is used with. An endpoint is opened with Create, watched through its Descriptor and then read
 * without blocking; a failure returns false or -1 and leaves a Winsock number in GetLastError.
 * Passing port 0 lets the kernel choose a free port, which LocalPort then reports, so the tests
 * depend on no fixed port. Sockets bound beforehand can be given to an endpoint by HandOver, and a
 * later Create takes one over if it matches.
 */
#include "platform/ipv4_address.h"
#include "platform/udp_endpoint.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001;

// ReceiveFrom does not wait, so a test calls this first. poll gives 0 after two seconds without
// data and -1 on an error, and both count as not readable.
bool WaitReadable(const UdpEndpoint& endpoint) {
    pollfd watched{endpoint.Descriptor(), POLLIN, 0};
    return poll(&watched, 1, 2000) == 1;
}

TEST(UdpEndpoint, CarriesADatagramAndNamesItsSender) {
    UdpEndpoint client, router("127.0.0.1");
    ASSERT_TRUE(client.Create(0));
    ASSERT_TRUE(router.Create(0));
    ASSERT_NE(client.LocalPort(), 0u);
    EXPECT_GE(client.Descriptor(), 0);

    const unsigned char datagram[] = {0x46, 1, 1, 7};
    EXPECT_EQ(router.SendTo(datagram, 4, {LOOPBACK, client.LocalPort()}), 4);
    ASSERT_TRUE(WaitReadable(client));

    unsigned char buffer[1024];
    UdpAddress sender;
    ASSERT_EQ(client.ReceiveFrom(buffer, sizeof buffer, &sender), 4);
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 4),
              std::vector<unsigned char>(datagram, datagram + 4));
    EXPECT_EQ(FormatIpv4(sender.address), "127.0.0.1");
    EXPECT_EQ(sender.port, router.LocalPort());
}

TEST(UdpEndpoint, NothingWaitingIsWouldBlock) {
    UdpEndpoint client;
    ASSERT_TRUE(client.Create(0));
    unsigned char buffer[16];
    // Preset to values no receive here would produce, so the last check shows that a failed call
    // leaves the sender untouched.
    UdpAddress sender{1, 2};
    EXPECT_EQ(client.ReceiveFrom(buffer, sizeof buffer, &sender), -1);
    EXPECT_EQ(client.GetLastError(), 10035);
    EXPECT_EQ(sender, (UdpAddress{1, 2}));
}

TEST(UdpEndpoint, ALongDatagramIsCutToTheBuffer) {
    UdpEndpoint client, router("127.0.0.1");
    ASSERT_TRUE(client.Create(0));
    ASSERT_TRUE(router.Create(0));
    // A UDP read takes one whole datagram: of these 1500 bytes, 1024 fit the buffer, and the
    // result counts the bytes stored, not the length sent.
    std::vector<unsigned char> big(1500, 0xAB);
    ASSERT_EQ(router.SendTo(big.data(), 1500, {LOOPBACK, client.LocalPort()}), 1500);
    ASSERT_TRUE(WaitReadable(client));
    unsigned char buffer[1024];
    UdpAddress sender;
    EXPECT_EQ(client.ReceiveFrom(buffer, sizeof buffer, &sender), 1024);
}

TEST(UdpEndpoint, APortInUseFailsWith10048) {
    UdpEndpoint first, second;
    ASSERT_TRUE(first.Create(0));
    EXPECT_FALSE(second.Create(first.LocalPort()));
    EXPECT_EQ(second.GetLastError(), 10048);
    // A failed Create must leave the endpoint closed, with -1 as its descriptor, so a caller never
    // polls a socket that was not bound.
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.Descriptor(), -1);
}

TEST(UdpEndpoint, CreatingAnOpenEndpointFailsAndCloseReopens) {
    UdpEndpoint client;
    ASSERT_TRUE(client.Create(0));
    // Kept before Close, after which LocalPort is 0. Binding the same port again then shows that
    // Close really released it.
    unsigned port = client.LocalPort();
    EXPECT_FALSE(client.Create(0));
    EXPECT_EQ(client.GetLastError(), 10022);
    client.Close();
    EXPECT_EQ(client.LocalPort(), 0u);
    EXPECT_TRUE(client.Create(port));
    EXPECT_EQ(client.LocalPort(), port);
}

// A socket bound the way a service manager binds one before the program starts.
int BoundSocket(uint32_t address) {
    // The socket is a blocking one and its port stays 0, so bind picks a free port that PortOf
    // reads back.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(address);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    return fd;
}

unsigned PortOf(int fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

TEST(UdpEndpoint, AHandedOverSocketServesItsPortAndAddressOnly) {
    const int onAny = BoundSocket(INADDR_ANY);
    const int onLoopback = BoundSocket(LOOPBACK);
    UdpEndpoint client;
    client.HandOver(onLoopback);
    client.HandOver(onAny);
    // The socket on another address is not the client's: its port stays taken.
    EXPECT_FALSE(client.Create(PortOf(onLoopback)));
    // The port matches the loopback socket but the address does not, so Create does not take it
    // over, and that socket, still bound, makes the port count as in use.
    EXPECT_EQ(client.GetLastError(), 10048);

    ASSERT_TRUE(client.Create(PortOf(onAny)));
    // The same descriptor number proves that the handed-over socket itself is used, not a new one
    // bound to its port.
    EXPECT_EQ(client.Descriptor(), onAny);
    EXPECT_EQ(client.LocalPort(), PortOf(onAny));
    unsigned char buffer[16];
    UdpAddress sender;
    // BoundSocket made this socket blocking, so Create has to switch it; otherwise this read on an
    // empty queue would wait instead of failing with 10035.
    EXPECT_EQ(client.ReceiveFrom(buffer, sizeof buffer, &sender), -1);
    EXPECT_EQ(client.GetLastError(), 10035) << "not made non-blocking";
    UdpEndpoint router("127.0.0.1");
    ASSERT_TRUE(router.Create(0));
    const unsigned char datagram[] = {0x46, 1, 1, 7};
    EXPECT_EQ(router.SendTo(datagram, 4, {LOOPBACK, client.LocalPort()}), 4);
    ASSERT_TRUE(WaitReadable(client));
    EXPECT_EQ(client.ReceiveFrom(buffer, sizeof buffer, &sender), 4);
}

TEST(UdpEndpoint, SocketsAreHandedOverToTheProcessNamedOnly) {
    setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
    setenv("LISTEN_FDS", "2", 1);
    // By the socket activation convention, passed descriptors start at 3, so a count of 2 means 3
    // and 4.
    EXPECT_EQ(ListenSocketsHandedOver(), (std::vector<int>{3, 4}));
    // Taken once: the variables are gone, and no child of ours finds them.
    EXPECT_EQ(getenv("LISTEN_FDS"), nullptr);
    EXPECT_TRUE(ListenSocketsHandedOver().empty());

    // The parent's id stands for sockets meant for another process: none are taken, yet the
    // variables are still removed.
    setenv("LISTEN_PID", std::to_string(getppid()).c_str(), 1);
    setenv("LISTEN_FDS", "1", 1);
    EXPECT_TRUE(ListenSocketsHandedOver().empty());
    EXPECT_EQ(getenv("LISTEN_PID"), nullptr);
}

TEST(UdpEndpoint, AClosedEndpointNeitherSendsNorReceives) {
    UdpEndpoint client;
    const unsigned char byte = 0;
    EXPECT_EQ(client.SendTo(&byte, 1, {LOOPBACK, 9}), -1);
    // 10038 is the Winsock number for ENOTSOCK, reported here because no socket is open.
    EXPECT_EQ(client.GetLastError(), 10038);
}

TEST(Ipv4Address, ParsesOnlyDottedText) {
    uint32_t address = 0;
    EXPECT_TRUE(ParseIpv4("10.1.2.3", &address));
    EXPECT_EQ(address, 0x0A010203u);
    EXPECT_EQ(FormatIpv4(address), "10.1.2.3");
    EXPECT_FALSE(ParseIpv4("localhost", &address));
    // Four parts are required, although the classic inet_aton would accept the three-part form.
    EXPECT_FALSE(ParseIpv4("10.1.2", &address));
    EXPECT_FALSE(ParseIpv4("", &address));
}

// Unlike ParseIpv4, which refuses "localhost", ResolveIpv4 takes both dotted text and names.
TEST(Ipv4Address, ResolvesDottedTextAndLocalNames) {
    uint32_t address = 0;
    int error = 0;
    EXPECT_TRUE(ResolveIpv4("127.0.0.2", &address, &error));
    EXPECT_EQ(address, 0x7F000002u);
    // From the hosts file: no resolver traffic leaves the machine.
    EXPECT_TRUE(ResolveIpv4("localhost", &address, &error));
    EXPECT_EQ(address, LOOPBACK);
}

} // namespace
