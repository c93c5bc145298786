/*
 * Turns POSIX failures into Winsock numbers and those numbers into texts. The work is done in two
 * steps: an errno value or a getaddrinfo result is first mapped to a number, and
 * SocketErrorDescription looks that number up when a text is wanted. The resolver mapping hands
 * over to the errno mapping when the cause is a system error. Both tables are constant once built.
 */
#include "platform/socket_errors.h"

#include <cerrno>
#include <map>
#include <netdb.h>

namespace {

// The texts the client has always shown, word for word.
const std::map<int, const char*>& Descriptions() {
    // The order of the rows is free, but of two rows with one key the map silently keeps the
    // first. A number of the enum may lack a row: WSAEBADF and WSAEHOSTUNREACH, for example, get
    // the fallback text of SocketErrorDescription. The values point to string literals, which live
    // as long as the program.
    static const std::map<int, const char*> table = {
        {WSAEINTR, "The (blocking) call was canceled using WSACancelBlockingCall."},
        {WSAEACCES,
         "The requested address is a broadcast address, but the appropriate flag was not set."},
        {WSAEFAULT, "An argument or a parameter was invalid or too small."},
        {WSAEINVAL, "In case of\n\n"
                    "\tWSACancelBlockingCall:\tThere is no outstanding blocking call\n\t"
                    "send, rcv:\t\tThe socket has not been bound with bind\n\t"
                    "bind:\t\t\tThe socket is already bound to an address\n\t"
                    "WSAAsyncSelect:\t\tone of the specified parameters was invalid\n\t"
                    "WSAStartup:\t\tThe used Sockets version is not supported by this DLL\n\t"
                    "connect:\t\tThe socket is not already bound to an address."},
        {WSAEMFILE, "No more file descriptors are available."},
        {WSAEWOULDBLOCK, "The socket is marked as nonblocking and SO_LINGER is set to\n"
                         "a nonzero timeout value (closesocket) or the requested operation\n"
                         "would block. (send, sendto, rcv, rcvfrom)."},
        {WSAEINPROGRESS, "A blocking Windows Sockets operation is in progress."},
        {WSAENOTSOCK, "The descriptor is not a socket."},
        {WSAEDESTADDRREQ, "A destination address is required."},
        {WSAEMSGSIZE, "The datagram was larger than the maximum supported by the Windows Sockets "
                      "implementation and was truncated."},
        {WSAEPROTOTYPE, "The specified port is the wrong type for this socket."},
        {WSAEPROTONOSUPPORT, "The specified port is not supported."},
        {WSAESOCKTNOSUPPORT, "The specified socket type is not supported in this address family."},
        {WSAEOPNOTSUPP, "MSG_OOB was specified, but the socket is not of type SOCK_STREAM."},
        {WSAEAFNOSUPPORT,
         "The specified address family is not supported with this socket or by this protocol."},
        {WSAEADDRINUSE, "The specified address is already in use."},
        {WSAEADDRNOTAVAIL, "The specified address is not available from the local computer."},
        {WSAENETDOWN, "The Windows Sockets implementation has detected that the network "
                      "subsystem has failed."},
        {WSAENETUNREACH, "The network can't be reached from this host at this time."},
        {WSAENETRESET, "The connection must be reset because the Windows Sockets implementation "
                       "dropped it."},
        {WSAECONNABORTED, "The virtual circuit was aborted due to timeout or other failure."},
        {WSAECONNRESET, "The virtual circuit was reset by the remote side."},
        {WSAENOBUFS, "No buffer space is available. The socket cannot be created."},
        {WSAEISCONN, "The socket is already connected."},
        {WSAENOTCONN, "The socket is not connected."},
        {WSAESHUTDOWN, "The socket has been shutdown."},
        {WSAETIMEDOUT, "Attempt to connect timed out without establishing a connection."},
        {WSAECONNREFUSED, "The attempt to connect was forcefully rejected."},
        {WSASYSNOTREADY,
         "The underlying network subsystem is not ready for network communication."},
        {WSAVERNOTSUPPORTED, "The version of Windows Sockets support requested is not provided "
                             "by this Socket implementation."},
        {WSANOTINITIALISED, "A successful AfxSocketInit must occur before using the Create "
                            "function."},
        {WSAHOST_NOT_FOUND, "Authoritative Answer: Host not found."},
        {WSATRY_AGAIN, "Non-Authoritative Host not found, or SERVERFAIL."},
        {WSANO_RECOVERY, "Nonrecoverable errors: FORMERR, REFUSED, NOTIMP."},
        {WSANO_DATA, "Valid name, no data record of requested type."},
    };
    return table;
}

} // namespace

// Several errno values can share a number, so the mapping can't be reversed: EPERM and EACCES both
// give 10013. The table is a local static, whose first initialisation the language makes
// thread-safe; that matters because ResolveIpv4 can get here from a lookup's worker thread.
int WinsockErrorFromErrno(int errnoValue) {
    // The Berkeley names the Winsock numbers were made from; ENOMEM and ENFILE have no
    // counterpart of their own and read as the nearest Winsock condition.
    static const std::map<int, int> table = {
        {EINTR, WSAEINTR},
        {EBADF, WSAEBADF},
        {EACCES, WSAEACCES},
        {EPERM, WSAEACCES},
        {EFAULT, WSAEFAULT},
        {EINVAL, WSAEINVAL},
        {EMFILE, WSAEMFILE},
        {ENFILE, WSAEMFILE},
        {EAGAIN, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEINPROGRESS},
        {EALREADY, WSAEALREADY},
        {ENOTSOCK, WSAENOTSOCK},
        {EDESTADDRREQ, WSAEDESTADDRREQ},
        {EMSGSIZE, WSAEMSGSIZE},
        {EPROTOTYPE, WSAEPROTOTYPE},
        {ENOPROTOOPT, WSAENOPROTOOPT},
        {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
        {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
        {EOPNOTSUPP, WSAEOPNOTSUPP},
        {EPFNOSUPPORT, WSAEPFNOSUPPORT},
        {EAFNOSUPPORT, WSAEAFNOSUPPORT},
        {EADDRINUSE, WSAEADDRINUSE},
        {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
        {ENETDOWN, WSAENETDOWN},
        {ENETUNREACH, WSAENETUNREACH},
        {ENETRESET, WSAENETRESET},
        {ECONNABORTED, WSAECONNABORTED},
        {ECONNRESET, WSAECONNRESET},
        {ENOBUFS, WSAENOBUFS},
        {ENOMEM, WSAENOBUFS},
        {EISCONN, WSAEISCONN},
        {ENOTCONN, WSAENOTCONN},
        {ESHUTDOWN, WSAESHUTDOWN},
        {ETIMEDOUT, WSAETIMEDOUT},
        {ECONNREFUSED, WSAECONNREFUSED},
        {EHOSTUNREACH, WSAEHOSTUNREACH},
    };
    // ECONNREFUSED comes back as 10061, while 0 has no row and comes back as 0.
    auto it = table.find(errnoValue);
    return it == table.end() ? errnoValue : it->second;
}

// Resolver results are numbered apart from errno, so they need this switch first. Call it only
// after a failure: 0, success to getaddrinfo, would fall to the default and read as 11003.
int WinsockErrorFromResolver(int eaiValue) {
    switch (eaiValue) {
    case EAI_NONAME:
        return WSAHOST_NOT_FOUND;
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    // The name is known but has no address of the kind asked for; both causes read as 11004.
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return WSANO_DATA;
    case EAI_MEMORY:
        return WSAENOBUFS;
    // The real cause is in errno, so nothing that may change it can run between getaddrinfo and
    // this call. With errno at EMFILE the result is 10024.
    case EAI_SYSTEM:
        return WinsockErrorFromErrno(errno);
    // EAI_FAIL, a permanent failure of the name server, is among those that end here.
    default:
        return WSANO_RECOVERY;
    }
}

// Expects a Winsock number: 10061 gives the text of a refused connection, but a raw ECONNREFUSED
// has no row and gets the fallback. The text is copied into the returned string, so the caller
// owns it.
std::string SocketErrorDescription(int code) {
    auto it = Descriptions().find(code);
    return it == Descriptions().end() ? "ErrNo can't be resolved." : it->second;
}
