/*
 * Checks how the monitor log becomes a text file: first the string work that needs no disk
 * (header, CRLF lines, titles, directories), then WriteLogFile against real files. The disk tests
 * share a fixture that gives each of them a temporary folder and an error string. They judge a
 * save by the target's content, by the kind of file or link it still is, and by how many names the
 * folder holds. Cases that need files of a second user run only as root. The last test forks
 * writers and kills them while they save.
 */
#include "log/monitor_log_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2. Weekday and
// day of the year stay zero; the header's date uses neither.
std::tm At(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
    std::tm tm{};
    tm.tm_year = nYear - 1900;
    tm.tm_mon = nMonth - 1;
    tm.tm_mday = nDay;
    tm.tm_hour = nHour;
    tm.tm_min = nMinute;
    tm.tm_sec = nSecond;
    return tm;
}

// Reads in binary, so the CRLF pairs arrive as they were stored. A file that cannot be opened
// gives an empty string, not a failure.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MonitorLogFile, FormatsHeaderAndEntriesWithCrLf) {
    const std::deque<TextEntry> entries = {
        {13, -1, STYLE_NORMAL, "Listening on port 5656"},
        {39, -1, STYLE_BLUE, "Login request\n\tRouter: gw1\n\tSerial: 42"},
        {13, -1, STYLE_RED, "Error: timeout"},
    };
    // The title carries the path, yet the Program line must show only the part before the first "
    // - ". Line breaks inside an entry become CRLF like those after it, and the last entry ends
    // with one too. The heights, widths and styles of the entries leave no trace in the text.
    const std::string strFile = FormatLogFile(entries, "Monitor - /home/ann/kov.txt",
                                              "/home/ann/kov.txt", At(2024, 3, 7, 21, 5, 9));
    EXPECT_EQ(strFile, "#\r\n"
                       "# Program   :\tMonitor\r\n"
                       "# FileName  :\t/home/ann/kov.txt\r\n"
                       "# Date/Time :\t03/07/24 21:05:09\r\n"
                       "#\r\n"
                       "\r\n"
                       "Listening on port 5656\r\n"
                       "Login request\r\n"
                       "\tRouter: gw1\r\n"
                       "\tSerial: 42\r\n"
                       "Error: timeout\r\n");
}

TEST(MonitorLogFile, AFileNameWithControlCharactersIsWrittenInItsVisibleForm) {
    const std::string strPath = "/tmp/a\033[2J\r.txt";
    // The escape byte and the carriage return come out as the four characters \x1b and \x0d. The
    // title is converted here, while FormatLogFile below gets the raw path and has to convert it
    // itself; a raw carriage return would otherwise break the header line.
    const std::string strTitle = SavedDocumentTitle("Monitor", strPath);
    EXPECT_EQ(strTitle, "Monitor - /tmp/a\\x1b[2J\\x0d.txt");
    EXPECT_EQ(FormatLogFile({}, strTitle, strPath, At(1999, 12, 31, 0, 0, 0)),
              "#\r\n# Program   :\tMonitor\r\n# FileName  :\t/tmp/a\\x1b[2J\\x0d.txt\r\n"
              "# Date/Time :\t12/31/99 00:00:00\r\n#\r\n\r\n");
}

TEST(MonitorLogFile, AnEmptyLogIsTheHeaderAlone) {
    const std::string strFile =
        FormatLogFile({}, "Monitor", "/tmp/a.txt", At(1999, 12, 31, 0, 0, 0));
    EXPECT_EQ(strFile, "#\r\n# Program   :\tMonitor\r\n# FileName  :\t/tmp/a.txt\r\n"
                       "# Date/Time :\t12/31/99 00:00:00\r\n#\r\n\r\n");
}

// The separator is " - " with both spaces, so "Monitor-/tmp" stays whole. Cutting at the last
// separator would leave "Monitor - /tmp/a" in the third case. A title that begins with the
// separator is kept as it is, since cutting there would leave nothing.
TEST(MonitorLogFile, BaseTitleEndsWhereTheFirstSeparatorBegins) {
    const std::pair<const char*, const char*> cases[] = {
        {"Monitor", "Monitor"},
        {"Monitor - /home/ann/kov.txt", "Monitor"},
        {"Monitor - /tmp/a - b.txt", "Monitor"},
        {" - /tmp/a.txt", " - /tmp/a.txt"},
        {"Monitor-/tmp", "Monitor-/tmp"},
        {"", ""},
    };
    for (const auto& [title, base] : cases) {
        EXPECT_EQ(BaseTitle(title), base) << title;
    }
    // The old path is replaced, not added to, so saving again under another name does not make the
    // title grow.
    EXPECT_EQ(SavedDocumentTitle("Monitor - /old.txt", "/home/ann/new.txt"),
              "Monitor - /home/ann/new.txt");
    EXPECT_EQ(SaveDialogCaption("Monitor - /old.txt"), "Save window content of Monitor");
}

// The slash itself is dropped except for the root, where nothing would be left. A bare file name
// gives an empty string, the same value for which OfferedSaveDirectory falls back to the current
// directory.
TEST(MonitorLogFile, SaveDirectoryIsThePathUpToItsLastSlash) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/logs/kov.txt", "/home/ann/logs"},
        {"/kov.txt", "/"},
        {"/home/ann/", "/home/ann"},
        {"kov.txt", ""},
    };
    for (const auto& [path, directory] : cases) {
        EXPECT_EQ(SaveDirectoryOf(path), directory) << path;
    }
}

TEST(MonitorLogFile, OfferedDirectoryIsTheRememberedOneOrTheCurrentOne) {
    EXPECT_EQ(OfferedSaveDirectory("/home/ann/logs"), "/home/ann/logs");
    EXPECT_EQ(OfferedSaveDirectory("/home/ann/logs/"), "/home/ann/logs");
    EXPECT_EQ(OfferedSaveDirectory("/"), "/");
    EXPECT_EQ(OfferedSaveDirectory(""), fs::current_path().string());
}

// Every test gets its own folder, so FilesInDir counts only what the test and WriteLogFile put
// there.
class WriteLogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strTemplate = (fs::temp_directory_path() / "kov_log_XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so the buffer must be writable and the
        // path is taken from it only afterwards.
        ASSERT_NE(::mkdtemp(strTemplate.data()), nullptr);
        dir = strTemplate;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Counts the names directly in the folder, links included, and does not descend: a subfolder
    // counts as one whatever it holds.
    size_t FilesInDir() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
    }

    fs::path dir;
    std::string strError;
};

TEST_F(WriteLogFileTest, WritesANewFileAndReplacesAnOldOneWhole) {
    const fs::path path = dir / "kov.txt";
    // The first content is longer on purpose: writing the second over it without cutting the file
    // would leave a tail of the old text.
    ASSERT_TRUE(WriteLogFile(path, "a much longer first content\r\n", strError)) << strError;
    ASSERT_TRUE(WriteLogFile(path, "second\r\n", strError)) << strError;

    EXPECT_EQ(ReadFile(path), "second\r\n");
    EXPECT_EQ(FilesInDir(), 1u) << "no temporary file is left behind";
}

TEST_F(WriteLogFileTest, KeepsTheModeOfAnExistingFile) {
    const fs::path path = dir / "kov.txt";
    std::ofstream(path) << "old";
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(WriteLogFile(path, "new", strError)) << strError;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask removes the file type bits that st_mode also carries and leaves the permission
    // bits, with set-id and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(WriteLogFileTest, WritesThroughASymbolicLinkToItsFile) {
    const fs::path target = dir / "real.txt";
    const fs::path link = dir / "link.txt";
    std::ofstream(target) << "old";
    fs::create_symlink(target, link);

    ASSERT_TRUE(WriteLogFile(link, "new", strError)) << strError;
    // A save that put a new file in place of the name it was given would turn the link into a
    // regular file and leave real.txt at "old".
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "new");
}

// The error is the path as the caller gave it, a colon and the system's text. The missing folder
// is not created on the way.
TEST_F(WriteLogFileTest, AFolderThatDoesNotExistIsReported) {
    const fs::path path = dir / "missing" / "kov.txt";
    EXPECT_FALSE(WriteLogFile(path, "text", strError));
    EXPECT_EQ(strError, path.string() + ": " + std::strerror(ENOENT));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(WriteLogFileTest, AFolderInPlaceOfTheFileIsReportedAndKept) {
    const fs::path path = dir / "kov.txt";
    fs::create_directory(path);
    // A file inside makes the folder non-empty, so the check below also shows that its contents
    // were left alone.
    std::ofstream(path / "inside.txt") << "kept";

    EXPECT_FALSE(WriteLogFile(path, "text", strError));
    EXPECT_EQ(strError, path.string() + ": " + std::strerror(EISDIR));
    EXPECT_EQ(ReadFile(path / "inside.txt"), "kept");
    EXPECT_EQ(FilesInDir(), 1u) << "the temporary file is removed";
}

// The ownership cases need a second user: the suite runs as root, and "nobody" plays the other
// local user.
constexpr uid_t kOtherUser = 65534;

bool IsRoot() {
    return ::geteuid() == 0;
}

// The table follows Linux's rule for links in shared folders: in a folder that is both sticky and
// world-writable, a link is followed only if it belongs to the process or to the folder's owner.
// Dropping either mode bit lifts the restriction, as the last two rows show with 0777 and 01755.
// The process is root, so owner 0 means "mine".
TEST_F(WriteLogFileTest, FollowsOnlyTheLinksTheKernelWouldFollowInASharedFolder) {
    if (!IsRoot())
        GTEST_SKIP() << "needs root to plant another user's links";
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a sticky world-writable folder", 01777, 0, kOtherUser, false},
        {"my own link there", 01777, 0, 0, true},
        {"the folder owner's link there", 01777, kOtherUser, kOtherUser, true},
        {"another user's link in a folder that is not sticky", 0777, 0, kOtherUser, true},
        {"another user's link in a sticky folder only its owner writes", 01755, 0, kOtherUser,
         true},
    };
    for (const Case& c : cases) {
        const fs::path shared = dir / "shared";
        const fs::path mine = dir / "mine.txt";
        // Removing the folder takes away the last case's link but not its target; the stream below
        // then resets mine.txt to "precious", which a followed link had changed to "log".
        fs::remove_all(shared);
        fs::create_directory(shared);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        std::ofstream(mine) << "precious";
        fs::create_symlink(mine, shared / "log.txt");
        // lchown changes the link itself; chown would follow it and give away mine.txt instead.
        ASSERT_EQ(::lchown((shared / "log.txt").c_str(), c.linkOwner, c.linkOwner), 0);

        EXPECT_EQ(WriteLogFile(shared / "log.txt", "log", strError), c.followed) << c.what;
        // Read by its own path, not through the link, so the kernel's own link rule cannot affect
        // the check.
        EXPECT_EQ(ReadFile(mine), c.followed ? "log" : "precious") << c.what;
        EXPECT_TRUE(fs::is_symlink(shared / "log.txt")) << c.what;
        if (!c.followed) {
            EXPECT_EQ(strError, (shared / "log.txt").string() +
                                    ": A symbolic link of another user in a shared folder: "
                                    "not followed")
                << c.what;
        }
    }

    // A link further up the path is held to the same rule.
    const fs::path shared = dir / "shared";
    fs::remove_all(shared);
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    fs::create_directory(dir / "logs");
    // Here the link stands for a folder in the middle of the path and the last name does not exist
    // yet, so checking just the final component would miss it.
    fs::create_directory_symlink(dir / "logs", shared / "logs");
    ASSERT_EQ(::lchown((shared / "logs").c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_FALSE(WriteLogFile(shared / "logs" / "log.txt", "log", strError));
    EXPECT_FALSE(fs::exists(dir / "logs" / "log.txt"));
}

// A FIFO without a reader blocks a plain open for writing, so a save that opened it that way would
// hang here instead of failing.
TEST_F(WriteLogFileTest, WhatIsNotARegularFileIsRefusedAndKept) {
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<fs::path> targets = {fifo};
    if (IsRoot()) {
        const fs::path device = dir / "null";
        // Making a device node needs privileges, so without root the FIFO is the only target.
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        targets.push_back(device);
    }
    for (const fs::path& target : targets) {
        // symlink_status looks at the name itself. Comparing the type before and after shows
        // whether a regular file was put in the target's place.
        const fs::file_type type = fs::symlink_status(target).type();
        EXPECT_FALSE(WriteLogFile(target, "log", strError)) << target;
        EXPECT_EQ(strError, target.string() + ": Not a regular file");
        EXPECT_EQ(fs::symlink_status(target).type(), type) << target;
        // Nor through a link to it.
        const fs::path link = dir / "link";
        fs::create_symlink(target, link);
        EXPECT_FALSE(WriteLogFile(link, "log", strError)) << target;
        EXPECT_EQ(fs::symlink_status(target).type(), type) << target;
        // The link must go before the next round, where create_symlink would fail on the existing
        // name, and so that the final count covers the targets alone.
        fs::remove(link);
    }
    EXPECT_EQ(FilesInDir(), targets.size());
}

// Renaming a new file over kov.txt would separate the two names: other-name.txt would keep "old"
// and the link count would fall to 1. Both names must still lead to one file.
TEST_F(WriteLogFileTest, AFileWithSeveralNamesIsWrittenUnderAllOfThem) {
    const fs::path path = dir / "kov.txt";
    std::ofstream(path) << "old";
    fs::create_hard_link(path, dir / "other-name.txt");

    ASSERT_TRUE(WriteLogFile(path, "new", strError)) << strError;
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(ReadFile(dir / "other-name.txt"), "new");
    EXPECT_EQ(fs::hard_link_count(path), 2u);
    EXPECT_EQ(FilesInDir(), 2u);
}

TEST_F(WriteLogFileTest, NamesUpToTheSystemsLimitAreWritten) {
    // NAME_MAX is the longest name a folder entry may have, so a temporary name built by adding to
    // the target's name would be too long. The second save covers replacing such a file.
    const fs::path path = dir / std::string(NAME_MAX, 'n');
    ASSERT_TRUE(WriteLogFile(path, "first", strError)) << strError;
    ASSERT_TRUE(WriteLogFile(path, "second", strError)) << strError;
    EXPECT_EQ(ReadFile(path), "second");
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(WriteLogFileTest, KeepsTheOwnerOfAnExistingFile) {
    if (!IsRoot())
        GTEST_SKIP() << "only root can give a file to another user";
    const fs::path path = dir / "kov.txt";
    std::ofstream(path) << "old";
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(WriteLogFile(path, "new", strError)) << strError;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // A file newly created by root would belong to root, so the owner and group have to be carried
    // over along with the mode.
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherUser);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A writer killed at a random moment of its saves: whatever it left is cleared by the next save,
// and the file is always one whole save.
TEST_F(WriteLogFileTest, SavesKilledAnywhereLeaveNoFilesBehind) {
    const fs::path path = dir / "kov.txt";
    // A megabyte makes each save long enough for a kill to have a good chance of landing inside
    // it.
    const std::string content(1 << 20, 'x');
    std::random_device entropy;
    std::mt19937 random(entropy());
    for (int round = 0; round < 20; ++round) {
        // The pipe tells the parent that one save has finished, so a complete file exists before
        // the kill.
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(started[0]);
            std::string error;
            // The child saves until it is killed and leaves only through _exit when a save fails,
            // so it never returns into the test framework, whose teardown would delete the folder.
            for (bool first = true;; first = false) {
                if (!WriteLogFile(path, content, error))
                    ::_exit(1);
                // Just the first save is reported: the parent closes its reading end after one
                // byte, and a later write would end the child with SIGPIPE.
                if (first)
                    (void)!::write(started[1], "s", 1);
            }
        }
        ::close(started[1]);
        char byte = 0;
        // The parent has closed its own writing end, so if the child exits before reporting, read
        // returns 0 and the test fails instead of waiting forever.
        ASSERT_EQ(::read(started[0], &byte, 1), 1);
        ::close(started[0]);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        // A child that left with _exit(1) was not ended by a signal, which is how a failed save
        // shows here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "a save failed";
        EXPECT_EQ(ReadFile(path), content);
    }
    // Leftovers may exist between rounds; this completed save has to clear them before the folder
    // is counted.
    ASSERT_TRUE(WriteLogFile(path, "last", strError)) << strError;
    EXPECT_EQ(FilesInDir(), 1u) << "killed saves left files behind";
}

} // namespace
