// Loading and saving a profile that holds many trusted routers: the start-up load, the save of
// the whole configuration (the configuration dialog's OK) and the save after one router was
// trusted. Each cost grows with the number of routers, not with its square: see the fitted
// complexity that each family prints last. The profile lies in memory (/dev/shm) where the
// machine has it, so that the figures are the client's own work, not the disk's.
#include "settings/login_settings.h"
#include "settings/profile_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ScratchFolder {
public:
    ScratchFolder() {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        m_path = base / ("kov-profile-bench-" + std::to_string(::getpid()));
        fs::create_directories(m_path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    fs::path Profile() const { return m_path / "KELDO.INI"; }

private:
    fs::path m_path;
};

CRouterInfo Router(int number) {
    char key[129];
    for (int i = 0; i < 128; ++i)
        key[i] = "0123456789abcdef"[(number * 7 + i * 13) % 16];
    key[128] = '\0';
    const std::string name = "Router-" + std::to_string(number);
    const std::string address = "10." + std::to_string(number >> 16 & 255) + "." +
                                std::to_string(number >> 8 & 255) + "." +
                                std::to_string(number & 255);
    return {name, name, "SN-" + std::to_string(number), address, key};
}

std::vector<CRouterInfo> Routers(int count) {
    std::vector<CRouterInfo> routers;
    for (int number = 1; number <= count; ++number)
        routers.push_back(Router(number));
    return routers;
}

// A profile as the client leaves it: the settings, a user-name history and the routers.
void WriteProfile(const fs::path& path, const std::vector<CRouterInfo>& routers) {
    ProfileFile profile(path);
    LoginSettings settings(profile);
    settings.m_strCentralSite = "10.0.0.1";
    for (const CRouterInfo& router : routers)
        settings.m_routerList.Append(router);
    if (!settings.SaveSettings() || !settings.RememberUserName("alice") ||
        !settings.m_routerList.Save()) {
        std::fprintf(stderr, "the profile could not be written: %s\n", profile.LastError().c_str());
        std::abort();
    }
}

void BM_ProfileLoad(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ScratchFolder folder;
    WriteProfile(folder.Profile(), Routers(count));
    for (auto _ : state) {
        ProfileFile profile(folder.Profile());
        LoginSettings settings(profile);
        settings.LoadSettings();
        benchmark::DoNotOptimize(settings.m_routerList.Records().size());
    }
    state.SetComplexityN(count);
}

// The configuration dialog's OK: the list rebuilt from its rows, then saved with the settings.
void BM_ProfileSaveConfiguration(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ScratchFolder folder;
    const std::vector<CRouterInfo> routers = Routers(count);
    WriteProfile(folder.Profile(), routers);
    ProfileFile profile(folder.Profile());
    LoginSettings settings(profile);
    settings.LoadSettings();
    int port = 6000;
    for (auto _ : state) {
        settings.m_routerList.RemoveAll();
        for (const CRouterInfo& router : routers)
            settings.m_routerList.Append(router);
        settings.m_nListenPort = ++port;
        if (!settings.m_routerList.Save() || !settings.SaveSettings())
            state.SkipWithError("the save failed");
    }
    state.SetComplexityN(count);
}

// A router the user accepted at a login request, with the others stored already.
void BM_ProfileTrustRouter(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ScratchFolder folder;
    WriteProfile(folder.Profile(), Routers(count));
    ProfileFile profile(folder.Profile());
    LoginSettings settings(profile);
    settings.LoadSettings();
    int serial = 0;
    for (auto _ : state) {
        CRouterInfo changed = Router(1);
        changed.m_strSerial = "SN-new-" + std::to_string(++serial);
        const RouterMatch match = settings.m_routerList.MatchRouter(changed);
        if (!settings.m_routerList.TrustRouter(changed, match.record))
            state.SkipWithError("the save failed");
    }
    state.SetComplexityN(count);
}

// Up to 30,000 routers, about as many as the profile's size limit lets in.
void ProfileSizes(benchmark::internal::Benchmark* family) {
    for (int count : {1000, 3000, 10000, 30000})
        family->Arg(count);
    family->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK(BM_ProfileLoad)->Apply(ProfileSizes);
BENCHMARK(BM_ProfileSaveConfiguration)->Apply(ProfileSizes);
BENCHMARK(BM_ProfileTrustRouter)->Apply(ProfileSizes);

} // namespace
