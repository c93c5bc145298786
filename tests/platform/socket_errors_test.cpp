#include "platform/socket_errors.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netdb.h>

namespace {

TEST(SocketErrors, ErrnoMapsToTheWinsockNumbers) {
    struct Case {
        int errnoValue;
        int code;
    };
    const Case cases[] = {
        {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049}, {EACCES, 10013},  {EINVAL, 10022},
        {EAGAIN, 10035},       {EWOULDBLOCK, 10035},   {EMFILE, 10024},  {ENOTSOCK, 10038},
        {EMSGSIZE, 10040},     {ENETUNREACH, 10051},   {ENOBUFS, 10055}, {ECONNREFUSED, 10061},
        {EAFNOSUPPORT, 10047}, {EINTR, 10004},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WinsockErrorFromErrno(c.errnoValue), c.code) << "errno " << c.errnoValue;
    }
    // No Winsock counterpart: the errno stays, and so reads as unresolvable.
    EXPECT_EQ(WinsockErrorFromErrno(EROFS), EROFS);
}

TEST(SocketErrors, ResolverResultsMapToTheHostErrors) {
    EXPECT_EQ(WinsockErrorFromResolver(EAI_NONAME), 11001);
    EXPECT_EQ(WinsockErrorFromResolver(EAI_AGAIN), 11002);
    EXPECT_EQ(WinsockErrorFromResolver(EAI_FAIL), 11003);
    EXPECT_EQ(WinsockErrorFromResolver(EAI_NODATA), 11004);
}

TEST(SocketErrors, EveryCodeHasItsText) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {10004, "The (blocking) call was canceled using WSACancelBlockingCall."},
        {10013,
         "The requested address is a broadcast address, but the appropriate flag was not set."},
        {10014, "An argument or a parameter was invalid or too small."},
        {10024, "No more file descriptors are available."},
        {10036, "A blocking Windows Sockets operation is in progress."},
        {10038, "The descriptor is not a socket."},
        {10039, "A destination address is required."},
        {10040, "The datagram was larger than the maximum supported by the Windows Sockets "
                "implementation and was truncated."},
        {10041, "The specified port is the wrong type for this socket."},
        {10043, "The specified port is not supported."},
        {10044, "The specified socket type is not supported in this address family."},
        {10045, "MSG_OOB was specified, but the socket is not of type SOCK_STREAM."},
        {10047,
         "The specified address family is not supported with this socket or by this protocol."},
        {10048, "The specified address is already in use."},
        {10049, "The specified address is not available from the local computer."},
        {10050, "The Windows Sockets implementation has detected that the network subsystem has "
                "failed."},
        {10051, "The network can't be reached from this host at this time."},
        {10052, "The connection must be reset because the Windows Sockets implementation dropped "
                "it."},
        {10053, "The virtual circuit was aborted due to timeout or other failure."},
        {10054, "The virtual circuit was reset by the remote side."},
        {10055, "No buffer space is available. The socket cannot be created."},
        {10056, "The socket is already connected."},
        {10057, "The socket is not connected."},
        {10058, "The socket has been shutdown."},
        {10060, "Attempt to connect timed out without establishing a connection."},
        {10061, "The attempt to connect was forcefully rejected."},
        {10091, "The underlying network subsystem is not ready for network communication."},
        {10092, "The version of Windows Sockets support requested is not provided by this "
                "Socket implementation."},
        {10093, "A successful AfxSocketInit must occur before using the Create function."},
        {11001, "Authoritative Answer: Host not found."},
        {11002, "Non-Authoritative Host not found, or SERVERFAIL."},
        {11003, "Nonrecoverable errors: FORMERR, REFUSED, NOTIMP."},
        {11004, "Valid name, no data record of requested type."},
        // Codes the table does not hold, the Winsock ones without a text among them.
        {0, "ErrNo can't be resolved."},
        {10009, "ErrNo can't be resolved."},
        {10065, "ErrNo can't be resolved."},
        {99999, "ErrNo can't be resolved."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SocketErrorDescription(c.code), c.text) << "code " << c.code;
    }
}

TEST(SocketErrors, TheTwoLongTextsKeepTheirLinesAndTabs) {
    EXPECT_EQ(SocketErrorDescription(10022),
              "In case of\n\n\tWSACancelBlockingCall:\tThere is no outstanding blocking call\n\t"
              "send, rcv:\t\tThe socket has not been bound with bind\n\t"
              "bind:\t\t\tThe socket is already bound to an address\n\t"
              "WSAAsyncSelect:\t\tone of the specified parameters was invalid\n\t"
              "WSAStartup:\t\tThe used Sockets version is not supported by this DLL\n\t"
              "connect:\t\tThe socket is not already bound to an address.");
    EXPECT_EQ(SocketErrorDescription(10035),
              "The socket is marked as nonblocking and SO_LINGER is set to\n"
              "a nonzero timeout value (closesocket) or the requested operation\n"
              "would block. (send, sendto, rcv, rcvfrom).");
}

} // namespace
