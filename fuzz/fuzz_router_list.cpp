// The settings and the trusted router list loaded from any profile text, a requesting router
// matched against the list and trusted, a user name remembered, and the file read back. The
// input is the request's name, serial number, address and key, a user name, then the file's
// bytes. Besides the sanitizers' faults it stops when the router trusted is not trusted for the
// run, when the file reads back otherwise than the list (but for records no line can hold), or
// when a save that failed changed the file.
#include "settings/login_settings.h"
#include "settings/profile_file.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// In memory where the machine has it: every save syncs the file to the disk. The folder goes
// when the fuzzer exits.
class ScratchProfile {
public:
    ScratchProfile() {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        m_folder = base / ("kov-fuzz-router-list-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    ~ScratchProfile() {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    fs::path Path() const { return m_folder / "KELDO.INI"; }

private:
    fs::path m_folder;
};

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The title's first TAB is stored as a comma, and the first comma is read as a TAB.
std::string StoredTitle(std::string title) {
    if (size_t tab = title.find('\t'); tab != std::string::npos)
        title[tab] = ',';
    if (size_t comma = title.find(','); comma != std::string::npos)
        title[comma] = '\t';
    return title;
}

bool Storable(const CRouterInfo& record) {
    for (const std::string* field : {&record.m_strTitle, &record.m_strName, &record.m_strSerial,
                                     &record.m_strAddress, &record.m_strPublicKey}) {
        if (field->find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            return false;
    }
    return true;
}

// A record scores in full only on fields that are not empty.
bool HasAllFields(const CRouterInfo& record) {
    return !record.m_strName.empty() && !record.m_strSerial.empty() &&
           !record.m_strAddress.empty() && !record.m_strPublicKey.empty();
}

std::list<CRouterInfo> StorableRecords(const CRouterList& list) {
    std::list<CRouterInfo> records;
    for (const CRouterInfo& record : list.Records()) {
        if (Storable(record))
            records.push_back(record);
    }
    return records;
}

bool SameRecords(const std::list<CRouterInfo>& saved, const CRouterList& loaded) {
    if (saved.size() != loaded.Records().size())
        return false;
    auto other = loaded.Records().begin();
    for (const CRouterInfo& record : saved) {
        CRouterInfo expected = record;
        expected.m_strTitle = StoredTitle(record.m_strTitle);
        if (!(expected == *other++))
            return false;
    }
    return true;
}

bool SameSettings(const LoginSettings& a, const LoginSettings& b) {
    return a.m_strUserNames == b.m_strUserNames && a.m_strCentralSite == b.m_strCentralSite &&
           a.m_nListenPort == b.m_nListenPort && a.m_bRejectNewClients == b.m_bRejectNewClients;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchProfile scratch;
    const fs::path path = scratch.Path();
    FuzzedDataProvider input(data, size);
    CRouterInfo request;
    request.m_strName = input.ConsumeRandomLengthString(64);
    request.m_strTitle = request.m_strName;
    request.m_strSerial = input.ConsumeRandomLengthString(12);
    request.m_strAddress = input.ConsumeRandomLengthString(16);
    request.m_strPublicKey = input.ConsumeRandomLengthString(128);
    const std::string userName = input.ConsumeRandomLengthString(64);
    const std::string text = input.ConsumeRemainingBytesAsString();
    WriteText(path, text);

    ProfileFile profile(path);
    LoginSettings settings(profile);
    settings.LoadSettings();

    const RouterMatch match = settings.m_routerList.MatchRouter(request);
    Require(match.score >= 0 && match.score <= 15);
    Require((match.record == nullptr) == (match.score == 0));
    Require(match.prompt.empty() == (match.score == 15));

    const bool trusted = settings.m_routerList.TrustRouter(request, match.record);
    // Trusted for the run, saved or not.
    Require(settings.m_routerList.MatchRouter(request).score == 15 || !HasAllFields(request));
    // What the next start of the client would load: the list, but for records no line holds.
    LoginSettings reloaded(profile);
    reloaded.LoadSettings();
    Require(trusted == Storable(request));
    Require(SameRecords(StorableRecords(settings.m_routerList), reloaded.m_routerList));
    Require(SameSettings(settings, reloaded));

    const std::string beforeName = ReadText(path);
    const bool remembered = settings.RememberUserName(userName);
    LoginSettings again(profile);
    again.LoadSettings();
    if (remembered)
        Require(SameSettings(settings, again));
    else
        Require(ReadText(path) == beforeName);
    Require(reloaded.m_routerList.Records() == again.m_routerList.Records());
    return 0;
}
