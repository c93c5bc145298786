/*
 * Checks the translation of errno values and resolver results into Winsock numbers, and of those
 * numbers into readable texts. The number links the two steps: an errno without a counterpart
 * passes through unchanged and then gets the same fallback text as any other code the table does
 * not hold. The texts are compared in full, down to their line breaks and tabs.
 */
#include "platform/socket_errors.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netdb.h>
#include <set>
#include <string>

namespace {

TEST(SocketErrors, ErrnoMapsToTheWinsockNumbers) {
    struct Case {
        int errnoValue;
        int code;
    };
    // EAGAIN and EWOULDBLOCK share one value on Linux but may differ elsewhere, so both have a row
    // and both must give 10035.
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

// The EAI_ results are a numbering of their own, apart from errno, so they need a separate
// function: the same integer could mean something else in each.
TEST(SocketErrors, ResolverResultsMapToTheHostErrors) {
    EXPECT_EQ(WinsockErrorFromResolver(EAI_NONAME), 11001);
    EXPECT_EQ(WinsockErrorFromResolver(EAI_AGAIN), 11002);
    EXPECT_EQ(WinsockErrorFromResolver(EAI_FAIL), 11003);
    EXPECT_EQ(WinsockErrorFromResolver(EAI_NODATA), 11004);
}

TEST(SocketErrors, CodesReadAsTheirTexts) {
    struct Case {
        int code;
        const char* text;
    };
    // A few rows of the table, from both ends and the host lookup's; then codes it does not hold,
    // a Winsock one without a text among them.
    const Case cases[] = {
        {10004, "The (blocking) call was canceled using WSACancelBlockingCall."},
        {10048, "The specified address is already in use."},
        {10093, "A successful AfxSocketInit must occur before using the Create function."},
        {11001, "Authoritative Answer: Host not found."},
        {11004, "Valid name, no data record of requested type."},
        {0, "ErrNo can't be resolved."},
        {10009, "ErrNo can't be resolved."},
        {10065, "ErrNo can't be resolved."},
        {99999, "ErrNo can't be resolved."},
    };
    // An unknown code is answered with the fallback text, not with an empty one, both for numbers
    // inside the Winsock range such as 10009 and for 0 or 99999 outside it.
    for (const Case& c : cases) {
        EXPECT_EQ(SocketErrorDescription(c.code), c.text) << "code " << c.code;
    }
}

TEST(SocketErrors, ThirtyFiveCodesHaveATextEachOfItsOwn) {
    std::set<std::string> texts;
    // The scan covers 10000 to 11999, so it takes in the socket codes as well as the host lookup's
    // from 11001 on. Codes that give the fallback are skipped.
    for (int code = 10000; code < 12000; ++code) {
        const std::string text = SocketErrorDescription(code);
        if (text != "ErrNo can't be resolved.") {
            // insert reports false in second when the text is already in the set, which names the
            // repeating code at once instead of only leaving the total short.
            EXPECT_TRUE(texts.insert(text).second) << "code " << code << " repeats " << text;
        }
    }
    // Adding or removing a text in the scanned range changes this total, so the number here has to
    // move with the table.
    EXPECT_EQ(texts.size(), 35u);
}

TEST(SocketErrors, TheTwoLongTextsKeepTheirLinesAndTabs) {
    // The adjacent literals join into one string. Each "\n\t" at the end of a piece indents the
    // line that the next piece starts, and the runs of one to three tabs line up the explanations
    // behind names of different length.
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
