// The host name lookup on a worker thread: its answers come through the descriptor, only the last
// lookup's, and none once it is cancelled.
#include "platform/background_host_lookup.h"
#include "platform/ipv4_address.h"

#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>

namespace {

TEST(BackgroundHostLookup, AnswersFromTheDescriptorNeverInsideTheCall) {
    BackgroundHostLookup lookup;
    std::optional<HostAnswer> answer;
    lookup.LookUp("localhost", [&](const HostAnswer& a) { answer = a; });
    EXPECT_FALSE(answer);
    pollfd watched{lookup.Descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&watched, 1, 10000), 1);
    lookup.OnReadable();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->found);
    EXPECT_EQ(FormatIpv4(answer->address), "127.0.0.1");
}

TEST(BackgroundHostLookup, ANameThatDoesNotResolveIsAnsweredWithItsCause) {
    BackgroundHostLookup lookup;
    std::optional<HostAnswer> answer;
    // A label of 70 characters: refused by the resolver without asking a name server.
    lookup.LookUp(std::string(70, 'a'), [&](const HostAnswer& a) { answer = a; });
    pollfd watched{lookup.Descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&watched, 1, 10000), 1);
    lookup.OnReadable();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->found);
    EXPECT_EQ(answer->error, 11001);
}

TEST(BackgroundHostLookup, OnlyTheLastLookupAnswersAndACancelledOneNot) {
    BackgroundHostLookup lookup;
    int firstAnswers = 0;
    std::optional<HostAnswer> second;
    lookup.LookUp(std::string(70, 'a'), [&](const HostAnswer&) { ++firstAnswers; });
    lookup.LookUp("localhost", [&](const HostAnswer& a) { second = a; });
    pollfd watched{lookup.Descriptor(), POLLIN, 0};
    while (!second && ::poll(&watched, 1, 10000) == 1) {
        lookup.OnReadable();
    }
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->found);
    EXPECT_EQ(firstAnswers, 0);

    // A cancelled lookup answers nobody, and the next one is heard.
    bool cancelledAnswered = false;
    lookup.LookUp("localhost", [&](const HostAnswer&) { cancelledAnswered = true; });
    lookup.Cancel();
    std::optional<HostAnswer> next;
    lookup.LookUp(std::string(70, 'b'), [&](const HostAnswer& a) { next = a; });
    while (!next && ::poll(&watched, 1, 10000) == 1) {
        lookup.OnReadable();
    }
    ASSERT_TRUE(next);
    EXPECT_EQ(next->error, 11001);
    EXPECT_FALSE(cancelledAnswered);
}

} // namespace
