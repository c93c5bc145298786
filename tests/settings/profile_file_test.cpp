/*
 * Runs ProfileFile on real files, from reading and editing single keys to replacing the file on
 * disk, and checks where DefaultProfilePath puts the profile. Many tests plant exact bytes, make
 * one change and compare the whole file, because a write must leave everything but its own line as
 * it was. Work that might hang, or that needs a process limit, runs in a forked child and reports
 * through a pipe or its exit status. The tests on file ownership need root and skip themselves
 * without it.
 */
#include "settings/profile_file.h"

#include "settings/login_settings.h"
#include "settings/temp_folder.h"

#include <climits>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// As Notepad on Windows leaves it: CRLF, names in any case, blanks around keys and values,
// quoted values, comments and a section the client does not know.
const std::string kWindowsFile = "; KOV Login settings\r\n"
                                 "[kov]\r\n"
                                 "  user1 = alice \r\n"
                                 "User2=\"  bob  \"\r\n"
                                 "CentralSite='10.0.0.1'\r\n"
                                 "PrxPort = 5657\r\n"
                                 "; User3=commented out\r\n"
                                 "\r\n"
                                 "[Other Program]\r\n"
                                 "Foo=bar=baz\r\n"
                                 "[TRUST]\r\n"
                                 "Title1=\"half quoted\r\n";

// Each test gets a folder of its own; KELDO.INI does not exist there until the test writes or
// links it.
class ProfileFileTest : public ::testing::Test {
protected:
    std::filesystem::path IniPath() const { return m_folder.Path() / "KELDO.INI"; }

    TempFolder m_folder;
};

// Section and key names match in any case, and a value starts after the first "=", so Foo=bar=baz
// gives "bar=baz". Blanks around a value go first, then one matching pair of quotes, which is why
// bob keeps the blanks inside his. A quote without a partner stays part of the value.
TEST_F(ProfileFileTest, ReadsAWindowsWrittenFileAsWindowsDoes) {
    WriteBytes(IniPath(), kWindowsFile);
    ProfileFile profile(IniPath());
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"KOV", "User1", "alice"},
        {"Kov", "USER2", "  bob  "},
        {"KOV", "CentralSite", "10.0.0.1"},
        {"KOV", "PrxPort", "5657"},
        {"KOV", "User3", "(default)"},
        {"other program", "foo", "bar=baz"},
        {"Trust", "title1", "\"half quoted"},
        {"TEXT_VIEW", "TxtPath", "(default)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(profile.GetString(c.section, c.key, "(default)"), c.expected)
            << c.section << "/" << c.key;
    EXPECT_EQ(profile.GetInt("KOV", "prxport", 0), 5657);
}

// Three kinds of write: a key that exists, a new key in an existing section, and a new section.
TEST_F(ProfileFileTest, WritesChangeOneLineAndKeepTheRestOfTheFileAndItsLineEndings) {
    WriteBytes(IniPath(), kWindowsFile);
    ProfileFile profile(IniPath());
    // The line is rewritten without the blanks around "=", but it keeps the file's own spelling
    // PrxPort, not the PRXPORT asked for here.
    ASSERT_TRUE(profile.WriteInt("KOV", "PRXPORT", 6000));
    // A new key follows the last key of its section, so it lands before the commented-out User3
    // line and the blank line.
    ASSERT_TRUE(profile.WriteString("Kov", "RejectNewClients", "ON"));
    // A section the file lacks is added at the end, after a blank line.
    ASSERT_TRUE(profile.WriteString("TEXT_VIEW", "TxtPath", "/home/user"));

    EXPECT_EQ(ReadBytes(IniPath()), "; KOV Login settings\r\n"
                                    "[kov]\r\n"
                                    "  user1 = alice \r\n"
                                    "User2=\"  bob  \"\r\n"
                                    "CentralSite='10.0.0.1'\r\n"
                                    "PrxPort=6000\r\n"
                                    "RejectNewClients=ON\r\n"
                                    "; User3=commented out\r\n"
                                    "\r\n"
                                    "[Other Program]\r\n"
                                    "Foo=bar=baz\r\n"
                                    "[TRUST]\r\n"
                                    "Title1=\"half quoted\r\n"
                                    "\r\n"
                                    "[TEXT_VIEW]\r\n"
                                    "TxtPath=/home/user\r\n");
}

TEST_F(ProfileFileTest, AMissingFileReadsAsDefaultsAndTheFirstWriteCreatesFolderAndFile) {
    std::filesystem::path path = m_folder.Path() / "config" / "kovlogin" / "KELDO.INI";
    ProfileFile profile(path);
    EXPECT_EQ(profile.GetString("KOV", "User1", "none"), "none");
    EXPECT_EQ(profile.GetInt("KOV", "PrxPort", 5656), 5656);
    // Reading alone must not create the file.
    EXPECT_FALSE(std::filesystem::exists(path));

    // Neither "config" nor "kovlogin" exists yet, so this write has to create both levels.
    ASSERT_TRUE(profile.WriteString("KOV", "User1", "alice"));
    ASSERT_TRUE(profile.WriteString("Trust", "Len", "0"));
    EXPECT_EQ(ReadBytes(path), "[KOV]\nUser1=alice\n\n[Trust]\nLen=0\n");
}

// Each case writes k=9 into section A of an unusual file. The rules shown are that the first match
// wins, that new lines copy the file's first line ending, and that text which is neither key nor
// section is carried over untouched.
TEST_F(ProfileFileTest, EditsOddlyShapedFilesWhereWindowsWould) {
    struct Case {
        const char* before;
        const char* after; // after writing k=9 into section A
    };
    const Case cases[] = {
        // the first section and the first key of a name are the ones read and written
        {"[A]\nk=1\nk=2\n[a]\nk=3\n", "[A]\nk=9\nk=2\n[a]\nk=3\n"},
        // a last line without a line ending gets one before the new key
        {"[A]\nx=1", "[A]\nx=1\nk=9\n"},
        // a new key goes after the section's last key, before what leads into the next one
        {"[A]\nx=1\n\n; next\n[B]\n", "[A]\nx=1\nk=9\n\n; next\n[B]\n"},
        // an empty section
        {"[A]\r\n[B]\r\n", "[A]\r\nk=9\r\n[B]\r\n"},
        // the file's first line ending sets the style of new lines
        {"[B]\r\ny=1\n", "[B]\r\ny=1\n\r\n[A]\r\nk=9\r\n"},
        // a UTF-8 byte order mark stays and does not hide the first section
        {"\xEF\xBB\xBF[a]\nK = 1\n", "\xEF\xBB\xBF[a]\nK=9\n"},
        // keys outside any section, stray text and section names with blanks
        {"k=0\nstray\n[ A ]\n", "k=0\nstray\n[ A ]\nk=9\n"},
    };
    for (const Case& c : cases) {
        WriteBytes(IniPath(), c.before);
        ProfileFile profile(IniPath());
        ASSERT_TRUE(profile.WriteInt("A", "k", 9)) << c.before;
        EXPECT_EQ(ReadBytes(IniPath()), c.after) << c.before;
        // Reading with the other spelling of both names shows that a read finds the same line the
        // write chose.
        EXPECT_EQ(profile.GetInt("a", "K", 0), 9) << c.before;
    }
}

// After blanks and quotes are removed, an optional sign and the digits directly behind it are
// read, up to the first other character: "12abc" gives 12 and "0x10" gives 0. Text without leading
// digits is 0, not the default, and numbers too large for an int stop at INT_MAX or INT_MIN. The
// default is for an empty value or a missing key.
TEST_F(ProfileFileTest, IntegersReadAsTheLeadingDecimalNumber) {
    struct Case {
        const char* value;
        int expected;
    };
    const Case cases[] = {
        {"5656", 5656},
        {" 42 ", 42},
        {"-7", -7},
        {"+3", 3},
        {"12abc", 12},
        {"abc", 0},
        {"0x10", 0},
        {"- 5", 0},
        {"\"77\"", 77},
        {"", -1},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        WriteBytes(IniPath(), std::string("[S]\nn=") + c.value + "\n");
        // The default is -1 so that it can be told from the 0 that unreadable text gives.
        EXPECT_EQ(ProfileFile(IniPath()).GetInt("S", "n", -1), c.expected) << c.value;
    }
    EXPECT_EQ(ProfileFile(IniPath()).GetInt("S", "missing", -1), -1);
}

// Reading trims blanks and removes a pair of quotes, so writing has to protect values that have
// either at their ends. Otherwise " leading" would come back without its blank and "'single'"
// without its quotes.
TEST_F(ProfileFileTest, ValuesReadBackExactlyAsWritten) {
    const std::string values[] = {
        "",    " leading", "trailing\t", "\"quoted\"", "'single'",  "\"",
        "a=b", ";semi",    "[x]",        "\"a\" ",     "\xE9t\xE9", "  ",
    };
    ProfileFile profile(IniPath());
    // All values go into one file before the first is read, so a value such as "[x]" or ";semi"
    // that was taken for a section or a comment would also spoil its neighbours.
    for (size_t i = 0; i < std::size(values); ++i)
        ASSERT_TRUE(profile.WriteString("S", "v" + std::to_string(i), values[i])) << values[i];
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(profile.GetString("S", "v" + std::to_string(i), "(default)"), values[i]);
}

TEST_F(ProfileFileTest, RefusesWhatCannotBeHeldOnOneLineAndLeavesTheFileAlone) {
    const std::string before = "[KOV]\nPrxPort=5656\n";
    WriteBytes(IniPath(), before);
    ProfileFile profile(IniPath());
    // A router name is outside input: a line break in it must not become a line of the file.
    EXPECT_FALSE(profile.WriteString("Trust", "Name1", "evil\n[KOV]\nPrxPort=1"));
    // A lone carriage return is refused like a line feed.
    EXPECT_FALSE(profile.WriteString("Trust", "Name1", "cr\ronly"));
    // The length of 8 is needed: without it the string would end at the NUL and be just "nul",
    // which is a valid value.
    EXPECT_FALSE(profile.WriteString("Trust", "Name1", std::string("nul\0byte", 8)));
    // These names would change meaning in the file: "Prx=Port=1" reads as key Prx, a leading ";"
    // makes the line a comment, and "]" ends a section name early.
    EXPECT_FALSE(profile.WriteString("KOV", "Prx=Port", "1"));
    EXPECT_FALSE(profile.WriteString("KOV", ";Port", "1"));
    EXPECT_FALSE(profile.WriteString("KOV]", "Port", "1"));
    // An edit function that returns false cancels the update, so the changed PrxPort never reaches
    // the file.
    EXPECT_FALSE(profile.Update([](ProfileDocument& file) {
        file.SetString("KOV", "PrxPort", "1");
        return false;
    }));
    // One comparison at the end covers every refused write above.
    EXPECT_EQ(ReadBytes(IniPath()), before);
}

// Covers three things: the mode of a new file, the mode of an existing one, and a profile reached
// through a symbolic link.
TEST_F(ProfileFileTest, ReplacingKeepsPermissionsAndLinksAndLeavesNoTemporaryFile) {
    ProfileFile fresh(m_folder.Path() / "new.ini");
    ASSERT_TRUE(fresh.WriteString("S", "k", "v"));
    struct stat info {};
    ASSERT_EQ(::stat((m_folder.Path() / "new.ini").c_str(), &info), 0);
    // The mask 07777 drops the file type bits. A new profile can be read and written by its owner
    // only.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    WriteBytes(m_folder.Path() / "real.ini", "[S]\nk=1\n");
    ::chmod((m_folder.Path() / "real.ini").c_str(), 0640);
    // The target is relative, so it is resolved from the folder that holds the link.
    std::filesystem::create_symlink("real.ini", IniPath());
    ASSERT_TRUE(ProfileFile(IniPath()).WriteString("S", "k", "2"));

    // Replacing the link itself would leave a regular KELDO.INI here and the old content in
    // real.ini; the write has to land on the target.
    EXPECT_TRUE(std::filesystem::is_symlink(IniPath()));
    EXPECT_EQ(ReadBytes(m_folder.Path() / "real.ini"), "[S]\nk=2\n");
    ASSERT_EQ(::stat((m_folder.Path() / "real.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // The exact list of names would show a temporary file left by either write.
    EXPECT_EQ(m_folder.FileNames(), (std::set<std::string>{"KELDO.INI", "new.ini", "real.ini"}));
}

// The tests run as root, where permissions stop no write; a file size limit stands in for a
// full disk and makes the write fail halfway through the temporary file.
TEST_F(ProfileFileTest, AWriteThatFailsHalfwayLeavesTheOldFileWhole) {
    std::string before = "[KOV]\r\nUser1=alice\r\nPrxPort=5656\r\n[Trust]\r\nLen=0\r\n";
    WriteBytes(IniPath(), before);

    pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The limit is set in a child because it holds for the whole process and would also hit the
    // later tests. SIGXFSZ is ignored there since its default action ends the process; with it
    // ignored, the write fails with an error that ProfileFile can handle.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 256 bytes lie between the old content and the new one of over 4000, so writing starts
        // normally and fails on the way.
        rlimit limit{256, 256};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child exits with 0 when the write reported failure, which is the outcome wanted
        // here, and with 1 when it claimed success.
        bool written = ProfileFile(IniPath()).WriteString("KOV", "User2", std::string(4000, 'x'));
        ::_exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to judge, so that is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";

    EXPECT_EQ(ReadBytes(IniPath()), before);
    // The half-written temporary file must be gone too.
    EXPECT_EQ(m_folder.FileNames(), std::set<std::string>{"KELDO.INI"});
    EXPECT_EQ(ProfileFile(IniPath()).GetString("KOV", "User1", ""), "alice");
}

// The suite runs as root; "nobody" plays the other local user.
constexpr uid_t kOtherUser = 65534;

// What `run` returns, run in a child process that gets ten seconds: nothing when it hung or
// died, as a start of the client on that profile would have.
std::optional<std::string> RunBounded(const std::function<std::string()>& run) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The child leaves through _exit, so it never returns into the test runner it was forked
        // from.
        const std::string result = run();
        (void)!::write(pipeEnds[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string result;
    pollfd readable{pipeEnds[0], POLLIN, 0};
    char buffer[4096];
    // Ends at end of file, which comes once the child is gone because the parent has closed its
    // own writing end, or when 10000 ms pass without data.
    while (::poll(&readable, 1, 10000) == 1) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        // 0 is end of file and -1 an error; both end the reading.
        if (got <= 0)
            break;
        result.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeEnds[0]);
    ::kill(child, SIGKILL);
    // The kill comes first because a child that hung would keep waitpid waiting for good.
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that was killed or failed gives no result, even if some text had arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}

// Loading must give the defaults with a readable reason, and a save that follows must be refused
// for the same reason, so that the client does not replace something it could not read.
TEST_F(ProfileFileTest, AProfileThatIsNoRegularFileOrTooLargeGivesTheDefaultsAndIsLeftAlone) {
    // Opening a FIFO for reading normally blocks until a writer comes, which is one reason for the
    // time limit of RunBounded.
    const std::filesystem::path fifo = m_folder.Path() / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // /dev/zero never reaches end of file, so reading it to the end would not finish. The link
    // also shows that the check applies to the target.
    const std::filesystem::path zeroes = m_folder.Path() / "zero.ini";
    std::filesystem::create_symlink("/dev/zero", zeroes);
    const std::filesystem::path folder = m_folder.Path() / "folder.ini";
    std::filesystem::create_directory(folder);
    const std::filesystem::path large = m_folder.Path() / "large.ini";
    // 9 << 20 is 9437184 bytes of comment after a valid port. If 7000 showed up in the result, the
    // start of the file would have been used in spite of its size.
    WriteBytes(large, "[KOV]\nPrxPort=7000\n" + std::string(9 << 20, ';'));
    const std::filesystem::path device = m_folder.Path() / "device.ini";
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);

    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
    const Case cases[] = {
        {fifo, "Not a regular file"}, {zeroes, "Not a regular file"}, {folder, "Is a directory"},
        {large, "File too large"},    {device, "Not a regular file"},
    };
    for (const Case& c : cases) {
        // symlink_status does not follow links, so zero.ini counts as a link here and the later
        // check notices if it was replaced.
        const auto before = std::filesystem::symlink_status(c.path).type();
        // The size is taken for the regular file only, since file_size gives an error for other
        // types such as a folder.
        const auto size =
            before == std::filesystem::file_type::regular ? std::filesystem::file_size(c.path) : 0;
        std::optional<std::string> outcome = RunBounded([&] {
            ProfileFile profile(c.path);
            LoginSettings settings(profile);
            settings.LoadSettings();
            // The text is made of the port, the load error and the outcome of the save, separated
            // by "|".
            std::string seen = std::to_string(settings.m_nListenPort) + "|" + settings.LoadError();
            // Changes a setting so that the save has something new to store.
            settings.m_nListenPort = 6000;
            seen += settings.SaveSettings() ? "|saved" : "|" + profile.LastError();
            return seen;
        });
        // Load and save must name the same path and reason, for instance "File too large" for
        // large.ini.
        const std::string error = c.path.string() + ": " + c.reason;
        EXPECT_EQ(outcome, "5656|Can't read the settings from " + error +
                               ". The defaults are used, and the file is left as it is.|" + error)
            << c.path;
        EXPECT_EQ(std::filesystem::symlink_status(c.path).type(), before) << c.path;
        if (before == std::filesystem::file_type::regular) {
            EXPECT_EQ(std::filesystem::file_size(c.path), size) << c.path;
        }
    }
}

// Neither the folder "kept" nor the file in it exists. Reading gives the default, and the write
// creates both at the place the link names, leaving the link as it is.
TEST_F(ProfileFileTest, ADanglingLinkIsWrittenThroughToItsTarget) {
    std::filesystem::create_symlink("kept/real.ini", IniPath());
    ProfileFile profile(IniPath());
    EXPECT_EQ(profile.GetString("S", "k", "none"), "none");
    ASSERT_TRUE(profile.WriteString("S", "k", "v"));
    EXPECT_TRUE(std::filesystem::is_symlink(IniPath()));
    EXPECT_EQ(ReadBytes(m_folder.Path() / "kept" / "real.ini"), "[S]\nk=v\n");
}

// A file that root creates as the replacement would belong to root, so the rewrite has to hand
// owner, group and mode on to it.
TEST_F(ProfileFileTest, ARewriteKeepsTheOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    WriteBytes(IniPath(), "[S]\nk=1\n");
    // Owner and mode are set explicitly so that both differ from what a new profile written by
    // root would get.
    ASSERT_EQ(::chown(IniPath().c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(IniPath().c_str(), 0640), 0);
    ASSERT_TRUE(ProfileFile(IniPath()).WriteString("S", "k", "2"));
    struct stat info {};
    ASSERT_EQ(::stat(IniPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOtherUser);
    EXPECT_EQ(info.st_gid, kOtherUser);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(IniPath()), "[S]\nk=2\n");
}

// The link leads to a readable profile, so a refusal can only come from who owns the link and
// where it lies.
TEST_F(ProfileFileTest, AnotherUsersLinkInASharedFolderIsNeitherReadNorWritten) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant another user's link";
    const std::filesystem::path shared = m_folder.Path() / "shared";
    std::filesystem::create_directory(shared);
    // 01777 lets everyone create files here, while the sticky bit keeps users from removing those
    // of others, as in /tmp.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    WriteBytes(m_folder.Path() / "mine.ini", "[KOV]\nPrxPort=7000\n");
    std::filesystem::create_symlink(m_folder.Path() / "mine.ini", shared / "KELDO.INI");
    // lchown changes the link itself; chown would follow it and give mine.ini away instead.
    ASSERT_EQ(::lchown((shared / "KELDO.INI").c_str(), kOtherUser, kOtherUser), 0);

    ProfileFile profile(shared / "KELDO.INI");
    LoginSettings settings(profile);
    settings.LoadSettings();
    // The default instead of the 7000 in mine.ini shows that the link was not followed.
    EXPECT_EQ(settings.m_nListenPort, 5656);
    EXPECT_FALSE(profile.WriteString("KOV", "PrxPort", "1"));
    EXPECT_EQ(ReadBytes(m_folder.Path() / "mine.ini"), "[KOV]\nPrxPort=7000\n");
    // The refused write must not replace the link with a file either.
    EXPECT_TRUE(std::filesystem::is_symlink(shared / "KELDO.INI"));
}

// The environment belongs to the whole process, so both variables are saved before the test and
// put back after it, also when an expectation fails.
class DefaultProfilePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        Save("HOME", m_home);
        Save("XDG_CONFIG_HOME", m_configHome);
    }
    void TearDown() override {
        Restore("HOME", m_home);
        Restore("XDG_CONFIG_HOME", m_configHome);
    }

private:
    // Leaves `value` empty for a variable that is not set, which keeps "not set" apart from "set
    // to an empty string".
    static void Save(const char* name, std::optional<std::string>& value) {
        if (const char* set = std::getenv(name))
            value = set;
    }
    // A variable that was not set before is removed again, not set to an empty string.
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::optional<std::string> m_home;
    std::optional<std::string> m_configHome;
};

// XDG_CONFIG_HOME counts only when it is an absolute path. A relative one is treated as if it were
// not set, and the path falls back to .config under HOME.
TEST_F(DefaultProfilePathTest, FollowsTheXdgConfigurationFolder) {
    ::setenv("HOME", "/home/user", 1);
    ::setenv("XDG_CONFIG_HOME", "/etc/xdg-user", 1);
    EXPECT_EQ(DefaultProfilePath(), "/etc/xdg-user/kovlogin/KELDO.INI");
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(DefaultProfilePath(), "/home/user/.config/kovlogin/KELDO.INI");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultProfilePath(), "/home/user/.config/kovlogin/KELDO.INI");
}

} // namespace
