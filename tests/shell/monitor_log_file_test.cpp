/*
 * Checks the parts of saving a log that need no window: building the file's text, deriving titles
 * and folders from paths, and writing the result to disk. The text functions are compared with
 * exact strings, using a fixed time so that the header is predictable. The writing tests each get
 * a fresh temporary folder, so that counting its entries reveals leftover files.
 */
#include "shell/monitor_log_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// std::tm counts years from 1900 and months from 0: At(2024, 3, 7, ...) stores 124 and 2, and the
// header must print them as 03/07/24.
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

// Binary mode hands over CR LF as stored. A file that can't be opened reads as an empty string.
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
    // The title passed in carries the path, yet the program line must show only its base. Line
    // feeds inside an entry become CR LF, and each entry ends with one more.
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

// Escape is byte 27 and becomes \x1b, carriage return is 13 and becomes \x0d. Left raw, the
// carriage return would disturb the header's line structure.
TEST(MonitorLogFile, AFileNameWithControlCharactersIsWrittenInItsVisibleForm) {
    const std::string strPath = "/tmp/a\033[2J\r.txt";
    const std::string strTitle = SavedDocumentTitle("Monitor", strPath);
    EXPECT_EQ(strTitle, "Monitor - /tmp/a\\x1b[2J\\x0d.txt");
    // The title arrives already converted but the path is still raw, so FormatLogFile has to
    // convert it itself.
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

// The separator is a dash with a space on both sides, and the first one counts: "Monitor - /tmp/a
// - b.txt" gives "Monitor". A title that begins with the separator is kept whole instead of
// becoming empty.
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
    // A title that already holds a path has it replaced, not a second one appended.
    EXPECT_EQ(SavedDocumentTitle("Monitor - /old.txt", "/home/ann/new.txt"),
              "Monitor - /home/ann/new.txt");
    EXPECT_EQ(SaveDialogCaption("Monitor - /old.txt"), "Save window content of Monitor");
}

// The slash itself is dropped, except for a file directly under the root, where "/" remains. A
// bare file name has no folder and gives an empty result.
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

// A trailing slash is removed unless it is the whole path; with nothing remembered, the process's
// current folder is offered.
TEST(MonitorLogFile, OfferedDirectoryIsTheRememberedOneOrTheCurrentOne) {
    EXPECT_EQ(OfferedSaveDirectory("/home/ann/logs"), "/home/ann/logs");
    EXPECT_EQ(OfferedSaveDirectory("/home/ann/logs/"), "/home/ann/logs");
    EXPECT_EQ(OfferedSaveDirectory("/"), "/");
    EXPECT_EQ(OfferedSaveDirectory(""), fs::current_path().string());
}

class WriteLogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strTemplate = (fs::temp_directory_path() / "kov_log_XXXXXX").string();
        // mkdtemp fills in the X's within the buffer it is given, so the string must be writable
        // and dir may be set only afterwards.
        ASSERT_NE(::mkdtemp(strTemplate.data()), nullptr);
        dir = strTemplate;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Counts direct entries only: a subfolder is one, whatever it contains.
    size_t FilesInDir() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
    }

    fs::path dir;
    std::string strError;
};

// The first text is longer than the second, so overwriting without cutting the file short would
// leave a visible tail.
TEST_F(WriteLogFileTest, WritesANewFileAndReplacesAnOldOneWhole) {
    const fs::path path = dir / "kov.txt";
    ASSERT_TRUE(WriteLogFile(path, "a much longer first content\r\n", strError)) << strError;
    ASSERT_TRUE(WriteLogFile(path, "second\r\n", strError)) << strError;

    EXPECT_EQ(ReadFile(path), "second\r\n");
    EXPECT_EQ(FilesInDir(), 1u) << "no temporary file is left behind";
}

TEST_F(WriteLogFileTest, KeepsTheModeOfAnExistingFile) {
    const fs::path path = dir / "kov.txt";
    std::ofstream(path) << "old";
    // Setting the mode explicitly keeps the umask out of the comparison.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(WriteLogFile(path, "new", strError)) << strError;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Replacing the link itself would leave "old" in the target, so both the link and its target are
// checked.
TEST_F(WriteLogFileTest, WritesThroughASymbolicLinkToItsFile) {
    const fs::path target = dir / "real.txt";
    const fs::path link = dir / "link.txt";
    std::ofstream(target) << "old";
    fs::create_symlink(target, link);

    ASSERT_TRUE(WriteLogFile(link, "new", strError)) << strError;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "new");
}

TEST_F(WriteLogFileTest, AFolderThatDoesNotExistIsReported) {
    const fs::path path = dir / "missing" / "kov.txt";
    EXPECT_FALSE(WriteLogFile(path, "text", strError));
    EXPECT_EQ(strError, path.string() + ": " + std::strerror(ENOENT));
    EXPECT_FALSE(fs::exists(path));
}

// A folder can't be replaced by a file: the write has to fail with EISDIR and leave the folder's
// content untouched.
TEST_F(WriteLogFileTest, AFolderInPlaceOfTheFileIsReportedAndKept) {
    const fs::path path = dir / "kov.txt";
    fs::create_directory(path);
    std::ofstream(path / "inside.txt") << "kept";

    EXPECT_FALSE(WriteLogFile(path, "text", strError));
    EXPECT_EQ(strError, path.string() + ": " + std::strerror(EISDIR));
    EXPECT_EQ(ReadFile(path / "inside.txt"), "kept");
    // The one entry is the folder kov.txt itself; inside.txt lies a level deeper and isn't
    // counted.
    EXPECT_EQ(FilesInDir(), 1u) << "the temporary file is removed";
}

} // namespace
