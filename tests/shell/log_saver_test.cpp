/*
 * Runs the monitor view's Save and Save As commands against a real folder and checks what each
 * leaves on disk, in the document's title, in the profile and in the recorded message boxes.
 * Whatever answers the dialog, a queued file name or a modal handler, is set up before the command
 * is sent. Several tests save twice on the same document, since the path taken by the first save
 * decides where the next one writes.
 */
#include "monitor_view_fixture.h"

#include "shell/save_file_dialog.h"
#include "shell/view_commands.h"

#include <QFileDialog>
#include <QSignalSpy>

#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

class LogSaverTest : public MonitorViewTest {
protected:
    // The second entry opens with a line feed, so the saved file must show a blank line before
    // "Login request".
    LogSaverTest() {
        view.AddText("Listening on port 5656", STYLE_NORMAL);
        view.AddText("\nLogin request\n\tRouter: gw1", STYLE_BLUE);
        view.AddText("Error: timeout", STYLE_RED);
    }

    std::string SavedFolder() const { return profile.GetString("TEXT_VIEW", "TxtPath", "<none>"); }
    std::string ReadFile(const fs::path& path) const { return ReadBytes(path); }
};

TEST_F(LogSaverTest, FirstSaveAsksForTheFileThenWritesItAndRetitles) {
    QSignalSpy titles(&doc, &CPRXDoc::TitleChanged);
    EXPECT_EQ(doc.GetWindowTitle(), "Monitor - KOV Login");
    const std::string strPath = (folder.Path() / "kov.txt").string();
    SetNextSaveFileName(strPath);

    EXPECT_TRUE(view.OnCommand(ID_FILE_SAVE));

    // Only the date and time vary from run to run, so they alone are digit patterns. regex_match
    // has to consume the whole file, so text after the last entry fails too.
    const std::regex header("#\r\n"
                            "# Program   :\tMonitor\r\n"
                            "# FileName  :\t" +
                            strPath +
                            "\r\n"
                            "# Date/Time :\t\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\r\n"
                            "#\r\n"
                            "\r\n"
                            "Listening on port 5656\r\n"
                            "\r\n"
                            "Login request\r\n"
                            "\tRouter: gw1\r\n"
                            "Error: timeout\r\n");
    EXPECT_TRUE(std::regex_match(ReadFile(strPath), header)) << ReadFile(strPath);
    EXPECT_EQ(doc.GetTitle(), "Monitor - " + strPath);
    EXPECT_EQ(doc.GetWindowTitle(), "Monitor - " + strPath + " - KOV Login");
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(SavedFolder(), folder.Path().string());

    // A later Save writes the same file again without asking; the program line stays "Monitor".
    view.AddText("Disconnected", STYLE_BLUE);
    {
        // Kept in its own block so that the watch covers this one command. A dialog that opened
        // would be closed by the timer, failing the test instead of hanging it.
        NoModalExpected noDialog;
        EXPECT_TRUE(view.OnCommand(ID_FILE_SAVE_ALT));
    }
    const std::string strAgain = ReadFile(strPath);
    EXPECT_NE(strAgain.find("# Program   :\tMonitor\r\n"), std::string::npos);
    // Fourteen characters are the twelve of "Disconnected" and its CR LF: the new entry ends the
    // file.
    EXPECT_EQ(strAgain.substr(strAgain.size() - 14), "Disconnected\r\n");
    EXPECT_EQ(doc.GetTitle(), "Monitor - " + strPath);
    EXPECT_TRUE(messageBox.boxes.empty());
}

TEST_F(LogSaverTest, CancelLeavesTitleProfileAndDiskAlone) {
    // A folder stored beforehand shows whether a cancelled save overwrites it.
    profile.WriteString("TEXT_VIEW", "TxtPath", "/srv/logs");
    SetNextSaveFileName("");

    view.OnCommand(ID_FILE_SAVE_AS);

    EXPECT_EQ(doc.GetTitle(), "Monitor");
    EXPECT_EQ(SavedFolder(), "/srv/logs");
    // The exact set rules out a log file as well as a leftover temporary one.
    EXPECT_EQ(folder.FileNames(), std::set<std::string>{"KELDO.INI"});
}

TEST_F(LogSaverTest, AFileThatCannotBeWrittenIsReportedAndTriedAgainNextTime) {
    // The folder is named but not created yet, which makes the first write fail.
    const fs::path missing = folder.Path() / "missing";
    const std::string strPath = (missing / "kov.txt").string();
    SetNextSaveFileName(strPath);

    view.OnCommand(ID_FILE_SAVE_AS);

    ASSERT_EQ(messageBox.boxes.size(), 1u);
    const std::string strReason = strPath + ": No such file or directory";
    EXPECT_EQ(messageBox.boxes[0].caption, "KOV");
    EXPECT_EQ(messageBox.boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_NE(messageBox.boxes[0].text.find(strReason), std::string::npos);
    // The failure also goes into the log itself, as its newest entry.
    const TextEntry& last = view.Log().Entries().back();
    EXPECT_EQ(last.text, "Error: " + strReason);
    EXPECT_EQ(last.style, STYLE_RED);
    // The title takes the path although nothing was written.
    EXPECT_EQ(doc.GetTitle(), "Monitor - " + strPath);

    // The next Save goes to the same file, without asking, and now succeeds.
    fs::create_directory(missing);
    {
        NoModalExpected noDialog;
        view.OnCommand(ID_FILE_SAVE);
    }
    EXPECT_EQ(messageBox.boxes.size(), 1u);
    // The second save holds the error entry that the first one added.
    EXPECT_NE(ReadFile(strPath).find("Error: " + strReason + "\r\n"), std::string::npos);
}

TEST_F(LogSaverTest, SaveAsOpensTheDialogOnTheRememberedFolder) {
    const fs::path logs = folder.Path() / "logs";
    fs::create_directory(logs);
    // Stored with a trailing slash, which the dialog's folder and the path saved afterwards must
    // not show.
    profile.WriteString("TEXT_VIEW", "TxtPath", logs.string() + "/");
    const fs::path chosen = logs / "monitor";

    OnNextModal(&view, [&](QWidget* pModal) {
        auto* pDialog = qobject_cast<QFileDialog*>(pModal);
        ASSERT_NE(pDialog, nullptr) << "expected the Save dialog";
        EXPECT_EQ(pDialog->windowTitle(), "Save window content of Monitor");
        EXPECT_EQ(pDialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(pDialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(pDialog->nameFilters(), (QStringList{"Text Files (*.txt)", "All Files (*)"}));
        EXPECT_EQ(pDialog->defaultSuffix(), "txt");
        EXPECT_EQ(pDialog->directory().absolutePath().toStdString(), logs.string());
        pDialog->selectFile(QString::fromStdString(chosen.string()));
        // QFileDialog declares accept() protected, so the call goes through QDialog, where it is
        // public; being virtual, it still runs the file dialog's own version.
        static_cast<QDialog*>(pDialog)->accept();
    });
    view.OnCommand(ID_FILE_SAVE_AS);

    // The dialog added the default extension.
    EXPECT_TRUE(fs::exists(logs / "monitor.txt"));
    EXPECT_EQ(doc.GetTitle(), "Monitor - " + (logs / "monitor.txt").string());
    EXPECT_EQ(SavedFolder(), logs.string());
}

} // namespace
