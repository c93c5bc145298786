// A writer process saves the settings, the user-name history and the trusted router list over
// and over and is killed (SIGKILL) at a random moment, again and again. After every kill the
// profile must read as some complete save: each value whole, the keys of one save agreeing with
// each other, and nothing older than what an earlier kill left; and the killed writers' temporary
// files must not pile up in the folder.
#include "settings/login_settings.h"
#include "settings/profile_file.h"
#include "settings/temp_folder.h"

#include <gtest/gtest.h>

#include <charconv>
#include <csignal>
#include <optional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRouters = 3;

// Every value names the save that wrote it, and its length and filling follow from that number,
// so that a torn, truncated or mixed value cannot pass for a whole one.
std::string Value(const std::string& kind, long generation) {
    return kind + "-" + std::to_string(generation) + "-" +
           std::string(static_cast<size_t>(generation % 200 + 40),
                       static_cast<char>('a' + generation % 26));
}

std::string KeyText(long generation) {
    std::string hex = std::to_string(generation);
    std::string key;
    while (key.size() < 128)
        key += hex + "f";
    return key.substr(0, 128);
}

// The save number of a whole value of that kind, or nothing.
std::optional<long> GenerationOf(const std::string& kind, const std::string& value) {
    const std::string head = kind + "-";
    if (!value.starts_with(head))
        return std::nullopt;
    size_t end = value.find('-', head.size());
    if (end == std::string::npos || end == head.size())
        return std::nullopt;
    long generation = 0;
    auto [stop, error] =
        std::from_chars(value.data() + head.size(), value.data() + end, generation);
    if (error != std::errc() || stop != value.data() + end || value != Value(kind, generation))
        return std::nullopt;
    return generation;
}

int PortOf(long generation) {
    return static_cast<int>(1024 + generation % 60000);
}

CRouterInfo RouterOf(long generation) {
    std::string name = Value("router", generation);
    return {name, name, "S" + std::to_string(generation % kRouters), "127.0.0.1",
            KeyText(generation)};
}

// The writer: carries on from the last complete save it finds, as a restarted client would, and
// tells through `started` when its first round of saves is done.
[[noreturn]] void RunWriter(const std::filesystem::path& path, int started) {
    ProfileFile profile(path);
    LoginSettings settings(profile);
    settings.LoadSettings();
    long generation = GenerationOf("site", settings.m_strCentralSite).value_or(0);
    for (;;) {
        ++generation;
        settings.m_strCentralSite = Value("site", generation);
        settings.m_nListenPort = PortOf(generation);
        settings.m_bRejectNewClients = generation % 2 == 1;
        if (!settings.SaveSettings() || !settings.RememberUserName(Value("user", generation)))
            ::_exit(1);
        CRouterInfo request = RouterOf(generation);
        const RouterMatch match = settings.m_routerList.MatchRouter(request);
        // Another router's record: keep it, add this one.
        const CRouterInfo* matched = match.score < 8 ? nullptr : match.record;
        if (!settings.m_routerList.TrustRouter(request, matched))
            ::_exit(1);
        if (started >= 0) {
            (void)!::write(started, "s", 1);
            ::close(started);
            started = -1;
        }
    }
}

struct Seen {
    long site = 0;
    long user = 0;
    long routers[kRouters] = {};
};

// Checks the file a killed writer left behind against what earlier kills left.
void CheckProfile(const std::filesystem::path& path, Seen* seen) {
    const std::string bytes = ReadBytes(path);
    if (bytes.empty()) {
        EXPECT_EQ(seen->site, 0) << "the profile vanished after a complete save";
        return;
    }
    ProfileDocument file(bytes);
    ASSERT_EQ(file.Text(), bytes);

    std::optional<long> site = GenerationOf("site", file.GetString("KOV", "CentralSite", ""));
    ASSERT_TRUE(site) << bytes;
    EXPECT_EQ(file.GetInt("KOV", "PrxPort", -1), PortOf(*site)) << "keys of two saves mixed";
    EXPECT_EQ(file.GetString("KOV", "RejectNewClients", ""), *site % 2 ? "ON" : "OFF");
    EXPECT_GE(*site, seen->site) << "an older save came back";
    seen->site = *site;

    // The history: most recent first, each a whole name, none older than before.
    std::optional<long> previous;
    for (int i = 1; i <= 5; ++i) {
        std::string name = file.GetString("KOV", "User" + std::to_string(i), "");
        if (name.empty())
            continue;
        std::optional<long> user = GenerationOf("user", name);
        ASSERT_TRUE(user) << "User" << i << " = " << name;
        if (previous)
            EXPECT_LT(*user, *previous) << "User" << i;
        else
            EXPECT_GE(*user, seen->user) << "an older history came back";
        previous = user;
        if (i == 1)
            seen->user = *user;
    }

    ProfileFile profile(path);
    CRouterList list(profile);
    list.Load();
    EXPECT_EQ(static_cast<size_t>(file.GetInt("Trust", "Len", 0)), list.Records().size());
    EXPECT_LE(list.Records().size(), static_cast<size_t>(kRouters));
    for (const CRouterInfo& record : list.Records()) {
        std::optional<long> router = GenerationOf("router", record.m_strName);
        ASSERT_TRUE(router) << record.m_strName;
        EXPECT_EQ(record, RouterOf(*router)) << "fields of two saves mixed";
        long& last = seen->routers[*router % kRouters];
        EXPECT_GE(*router, last) << "an older router record came back";
        last = *router;
    }
}

TEST(ProfileCrashSafety, AWriterKilledAnywhereLeavesACompleteSave) {
    TempFolder folder;
    const std::filesystem::path path = folder.Path() / "KELDO.INI";
    std::random_device entropy;
    const unsigned seed = entropy();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    constexpr int kRounds = 150;
    Seen seen;
    for (int round = 0; round < kRounds && !HasFatalFailure(); ++round) {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(started[0]);
            RunWriter(path, started[1]);
        }
        ::close(started[1]);
        char byte = 0;
        const bool saved = ::read(started[0], &byte, 1) == 1;
        ::close(started[0]);
        // The kill falls anywhere in the saves that follow the first, however fast they go.
        if (saved)
            ::usleep(std::uniform_int_distribution<useconds_t>(0, 10000)(random));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: a save failed";
        CheckProfile(path, &seen);
        // The killed writer may have left its temporary file; the next one clears it away.
        EXPECT_LE(folder.FileNames().size(), 2u) << "temporary files pile up";
    }
    // Every round completed a save before its kill.
    EXPECT_GE(seen.site, kRounds);
}

} // namespace
